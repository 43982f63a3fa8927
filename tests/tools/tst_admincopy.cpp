// zelkavo-admin as a real process between SQLite files and a real PostgreSQL server: a new journal made
// on the server, and whole journals copied from a file to the server and back with every ID kept.
#include "support/ProgramRun.h"
#include "support/TestDatabase.h"
#include "support/TestEnvironment.h"

#include "db/Database.h"
#include "db/Query.h"
#include "db/Schema.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

using Run = ProgramRun;

// Every row of every table as text, ordered by ID where there is one, for comparing two journals.
QString dumpTables(Database& db)
{
    QString dump;
    for (const Schema::TableDef& t : Schema::tables()) {
        Query q(db);
        q.setSql(
            QStringLiteral("SELECT * FROM %1%2").arg(t.name, t.hasId ? QStringLiteral(" ORDER BY ID") : QString()));
        q.open();
        dump += t.name + QLatin1Char('\n');
        for (; !q.eof(); q.next()) {
            for (const ColumnInfo& c : q.columns())
                dump += c.name + QLatin1Char('=') + q.asString(c.name) + QLatin1Char('|');
            dump += QLatin1Char('\n');
        }
    }
    return dump;
}

} // namespace

class TestAdminCopy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void initOnServerMakesTheSameJournal();
    void initOnServerRefusesDatabaseWithTables();
    void initOnServerRefusesRoleItCannotGrant_data();
    void initOnServerRefusesRoleItCannotGrant();
    void copyToServerAndBackKeepsEverything();
    void copyRefusesTargetWithRows();
    void copyOfAnOldFileGetsTheCurrentLayout();
    void copyStopsAtTextWithNul();
    void passwordNeverTakenFromArguments();
    void killedCopyLeavesNothingInTheWay();

private:
    Run run(const QStringList& args);
    QString path(const QString& name) const { return m_dir->filePath(name); }

    QString m_tool;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestAdminCopy::initTestCase()
{
    TestEnvironment::setUp();
    m_tool = qEnvironmentVariable("ZELKAVO_BINARY_DIR") + QStringLiteral("/tools/zelkavo-admin");
    QVERIFY2(QFileInfo(m_tool).isExecutable(), qPrintable(m_tool));
}

void TestAdminCopy::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

Run TestAdminCopy::run(const QStringList& args)
{
    return runProgram(m_tool, args, 240000);
}

// The journal made on a server holds exactly what a new file holds.
void TestAdminCopy::initOnServerMakesTheSameJournal()
{
    TestDb::Fresh server(TestDb::Engine::Postgres);
    QVERIFY(server.create(false));
    Run r = run({ QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--postgres"), server.target() });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QString file = path(QStringLiteral("actsDB.mdb"));
    r = run({ QStringLiteral("db"), QStringLiteral("init"), file });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    Database onServer(QStringLiteral("server"));
    QVERIFY(server.open(onServer));
    Database inFile(QStringLiteral("file"));
    QVERIFY(inFile.open(file));
    // The start-up upgrades find nothing to do on either.
    for (Database* db : { &onServer, &inFile }) {
        Schema::UpgradeSetupTable(*db);
        Schema::UpgradeActsTable(*db);
    }
    const QString dump = dumpTables(onServer);
    QVERIFY(dump.contains(QStringLiteral("ReportName=Акт")));
    QCOMPARE(dump, dumpTables(inFile));
}

void TestAdminCopy::initOnServerRefusesDatabaseWithTables()
{
    TestDb::Fresh server(TestDb::Engine::Postgres);
    QVERIFY(server.create());
    const Run r = run({ QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--postgres"), server.target() });
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("left as it is")), qPrintable(r.err));
    Database db;
    QVERIFY(server.open(db));
    Query q(db);
    q.setSql(QStringLiteral("SELECT count(*) AS n FROM Results"));
    q.open();
    QCOMPARE(q.asInteger(QStringLiteral("n")), 0);
}

void TestAdminCopy::initOnServerRefusesRoleItCannotGrant_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("error");
    QTest::newRow("every role") << QStringLiteral("public") << QStringLiteral("every role");
    QTest::newRow("no such role") << QStringLiteral("zelkavo_no_such_role") << QStringLiteral("does not exist");
    // Taken as one name, which no role has: nothing else runs.
    QTest::newRow("statement in the name")
        << QStringLiteral("x\"; DROP TABLE Setup; --") << QStringLiteral("does not exist");
}

// The workstations' rights go with the journal in one transaction: a role that cannot be given them leaves
// the database as it was.
void TestAdminCopy::initOnServerRefusesRoleItCannotGrant()
{
    QFETCH(QString, role);
    QFETCH(QString, error);
    TestDb::Fresh server(TestDb::Engine::Postgres);
    QVERIFY(server.create(false));
    const Run r = run({ QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--postgres"), server.target(),
                        QStringLiteral("--grant-to"), role });
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(error), qPrintable(r.err));
    Database db;
    QVERIFY(server.open(db));
    QVERIFY(db.dialect().tableNames(db).isEmpty());
}

