// The settings row on a real SQLite file and a real PostgreSQL server: what an empty or old table reads as,
// every field written to its own column and read back, the act counter written only when asked, the
// single-column writes, and the rule that the organisation is filled in.
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/SetupRow.h"

#include <QSqlQuery>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(SetupRow)

namespace {

using Counter = std::optional<qint64>;

// Every field in one list, for comparing whole rows.
QVariantList fieldsOf(const SetupRow& r)
{
    return { r.actNumber ? QVariant(*r.actNumber) : QVariant(),
             r.name,
             r.place,
             r.address,
             r.license,
             r.afterSave,
             r.autoFloatTime,
             r.reportName,
             r.copies,
             r.printProperty,
             r.afterExport,
             r.viewingPeriod,
             r.defaultMedic,
             r.printerIndex,
             r.comPort,
             r.comPort2 };
}

SetupRow organisation()
{
    SetupRow row;
    row.actNumber = 57;
    row.name = QStringLiteral("ГБУЗ «Наркологический диспансер» им. Д'Артаньяна");
    row.place = QStringLiteral("Приёмное отделение");
    row.address = QStringLiteral(" г. Энск, ул. Щорса, д. 5 ");
    row.license = QStringLiteral("ЛО-77-01-000001 от 01.02.2020");
    row.afterSave = 2;
    row.autoFloatTime = 17;
    row.reportName = QStringLiteral("Акт (форма 307/у-05)");
    row.copies = 3;
    row.printProperty = true;
    row.afterExport = 1;
    row.viewingPeriod = 4;
    row.defaultMedic = 12;
    row.printerIndex = 1;
    row.comPort = QStringLiteral("/dev/ttyUSB0");
    row.comPort2 = QStringLiteral("COM2");
    return row;
}

// The same row with every field changed; the counter never set.
SetupRow otherOrganisation()
{
    SetupRow row;
    row.name = QStringLiteral("ООО \"Медицина\"");
    row.place = QStringLiteral("Пункт №2");
    row.address = QStringLiteral("с. Берёзовка");
    row.license = QStringLiteral("ЛО-50");
    row.afterSave = 1;
    row.autoFloatTime = 0;
    row.reportName = QStringLiteral("Акт");
    row.copies = 1;
    row.printProperty = false;
    row.afterExport = 0;
    row.viewingPeriod = 0;
    row.defaultMedic = -1;
    row.printerIndex = 0;
    row.comPort = QStringLiteral("COM1");
    row.comPort2 = QStringLiteral("/dev/ttyS3");
    return row;
}

} // namespace

class TestSetupRow : public QObject
{
    Q_OBJECT

private slots:
    // Every test runs on an SQLite file and on the PostgreSQL server.
    void initTestCase_data() { TestDb::addEngines(); }
    void initTestCase() { TestEnvironment::setUp(); }
    void init() { TestDb::fetchGlobalEngine(); }
    void cleanup()
    {
        m_db.close();
        m_fresh.reset();
    }

    void readsEmptyValues_data();
    void readsEmptyValues();
    void newJournalRowIsTheOneANewJournalHas();
    void oldLayoutReadsMissingColumnsAsEmpty();
    void everyFieldInItsColumn_data();
    void everyFieldInItsColumn();
    void counterWrittenOnlyWhenAsked_data();
    void counterWrittenOnlyWhenAsked();
    void staleCounterIsNotWrittenBack();
    void defaultMedicAloneIsWritten();
    void counterForItsReadAndRaise_data();
    void counterForItsReadAndRaise();
    void isComplete_data();
    void isComplete();

private:
    void makeJournal(bool withSetup);
    // The row as the database holds it, column by column, read without the class; and that there is one.
    void compareStored(const SetupRow& expected);
    void setCounter(const QVariant& value);
    int rowCount();

    std::unique_ptr<TestDb::Fresh> m_fresh;
    Database m_db{ QStringLiteral("setup-row") };
};

void TestSetupRow::makeJournal(bool withSetup)
{
    m_fresh = std::make_unique<TestDb::Fresh>();
    QVERIFY(m_fresh->create(true, withSetup));
    QVERIFY(m_fresh->open(m_db));
}

