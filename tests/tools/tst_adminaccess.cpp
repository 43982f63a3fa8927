// zelkavo-admin moving the previous program's Access journal (Jet 4 files written by the test writer in
// tests/support/jet4) into a journal of this program, a new SQLite file or a PostgreSQL server database.
// Every value is checked against what mdbtools' own mdb-export reads from the Access file, not against the
// importer's reader; files that are not such a journal are refused without leaving a target behind.
#include "support/ProgramRun.h"
#include "support/TestDatabase.h"
#include "support/TestEnvironment.h"

#include "db/Database.h"
#include "db/Query.h"
#include "db/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Passed to mdb-export as field and row delimiters, then used again by exported() to split its
// output.
const QChar FieldMark(0x1f);
const QChar RowMark(0x1e);
// mdb-export writes this for NULL, and imported() writes it for NULL and for empty text so both
// sides compare alike.
const QString NullMark = QStringLiteral("<NULL>");

// A table as text rows, each a map of column (lower case) to shown value, keyed by ID (or by position).
using TableText = QMap<qint64, QMap<QString, QString>>;

} // namespace

// Each test gets a fresh temporary folder from init(). The tool and the journal writer are located
// once, in initTestCase().
class TestAdminAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void refusedFilesLeaveNoTarget_data();
    void refusedFilesLeaveNoTarget();
    void awkwardValuesComeOverWithTheirNulls();
    void sqliteSourceIsCopiedAsBefore();
    void largeJournalOnBothEnginesEqualsTheAccessFile();

private:
    // Ten minutes by default, which leaves room for the 2,000-act journal.
    ProgramRun admin(const QStringList& args, int timeoutMs = 600000);
    bool writeJournal(const QString& file, const QStringList& options);
    TableText exported(const QString& file, const QString& table);
    TableText imported(Database& db, const QString& table);
    void compareWithAccess(Database& db, const QString& accessFile);
    // Valid only after init() has made m_dir for the running test.
    QString path(const QString& name) const { return m_dir->filePath(name); }

    QString m_tool;
    QString m_writer;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestAdminAccess::initTestCase()
{
    TestEnvironment::setUp();
    // Both paths come from the environment, and each is checked here so that every test can assume
    // they exist.
    m_tool = qEnvironmentVariable("ZELKAVO_BINARY_DIR") + QStringLiteral("/tools/zelkavo-admin");
    QVERIFY2(QFileInfo(m_tool).isExecutable(), qPrintable(m_tool));
    m_writer = qEnvironmentVariable("ZELKAVO_JET_WRITER");
    QVERIFY2(QFileInfo::exists(m_writer), qPrintable(m_writer));
}

