// Start-up on real files in the three folders: which database wins, the single failure message, and a
// refused upgrade ending start-up before any window is shown.
#include "ScriptedMessageBoxes.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "app/CommandGuard.h"
#include "app/DatabaseLocator.h"
#include "app/Mainunit.h"
#include "db/Database.h"
#include "db/Query.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"
#include "setup/Setupunit.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

class NoShell final : public Shell
{
public:
    bool openUrl(const QUrl&) override { return false; }
    bool openFile(const QString&) override { return false; }
    bool showInFolder(const QString&) override { return false; }
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void candidatesInOrder();
    void firstOpeningFileWins_data();
    void firstOpeningFileWins();
    void noDatabaseAnywhereShowsOneMessageAndNoWindow();
    void undeterminedUserFolderEndsTheSearch();
    void refusedUpgradeEndsStartUp();
    void oldFileIsUpgradedAtStartUp();
    void connectionFileTriedBeforeDatabaseFile_data();
    void connectionFileTriedBeforeDatabaseFile();
    void failedConnectionFileIsNamed();

private:
    QString programDb() const { return m_folders.programFolder + QStringLiteral("/actsDB.mdb"); }
    QString userDb() const { return m_folders.userDataFolder + QStringLiteral("/Zelkavo/actsDB.mdb"); }
    QString machineDb() const { return m_folders.machineDataFolder + QStringLiteral("/Zelkavo/actsDB.mdb"); }
    void markDatabase(const QString& path, const QString& name);
    void writeConnectionFile(const QString& folder, const QByteArray& content);

    std::unique_ptr<QTemporaryDir> m_dir;
    Folders m_folders;
    FixedClock m_clock{ QDateTime(QDate(2026, 3, 31), QTime(12, 0)) };
    SettingsStore m_settings;
    ScriptedMessageBoxes m_boxes;
    NoShell m_shell;
    std::unique_ptr<Database> m_db;
    AppContext m_ctx;
};

void TestStartup::initTestCase()
{
    TestEnvironment::setUp();
}

void TestStartup::init()
{
    TestEnvironment::clearSettings();
    // The About window stays out of the way of these tests.
    m_settings.setShowLogo(false);
    m_dir = std::make_unique<QTemporaryDir>();
    m_folders.programFolder = m_dir->filePath(QStringLiteral("program"));
    m_folders.userDataFolder = m_dir->filePath(QStringLiteral("user/"));
    m_folders.machineDataFolder = m_dir->filePath(QStringLiteral("machine"));
    for (const QString& f : { m_folders.programFolder, m_folders.userDataFolder + QStringLiteral("Zelkavo"),
                              m_folders.machineDataFolder + QStringLiteral("/Zelkavo") })
        QVERIFY(QDir().mkpath(f));
    m_db = std::make_unique<Database>();
    m_ctx = AppContext();
    m_ctx.db = m_db.get();
    m_ctx.settings = &m_settings;
    m_ctx.boxes = &m_boxes;
    m_ctx.shell = &m_shell;
    m_ctx.clock = &m_clock;
    m_ctx.folders = m_folders;
    m_boxes.clear();
}

void TestStartup::cleanup()
{
    QCOMPARE(m_boxes.pending(), 0);
    m_db.reset();
}

void TestStartup::markDatabase(const QString& path, const QString& name)
{
    TestEnvironment::createDatabase(path);
    Database db(QStringLiteral("mark"));
    QVERIFY(db.open(path));
    db.exec(QStringLiteral("UPDATE Setup SET Name=?"), { name });
}

