// The connection parameters of a journal on a PostgreSQL server, from the command line or from the
// connection file beside the program: only where and as whom to connect, never a password.
#include "TestEnvironment.h"
#include "db/DbError.h"
#include "db/ServerConnection.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Data-driven test: for each row added in a _data slot, the matching slot runs once. An empty
// error column means the input must be accepted and describe() must match exactly. A non-empty
// error column is a substring the thrown text must contain.
class TestServerConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::setUp(); }
    void serverParameters_data();
    void serverParameters();
    void connectionFile_data();
    void connectionFile();

private:
    // One temporary directory serves every row of connectionFile and is removed with the test
    // object.
    QTemporaryDir m_dir;
};

void TestServerConnection::serverParameters_data()
{
    QTest::addColumn<QString>("conninfo");
    QTest::addColumn<QString>("error"); // empty: accepted
    QTest::addColumn<QString>("described");

    // describe() gives dbname first, then host, port and user, whatever the input order: "host=db1
    // port=5433 dbname=zelkavo user=medic" becomes "dbname=zelkavo host=db1 port=5433 user=medic".
    QTest::newRow("usual") << QStringLiteral("host=db1 port=5433 dbname=zelkavo user=medic") << QString()
                           << QStringLiteral("dbname=zelkavo host=db1 port=5433 user=medic");
    // Quotes around a value with spaces are dropped in the description, and Cyrillic text survives
    // unchanged.
    QTest::newRow("quoted value") << QStringLiteral("host=db1 dbname='журнал актов'") << QString()
                                  << QStringLiteral("dbname=журнал актов host=db1");
    QTest::newRow("service") << QStringLiteral("service=zelkavo") << QString() << QStringLiteral("service=zelkavo");
    // A password in the parameters is refused, and the message must name the key.
    QTest::newRow("password") << QStringLiteral("host=db1 password=secret") << QStringLiteral("password") << QString();
    QTest::newRow("unknown key") << QStringLiteral("host=db1 options='-c search_path=x'") << QStringLiteral("options")
                                 << QString();
    // A bare key with no value is refused with a message containing "do not read".
    QTest::newRow("does not read") << QStringLiteral("host") << QStringLiteral("do not read") << QString();
}

// Only where and as whom to connect is taken from connection parameters; never a password.
void TestServerConnection::serverParameters()
{
    QFETCH(QString, conninfo);
    QFETCH(QString, error);
    QFETCH(QString, described);
    // Exactly one of the two branches must hold: a returned connection needs an empty error, a
    // thrown DbError a non-empty one.
    try {
        const ServerConnection c = ServerConnection::fromConnInfo(conninfo);
        QVERIFY2(error.isEmpty(), "accepted what should be refused");
        QCOMPARE(c.describe(), described);
    } catch (const DbError& e) {
        QVERIFY2(!error.isEmpty(), qPrintable(e.text()));
        QVERIFY2(e.text().contains(error), qPrintable(e.text()));
    }
}

void TestServerConnection::connectionFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("described");

    // INI form: the comment line and section header are skipped, the quoted user loses its quotes,
    // and "database" is described as dbname.
    QTest::newRow("ini") << QByteArray("; journal server\n[server]\nhost = db1\nport = 5433\ndatabase = zelkavo\n"
                                       "user = \"medic\"\n")
                         << QString() << QStringLiteral("dbname=zelkavo host=db1 port=5433 user=medic");
    QTest::newRow("key=value") << QByteArray("# the server\nhost=db1 port=5433 dbname=zelkavo user=medic\n")
                               << QString() << QStringLiteral("dbname=zelkavo host=db1 port=5433 user=medic");
    // A password in either form is refused with a message pointing to pgpass.
    QTest::newRow("password in ini") << QByteArray("host = db1\npassword = secret\n") << QStringLiteral("pgpass")
                                     << QString();
    QTest::newRow("password in line") << QByteArray("host=db1 password=secret\n") << QStringLiteral("pgpass")
                                      << QString();
    // A file holding only a comment yields no parameters and is refused.
    QTest::newRow("empty") << QByteArray("# nothing\n") << QStringLiteral("no connection parameters") << QString();
}

// The connection file beside the program: INI or libpq text, a password refused with a clear text.
void TestServerConnection::connectionFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QFETCH(QString, described);
    // The data tag in the file name gives each row its own file.
    const QString path = m_dir.filePath(QStringLiteral("actsDB-%1.pg").arg(QLatin1String(QTest::currentDataTag())));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    try {
        const ServerConnection c = ServerConnection::fromFile(path);
        QVERIFY2(error.isEmpty(), "accepted what should be refused");
        QCOMPARE(c.describe(), described);
    } catch (const DbError& e) {
        QVERIFY2(!error.isEmpty(), qPrintable(e.text()));
        QVERIFY2(e.text().contains(error), qPrintable(e.text()));
    }
}

// Runs with a QCoreApplication, since no widgets are needed.
QTEST_GUILESS_MAIN(TestServerConnection)
#include "tst_serverconnection.moc"