void TestAdminAccess::init()
{
    // Replacing the pointer destroys the previous test's folder together with its files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

ProgramRun TestAdminAccess::admin(const QStringList& args, int timeoutMs)
{
    return runProgram(m_tool, args, timeoutMs);
}

bool TestAdminAccess::writeJournal(const QString& file, const QStringList& options)
{
    // The writer is a Python script taking the target file first and then its options. Its error
    // output is shown only on failure.
    const ProgramRun r = runProgram(QStringLiteral("python3"), QStringList{ m_writer, file } + options, 600000);
    if (r.exitCode != 0)
        qWarning("%s", qPrintable(r.err));
    // Success needs both a zero exit and the written file, so a writer that exits cleanly without
    // output still counts as failure.
    return r.exitCode == 0 && QFileInfo::exists(file);
}

// What mdbtools reads: every value as mdb-export shows it (an empty text shows as NULL there).
TableText TestAdminAccess::exported(const QString& file, const QString& table)
{
    // -Q turns quoting off so values arrive as stored, -0 sets the NULL text, and -T fixes the
    // date format that imported() reproduces.
    const ProgramRun r = runProgram(QStringLiteral("mdb-export"),
                                    { QStringLiteral("-Q"), QStringLiteral("-d"), FieldMark, QStringLiteral("-R"),
                                      RowMark, QStringLiteral("-0"), NullMark, QStringLiteral("-T"),
                                      QStringLiteral("%Y-%m-%d %H:%M:%S"), file, table },
                                    600000);
    TableText rows;
    // On failure the map is empty, and compareWithAccess() then fails on its non-empty check.
    if (r.exitCode != 0) {
        qWarning("mdb-export: %s", qPrintable(r.err));
        return rows;
    }
    QStringList lines = r.out.split(RowMark);
    // A final row mark leaves an empty last piece after the split, which would otherwise become a
    // blank row.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const QStringList header = lines.isEmpty() ? QStringList() : lines.takeFirst().split(FieldMark);
    // Setup has no ID column, so id is -1 and its rows are keyed 0, 1, 2 in the order mdb-export
    // gives them.
    const int id = header.indexOf(QStringLiteral("ID"));
    qint64 position = 0;
    for (const QString& line : lines) {
        const QStringList fields = line.split(FieldMark);
        QMap<QString, QString> row;
        // Bounded by both lists, so a line with fewer fields than the header gives a shorter row
        // instead of reading past its end.
        for (int i = 0; i < header.size() && i < fields.size(); ++i)
            row.insert(header.at(i).toLower(), fields.at(i));
        rows.insert(id >= 0 ? fields.value(id).toLongLong() : position++, row);
    }
    return rows;
}

// The same table in the imported journal, shown the way mdb-export shows the Access file's values.
TableText TestAdminAccess::imported(Database& db, const QString& table)
{
    Query q(db);
    // Setup is the one table read without an ID. Its rows then take positions 0, 1, 2, matching
    // exported().
    const bool hasId = table != QLatin1String("Setup");
    q.setSql(QStringLiteral("SELECT * FROM %1%2").arg(table, hasId ? QStringLiteral(" ORDER BY ID") : QString()));
    q.open();
    TableText rows;
    qint64 position = 0;
    for (; !q.eof(); q.next()) {
        QMap<QString, QString> row;
        for (const ColumnInfo& c : q.columns()) {
            const QVariant v = q.value(c.name);
            QString text;
            // Booleans are tested before NULL, so a NULL boolean shows as 0.
            if (c.kind == ColumnKind::Boolean)
                text = q.asBoolean(c.name) ? QStringLiteral("1") : QStringLiteral("0");
            else if (!v.isValid() || v.isNull())
                text = NullMark;
            else if (c.kind == ColumnKind::DateTime)
                text = q.asDateTime(c.name).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            else if (c.isText())
                text = v.toString().isEmpty() ? NullMark : v.toString();
            else
                text = QString::number(v.toLongLong());
            // Column names are lower-cased on both sides, so the two maps agree whatever case each
            // engine reports.
            row.insert(c.name.toLower(), text);
        }
        rows.insert(hasId ? q.value(QStringLiteral("ID")).toLongLong() : position++, row);
    }
    return rows;
}

// Every column of every table mdb-export shows has the same value in the imported journal; the old
// Setup's one port is in both port columns.
void TestAdminAccess::compareWithAccess(Database& db, const QString& accessFile)
{
    for (const Schema::TableDef& t : Schema::tables()) {
        const TableText want = exported(accessFile, t.name);
        const TableText got = imported(db, t.name);
        // Equal key lists mean the same IDs on both sides, including gaps. The following check
        // keeps an empty table from passing vacuously.
        QCOMPARE(got.keys(), want.keys());
        QVERIFY2(!want.isEmpty(), qPrintable(t.name));
        for (auto row = want.cbegin(); row != want.cend(); ++row) {
            const QMap<QString, QString>& have = got[row.key()];
            for (auto field = row->cbegin(); field != row->cend(); ++field) {
                // Names the table, ID and column in every failure message. Values are cut to 80
                // characters there so long Memo texts stay readable.
                const QString where = QStringLiteral("%1 ID %2 %3").arg(t.name).arg(row.key()).arg(field.key());
                QVERIFY2(have.contains(field.key()), qPrintable(where));
                if (have.value(field.key()) != field.value())
                    QFAIL(qPrintable(QStringLiteral("%1: imported '%2', the Access file holds '%3'")
                                         .arg(where, have.value(field.key()).left(80), field.value().left(80))));
            }
            // The Access Setup has a single port column, so the imported second port must repeat
            // the first.
            if (t.name == QLatin1String("Setup"))
                QCOMPARE(have.value(QStringLiteral("comport2")), row->value(QStringLiteral("comport")));
        }
    }
}

void TestAdminAccess::refusedFilesLeaveNoTarget_data()
{
    QTest::addColumn<QStringList>("options");
    // For example, a 1,000,000-byte file with -2 keeps 500,000 rounded down to whole 4096-byte
    // pages: 122 × 4096 = 499,712 bytes. The fixed cut of 200,000 bytes is not a multiple of 4096
    // and so ends inside a page.
    QTest::addColumn<qint64>("cutTo"); // bytes kept of the written file; -1 keeps it whole, -2 half of it
    QTest::addColumn<QStringList>("message");
    QTest::newRow("missing table") << QStringList{ QStringLiteral("--awkward"), QStringLiteral("--without"),
                                                   QStringLiteral("Medics") }
                                   << qint64(-1) << QStringList{ QStringLiteral("has no table Medics") };
    QTest::newRow("missing column") << QStringList{ QStringLiteral("--awkward"), QStringLiteral("--drop-column"),
                                                    QStringLiteral("Acts.Patient") }
                                    << qint64(-1) << QStringList{ QStringLiteral("table Acts has no column Patient") };
    QTest::newRow("Access 2007") << QStringList{ QStringLiteral("--awkward"), QStringLiteral("--ace12") } << qint64(-1)
                                 << QStringList{ QStringLiteral("Access 2007 or later"), QStringLiteral(".accdb") };
    QTest::newRow("encrypted") << QStringList{ QStringLiteral("--awkward"), QStringLiteral("--key"),
                                               QStringLiteral("305419896") }
                               << qint64(-1)
                               << QStringList{ QStringLiteral("is encrypted"), QStringLiteral("decode it in Access") };
    QTest::newRow("cut inside a page") << QStringList{ QStringLiteral("--awkward"), QStringLiteral("--acts"),
                                                       QStringLiteral("300") }
                                       << qint64(200000) << QStringList{ QStringLiteral("cut off") };
    QTest::newRow("cut at a page end") << QStringList{ QStringLiteral("--awkward"), QStringLiteral("--acts"),
                                                       QStringLiteral("300") }
                                       << qint64(-2) << QStringList{ QStringLiteral("cut off") };
}

void TestAdminAccess::refusedFilesLeaveNoTarget()
{
    QFETCH(QStringList, options);
    QFETCH(qint64, cutTo);
    QFETCH(QStringList, message);
    const QString access = path(QStringLiteral("actsDB.mdb"));
    QVERIFY(writeJournal(access, options));
    // The resize happens after writing, so the writer always produces a whole file first.
    if (cutTo != -1) {
        QFile file(access);
        const qint64 size = cutTo == -2 ? file.size() / 2 / 4096 * 4096 : cutTo;
        QVERIFY(file.resize(size));
    }
    const QString target = path(QStringLiteral("new.mdb"));
    const ProgramRun r = admin({ QStringLiteral("db"), QStringLiteral("copy"), access, target });
    // A refusal must exit with 1, give every expected phrase and the source path on stderr, and
    // leave no target file.
    QCOMPARE(r.exitCode, 1);
    for (const QString& part : message)
        QVERIFY2(r.err.contains(part), qPrintable(r.err));
    QVERIFY2(r.err.contains(access), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(target));

    // Nor is a server database touched.
    TestDb::Fresh server(TestDb::Engine::Postgres);
    // The server database is made without schema, so any table found afterwards could only have
    // come from the refused copy.
    QVERIFY(server.create(false));
    const ProgramRun onServer = admin({ QStringLiteral("db"), QStringLiteral("copy"), access, server.target() });
    QCOMPARE(onServer.exitCode, 1);
    Database db(QStringLiteral("server"));
    QVERIFY(server.open(db));
    QVERIFY(db.dialect().tableNames(db).isEmpty());
}

// The hard cases, with the previous program's password set: long Memo values, Cyrillic with ё and «», line
// breaks, NULL and empty texts kept apart, dates from 2005 to the second, the 32-bit extremes, gaps in IDs.
void TestAdminAccess::awkwardValuesComeOverWithTheirNulls()
{
    const QString access = path(QStringLiteral("actsDB.mdb"));
    QVERIFY(writeJournal(access, { QStringLiteral("--awkward"), QStringLiteral("--password") }));
    const QString target = path(QStringLiteral("new.mdb"));
    const ProgramRun r = admin({ QStringLiteral("db"), QStringLiteral("copy"), access, target });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The tool's summary gives per-table row counts, and these are the counts the awkward journal
    // is written with.
    QVERIFY2(r.out.contains(QStringLiteral("Acts 4 Medics 2 Results 4 Setup 1 Sample 2")), qPrintable(r.out));

    Database db(QStringLiteral("imported"));
    QVERIFY(db.open(target));
    compareWithAccess(db, access);

    struct Expected
    {
        QString table;
        qint64 id;
        QString column;
        QVariant value; // an invalid QVariant for NULL
    };
    // The expected Memo value is taken from mdb-export's reading, so it is not tied to the
    // importer's own reader. A length of 4500 shows it arrived whole.
    const QString memo = exported(access, QStringLiteral("Acts")).value(1).value(QStringLiteral("nerves"));
    QCOMPARE(memo.size(), 4500);
    const QList<Expected> cases{
        { QStringLiteral("Acts"), 1, QStringLiteral("Reason"), QStringLiteral("") },
        { QStringLiteral("Acts"), 1, QStringLiteral("Appearance"), QVariant() },
        { QStringLiteral("Acts"), 1, QStringLiteral("SecondResult"), QStringLiteral("") },
        { QStringLiteral("Acts"), 1, QStringLiteral("Nerves"), memo },
        { QStringLiteral("Acts"), 1, QStringLiteral("Patient"), QStringLiteral("Ёжиков Семён «Младший»") },
        { QStringLiteral("Acts"), 1, QStringLiteral("FirstResult"), QStringLiteral("Первое: 0,00 мг/л\r\nв 10:15") },
        { QStringLiteral("Acts"), 1, QStringLiteral("Number"), qlonglong(2147483647) },
        { QStringLiteral("Acts"), 2, QStringLiteral("Number"), qlonglong(-2147483648LL) },
        { QStringLiteral("Acts"), 2, QStringLiteral("Result"), QVariant() },
        { QStringLiteral("Acts"), 2, QStringLiteral("EndTime"), QVariant() },
        { QStringLiteral("Acts"), 2, QStringLiteral("ResultVal"), qlonglong(-1) },
        { QStringLiteral("Acts"), 40, QStringLiteral("Patient"), QString(255, QChar(0x042F)) },
        { QStringLiteral("Acts"), 2147483647, QStringLiteral("Patient"), QStringLiteral("Последний ID") },
        { QStringLiteral("Medics"), 9, QStringLiteral("Speciality"), QStringLiteral("") },
        { QStringLiteral("Medics"), 9, QStringLiteral("OutDocument"), QVariant() },
        { QStringLiteral("Sample"), 5, QStringLiteral("Result"), QStringLiteral("") },
        { QStringLiteral("Results"), 20, QStringLiteral("ResultVal"), qlonglong(-1) },
    };
    for (const Expected& c : cases) {
        Query q(db);
        q.setSql(QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(c.column, c.table), { c.id });
        q.open();
        const QString where = QStringLiteral("%1 %2 %3").arg(c.table).arg(c.id).arg(c.column);
        QVERIFY2(!q.eof(), qPrintable(where));
        const QVariant v = q.value(c.column);
        // An invalid expected value means NULL. A string expected must be non-NULL, which keeps
        // empty text and NULL apart. Anything else is compared as an integer.
        if (!c.value.isValid()) {
            QVERIFY2(!v.isValid() || v.isNull(), qPrintable(where));
        } else if (c.value.typeId() == QMetaType::QString) {
            QVERIFY2(v.isValid() && !v.isNull(), qPrintable(where + QStringLiteral(" is NULL")));
            QCOMPARE(v.toString(), c.value.toString());
        } else {
            QCOMPARE(v.toLongLong(), c.value.toLongLong());
        }
    }
    Query q(db);
    q.setSql(QStringLiteral("SELECT CreateDate, EndTime FROM Acts WHERE ID=2"));
    q.open();
    // The Access date must arrive with its seconds intact.
    QCOMPARE(q.asDateTime(QStringLiteral("CreateDate")), QDateTime(QDate(2005, 6, 30), QTime(12, 34, 56)));

    // The identity counters go on past the highest ID of each table.
    for (const auto& [table, highest] :
         { std::pair{ QStringLiteral("Medics"), qint64(9) }, std::pair{ QStringLiteral("Results"), qint64(20) },
           std::pair{ QStringLiteral("Sample"), qint64(5) } }) {
        // Each table is given one text column to fill, so that insertRow() can add a row with just
        // that value.
        const QString column = table == QLatin1String("Results") ? QStringLiteral("ResultText")
            : table == QLatin1String("Medics")                   ? QStringLiteral("Name")
                                                                 : QStringLiteral("Patient");
        const qint64 id = db.dialect().insertRow(db, table, { column }, { QStringLiteral("новый") });
        // The new ID must be one above the highest imported ID, which shows each identity counter
        // was moved past the copied rows.
        QCOMPARE(id, highest + 1);
    }
}

// A journal of this program named as the source is copied as it always was.
void TestAdminAccess::sqliteSourceIsCopiedAsBefore()
{
    const QString source = path(QStringLiteral("actsDB.mdb"));
    // The tool's demo command writes a journal of this program with 20 acts and a fixed today, to
    // serve as the source.
    ProgramRun r = admin({ QStringLiteral("db"), QStringLiteral("demo"), source, QStringLiteral("--acts"),
                           QStringLiteral("20"), QStringLiteral("--today"), QStringLiteral("2024-04-01") });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QString target = path(QStringLiteral("copy.mdb"));
    r = admin({ QStringLiteral("db"), QStringLiteral("copy"), source, target });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The trailing space keeps this from also matching a count such as 200.
    QVERIFY2(r.out.contains(QStringLiteral("Acts 20 ")), qPrintable(r.out));
}

// 2,000 acts to a new file and to the server, and from the server back to a file: each equals the Access
// file as mdb-export reads it.
void TestAdminAccess::largeJournalOnBothEnginesEqualsTheAccessFile()
{
    const QString access = path(QStringLiteral("actsDB.mdb"));
    QVERIFY(writeJournal(access,
                         { QStringLiteral("--awkward"), QStringLiteral("--password"), QStringLiteral("--acts"),
                           QStringLiteral("2000") }));
    const QString file = path(QStringLiteral("new.mdb"));
    ProgramRun r = admin({ QStringLiteral("db"), QStringLiteral("copy"), access, file });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // 2004 is 2,000 more than the four acts the awkward journal gives on its own.
    QVERIFY2(r.out.contains(QStringLiteral("Acts 2004 ")), qPrintable(r.out));
    {
        Database db(QStringLiteral("file"));
        QVERIFY(db.open(file));
        compareWithAccess(db, access);
    }

    TestDb::Fresh server(TestDb::Engine::Postgres);
    QVERIFY(server.create(false));
    // The server database starts without schema, so the copy must lay out the tables itself.
    r = admin({ QStringLiteral("db"), QStringLiteral("copy"), access, server.target() });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    {
        Database db(QStringLiteral("server"));
        QVERIFY(server.open(db));
        compareWithAccess(db, access);
    }

    const QString back = path(QStringLiteral("back.mdb"));
    // A copy from the server back into a file must still equal the Access file, so both directions
    // of the tool are checked.
    r = admin({ QStringLiteral("db"), QStringLiteral("copy"), server.target(), back });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    Database db(QStringLiteral("back"));
    QVERIFY(db.open(back));
    compareWithAccess(db, access);
}

// The test needs no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestAdminAccess)
#include "tst_adminaccess.moc"
