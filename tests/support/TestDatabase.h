#pragma once

#include <QString>
#include <QTemporaryDir>

class Database;

// Fresh journal databases of either engine, so one test body runs on an SQLite file and on a PostgreSQL
// server alike. The server is the one the test script starts (ZELKAVO_TEST_PG, libpq key=value); each
// database made on it gets a name of its own and is dropped again, so test programs can run side by side.
namespace TestDb {

enum class Engine { Sqlite, Postgres };

// initTestCase_data(): every test of the class runs once per engine (global column "engine").
void addEngines();
// init(): takes this run's engine from the global data (SQLite for a class without it).
void fetchGlobalEngine();
Engine currentEngine();

// The server's parameters; fails the running test, saying why, when the test script did not start one.
QString serverConnInfo();

// One Setup row as a new journal has it.
void insertSetupRow(Database& db);

class Fresh
{
public:
    explicit Fresh(Engine engine = currentEngine());
    ~Fresh();
    Fresh(const Fresh&) = delete;
    Fresh& operator=(const Fresh&) = delete;

    // Makes the empty database; with schema the tables of the current layout (and a Setup row when
    // withSetup). False (the test has already failed, saying why) when it cannot be made.
    bool create(bool withSchema = true, bool withSetup = true);
    // Opens it on db.
    bool open(Database& db) const;

    Engine engine() const { return m_engine; }
    // The file (SQLite) or the key=value parameters (PostgreSQL) other programs open it by.
    QString target() const { return m_target; }

private:
    Engine m_engine;
    QTemporaryDir m_dir;
    QString m_target;
    QString m_serverDatabase;
};

} // namespace TestDb