// A journal moves to the server and back with every row and ID; the server then numbers new rows past
// the highest ID it received.
void TestAdminCopy::copyToServerAndBackKeepsEverything()
{
    const QString demo = path(QStringLiteral("demo.mdb"));
    Run r = run({ QStringLiteral("db"), QStringLiteral("demo"), demo, QStringLiteral("--acts"), QStringLiteral("300"),
                  QStringLiteral("--today"), QStringLiteral("2024-04-01") });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QString before;
    {
        // Gaps in the IDs, as deletions leave them, and the last act gone too.
        Database db(QStringLiteral("demo"));
        QVERIFY(db.open(demo));
        db.exec(QStringLiteral("DELETE FROM Acts WHERE ID IN (5, 6, 100, 300)"));
        before = dumpTables(db);
    }

    TestDb::Fresh server(TestDb::Engine::Postgres);
    QVERIFY(server.create(false));
    r = run({ QStringLiteral("db"), QStringLiteral("copy"), demo, server.target() });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("Acts 296")), qPrintable(r.out));

    const QString back = path(QStringLiteral("back.mdb"));
    r = run({ QStringLiteral("db"), QStringLiteral("copy"), server.target(), back });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    Database onServer(QStringLiteral("server"));
    QVERIFY(server.open(onServer));
    QCOMPARE(dumpTables(onServer), before);
    Database copied(QStringLiteral("back"));
    QVERIFY(copied.open(back));
    QCOMPARE(dumpTables(copied), before);

    for (Database* db : { &onServer, &copied }) {
        const qint64 id = db->dialect().insertRow(*db, QStringLiteral("Acts"), { QStringLiteral("Number") }, { 1 });
        QCOMPARE(id, qint64(300));
        const qint64 medic = db->dialect().insertRow(*db, QStringLiteral("Medics"), { QStringLiteral("Name") },
                                                     { QStringLiteral("Новый") });
        Query q(*db);
        q.setSql(QStringLiteral("SELECT max(ID) AS m FROM Medics WHERE ID<?"), { medic });
        q.open();
        QCOMPARE(medic, qint64(q.asInteger(QStringLiteral("m")) + 1));
    }
}

// Pointing the copy at a journal in use must never touch it.
void TestAdminCopy::copyRefusesTargetWithRows()
{
    const QString file = path(QStringLiteral("actsDB.mdb"));
    Run r = run({ QStringLiteral("db"), QStringLiteral("init"), file });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    TestDb::Fresh server(TestDb::Engine::Postgres);
    QVERIFY(server.create());
    QString before;
    {
        Database db(QStringLiteral("in-use"));
        QVERIFY(server.open(db));
        db.exec(QStringLiteral("INSERT INTO Acts (Number, Patient) VALUES (?, ?)"), { 7, QStringLiteral("Иванов") });
        before = dumpTables(db);
    }
    r = run({ QStringLiteral("db"), QStringLiteral("copy"), file, server.target() });
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("left as it is")), qPrintable(r.err));
    Database db(QStringLiteral("check"));
    QVERIFY(server.open(db));
    QCOMPARE(dumpTables(db), before);

    // An existing file is refused as well.
    r = run({ QStringLiteral("db"), QStringLiteral("copy"), server.target(), file });
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("already exists")), qPrintable(r.err));
}

// A journal file older versions left (limited texts, no second port) reaches the server in the current
// layout, with the second port filled as the start-up upgrade fills it.
void TestAdminCopy::copyOfAnOldFileGetsTheCurrentLayout()
{
    const QString file = path(QStringLiteral("old.mdb"));
    {
        Database db(QStringLiteral("old"));
        db.createSqlite(file);
        db.exec(QStringLiteral("DROP TABLE Setup"));
        db.exec(QStringLiteral("DROP TABLE Acts"));
        db.exec(QStringLiteral("CREATE TABLE Setup (ActNumber INTEGER, Name TEXT(255), COMPort TEXT(255))"));
        db.exec(QStringLiteral("INSERT INTO Setup VALUES (12, 'ГБУЗ', 'COM3')"));
        db.exec(QStringLiteral("CREATE TABLE Acts (ID INTEGER PRIMARY KEY AUTOINCREMENT, Number INTEGER, "
                               "CreateDate DATETIME, Patient VARCHAR(50))"));
        db.exec(QStringLiteral("INSERT INTO Acts (ID, Number, CreateDate, Patient) VALUES (?, ?, ?, ?)"),
                { 8, 11, QDateTime(QDate(2020, 1, 2), QTime(10, 5)), QStringLiteral("Иванов") });
    }
    TestDb::Fresh server(TestDb::Engine::Postgres);
    QVERIFY(server.create(false));
    const Run r = run({ QStringLiteral("db"), QStringLiteral("copy"), file, server.target() });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    Database db(QStringLiteral("server"));
    QVERIFY(server.open(db));
    Query q(db);
    q.setSql(QStringLiteral("SELECT * FROM Setup"));
    q.open();
    QCOMPARE(q.asInteger(QStringLiteral("ActNumber")), 12);
    QCOMPARE(q.asString(QStringLiteral("ComPort2")), QStringLiteral("COM3"));
    q.setSql(QStringLiteral("SELECT * FROM Acts"));
    q.open();
    QCOMPARE(q.asInteger(QStringLiteral("ID")), 8);
    QCOMPARE(q.asString(QStringLiteral("Patient")), QStringLiteral("Иванов"));
    QCOMPARE(q.asDateTime(QStringLiteral("CreateDate")), QDateTime(QDate(2020, 1, 2), QTime(10, 5)));
    for (const ColumnInfo& c : q.columns())
        QVERIFY2(c.kind != ColumnKind::LimitedText, qPrintable(c.name));
    QCOMPARE(q.columns().size(), Schema::actColumns().size() + 1);
}

