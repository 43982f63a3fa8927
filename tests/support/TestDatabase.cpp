/*
 * Makes and removes the databases that tests run on, for either engine, and keeps in file-level
 * state the engine the current test row chose. A test class calls addEngines() from its global
 * data function and fetchGlobalEngine() from init(), after which a Fresh built with the default
 * argument uses that engine. Fresh::create() must run before open() or target(): it sets m_target
 * to a file path in the object's own temporary folder, or to server parameters that name a newly
 * created database. The destructor drops that server database again, and failures are reported
 * through QTest::qFail, so callers only check the returned bool.
 */
#include "TestDatabase.h"

#include "TestEnvironment.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/ServerConnection.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTest>

namespace TestDb {

namespace {

// Set by fetchGlobalEngine() and kept until its next call, so a class that never calls it stays on
// SQLite.
Engine g_engine = Engine::Sqlite;
// Counts every create() call in the program. The count keeps connection names distinct and goes
// into server database names.
int g_made = 0;

QString withDatabaseName(const QString& conninfo, const QString& name)
{
    // Example: "host=/tmp port=5432" and "zelkavo_test_7_1_42" give "host=/tmp port=5432
    // dbname=zelkavo_test_7_1_42".
    return conninfo + QStringLiteral(" dbname=") + name;
}

// Runs one statement on the server's own maintenance database. False with the test failed.
bool onServer(const QString& sql, const QString& connection)
{
    const QString conninfo = serverConnInfo();
    // serverConnInfo() has already failed the test when the variable is unset, so this returns
    // without a second message.
    if (conninfo.isEmpty())
        return false;
    Database admin(connection);
    if (!admin.openServer(ServerConnection::fromConnInfo(conninfo))) {
        QTest::qFail(
            qPrintable(
                QStringLiteral("the test PostgreSQL server (%1) does not answer: %2").arg(conninfo, admin.lastError())),
            __FILE__, __LINE__);
        return false;
    }
    try {
        admin.exec(sql);
    } catch (const DbError& e) {
        QTest::qFail(qPrintable(QStringLiteral("%1: %2").arg(sql, e.text())), __FILE__, __LINE__);
        return false;
    }
    return true;
}

} // namespace

void addEngines()
{
    QTest::addColumn<int>("engine");
    QTest::newRow("SQLite") << int(Engine::Sqlite);
    QTest::newRow("PostgreSQL") << int(Engine::Postgres);
}

void fetchGlobalEngine()
{
    QFETCH_GLOBAL(int, engine);
    g_engine = Engine(engine);
}

Engine currentEngine()
{
    return g_engine;
}

QString serverConnInfo()
{
    const QString conninfo = qEnvironmentVariable("ZELKAVO_TEST_PG");
    if (conninfo.trimmed().isEmpty()) {
        QTest::qFail("ZELKAVO_TEST_PG is not set: these tests need the PostgreSQL server that "
                     "scripts/test-services.sh starts (scripts/test.sh sources it)",
                     __FILE__, __LINE__);
    }
    return conninfo;
}

void insertSetupRow(Database& db)
{
    db.exec(QStringLiteral(
                "INSERT INTO Setup (ActNumber, Name, Place, Address, License, AfterSave, AutoFloatTime, ReportName,"
                " Copies, PrintProperty, AfterExport, ViewingPeriod, DefaultMedic, PrinterIndex, COMPort, COMPort2)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { 1, QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), 0, 0,
              QStringLiteral("Акт"), 1, false, 0, 0, -1, 0, QStringLiteral("COM1"), QStringLiteral("COM1") });
}

Fresh::Fresh(Engine engine)
    : m_engine(engine)
{
}

Fresh::~Fresh()
{
    // Only a database this object created is dropped, because m_serverDatabase is filled only
    // after CREATE DATABASE succeeded. The variable is read directly because serverConnInfo()
    // would fail the test. WITH (FORCE) ends connections still open on the database, and a failed
    // drop is only logged as a warning.
    if (!m_serverDatabase.isEmpty()) {
        const QString conninfo = qEnvironmentVariable("ZELKAVO_TEST_PG");
        Database admin(QStringLiteral("test-drop-%1").arg(m_serverDatabase));
        if (admin.openServer(ServerConnection::fromConnInfo(conninfo))) {
            try {
                admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_serverDatabase));
            } catch (const DbError& e) {
                qWarning("%s", qPrintable(e.text()));
            }
        }
    }
}

bool Fresh::create(bool withSchema, bool withSetup)
{
    const int n = ++g_made;
    if (m_engine == Engine::Sqlite) {
        // QTemporaryDir can fail to make its folder, and every SQLite target lives inside it.
        if (!m_dir.isValid()) {
            QTest::qFail("no temporary folder", __FILE__, __LINE__);
            return false;
        }
        m_target = m_dir.filePath(QStringLiteral("actsDB.mdb"));
        if (withSchema) {
            TestEnvironment::createDatabase(m_target, withSetup);
        } else {
            Database db(QStringLiteral("test-fresh-%1").arg(n));
            db.createSqlite(m_target);
            // Without schema, every table of the new file is dropped, so the result is an empty
            // SQLite file.
            for (const QString& table : db.dialect().tableNames(db))
                db.exec(QStringLiteral("DROP TABLE %1").arg(table));
        }
        return true;
    }
    // The name joins the process ID, the counter and a random number below 1000000. For example,
    // pid 4312, third database and random 57 give zelkavo_test_4312_3_57, so test programs running
    // side by side do not collide.
    const QString name = QStringLiteral("zelkavo_test_%1_%2_%3")
                             .arg(QCoreApplication::applicationPid())
                             .arg(n)
                             .arg(QRandomGenerator::global()->bounded(1000000));
    if (!onServer(QStringLiteral("CREATE DATABASE %1").arg(name), QStringLiteral("test-create-%1").arg(name)))
        return false;
    // Recorded only now that the database exists, so the destructor never drops a name that was
    // not created.
    m_serverDatabase = name;
    m_target = withDatabaseName(serverConnInfo(), name);
    if (withSchema) {
        Database db(QStringLiteral("test-fresh-%1").arg(n));
        // open() has already failed the test with the reason when it returns false.
        if (!open(db))
            return false;
        try {
            db.createSchema();
            if (withSetup)
                insertSetupRow(db);
        } catch (const DbError& e) {
            QTest::qFail(qPrintable(e.text()), __FILE__, __LINE__);
            return false;
        }
    }
    return true;
}

bool Fresh::open(Database& db) const
{
    // m_target is a file path for SQLite and libpq parameters for PostgreSQL, so the engine
    // decides which open call reads it.
    const bool opened
        = m_engine == Engine::Sqlite ? db.open(m_target) : db.openServer(ServerConnection::fromConnInfo(m_target));
    if (!opened) {
        QTest::qFail(qPrintable(QStringLiteral("%1 does not open: %2").arg(m_target, db.lastError())), __FILE__,
                     __LINE__);
    }
    return opened;
}

} // namespace TestDb
