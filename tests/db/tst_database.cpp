// The database layer on real SQLite files: opening only what the engine can read, queries read by name,
// and the start-up upgrades of an old-layout file.
#include "TestEnvironment.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Schema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns the SHA-256 digest of the whole file, or an empty array when the file cannot be opened.
// A missing file therefore hashes the same before and after, so callers can compare hashes for
// files that never existed as well.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// WriteOnly on a QFile truncates, so earlier contents are replaced. A zero-length write still
// leaves an existing empty file, which the "empty file" row needs.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A database as older versions of the program left it: limited-length text columns in Acts,
// no second port in Setup, IDs with gaps and a counter above the highest ID.
void createOldLayout(const QString& path, bool withSetupRow = true)
{
    // createSqlite makes a file in the current layout, so Acts and Setup exist and can be dropped.
    // They are then re-created in the older form.
    Database db(QStringLiteral("old-layout"));
    db.createSqlite(path);
    db.exec(QStringLiteral("DROP TABLE Acts"));
    db.exec(QStringLiteral("DROP TABLE Setup"));
    // VARCHAR(50), TEXT(20) and CHAR(255) are the limited-length declarations that
    // columnKindsFromDeclaredTypes expects to see as LimitedText. Plain TEXT and MEMO are expected
    // as LongText.
    db.exec(QStringLiteral("CREATE TABLE Acts (ID INTEGER PRIMARY KEY AUTOINCREMENT, Number INTEGER, "
                           "CreateDate DATETIME, Patient VARCHAR(50), Birthday TEXT(20), Reason TEXT, "
                           "Result CHAR(255), ResultVal INTEGER, Appearance MEMO)"));
    // The index lets upgradesBringOldLayoutToCurrent check that it still exists once the Acts
    // upgrade has run.
    db.exec(QStringLiteral("CREATE INDEX ActsByDate ON Acts (CreateDate)"));
    // Setup has only COMPort here. After the upgrade, COMPort2 must exist and hold the COMPort
    // value (see upgradesBringOldLayoutToCurrent).
    db.exec(QStringLiteral("CREATE TABLE Setup (ActNumber INTEGER, Name TEXT(255), COMPort TEXT(255))"));
    // Explicit IDs 3 and 7 leave gaps. The second row carries NULLs, an apostrophe in the name,
    // and a Reason of 14 characters repeated 40 times, 560 in all, which the upgrade test
    // measures.
    const QVariantList acts[] = {
        { qlonglong(3), 11, QDateTime(QDate(2020, 1, 2), QTime(10, 5)), QStringLiteral("Иванов Иван Иванович"),
          QStringLiteral("01.02.1980"), QStringLiteral("Протокол 77 АА 123"), QStringLiteral("Трезв"), 0,
          QStringLiteral("Опрятен") },
        { qlonglong(7), 12, QDateTime(QDate(2020, 1, 3), QTime(23, 59)), QStringLiteral("O'Neil"), QVariant(),
          QString(QStringLiteral("длинный текст ").repeated(40)), QVariant(), -1, QVariant() },
    };
    for (const QVariantList& a : acts)
        db.exec(QStringLiteral("INSERT INTO Acts (ID, Number, CreateDate, Patient, Birthday, Reason, Result, "
                               "ResultVal, Appearance) VALUES (?,?,?,?,?,?,?,?,?)"),
                a);
    // Raises the AUTOINCREMENT counter to 42, above the highest ID of 7. After the upgrade the
    // next insert must get 43, not 8 as max(ID)+1 would give.
    db.exec(QStringLiteral("UPDATE sqlite_sequence SET seq=42 WHERE name='Acts'"));
    // Passing false leaves Setup with no rows, as emptySetupStillGetsSecondPort needs.
    if (withSetupRow)
        db.exec(QStringLiteral("INSERT INTO Setup VALUES (5, 'ГБУЗ', 'COM1')"));
}

} // namespace