// An old file whose act holds a NUL in a text: the copy to the server, and to another file, stops with a
// message naming the table, the row and the column, and leaves nothing behind.
void TestAdminCopy::copyStopsAtTextWithNul()
{
    const QString file = path(QStringLiteral("actsDB.mdb"));
    Run r = run({ QStringLiteral("db"), QStringLiteral("init"), file });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    {
        Database db(QStringLiteral("old"));
        QVERIFY(db.open(file));
        db.exec(QStringLiteral("INSERT INTO Acts (ID, Number, Patient) VALUES (4, 1, 'Петров')"));
        // Written as an older program could have: the NUL is part of the statement, not a bound value.
        db.exec(QStringLiteral("INSERT INTO Acts (ID, Number, Patient, Appearance) "
                               "VALUES (5, 2, 'Иванов', 'Опрятен' || char(0) || 'ов')"));
        Query q(db);
        q.setSql(QStringLiteral("SELECT Appearance FROM Acts WHERE ID=5"));
        q.open();
        QVERIFY(q.asString(QStringLiteral("Appearance")).contains(QChar(0)));
    }

    TestDb::Fresh server(TestDb::Engine::Postgres);
    QVERIFY(server.create(false));
    r = run({ QStringLiteral("db"), QStringLiteral("copy"), file, server.target() });
    QCOMPARE(r.exitCode, 1);
    for (const char* part : { "Acts", "ID 5", "Appearance", "NUL", "nothing was copied" })
        QVERIFY2(r.err.contains(QLatin1String(part)), qPrintable(r.err));
    {
        Database db(QStringLiteral("server"));
        QVERIFY(server.open(db));
        QCOMPARE(db.dialect().tableNames(db), QStringList());
    }

    const QString copy = path(QStringLiteral("copy.mdb"));
    r = run({ QStringLiteral("db"), QStringLiteral("copy"), file, copy });
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QLatin1String("ID 5")), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(copy));
}

void TestAdminCopy::passwordNeverTakenFromArguments()
{
    TestDb::Fresh server(TestDb::Engine::Postgres);
    QVERIFY(server.create(false));
    const Run r = run({ QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--postgres"),
                        server.target() + QStringLiteral(" password=secret") });
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral(".pgpass")), qPrintable(r.err));
    QVERIFY2(!r.err.contains(QStringLiteral("secret")), qPrintable(r.err));
    Database db;
    QVERIFY(server.open(db));
    QVERIFY(db.dialect().tableNames(db).isEmpty());
}

// A copy killed half-way (the power gone, the process killed) leaves no journal at the target's name to
// stop the next attempt with "already exists": the same copy run again makes it.
void TestAdminCopy::killedCopyLeavesNothingInTheWay()
{
    const QString from = path(QStringLiteral("large.mdb"));
    QCOMPARE(
        run({ QStringLiteral("db"), QStringLiteral("demo"), from, QStringLiteral("--acts"), QStringLiteral("20000") })
            .exitCode,
        0);
    const QString to = path(QStringLiteral("copy.mdb"));
    QProcess copy;
    copy.start(m_tool, { QStringLiteral("db"), QStringLiteral("copy"), from, to });
    QVERIFY(copy.waitForStarted());
    // Killed while the engine's rollback journal of the copy's transaction is there: rows are being written.
    const QDir dir(m_dir->path());
    const auto writing = [&dir] {
        const QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
        return std::any_of(names.cbegin(), names.cend(), [](const QString& name) {
            return name.contains(QLatin1String("copy.mdb")) && name.endsWith(QLatin1String("-journal"));
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(writing() || copy.state() == QProcess::NotRunning, 120000);
    copy.kill();
    QVERIFY(copy.waitForFinished());
    QCOMPARE(copy.exitStatus(), QProcess::CrashExit);
    QVERIFY(!QFileInfo::exists(to));

    const Run again = run({ QStringLiteral("db"), QStringLiteral("copy"), from, to });
    QVERIFY2(again.exitCode == 0, qPrintable(again.err));
    Database copied(QStringLiteral("killed-copy-check"));
    QVERIFY(copied.open(to));
    Query q(copied);
    q.setSql(QStringLiteral("SELECT count(*) AS n FROM Acts"));
    q.open();
    QCOMPARE(q.asInteger(QStringLiteral("n")), 20000);
}

QTEST_GUILESS_MAIN(TestAdminCopy)
#include "tst_admincopy.moc"