void TestSetupRow::compareStored(const SetupRow& expected)
{
    QSqlQuery q = m_db.run(QStringLiteral(
        "SELECT ActNumber, Name, Place, Address, License, AfterSave, AutoFloatTime, ReportName, Copies, "
        "PrintProperty, AfterExport, ViewingPeriod, DefaultMedic, PrinterIndex, COMPort, COMPort2 FROM Setup"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).isNull(), !expected.actNumber.has_value());
    if (expected.actNumber)
        QCOMPARE(q.value(0).toLongLong(), *expected.actNumber);
    QCOMPARE(q.value(1).toString(), expected.name);
    QCOMPARE(q.value(2).toString(), expected.place);
    QCOMPARE(q.value(3).toString(), expected.address);
    QCOMPARE(q.value(4).toString(), expected.license);
    QCOMPARE(q.value(5).toInt(), expected.afterSave);
    QCOMPARE(q.value(6).toInt(), expected.autoFloatTime);
    QCOMPARE(q.value(7).toString(), expected.reportName);
    QCOMPARE(q.value(8).toInt(), expected.copies);
    QCOMPARE(q.value(9).toBool(), expected.printProperty);
    QCOMPARE(q.value(10).toInt(), expected.afterExport);
    QCOMPARE(q.value(11).toInt(), expected.viewingPeriod);
    QCOMPARE(q.value(12).toLongLong(), expected.defaultMedic);
    QCOMPARE(q.value(13).toInt(), expected.printerIndex);
    QCOMPARE(q.value(14).toString(), expected.comPort);
    QCOMPARE(q.value(15).toString(), expected.comPort2);
    QVERIFY2(!q.next(), "the settings are one row");
}

void TestSetupRow::setCounter(const QVariant& value)
{
    m_db.exec(QStringLiteral("UPDATE Setup SET ActNumber=?"), { value });
}

int TestSetupRow::rowCount()
{
    QSqlQuery q = m_db.run(QStringLiteral("SELECT COUNT(*) FROM Setup"));
    return q.next() ? q.value(0).toInt() : -1;
}

// No row, or a row of NULLs: empty texts, zeros, false, and no counter; the organisation is not filled in.
void TestSetupRow::readsEmptyValues_data()
{
    QTest::addColumn<bool>("nullRow");
    QTest::newRow("empty table") << false;
    QTest::newRow("row of NULLs") << true;
}

void TestSetupRow::readsEmptyValues()
{
    QFETCH(bool, nullRow);
    makeJournal(false);
    if (nullRow)
        m_db.exec(QStringLiteral("INSERT INTO Setup (ActNumber) VALUES (NULL)"));
    QCOMPARE(rowCount(), nullRow ? 1 : 0);

    const SetupRow row = SetupRow::read(m_db);
    QVERIFY(!row.actNumber.has_value());
    for (const QString* text :
         { &row.name, &row.place, &row.address, &row.license, &row.reportName, &row.comPort, &row.comPort2 })
        QVERIFY2(text->isEmpty(), qPrintable(*text));
    for (int number :
         { row.afterSave, row.autoFloatTime, row.copies, row.afterExport, row.viewingPeriod, row.printerIndex })
        QCOMPARE(number, 0);
    QCOMPARE(row.defaultMedic, qint64(0));
    QCOMPARE(row.printProperty, false);
    QVERIFY(!row.isComplete());
    QCOMPARE(fieldsOf(row), fieldsOf(SetupRow()));
}

// The row zelkavo-admin gives a new journal is the one the tests' new journals have.
void TestSetupRow::newJournalRowIsTheOneANewJournalHas()
{
    makeJournal(true);
    const SetupRow stored = SetupRow::read(m_db);
    QCOMPARE(fieldsOf(SetupRow::newJournal()), fieldsOf(stored));
    QCOMPARE(stored.actNumber, Counter(1));
    QCOMPARE(stored.reportName, QStringLiteral("Акт"));
    QCOMPARE(stored.copies, 1);
    QCOMPARE(stored.defaultMedic, qint64(-1));
    QCOMPARE(stored.comPort2, QStringLiteral("COM1"));
    QVERIFY(!stored.name.isNull()); // empty text, not NULL
    QVERIFY(!SetupRow::newJournal().isComplete());
}