// Every slot works on its own file name inside one temporary folder that lives as long as the
// object. Files from different slots never collide, and all are removed when the folder is
// destroyed.
class TestDatabase : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test slot.
    void initTestCase() { TestEnvironment::setUp(); }

    // Only a readable database file opens; nothing is ever created where a file is missing.
    void openOnlyReadableFiles_data();
    void openOnlyReadableFiles();

    void queryReadsByNameWithoutCase();
    void queryOnEmptyResultGivesEmptyValues();
    void columnKindsFromDeclaredTypes();
    void refusedStatementThrowsWithDatabaseText();

    // An old file reaches the current layout with every row, ID and the ID counter kept.
    void upgradesBringOldLayoutToCurrent();
    void secondStartUpChangesNothing();
    void setupWithSecondPortInAnyCaseIsLeftAlone();
    void emptySetupStillGetsSecondPort();
    void refusedUpgradeReportsTheRefusal();

    void transactionRollbackUndoesStatements();

private:
    QTemporaryDir m_dir;
};

// A null content means no file is written. The literal "good" is a marker: a real database is made
// with TestEnvironment::createDatabase instead of writing the bytes.
void TestDatabase::openOnlyReadableFiles_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<bool>("opens");
    QTest::newRow("missing") << QByteArray() << false;
    // Foreign header bytes padded with 4000 filler bytes, so the file is not empty yet does not
    // start like SQLite.
    QTest::newRow("access file") << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(4000, 'x')
                                 << false;
    QTest::newRow("empty file") << QByteArray("", 0) << false;
    // Starts with the 16-byte header every SQLite file begins with, followed by filler. Only the
    // header looks right.
    QTest::newRow("damaged sqlite") << QByteArray("SQLite format 3\0", 16) + QByteArray(8000, '\x7f') << false;
    QTest::newRow("good") << QByteArray("good") << true;
}

// Each row gets its own path from the data tag, and any leftover from an earlier run is removed
// first. Existence and hash are taken before open(), so the checks after close() can show that a
// refused open neither created nor changed a file.
void TestDatabase::openOnlyReadableFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, opens);
    const QString path = m_dir.filePath(QStringLiteral("open-%1.mdb").arg(QLatin1String(QTest::currentDataTag())));
    QFile::remove(path);
    if (content == "good")
        TestEnvironment::createDatabase(path);
    else if (!content.isNull() || QByteArray(QTest::currentDataTag()) == "empty file")
        writeFile(path, content);
    const bool existed = QFile::exists(path);
    const QByteArray before = fileHash(path);

    Database db;
    QCOMPARE(db.open(path, QStringLiteral("secret")), opens);
    QCOMPARE(db.isOpen(), opens);
    db.close();
    // For every row, open() must neither create nor delete the file. For refused rows the bytes
    // must be unchanged too.
    QCOMPARE(QFile::exists(path), existed);
    if (!opens)
        QCOMPARE(fileHash(path), before);
}

// Values are written through bound placeholders and read back under names spelled in other cases.
// An unknown column gives an empty string rather than an error.
void TestDatabase::queryReadsByNameWithoutCase()
{
    const QString path = m_dir.filePath(QStringLiteral("query.mdb"));
    TestEnvironment::createDatabase(path);
    Database db;
    QVERIFY(db.open(path));
    db.exec(QStringLiteral("UPDATE Setup SET Name=?, Copies=?, PrintProperty=?"),
            { QStringLiteral("ГБУЗ «Наркология»"), 3, true });
    db.exec(QStringLiteral("INSERT INTO Medics (Name, OutDocumentDate) VALUES (?, ?)"),
            { QStringLiteral("Петрова А. А."), QDate(2021, 4, 30) });

    Query q(db);
    q.setSql(QStringLiteral("SELECT Name,Copies,PrintProperty,COMPort2 FROM Setup"));
    q.open();
    QVERIFY(!q.isEmpty());
    QCOMPARE(q.asString(QStringLiteral("NAME")), QStringLiteral("ГБУЗ «Наркология»"));
    QCOMPARE(q.asInteger(QStringLiteral("copies")), 3);
    QVERIFY(q.asBoolean(QStringLiteral("printproperty")));
    QVERIFY(q.hasColumn(QStringLiteral("ComPort2")));
    QVERIFY(!q.hasColumn(QStringLiteral("ComPort3")));
    QCOMPARE(q.asString(QStringLiteral("NoSuchColumn")), QString());

    // The Medics row is read by bound ID. A QDate stored there comes back as a QDateTime at
    // midnight. With one matching row, next() fails and eof() becomes true.
    q.setSql(QStringLiteral("SELECT * FROM Medics WHERE ID=?"), { 1 });
    q.open();
    QCOMPARE(q.asDateTime(QStringLiteral("outdocumentdate")), QDateTime(QDate(2021, 4, 30), QTime(0, 0)));
    QVERIFY(!q.next());
    QVERIFY(q.eof());
}