void TestStartup::writeConnectionFile(const QString& folder, const QByteArray& content)
{
    QFile f(folder + QStringLiteral("/actsDB.pg"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

void TestStartup::candidatesInOrder()
{
    const QStringList paths = DatabaseLocator::candidatePaths(m_folders);
    QCOMPARE(paths.size(), 3);
    QCOMPARE(QDir::fromNativeSeparators(paths.at(0)), programDb());
    // The user's folder already ends in a separator: none is added.
    QCOMPARE(QDir::fromNativeSeparators(paths.at(1)),
             QDir::fromNativeSeparators(userDb()).replace(QStringLiteral("//"), QStringLiteral("/")));
    QVERIFY(QDir::fromNativeSeparators(paths.at(2)).endsWith(QStringLiteral("machine/Zelkavo/actsDB.mdb")));
}

void TestStartup::firstOpeningFileWins_data()
{
    QTest::addColumn<QString>("program"); // "", "good" or "damaged"
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("winner");
    QTest::newRow("program over user") << QStringLiteral("good") << QStringLiteral("good") << QStringLiteral("good")
                                       << QStringLiteral("program");
    QTest::newRow("damaged program file passed over")
        << QStringLiteral("damaged") << QStringLiteral("good") << QStringLiteral("good") << QStringLiteral("user");
    QTest::newRow("only machine") << QStringLiteral("") << QStringLiteral("") << QStringLiteral("good")
                                  << QStringLiteral("machine");
    QTest::newRow("damaged user file passed over")
        << QStringLiteral("") << QStringLiteral("damaged") << QStringLiteral("good") << QStringLiteral("machine");
}

void TestStartup::firstOpeningFileWins()
{
    QFETCH(QString, program);
    QFETCH(QString, user);
    QFETCH(QString, machine);
    QFETCH(QString, winner);
    const QList<QPair<QString, QString>> places
        = { { program, programDb() }, { user, userDb() }, { machine, machineDb() } };
    const QStringList names = { QStringLiteral("program"), QStringLiteral("user"), QStringLiteral("machine") };
    for (int i = 0; i < places.size(); ++i) {
        if (places[i].first == QLatin1String("good"))
            markDatabase(places[i].second, names[i]);
        else if (places[i].first == QLatin1String("damaged")) {
            QFile f(places[i].second);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("SQLite format 3\0", 16) + QByteArray(4096, '\xee'));
        }
    }
    Startup startup(m_ctx);
    QVERIFY(startup.run());
    QVERIFY(startup.databaseOpened());
    QVERIFY(startup.mainForm());
    QVERIFY(startup.aboutForm());
    // The settings window is made once, hidden, and plugged into "Параметры".
    QCOMPARE(startup.mainForm()->findChildren<TSetupForm*>().size(), 1);
    QVERIFY(!startup.mainForm()->findChild<TSetupForm*>()->isVisible());
    QVERIFY(startup.mainForm()->settingsDialog);
    // The act and journal reports are plugged into the journal window's commands.
    QVERIFY(startup.mainForm()->previewAct);
    QVERIFY(startup.mainForm()->printJournal);
    Query q(*m_db);
    q.setSql(QStringLiteral("SELECT Name FROM Setup"));
    q.open();
    QCOMPARE(q.asString(QStringLiteral("Name")), winner);
    QVERIFY(m_boxes.asked().isEmpty());
}

void TestStartup::noDatabaseAnywhereShowsOneMessageAndNoWindow()
{
    m_boxes.expect(MessageBoxes::Ok);
    Startup startup(m_ctx);
    QVERIFY(!startup.run());
    QVERIFY(!startup.databaseOpened());
    QCOMPARE(m_boxes.asked().size(), 1);
    const MessageBoxes::Request& r = m_boxes.asked().first();
    QCOMPARE(r.caption, QStringLiteral("Ошибка!"));
    QCOMPARE(r.icon, MessageBoxes::Icon::Error);
    QCOMPARE(r.text,
             QStringLiteral("Ошибка открытия файла базы данных '") + QDir::toNativeSeparators(machineDb())
                 + QStringLiteral("'!"));
    QVERIFY(!startup.mainForm());
    QVERIFY(!startup.aboutForm());
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    // Nothing was created in any folder.
    QVERIFY(!QFile::exists(programDb()));
    QVERIFY(!QFile::exists(userDb()));
    QVERIFY(!QFile::exists(machineDb()));
}

void TestStartup::undeterminedUserFolderEndsTheSearch()
{
    markDatabase(machineDb(), QStringLiteral("machine"));
    m_ctx.folders.userDataFolder.clear();
    m_boxes.expect(MessageBoxes::Ok, QDir::toNativeSeparators(programDb()));
    Startup startup(m_ctx);
    QVERIFY(!startup.run());
}

void TestStartup::refusedUpgradeEndsStartUp()
{
    TestEnvironment::createDatabase(userDb());
    {
        Database db(QStringLiteral("old"));
        QVERIFY(db.open(userDb()));
        db.exec(QStringLiteral("DROP TABLE Setup"));
        db.exec(QStringLiteral("CREATE TABLE Setup (ActNumber INTEGER, COMPort TEXT(255))"));
    }
    Database other(QStringLiteral("other-program"));
    QVERIFY(other.open(userDb()));
    other.exec(QStringLiteral("BEGIN IMMEDIATE"));

    m_boxes.expect(MessageBoxes::Ok, QStringLiteral("locked"));
    Startup startup(m_ctx);
    QVERIFY(!startup.run());
    other.exec(QStringLiteral("ROLLBACK"));
    QCOMPARE(m_boxes.asked().first().caption, applicationTitle());
    QCOMPARE(m_boxes.asked().first().icon, MessageBoxes::Icon::Error);
    // What failed, in Russian, then the database's own words on the next line.
    const QString text = m_boxes.asked().first().text;
    QVERIFY2(text.startsWith(QStringLiteral("Не удалось подготовить базу данных к работе.\n")), qPrintable(text));
    QVERIFY2(text.section(QLatin1Char('\n'), 1).contains(QLatin1String("locked")), qPrintable(text));
    QVERIFY(!startup.mainForm());
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestStartup::oldFileIsUpgradedAtStartUp()
{
    TestEnvironment::createDatabase(programDb());
    {
        Database db(QStringLiteral("old"));
        QVERIFY(db.open(programDb()));
        db.exec(QStringLiteral("DROP TABLE Setup"));
        db.exec(QStringLiteral("CREATE TABLE Setup (ActNumber INTEGER, COMPort TEXT(255))"));
        db.exec(QStringLiteral("INSERT INTO Setup VALUES (7, 'COM3')"));
    }
    Startup startup(m_ctx);
    QVERIFY(startup.run());
    Query q(*m_db);
    q.setSql(QStringLiteral("SELECT ComPort2 FROM Setup"));
    q.open();
    QCOMPARE(q.asString(QStringLiteral("ComPort2")), QStringLiteral("COM3"));
}

void TestStartup::connectionFileTriedBeforeDatabaseFile_data()
{
    QTest::addColumn<QString>("connection"); // "server", "password" or "no such database"
    QTest::addColumn<QString>("winner");
    QTest::newRow("server before the file beside it") << QStringLiteral("server") << QStringLiteral("server");
    QTest::newRow("password in the file: passed over") << QStringLiteral("password") << QStringLiteral("program");
    QTest::newRow("server without that database: passed over")
        << QStringLiteral("no such database") << QStringLiteral("program");
}

// A connection file in the program folder names the journal's server: it is tried before the database
// file of the same folder, and one that cannot be used is passed over like a missing file.
void TestStartup::connectionFileTriedBeforeDatabaseFile()
{
    QFETCH(QString, connection);
    QFETCH(QString, winner);
    TestDb::Fresh server(TestDb::Engine::Postgres);
    QVERIFY(server.create());
    {
        Database db(QStringLiteral("mark-server"));
        QVERIFY(server.open(db));
        db.exec(QStringLiteral("UPDATE Setup SET Name=?"), { QStringLiteral("server") });
    }
    markDatabase(programDb(), QStringLiteral("program"));
    QByteArray content = "# the journal's server\n" + server.target().toUtf8() + '\n';
    if (connection == QLatin1String("password"))
        content += "password = secret\n";
    else if (connection == QLatin1String("no such database"))
        content += "dbname = zelkavo_no_such_database\n";
    writeConnectionFile(m_folders.programFolder, content);

    Startup startup(m_ctx);
    QVERIFY(startup.run());
    QCOMPARE(m_db->isServer(), winner == QLatin1String("server"));
    Query q(*m_db);
    q.setSql(QStringLiteral("SELECT Name FROM Setup"));
    q.open();
    QCOMPARE(q.asString(QStringLiteral("Name")), winner);
    QVERIFY(m_boxes.asked().isEmpty());
}

// No journal anywhere, but a connection file that did not connect: the message names that file.
void TestStartup::failedConnectionFileIsNamed()
{
    const QString conninfo = TestDb::serverConnInfo();
    QVERIFY(!conninfo.isEmpty());
    writeConnectionFile(m_folders.userDataFolder + QStringLiteral("Zelkavo"),
                        conninfo.toUtf8() + "\ndbname=zelkavo_no_such_database\n");
    m_boxes.expect(MessageBoxes::Ok);
    Startup startup(m_ctx);
    QVERIFY(!startup.run());
    QCOMPARE(m_boxes.asked().size(), 1);
    QCOMPARE(m_boxes.asked().first().text,
             QStringLiteral("Ошибка открытия файла базы данных '")
                 + QDir::toNativeSeparators(m_folders.userDataFolder + QStringLiteral("Zelkavo/actsDB.pg"))
                 + QStringLiteral("'!"));
    QVERIFY(!startup.mainForm());
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