// A table of an older layout with a few of the columns: those read as stored, the others as empty.
void TestSetupRow::oldLayoutReadsMissingColumnsAsEmpty()
{
    m_fresh = std::make_unique<TestDb::Fresh>();
    QVERIFY(m_fresh->create(false));
    QVERIFY(m_fresh->open(m_db));
    m_db.exec(QStringLiteral("CREATE TABLE Setup (ActNumber integer, Name varchar(255), COMPort varchar(255))"));
    m_db.exec(QStringLiteral("INSERT INTO Setup VALUES (5, ?, 'COM3')"), { QStringLiteral("ГБУЗ") });

    const SetupRow row = SetupRow::read(m_db);
    QCOMPARE(row.actNumber, Counter(5));
    QCOMPARE(row.name, QStringLiteral("ГБУЗ"));
    QCOMPARE(row.comPort, QStringLiteral("COM3"));
    QVERIFY(row.comPort2.isEmpty());
    QVERIFY(row.place.isEmpty());
    QCOMPARE(row.viewingPeriod, 0);
}

// The first write makes the row in an empty table, the next updates it; each field lands in its own column
// and reads back as written.
void TestSetupRow::everyFieldInItsColumn_data()
{
    QTest::addColumn<SetupRow>("first");
    QTest::addColumn<SetupRow>("second");
    QTest::newRow("print dialog on, then off") << organisation() << otherOrganisation();
    QTest::newRow("print dialog off, then on") << otherOrganisation() << organisation();
}

void TestSetupRow::everyFieldInItsColumn()
{
    QFETCH(SetupRow, first);
    QFETCH(SetupRow, second);
    makeJournal(false);

    first.write(m_db, SetupRow::ActNumber::Store);
    compareStored(first);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(fieldsOf(SetupRow::read(m_db)), fieldsOf(first));

    second.write(m_db, SetupRow::ActNumber::Store);
    compareStored(second);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(fieldsOf(SetupRow::read(m_db)), fieldsOf(second));
}

// The whole-row write leaves the counter alone unless asked to store it; a row it makes without the
// counter has none.
void TestSetupRow::counterWrittenOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("rowThere");
    QTest::addColumn<bool>("store");
    QTest::addColumn<Counter>("written");
    QTest::addColumn<Counter>("expected");
    const Counter none;
    QTest::newRow("row, kept") << true << false << Counter(3) << Counter(57);
    QTest::newRow("row, stored") << true << true << Counter(3) << Counter(3);
    QTest::newRow("row, stored as never set") << true << true << none << none;
    QTest::newRow("empty table, kept") << false << false << Counter(3) << none;
    QTest::newRow("empty table, stored") << false << true << Counter(3) << Counter(3);
}

void TestSetupRow::counterWrittenOnlyWhenAsked()
{
    QFETCH(bool, rowThere);
    QFETCH(bool, store);
    QFETCH(Counter, written);
    QFETCH(Counter, expected);
    makeJournal(rowThere);
    if (rowThere)
        setCounter(57);

    SetupRow row = organisation();
    row.actNumber = written;
    row.write(m_db, store ? SetupRow::ActNumber::Store : SetupRow::ActNumber::Keep);

    SetupRow stored = row;
    stored.actNumber = expected;
    compareStored(stored);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(SetupRow::read(m_db).actNumber, expected);
}

// The settings read some time ago are saved after another workstation has numbered an act: its counter stays.
void TestSetupRow::staleCounterIsNotWrittenBack()
{
    makeJournal(true);
    setCounter(57);
    SetupRow row = SetupRow::read(m_db);
    QCOMPARE(row.actNumber, Counter(57));

    Database other(QStringLiteral("other-workstation"));
    QVERIFY(m_fresh->open(other));
    other.exec(QStringLiteral("UPDATE Setup SET ActNumber=58"));

    row.place = QStringLiteral("Новое отделение");
    row.write(m_db, SetupRow::ActNumber::Keep);
    const SetupRow stored = SetupRow::read(m_db);
    QCOMPARE(stored.actNumber, Counter(58));
    QCOMPARE(stored.place, QStringLiteral("Новое отделение"));
}