// The false argument makes a database whose Setup has no row. On that empty result each typed
// getter returns its empty value (0, empty string, false, invalid date) instead of failing.
void TestDatabase::queryOnEmptyResultGivesEmptyValues()
{
    const QString path = m_dir.filePath(QStringLiteral("empty-setup.mdb"));
    TestEnvironment::createDatabase(path, false);
    Database db;
    QVERIFY(db.open(path));
    Query q(db);
    q.setSql(QStringLiteral("SELECT ViewingPeriod, Name, PrintProperty, ActNumber FROM Setup"));
    q.open();
    QVERIFY(q.isEmpty());
    QCOMPARE(q.asInteger(QStringLiteral("ViewingPeriod")), 0);
    QCOMPARE(q.asString(QStringLiteral("Name")), QString());
    QCOMPARE(q.asBoolean(QStringLiteral("PrintProperty")), false);
    QVERIFY(!q.asDateTime(QStringLiteral("ActNumber")).isValid());
    // Column names are still known on an empty result.
    QVERIFY(q.hasColumn(QStringLiteral("actnumber")));
}

// WHERE 1=0 returns no rows but still reports the columns with kinds taken from the declared
// types. For example, the 50 in VARCHAR(50) becomes the length.
void TestDatabase::columnKindsFromDeclaredTypes()
{
    const QString path = m_dir.filePath(QStringLiteral("kinds.mdb"));
    createOldLayout(path);
    Database db;
    QVERIFY(db.open(path));
    Query q(db);
    q.setSql(QStringLiteral("SELECT * FROM Acts WHERE 1=0"));
    q.open();
    QVERIFY(q.isEmpty());
    QHash<QString, ColumnInfo> byName;
    for (const ColumnInfo& c : q.columns())
        byName.insert(c.name, c);
    QCOMPARE(byName.value(QStringLiteral("Patient")).kind, ColumnKind::LimitedText);
    QCOMPARE(byName.value(QStringLiteral("Patient")).length, 50);
    QCOMPARE(byName.value(QStringLiteral("Birthday")).kind, ColumnKind::LimitedText);
    QCOMPARE(byName.value(QStringLiteral("Result")).kind, ColumnKind::LimitedText);
    QCOMPARE(byName.value(QStringLiteral("Reason")).kind, ColumnKind::LongText);
    QCOMPARE(byName.value(QStringLiteral("Appearance")).kind, ColumnKind::LongText);
    QCOMPARE(byName.value(QStringLiteral("Number")).kind, ColumnKind::Integer);
    QCOMPARE(byName.value(QStringLiteral("CreateDate")).kind, ColumnKind::DateTime);
}

// The exception text carries the engine's message, which names the missing table. QVERIFY2 prints
// that text if the check fails.
void TestDatabase::refusedStatementThrowsWithDatabaseText()
{
    const QString path = m_dir.filePath(QStringLiteral("refused.mdb"));
    TestEnvironment::createDatabase(path);
    Database db;
    QVERIFY(db.open(path));
    try {
        db.exec(QStringLiteral("UPDATE NoSuchTable SET x=1"));
        QFAIL("the statement should have been refused");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains(QLatin1String("NoSuchTable")), qPrintable(e.text()));
    }
}

