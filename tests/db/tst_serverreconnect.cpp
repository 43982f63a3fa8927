// A journal's connection to a PostgreSQL server that restarts or goes away: the connection is opened again
// at the next statement; a transaction lost with it is ended in the program too and the user is asked to
// try again; while the server is down every statement says so in Russian. The server is the test's own.
#include "TestEnvironment.h"
#include "TestServer.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/ResultSet.h"
#include "db/ServerConnection.h"

#include <QSqlQuery>
#include <QTest>

namespace {

int counter(Database& db)
{
    QSqlQuery q = db.run(QStringLiteral("SELECT ActNumber FROM Setup"));
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

class TestServerReconnect : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TestEnvironment::setUp();
        QVERIFY(m_server.start());
    }
    void init()
    {
        QVERIFY(m_db.openServer(ServerConnection::fromConnInfo(m_server.connInfo())));
        m_db.exec(QStringLiteral("DROP TABLE IF EXISTS Setup"));
        m_db.exec(QStringLiteral("CREATE TABLE Setup (ActNumber integer, Name text)"));
        m_db.exec(QStringLiteral("INSERT INTO Setup VALUES (?, ?)"), { 10, QStringLiteral("ГБУЗ") });
    }
    void cleanup() { m_db.close(); }

    void statementsAfterRestart_data();
    void statementsAfterRestart();
    void transactionLostWithConnection();
    void serverDownThenBack();

private:
    TestServer m_server;
    Database m_db;
};

void TestServerReconnect::statementsAfterRestart_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("read") << 0;
    QTest::newRow("write with values") << 1;
    QTest::newRow("bulk read") << 2;
    QTest::newRow("write transaction") << 3;
    QTest::newRow("query") << 4;
}

// Whatever comes first after a restart runs on a new connection, without a message.
void TestServerReconnect::statementsAfterRestart()
{
    QFETCH(int, kind);
    QVERIFY(m_server.restart());
    try {
        switch (kind) {
        case 0:
            QCOMPARE(counter(m_db), 10);
            break;
        case 1:
            QCOMPARE(m_db.exec(QStringLiteral("UPDATE Setup SET ActNumber=?"), { 11 }), 1);
            QCOMPARE(counter(m_db), 11);
            break;
        case 2: {
            ResultSet set(m_db);
            set.open(QStringLiteral("SELECT ActNumber, Name FROM Setup WHERE ActNumber=?"), { 10 });
            QCOMPARE(set.rowCount(), 1);
            QCOMPARE(set.fieldValue(QStringLiteral("Name")).toString(), QStringLiteral("ГБУЗ"));
            break;
        }
        case 3:
            m_db.beginWriteTransaction();
            m_db.exec(QStringLiteral("UPDATE Setup SET ActNumber=ActNumber+1"));
            m_db.commit();
            QCOMPARE(counter(m_db), 11);
            break;
        case 4: {
            Query q(m_db);
            q.setSql(QStringLiteral("SELECT Name FROM Setup WHERE ActNumber=?"), { 10 });
            q.open();
            QCOMPARE(q.asString(QStringLiteral("Name")), QStringLiteral("ГБУЗ"));
            break;
        }
        }
    } catch (const DbError& e) {
        QFAIL(qPrintable(e.text()));
    }
}

// The server restarts in the middle of a transaction: the next statement is refused with the request to
// try again, the program's transaction is over (nothing of it written), and the repeat goes through.
void TestServerReconnect::transactionLostWithConnection()
{
    m_db.beginWriteTransaction();
    m_db.exec(QStringLiteral("UPDATE Setup SET ActNumber=?"), { 20 });
    QVERIFY(m_server.restart());
    try {
        m_db.exec(QStringLiteral("UPDATE Setup SET Name=?"), { QStringLiteral("другое") });
        QFAIL("the lost transaction went on");
    } catch (const DbError& e) {
        QCOMPARE(e.cause(), DbError::Cause::ConnectionLost);
        QCOMPARE(e.text(), Database::connectionLostMessage());
    }
    QVERIFY(!m_db.inTransaction());
    m_db.rollback(); // as the callers do: there is nothing left to end, and no error
    QCOMPARE(counter(m_db), 10);

    m_db.beginWriteTransaction();
    m_db.exec(QStringLiteral("UPDATE Setup SET ActNumber=?"), { 20 });
    m_db.commit();
    QCOMPARE(counter(m_db), 20);
}

// While the server is down every statement says so in Russian (never a bare "BEGIN"); once it is back the
// same connection object serves again.
void TestServerReconnect::serverDownThenBack()
{
    QVERIFY(m_server.stop());
    const std::function<void()> steps[] = {
        [this] { counter(m_db); },
        [this] { m_db.exec(QStringLiteral("UPDATE Setup SET ActNumber=?"), { 30 }); },
        [this] { m_db.beginWriteTransaction(); },
        [this] { m_db.beginTransaction(); },
        [this] {
            ResultSet set(m_db);
            set.open(QStringLiteral("SELECT * FROM Setup WHERE ActNumber=?"), { 10 });
        },
    };
    for (const auto& step : steps) {
        try {
            step();
            QFAIL("a statement went through with the server down");
        } catch (const DbError& e) {
            QVERIFY2(e.text().startsWith(QStringLiteral("Сервер базы данных не отвечает")), qPrintable(e.text()));
            QCOMPARE(e.cause(), DbError::Cause::ConnectionLost);
        }
        QVERIFY(!m_db.inTransaction());
    }
    QVERIFY(m_server.start());
    QCOMPARE(m_db.exec(QStringLiteral("UPDATE Setup SET ActNumber=?"), { 30 }), 1);
    QCOMPARE(counter(m_db), 30);
}

QTEST_MAIN(TestServerReconnect)
#include "tst_serverreconnect.moc"