// The act window's pick of a worker changes the default worker and nothing else.
void TestSetupRow::defaultMedicAloneIsWritten()
{
    makeJournal(true);
    const SetupRow before = organisation();
    before.write(m_db, SetupRow::ActNumber::Store);

    SetupRow::writeDefaultMedic(m_db, 4321);
    SetupRow expected = before;
    expected.defaultMedic = 4321;
    compareStored(expected);
}

// The counter's read and write inside the act numbering's write transaction: no number without a row, 0
// for a counter never set; the raised counter is there after the commit.
void TestSetupRow::counterForItsReadAndRaise_data()
{
    QTest::addColumn<bool>("rowThere");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<Counter>("read");
    QTest::newRow("no row") << false << QVariant() << Counter();
    QTest::newRow("never set") << true << QVariant() << Counter(0);
    QTest::newRow("57") << true << QVariant(57) << Counter(57);
    QTest::newRow("largest act number") << true << QVariant(2147483647) << Counter(2147483647);
}

void TestSetupRow::counterForItsReadAndRaise()
{
    QFETCH(bool, rowThere);
    QFETCH(QVariant, stored);
    QFETCH(Counter, read);
    makeJournal(rowThere);
    if (rowThere)
        setCounter(stored);

    m_db.beginWriteTransaction();
    QCOMPARE(SetupRow::readActNumberForUpdate(m_db), read);
    SetupRow::writeActNumber(m_db, 100);
    m_db.commit();
    QCOMPARE(SetupRow::read(m_db).actNumber, rowThere ? Counter(100) : Counter());
    QCOMPARE(rowCount(), rowThere ? 1 : 0);
}

// The organisation is filled in when its name, subdivision, address and licence each hold more than spaces;
// the same holds for a row read back from the database (a blank text stored as NULL included).
void TestSetupRow::isComplete_data()
{
    QTest::addColumn<QStringList>("fields"); // name, place, address, license
    QTest::addColumn<bool>("complete");
    const QString n = QStringLiteral("ГБУЗ"), p = QStringLiteral("Наркодиспансер"),
                  a = QStringLiteral("г. Город, ул. Лесная, 1"), l = QStringLiteral("ЛО-77-01-000001");
    QTest::newRow("all filled") << QStringList{ n, p, a, l } << true;
    QTest::newRow("padded with spaces") << QStringList{ QStringLiteral("  ") + n, p, a, l + QStringLiteral(" ") }
                                        << true;
    QTest::newRow("one letter each") << QStringList{ QStringLiteral("Г"), QStringLiteral("О"), QStringLiteral("А"),
                                                     QStringLiteral("Л") }
                                     << true;
    QTest::newRow("name empty") << QStringList{ QString(), p, a, l } << false;
    QTest::newRow("name empty text") << QStringList{ QStringLiteral(""), p, a, l } << false;
    QTest::newRow("place spaces only") << QStringList{ n, QStringLiteral("   "), a, l } << false;
    QTest::newRow("place tab and line break only") << QStringList{ n, QStringLiteral("\t\r\n"), a, l } << false;
    QTest::newRow("address empty") << QStringList{ n, p, QString(), l } << false;
    QTest::newRow("license spaces only") << QStringList{ n, p, a, QStringLiteral(" ") } << false;
    QTest::newRow("all empty") << QStringList{ QString(), QString(), QString(), QString() } << false;
}

void TestSetupRow::isComplete()
{
    QFETCH(QStringList, fields);
    QFETCH(bool, complete);
    SetupRow row = otherOrganisation();
    row.name = fields.at(0);
    row.place = fields.at(1);
    row.address = fields.at(2);
    row.license = fields.at(3);
    QCOMPARE(row.isComplete(), complete);

    makeJournal(true);
    row.write(m_db, SetupRow::ActNumber::Keep);
    QCOMPARE(SetupRow::read(m_db).isComplete(), complete);
}

QTEST_GUILESS_MAIN(TestSetupRow)
#include "tst_setuprow.moc"