// Runs both upgrades in the order start-up uses, Setup first. Then checks the new port column,
// that no limited-length column is left in Acts, and that both old rows keep their IDs, NULLs and
// full text.
void TestDatabase::upgradesBringOldLayoutToCurrent()
{
    const QString path = m_dir.filePath(QStringLiteral("upgrade.mdb"));
    createOldLayout(path);
    Database db;
    QVERIFY(db.open(path));
    Schema::UpgradeSetupTable(db);
    Schema::UpgradeActsTable(db);

    Query q(db);
    q.setSql(QStringLiteral("SELECT * FROM Setup"));
    q.open();
    QCOMPARE(q.asString(QStringLiteral("ComPort2")), QStringLiteral("COM1"));
    QCOMPARE(q.asString(QStringLiteral("COMPort")), QStringLiteral("COM1"));
    QCOMPARE(q.asInteger(QStringLiteral("ActNumber")), 5);

    q.setSql(QStringLiteral("SELECT * FROM Acts WHERE 1=0"));
    q.open();
    for (const ColumnInfo& c : q.columns())
        QVERIFY2(c.kind != ColumnKind::LimitedText, qPrintable(c.name));

    q.setSql(QStringLiteral("SELECT * FROM Acts ORDER BY ID"));
    q.open();
    QCOMPARE(q.asInteger(QStringLiteral("ID")), 3);
    QCOMPARE(q.asString(QStringLiteral("Patient")), QStringLiteral("Иванов Иван Иванович"));
    QCOMPARE(q.asDateTime(QStringLiteral("CreateDate")), QDateTime(QDate(2020, 1, 2), QTime(10, 5)));
    QCOMPARE(q.asString(QStringLiteral("Appearance")), QStringLiteral("Опрятен"));
    QVERIFY(q.next());
    QCOMPARE(q.asInteger(QStringLiteral("ID")), 7);
    QCOMPARE(q.asString(QStringLiteral("Patient")), QStringLiteral("O'Neil"));
    QVERIFY(q.value(QStringLiteral("Birthday")).isNull());
    QCOMPARE(q.asString(QStringLiteral("Reason")).size(), 14 * 40);
    QCOMPARE(q.asInteger(QStringLiteral("ResultVal")), -1);
    QVERIFY(!q.next());

    // The ID counter carries on where it was, and the index is still there.
    db.exec(QStringLiteral("INSERT INTO Acts (Number) VALUES (13)"));
    q.setSql(QStringLiteral("SELECT max(ID) AS Last FROM Acts"));
    q.open();
    QCOMPARE(q.asInteger(QStringLiteral("Last")), 43);
    q.setSql(QStringLiteral("SELECT count(*) AS N FROM sqlite_master WHERE type='index' AND name='ActsByDate'"));
    q.open();
    QCOMPARE(q.asInteger(QStringLiteral("N")), 1);
}

// Each connection lives in its own block so it is closed before the file is hashed. An unchanged
// hash after the second pass shows the upgrades write nothing when the layout is already current.
void TestDatabase::secondStartUpChangesNothing()
{
    const QString path = m_dir.filePath(QStringLiteral("upgrade-twice.mdb"));
    createOldLayout(path);
    {
        Database db;
        QVERIFY(db.open(path));
        Schema::UpgradeSetupTable(db);
        Schema::UpgradeActsTable(db);
    }
    const QByteArray after = fileHash(path);
    {
        Database db;
        QVERIFY(db.open(path));
        Schema::UpgradeSetupTable(db);
        Schema::UpgradeActsTable(db);
    }
    QCOMPARE(fileHash(path), after);
}

// Setup already has a second port, spelled in lower case. The upgrade must match the column name
// without regard to case and leave the table alone. Acts here is the current layout from
// createSqlite, so the file's hash must not change at all.
void TestDatabase::setupWithSecondPortInAnyCaseIsLeftAlone()
{
    const QString path = m_dir.filePath(QStringLiteral("lowercase-port.mdb"));
    {
        Database db(QStringLiteral("make"));
        db.createSqlite(path);
        db.exec(QStringLiteral("DROP TABLE Setup"));
        db.exec(QStringLiteral("CREATE TABLE Setup (ActNumber INTEGER, COMPort TEXT, comport2 TEXT)"));
        db.exec(QStringLiteral("INSERT INTO Setup VALUES (1, 'COM1', 'COM3')"));
    }
    const QByteArray before = fileHash(path);
    Database db;
    QVERIFY(db.open(path));
    Schema::UpgradeSetupTable(db);
    Schema::UpgradeActsTable(db);
    db.close();
    QCOMPARE(fileHash(path), before);
}

// Setup has no row to copy a port from, yet the column must still be added.
void TestDatabase::emptySetupStillGetsSecondPort()
{
    const QString path = m_dir.filePath(QStringLiteral("empty-old-setup.mdb"));
    createOldLayout(path, false);
    Database db;
    QVERIFY(db.open(path));
    Schema::UpgradeSetupTable(db);
    Query q(db);
    q.setSql(QStringLiteral("SELECT * FROM Setup"));
    q.open();
    QVERIFY(q.isEmpty());
    QVERIFY(q.hasColumn(QStringLiteral("ComPort2")));
}

// BEGIN IMMEDIATE on the other connection takes SQLite's write lock. The second connection can
// still open and read the file, but the schema change is refused with the engine's "locked"
// message.
void TestDatabase::refusedUpgradeReportsTheRefusal()
{
    const QString path = m_dir.filePath(QStringLiteral("locked.mdb"));
    createOldLayout(path);
    // Another program is writing to the file while this one starts: reading works, changing the schema does not.
    Database other(QStringLiteral("other-program"));
    QVERIFY(other.open(path));
    other.exec(QStringLiteral("BEGIN IMMEDIATE"));

    Database db;
    QVERIFY(db.open(path));
    try {
        Schema::UpgradeSetupTable(db);
        QFAIL("the upgrade should have been refused");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains(QLatin1String("locked")), qPrintable(e.text()));
    }
    // ROLLBACK releases the lock, so the reopened connection can upgrade. It then finds COM1
    // copied, as for a file that was never touched.
    other.exec(QStringLiteral("ROLLBACK"));
    db.close();
    // Nothing was half-done: the next start-up finds the old layout and upgrades it.
    QVERIFY(db.open(path));
    Schema::UpgradeSetupTable(db);
    Query q(db);
    q.setSql(QStringLiteral("SELECT ComPort2 FROM Setup"));
    q.open();
    QCOMPARE(q.asString(QStringLiteral("ComPort2")), QStringLiteral("COM1"));
}

// A freshly created database has no medics and ActNumber 1. Both statements inside the transaction
// must be undone, so those values come back.
void TestDatabase::transactionRollbackUndoesStatements()
{
    const QString path = m_dir.filePath(QStringLiteral("tx.mdb"));
    TestEnvironment::createDatabase(path);
    Database db;
    QVERIFY(db.open(path));
    db.beginTransaction();
    db.exec(QStringLiteral("INSERT INTO Medics (Name) VALUES (?)"), { QStringLiteral("Сидоров") });
    db.exec(QStringLiteral("UPDATE Setup SET ActNumber=?"), { 99 });
    db.rollback();
    Query q(db);
    q.setSql(QStringLiteral("SELECT count(*) AS N FROM Medics"));
    q.open();
    QCOMPARE(q.asInteger(QStringLiteral("N")), 0);
    q.setSql(QStringLiteral("SELECT ActNumber FROM Setup"));
    q.open();
    QCOMPARE(q.asInteger(QStringLiteral("ActNumber")), 1);
}

// QTEST_GUILESS_MAIN creates a QCoreApplication and runs every private slot. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
