// Start-up on real files in the three folders: which database wins, the single failure message, and a
// refused upgrade ending start-up before any window is shown. A server journal on the test server: every
// way it can fail to connect ends start-up with the reason, and a role given the workstations' rights by
// zelkavo-admin works the journal.
#include "ProgramRun.h"
#include "ScriptedMessageBoxes.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "app/CommandGuard.h"
#include "app/DatabaseLocator.h"
#include "app/JournalColumns.h"
#include "app/JournalModel.h"
#include "app/Mainunit.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/DemoData.h"
#include "db/Query.h"
#include "db/ResultSet.h"
#include "db/ServerConnection.h"
#include "db/SetupRow.h"
#include "editor/ActNumbering.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"
#include "setup/Setupunit.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// The password the tests give their roles: it must never show in a message.
const QString RolePassword = QStringLiteral("s3cret-Пароль");

// A port on this computer where nothing listens.
int freeLocalPort()
{
#ifdef Q_OS_UNIX
    // Binds a TCP socket to the loopback address with port zero, left so by the value-initialised
    // sockaddr_in, so the system picks an unused port, which getsockname then reads back.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    // Port 1 is returned when the socket cannot be made, bound or read back.
    int port = 1;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    // Closing releases the port, so a connection to it afterwards finds no listener and is
    // refused.
    if (s >= 0)
        ::close(s);
    return port;
#else
    return 1;
#endif
}

// A login role of the test server, dropped again when it goes (after the databases it has rights in).
class ServerRole
{
public:
    // password: the role must give it (its group's rule on the test server).
    explicit ServerRole(const QString& name, bool password = false)
        : m_name(name)
    {
        // Quotes the name as an SQL identifier, doubling inner double quotes: a"b becomes "a""b",
        // so names with blanks, quotes or Cyrillic letters stay one identifier.
        const QString quoted
            = QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        // A role with a password joins the zelkavo_password_login group; the password is placed
        // between single quotes as it stands.
        m_ok = run(password ? QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE zelkavo_password_login")
                                  .arg(quoted, RolePassword)
                            : QStringLiteral("CREATE ROLE %1 LOGIN").arg(quoted));
        // The DROP statement is prepared now but run by the destructor only when creation
        // succeeded.
        m_drop = QStringLiteral("DROP ROLE IF EXISTS %1").arg(quoted);
    }
    // Locals are destroyed in reverse order of declaration, so a TestDb::Fresh declared after the
    // role is dropped before this runs.
    ~ServerRole()
    {
        if (m_ok)
            run(m_drop);
    }
    bool ok() const { return m_ok; }
    QString name() const { return m_name; }

private:
    // Each statement opens its own connection named "test-role" from the test server's connection
    // info; a failed connection or a DbError is written as a warning and returned as false, so
    // callers decide through ok().
    static bool run(const QString& sql)
    {
        Database admin(QStringLiteral("test-role"));
        if (!admin.openServer(ServerConnection::fromConnInfo(TestDb::serverConnInfo()))) {
            qWarning("%s", qPrintable(admin.lastError()));
            return false;
        }
        try {
            admin.exec(sql);
        } catch (const DbError& e) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(e.text()));
            return false;
        }
        return true;
    }

    QString m_name;
    QString m_drop;
    bool m_ok = false;
};

// Every request to the shell reports failure, so nothing started by the program opens a browser,
// file or folder.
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
    void noDatabaseAnywhereMakesANewJournalOnYes();
    void somethingFoundAsksNothing_data();
    void somethingFoundAsksNothing();
    void newJournalThatCannotBeMadeIsToldAndLeavesNothing_data();
    void newJournalThatCannotBeMadeIsToldAndLeavesNothing();
    void undeterminedUserFolderEndsTheSearch();
    void refusedUpgradeEndsStartUp();
    void oldFileIsUpgradedAtStartUp();
    void connectionFileTriedBeforeDatabaseFile();
    void failedConnectionFileIsNamed();
    void serverThatDoesNotConnectEndsStartUp_data();
    void serverThatDoesNotConnectEndsStartUp();
    void workstationRoleGivenItsRightsWorksTheJournal();
    void accessFilesToldByTheirHeader_data();
    void accessFilesToldByTheirHeader();
    void accessJournalAloneGetsTheMoveCommand_data();
    void accessJournalAloneGetsTheMoveCommand();
    void accessJournalPassedOverIsNamedOnce();
    void damagedFilesPassedOverAreNamedWithTheReason();
    void moveCommandKeepsAPathWithAQuoteWhole();
    void movedAccessJournalOpensWithItsActs();

private:
    // Each path is a journal file name in one of the three folders; the program folder has no
    // Zelkavo subfolder, the other two do.
    QString programDb() const { return m_folders.programFolder + QStringLiteral("/actsDB.mdb"); }
    QString userDb() const { return m_folders.userDataFolder + QStringLiteral("/Zelkavo/actsDB.mdb"); }
    QString machineDb() const { return m_folders.machineDataFolder + QStringLiteral("/Zelkavo/actsDB.mdb"); }
    void markDatabase(const QString& path, const QString& name);
    bool startsKeepingWarnings();
    void writeConnectionFile(const QString& folder, const QByteArray& content);
    void writeAccessFile(const QString& path, const QByteArray& engine = QByteArrayLiteral("Jet"));
    QString programConnectionFile() const { return m_folders.programFolder + QStringLiteral("/actsDB.pg"); }

    // Remade in every init, so each test starts on empty folders and the previous test's files go
    // with the old QTemporaryDir.
    std::unique_ptr<QTemporaryDir> m_dir;
    Folders m_folders;
    FixedClock m_clock{ QDateTime(QDate(2026, 3, 31), QTime(12, 0)) };
    // Settings are cleared in init, so no value set by one test reaches the next.
    SettingsStore m_settings;
    ScriptedMessageBoxes m_boxes;
    NoShell m_shell;
    // The program's database, owned here; m_ctx.db points at it, and cleanup destroys it before
    // init makes a new one.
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
    // The user's folder is given with a trailing separator, so paths under it are built with no
    // separator of their own ("Zelkavo" directly).
    m_folders.userDataFolder = m_dir->filePath(QStringLiteral("user/"));
    m_folders.machineDataFolder = m_dir->filePath(QStringLiteral("machine"));
    for (const QString& f : { m_folders.programFolder, m_folders.userDataFolder + QStringLiteral("Zelkavo"),
                              m_folders.machineDataFolder + QStringLiteral("/Zelkavo") })
        QVERIFY(QDir().mkpath(f));
    m_db = std::make_unique<Database>();
    // The context is reset and every pointer set again, so a test that changes m_ctx, such as
    // clearing the user folder, does not affect the next one.
    m_ctx = AppContext();
    m_ctx.db = m_db.get();
    m_ctx.settings = &m_settings;
    m_ctx.boxes = &m_boxes;
    m_ctx.shell = &m_shell;
    m_ctx.clock = &m_clock;
    m_ctx.folders = m_folders;
    // Answers and asked boxes from the previous test are dropped before the test queues its own.
    m_boxes.clear();
}

void TestStartup::cleanup()
{
    // Every queued answer must have been used: a box the program never showed fails here.
    QCOMPARE(m_boxes.pending(), 0);
    m_db.reset();
}

void TestStartup::markDatabase(const QString& path, const QString& name)
{
    // The Name column of Setup marks which file it is, so a test reads it back through the
    // program's own connection to learn which journal was opened.
    TestEnvironment::createDatabase(path);
    // This connection closes when the function returns, before the program opens the same file.
    Database db(QStringLiteral("mark"));
    QVERIFY(db.open(path));
    db.exec(QStringLiteral("UPDATE Setup SET Name=?"), { name });
}

void TestStartup::writeConnectionFile(const QString& folder, const QByteArray& content)
{
    // The connection file is always actsDB.pg in the folder given.
    QFile f(folder + QStringLiteral("/actsDB.pg"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// The first page of an Access file, as far as the program looks at it: the signature and the version byte.
void TestStartup::writeAccessFile(const QString& path, const QByteArray& engine)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A 4096-byte page of zeros with the header written over its start;
    // accessJournalAloneGetsTheMoveCommand checks the file still has exactly this size afterwards.
    QByteArray page(4096, '\0');
    // Four lead bytes, "Standard ", the engine's three letters and " DB" with its zero make 20
    // bytes for "Jet" or "ACE".
    const QByteArray head = QByteArray("\x00\x01\x00\x00Standard ", 13) + engine + QByteArray(" DB\0", 4);
    page.replace(0, head.size(), head);
    // The version byte sits at 0x14, just past the 20-byte header: 1 for "Jet", 2 for any other
    // engine, as in the rows of accessFilesToldByTheirHeader_data.
    page[0x14] = engine == "Jet" ? 1 : 2;
    f.write(page);
}

void TestStartup::candidatesInOrder()
{
    const QStringList paths = DatabaseLocator::candidatePaths(m_folders);
    QCOMPARE(paths.size(), 3);
    // The program folder's path comes first; each candidate is compared after turning native
    // separators into slashes.
    QCOMPARE(QDir::fromNativeSeparators(paths.at(0)), programDb());
    // The user's folder already ends in a separator: none is added.
    QCOMPARE(QDir::fromNativeSeparators(paths.at(1)),
             QDir::fromNativeSeparators(userDb()).replace(QStringLiteral("//"), QStringLiteral("/")));
    // Only the machine path's ending is compared.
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
    // Pairs each folder's row value with its journal path, checked in the order program, user,
    // machine.
    const QList<QPair<QString, QString>> places
        = { { program, programDb() }, { user, userDb() }, { machine, machineDb() } };
    const QStringList names = { QStringLiteral("program"), QStringLiteral("user"), QStringLiteral("machine") };
    for (int i = 0; i < places.size(); ++i) {
        if (places[i].first == QLatin1String("good"))
            markDatabase(places[i].second, names[i]);
        else if (places[i].first == QLatin1String("damaged")) {
            QFile f(places[i].second);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file has the 16-byte header text of an SQLite file followed by one page of
            // filler, so it exists but does not open as a journal.
            f.write(QByteArray("SQLite format 3\0", 16) + QByteArray(4096, '\xee'));
        }
    }
    Startup startup(m_ctx);
    // Start-up succeeds, and with a journal opened the journal, About and settings windows are all
    // made.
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
    // The Name read back is the one markDatabase wrote into the winning file.
    Query q(*m_db);
    q.setSql(QStringLiteral("SELECT Name FROM Setup"));
    q.open();
    QCOMPARE(q.asString(QStringLiteral("Name")), winner);
    // Once a journal opens, no box is shown at all, even when a damaged file was passed over.
    QVERIFY(m_boxes.asked().isEmpty());
}

// Nothing in any folder: the user is asked whether to make a new journal in their own data folder. On no,
// start-up ends with the one failure message, as when there is no one to ask.
void TestStartup::noDatabaseAnywhereShowsOneMessageAndNoWindow()
{
    // Answers are used in the order queued: No to the question, then Ok to the failure message.
    m_boxes.expect(MessageBoxes::No);
    m_boxes.expect(MessageBoxes::Ok);
    Startup startup(m_ctx);
    QVERIFY(!startup.run());
    QVERIFY(!startup.databaseOpened());
    QCOMPARE(m_boxes.asked().size(), 2);
    const MessageBoxes::Request& question = m_boxes.asked().first();
    QCOMPARE(question.icon, MessageBoxes::Icon::Question);
    QCOMPARE(question.caption, applicationTitle());
    // The question names the user's journal path, cleaned and with native separators.
    QCOMPARE(question.text,
             QStringLiteral("Журнал не найден. Создать новый пустой журнал в '")
                 + QDir::toNativeSeparators(QDir::cleanPath(userDb())) + QStringLiteral("'?"));
    QCOMPARE(question.buttons, MessageBoxes::Yes | MessageBoxes::No);
    QCOMPARE(question.defaultButton, MessageBoxes::Yes);
    const MessageBoxes::Request& r = m_boxes.asked().at(1);
    QCOMPARE(r.caption, QStringLiteral("Ошибка!"));
    QCOMPARE(r.icon, MessageBoxes::Icon::Error);
    // The failure message names the machine folder's path, the last candidate tried.
    QCOMPARE(r.text,
             QStringLiteral("Ошибка открытия файла базы данных '") + QDir::toNativeSeparators(machineDb())
                 + QStringLiteral("'!"));
    QVERIFY(!startup.mainForm());
    QVERIFY(!startup.aboutForm());
    // Neither the journal window nor the About window is left behind.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    // Nothing was created in any folder.
    QVERIFY(!QFile::exists(programDb()));
    QVERIFY(!QFile::exists(userDb()));
    QVERIFY(!QFile::exists(machineDb()));
    // The user's Zelkavo folder stays empty, with no hidden file either.
    QCOMPARE(QDir(m_folders.userDataFolder + QStringLiteral("Zelkavo"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// On yes the user's data folder is made when missing, the new journal gets what "zelkavo-admin db init"
// writes, and the program starts on it.
void TestStartup::noDatabaseAnywhereMakesANewJournalOnYes()
{
    // The user's data folder is removed first, so the Yes path must make it before writing the
    // journal.
    QVERIFY(QDir(m_folders.userDataFolder).removeRecursively());
    m_boxes.expect(MessageBoxes::Yes, QStringLiteral("Журнал не найден."));
    Startup startup(m_ctx);
    QVERIFY(startup.run());
    QVERIFY(startup.databaseOpened());
    QCOMPARE(m_boxes.asked().size(), 1);
    QVERIFY(QFileInfo(userDb()).isFile());
    // lastPath is the file the journal was made in, compared after cleaning both paths.
    QCOMPARE(QDir::cleanPath(QDir::fromNativeSeparators(startup.lastPath())), QDir::cleanPath(userDb()));
    QVERIFY(startup.mainForm());
    QVERIFY(startup.aboutForm());
    QVERIFY(startup.mainForm()->printJournal);
    // Only the journal (and the engine's log files while it is open) is in the folder: no passing file.
    const QStringList left
        = QDir(m_folders.userDataFolder + QStringLiteral("Zelkavo")).entryList(QDir::Files | QDir::Hidden);
    QVERIFY(left.contains(QStringLiteral("actsDB.mdb")));
    for (const QString& name : left)
        QVERIFY2(name.startsWith(QLatin1String("actsDB.mdb")), qPrintable(name));

    // The window's database is the new file, with the new journal's settings row, the standard conclusions
    // and the sample acts, and no act yet.
    const SetupRow setup = SetupRow::read(*m_db);
    const SetupRow expected = SetupRow::newJournal();
    // A new journal's counter starts at 1 and its Name is empty; the other settings equal those of
    // SetupRow::newJournal.
    QCOMPARE(setup.actNumber.value_or(-1), qint64(1));
    QCOMPARE(setup.name, QString());
    QCOMPARE(setup.reportName, expected.reportName);
    QCOMPARE(setup.copies, expected.copies);
    QCOMPARE(setup.defaultMedic, expected.defaultMedic);
    QCOMPARE(setup.comPort, expected.comPort);
    QStringList conclusions;
    {
        // Each conclusion becomes "value text", ordered by value, and must equal DemoData's list
        // in its own order, so that list has to be in ascending state order.
        QSqlQuery q = m_db->run(QStringLiteral("SELECT ResultText, ResultVal FROM Results ORDER BY ResultVal"));
        while (q.next())
            conclusions.append(QString::number(q.value(1).toInt()) + QLatin1Char(' ') + q.value(0).toString());
    }
    QStringList standard;
    for (const DemoData::Conclusion& c : DemoData::standardConclusions())
        standard.append(QString::number(c.state) + QLatin1Char(' ') + c.text);
    QCOMPARE(conclusions, standard);
    QSqlQuery samples = m_db->run(QStringLiteral("SELECT count(*) FROM Sample"));
    QVERIFY(samples.next());
    // The Sample table holds as many rows as DemoData's sample acts, and that count must be above
    // zero.
    QCOMPARE(samples.value(0).toInt(), int(DemoData::sampleActs().size()));
    QVERIFY(samples.value(0).toInt() > 0);
    // No act and no staff member is made with a new journal.
    for (const QString& table : { QStringLiteral("Acts"), QStringLiteral("Medics") }) {
        QSqlQuery q = m_db->run(QStringLiteral("SELECT count(*) FROM %1").arg(table));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }
}

void TestStartup::somethingFoundAsksNothing_data()
{
    QTest::addColumn<QString>("where"); // program, user or machine
    QTest::addColumn<QString>("what"); // damaged, folder, link or connection
    QTest::newRow("damaged file in the user's folder") << QStringLiteral("user") << QStringLiteral("damaged");
    QTest::newRow("damaged file in the program folder") << QStringLiteral("program") << QStringLiteral("damaged");
    QTest::newRow("folder by the journal's name") << QStringLiteral("machine") << QStringLiteral("folder");
    QTest::newRow("link to nowhere") << QStringLiteral("user") << QStringLiteral("link");
    QTest::newRow("connection file that does not connect") << QStringLiteral("machine") << QStringLiteral("connection");
    QTest::newRow("machine folder closed to this user") << QStringLiteral("machine") << QStringLiteral("closed");
}

// Something was found and did not open: that is a fault for whoever set the computer up, not a first start.
// The failure message comes alone and nothing new is made anywhere.
void TestStartup::somethingFoundAsksNothing()
{
    QFETCH(QString, where);
    QFETCH(QString, what);
    // The row's folder picks which of the three journal paths gets the broken entry.
    const QString path = where == QLatin1String("program") ? programDb()
        : where == QLatin1String("user")                   ? userDb()
                                                           : machineDb();
    if (what == QLatin1String("damaged")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("SQLite format 3\0", 16) + QByteArray(4096, '\xee'));
    } else if (what == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (what == QLatin1String("closed")) {
        // The administrator's folder of a group this user is not in yet.
        const QString folder = QFileInfo(path).absolutePath();
        // All rights are taken from the folder holding the machine journal; a user who can still
        // enter it gets them back and the row is skipped.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions()));
        if (QFileInfo(folder).isExecutable()) {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("this user looks into any folder");
        }
    } else if (what == QLatin1String("link")) {
        // A symbolic link at the journal's path pointing into a folder that does not exist.
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("nowhere/actsDB.mdb")), path));
    } else {
        // The remaining "connection" row writes a connection file pointing at a local port where
        // nothing listens.
        writeConnectionFile(QFileInfo(path).absolutePath(),
                            QStringLiteral("host=127.0.0.1 port=%1 dbname=zelkavo\n").arg(freeLocalPort()).toUtf8());
    }
    // Only the failure box is expected: since something was found, no question about a new journal
    // is asked.
    m_boxes.expect(MessageBoxes::Ok, QStringLiteral("Ошибка открытия файла базы данных"));
    Startup startup(m_ctx);
    const bool ran = startup.run();
    // Rights are given back before any check can end the test, so the temporary folder can still
    // be removed.
    if (what == QLatin1String("closed"))
        QFile::setPermissions(QFileInfo(path).absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!ran);
    QCOMPARE(m_boxes.asked().size(), 1);
    QCOMPARE(m_boxes.asked().first().icon, MessageBoxes::Icon::Error);
    QVERIFY(!startup.mainForm());
    if (where != QLatin1String("user"))
        QVERIFY(!QFileInfo::exists(userDb()));
    // The user's Zelkavo folder holds only what the row put there: one entry when the broken item
    // is in it, none otherwise.
    QCOMPARE(QDir(m_folders.userDataFolder + QStringLiteral("Zelkavo"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                 .size(),
             where == QLatin1String("user") ? 1 : 0);
}

void TestStartup::newJournalThatCannotBeMadeIsToldAndLeavesNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a file in the way of the folder")
        << QStringLiteral("file in the way") << QStringLiteral("Не удалось создать папку '");
    QTest::newRow("read-only folder") << QStringLiteral("read-only") << QStringLiteral("Нет прав на запись в папку '");
    // The full-disk row expects no reason text; an empty prefix matches any second line, and the
    // check below still requires that line to be non-empty.
    QTest::newRow("full disk") << QStringLiteral("full") << QString();
}

// A journal that cannot be made is told in Russian, naming the file and why; start-up ends, and no file
// is left that a later start would take for a journal.
void TestStartup::newJournalThatCannotBeMadeIsToldAndLeavesNothing()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    const QString folder = m_folders.userDataFolder + QStringLiteral("Zelkavo");
    // The user's Zelkavo folder is removed first, so each row sets up its own obstacle to making
    // it.
    QVERIFY(QDir(folder).removeRecursively());
    if (fault == QLatin1String("file in the way")) {
        // A file put where the folder should be, so making the folder fails.
        QFile f(folder);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (fault == QLatin1String("read-only")) {
        QVERIFY(QDir().mkpath(folder));
        // Read and enter rights only; a user who can still write there makes the row meaningless
        // and it is skipped.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        if (QFileInfo(folder).isWritable())
            QSKIP("this user writes into any folder");
    } else {
        QVERIFY(QDir().mkpath(folder));
    }
    // The guard gives the folder its owner rights back when the test ends, checks failing or not,
    // so the temporary folder can be removed.
    const auto restore
        = qScopeGuard([&] { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });

    m_boxes.expect(MessageBoxes::Yes, QStringLiteral("Журнал не найден."));
    // Yes to making the journal, then Ok to the message saying it could not be made.
    m_boxes.expect(MessageBoxes::Ok, QStringLiteral("Не удалось создать журнал '"));
    bool ran = false;
    {
#ifdef Q_OS_UNIX
        // A disk that fills up while the journal is written: the system refuses any file beyond 8 KiB.
        rlimit before{};
        ::getrlimit(RLIMIT_FSIZE, &before);
        // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of ending
        // the test process.
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        if (fault == QLatin1String("full")) {
            rlimit small = before;
            // Only the current limit is lowered, to 8192 bytes; the hard limit stays, so the old
            // value can be set again below.
            small.rlim_cur = 8192;
            QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        }
        Startup startup(m_ctx);
        ran = startup.run();
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldSignal);
        QVERIFY(!startup.mainForm());
#else
        if (fault == QLatin1String("full"))
            QSKIP("the file size limit stands in for a full disk on Unix only");
        Startup startup(m_ctx);
        ran = startup.run();
#endif
    }
    QVERIFY(!ran);
    QCOMPARE(m_boxes.asked().size(), 2);
    const MessageBoxes::Request& r = m_boxes.asked().at(1);
    QCOMPARE(r.icon, MessageBoxes::Icon::Error);
    QCOMPARE(r.caption, applicationTitle());
    // The first line names the file the journal was to be made in, cleaned and native, and ends
    // with "'."; the reason follows on the next line.
    QVERIFY2(r.text.startsWith(QStringLiteral("Не удалось создать журнал '")
                               + QDir::toNativeSeparators(QDir::cleanPath(userDb())) + QStringLiteral("'.\n")),
             qPrintable(r.text));
    QVERIFY2(r.text.section(QLatin1Char('\n'), 1).startsWith(reason), qPrintable(r.text));
    QVERIFY2(!r.text.section(QLatin1Char('\n'), 1).isEmpty(), qPrintable(r.text));
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    QVERIFY(!QFileInfo::exists(userDb()));
    // Checked only when a folder exists there; in the "file in the way" row the path is the
    // obstructing file.
    if (QFileInfo(folder).isDir())
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void TestStartup::undeterminedUserFolderEndsTheSearch()
{
    // Only the machine folder has a journal, yet with no user folder known the search stops before
    // reaching it, and the failure message names the program folder's path.
    markDatabase(machineDb(), QStringLiteral("machine"));
    m_ctx.folders.userDataFolder.clear();
    m_boxes.expect(MessageBoxes::Ok, QDir::toNativeSeparators(programDb()));
    Startup startup(m_ctx);
    QVERIFY(!startup.run());
}

void TestStartup::refusedUpgradeEndsStartUp()
{
    // The user's journal is given the old two-column Setup table, so start-up has to upgrade it.
    TestEnvironment::createDatabase(userDb());
    {
        Database db(QStringLiteral("old"));
        QVERIFY(db.open(userDb()));
        db.exec(QStringLiteral("DROP TABLE Setup"));
        db.exec(QStringLiteral("CREATE TABLE Setup (ActNumber INTEGER, COMPort TEXT(255))"));
    }
    Database other(QStringLiteral("other-program"));
    QVERIFY(other.open(userDb()));
    // A second connection takes the write lock with BEGIN IMMEDIATE, so the upgrade cannot write
    // and fails with the engine's "locked" reason.
    other.exec(QStringLiteral("BEGIN IMMEDIATE"));

    m_boxes.expect(MessageBoxes::Ok, QStringLiteral("locked"));
    Startup startup(m_ctx);
    QVERIFY(!startup.run());
    // The lock is released only after run has returned.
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
        // An old-layout Setup row whose COMPort holds "COM3"; after the upgrade the value is read
        // back from ComPort2.
        db.exec(QStringLiteral("INSERT INTO Setup VALUES (7, 'COM3')"));
    }
    Startup startup(m_ctx);
    QVERIFY(startup.run());
    Query q(*m_db);
    q.setSql(QStringLiteral("SELECT ComPort2 FROM Setup"));
    q.open();
    QCOMPARE(q.asString(QStringLiteral("ComPort2")), QStringLiteral("COM3"));
}

// A connection file in the program folder names the journal's server: it is tried before the database
// file of the same folder.
void TestStartup::connectionFileTriedBeforeDatabaseFile()
{
    TestDb::Fresh server(TestDb::Engine::Postgres);
    // With its default argument create makes the journal's tables as well; the rows below pass
    // false when the tables must be missing.
    QVERIFY(server.create());
    {
        Database db(QStringLiteral("mark-server"));
        QVERIFY(server.open(db));
        db.exec(QStringLiteral("UPDATE Setup SET Name=?"), { QStringLiteral("server") });
    }
    markDatabase(programDb(), QStringLiteral("program"));
    // A comment line stands before the connection line in the file.
    writeConnectionFile(m_folders.programFolder, "# the journal's server\n" + server.target().toUtf8() + '\n');

    Startup startup(m_ctx);
    QVERIFY(startup.run());
    // The server was chosen although a good journal file lies in the same folder.
    QVERIFY(m_db->isServer());
    Query q(*m_db);
    q.setSql(QStringLiteral("SELECT Name FROM Setup"));
    q.open();
    QCOMPARE(q.asString(QStringLiteral("Name")), QStringLiteral("server"));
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
    // The message is the failure line naming the connection file, then the server's reason on its
    // own line.
    QCOMPARE(m_boxes.asked().first().text,
             QStringLiteral("Ошибка открытия файла базы данных '")
                 + QDir::toNativeSeparators(m_folders.userDataFolder + QStringLiteral("Zelkavo/actsDB.pg"))
                 + QStringLiteral("'!\nна сервере нет базы данных zelkavo_no_such_database"));
    QVERIFY(!startup.mainForm());
}

void TestStartup::serverThatDoesNotConnectEndsStartUp_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no server on the port") << QStringLiteral("port") << QStringLiteral("сервер не отвечает");
    QTest::newRow("wrong password in pgpass")
        << QStringLiteral("wrong password") << QStringLiteral("неверное имя пользователя или пароль");
    QTest::newRow("no password in pgpass")
        << QStringLiteral("no password") << QStringLiteral("неверное имя пользователя или пароль");
    QTest::newRow("no such user") << QStringLiteral("no such user")
                                  << QStringLiteral("неверное имя пользователя или пароль");
    QTest::newRow("no rights at all") << QStringLiteral("no rights") << QStringLiteral("нет прав на таблицу Setup");
    QTest::newRow("no DELETE on Medics") << QStringLiteral("no DELETE on Medics")
                                         << QStringLiteral("нет прав на таблицу Medics");
    QTest::newRow("password in the file")
        << QStringLiteral("password in file") << QStringLiteral("в файле указан пароль — храните его в pgpass");
    QTest::newRow("no right to connect") << QStringLiteral("no connect")
                                         << QStringLiteral("нет прав на базу данных JOURNAL");
    QTest::newRow("no such database") << QStringLiteral("no database")
                                      << QStringLiteral("на сервере нет базы данных zelkavo_no_such_database");
    QTest::newRow("no journal in the database")
        << QStringLiteral("no tables")
        << QStringLiteral("в базе данных нет таблиц журнала — создайте их командой zelkavo-admin db init --postgres");
}

// A connection file beside a journal file means the workstation works on the server: when the server
// cannot be used, start-up ends naming the connection file and why, and the file beside it is not opened.
void TestStartup::serverThatDoesNotConnectEndsStartUp()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    // Only the two pgpass rows give their role a password, one a wrong password in the pgpass file
    // and one no line at all.
    const bool withPassword = fault == QLatin1String("wrong password") || fault == QLatin1String("no password");
    // Counts roles across rows, so each row's role name is new: zelkavo_medic_<pid>_1, then _2,
    // and so on.
    static int roles = 0;
    ServerRole role(QStringLiteral("zelkavo_medic_%1_%2").arg(QCoreApplication::applicationPid()).arg(++roles),
                    withPassword);
    QVERIFY(role.ok());
    TestDb::Fresh server(TestDb::Engine::Postgres);
    QVERIFY(server.create(fault != QLatin1String("no tables")));
    if (fault == QLatin1String("no DELETE on Medics")) {
        Database owner(QStringLiteral("owner"));
        QVERIFY(server.open(owner));
        // The role gets the workstations' rights first and loses DELETE on Medics after, so only
        // that one right is missing.
        owner.dialect().grantWorkstationRights(owner, role.name());
        owner.exec(QStringLiteral("REVOKE DELETE ON Medics FROM %1").arg(role.name()));
    }
    // The database name is the text after the last "dbname=" up to the next blank: "host=h
    // dbname=j1 user=u" gives "j1".
    const QString journal = server.target().section(QStringLiteral("dbname="), -1).section(QLatin1Char(' '), 0, 0);
    reason.replace(QStringLiteral("JOURNAL"), journal);
    if (fault == QLatin1String("no connect")) {
        Database owner(QStringLiteral("owner"));
        QVERIFY(server.open(owner));
        // Taking CONNECT from PUBLIC leaves the role, which was given nothing itself, no right to
        // connect.
        owner.exec(QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM PUBLIC").arg(journal));
    }
    // A good journal file beside the connection file; the checks at the end show it was not opened
    // in the server's place.
    markDatabase(programDb(), QStringLiteral("program"));

    QByteArray content = server.target().toUtf8() + '\n';
    // In the "no tables" row no user line is written, so the connection uses the test server's own
    // settings.
    if (fault != QLatin1String("no tables"))
        content += "user = " + role.name().toUtf8() + '\n';
    // The row's extra line is written after the earlier ones, overriding their host, port, user or
    // database.
    if (fault == QLatin1String("port"))
        content += "host = 127.0.0.1\nport = " + QByteArray::number(freeLocalPort()) + '\n';
    else if (fault == QLatin1String("no such user"))
        content += "user = zelkavo_no_such_user\n";
    else if (fault == QLatin1String("no database"))
        content += "dbname = zelkavo_no_such_database\n";
    else if (fault == QLatin1String("password in file"))
        content += "password = " + RolePassword.toUtf8() + '\n';
    if (withPassword) {
        // The password file as a workstation keeps it: readable by its owner only.
        const QString passfile = m_dir->filePath(QStringLiteral("pgpass"));
        QFile f(passfile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The pgpass line matches any host, port and database for the role's name but gives a
        // wrong password; the "no password" row leaves the file empty.
        if (fault == QLatin1String("wrong password"))
            f.write("*:*:*:" + role.name().toUtf8() + ":not-" + RolePassword.toUtf8() + '\n');
        f.close();
        // Owner read and write only, so the file is not refused for being open to others.
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        content += "passfile = " + passfile.toUtf8() + '\n';
    }
    writeConnectionFile(m_folders.programFolder, content);

    m_boxes.expect(MessageBoxes::Ok);
    Startup startup(m_ctx);
    QVERIFY(!startup.run());
    QVERIFY(!startup.databaseOpened());
    QCOMPARE(m_boxes.asked().size(), 1);
    const MessageBoxes::Request& r = m_boxes.asked().first();
    QCOMPARE(r.caption, QStringLiteral("Ошибка!"));
    QCOMPARE(r.icon, MessageBoxes::Icon::Error);
    // The message is the failure line naming the program folder's connection file, then the row's
    // reason, with JOURNAL already replaced by the database's name.
    QCOMPARE(r.text,
             QStringLiteral("Ошибка открытия файла базы данных '") + QDir::toNativeSeparators(programConnectionFile())
                 + QStringLiteral("'!\n") + reason);
    // The password must never appear in the message, even in the row that writes it into the
    // connection file.
    QVERIFY(!r.text.contains(RolePassword));
    // The journal file beside it was not taken in the server's place.
    QVERIFY(!m_db->isOpen());
    QVERIFY(!startup.mainForm());
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

// zelkavo-admin makes the server journal and gives the workstations' role its rights; the program then
// works the journal as that role (open, a new act with its number, the settings, the staff list), and
// an act cannot be deleted. The role's name is taken as a name, whatever it holds.
void TestStartup::workstationRoleGivenItsRightsWorksTheJournal()
{
    // A name with blanks, double quotes and Cyrillic letters, so every place that uses the role
    // must quote it whole.
    ServerRole role(QStringLiteral("медик \"пост 1\" %1").arg(QCoreApplication::applicationPid()));
    QVERIFY(role.ok());
    TestDb::Fresh server(TestDb::Engine::Postgres);
    // The database is made without tables; the admin tool's init makes them and grants the role
    // its rights.
    QVERIFY(server.create(false));
    // The workstation's connection goes before its database does.
    const auto disconnect = qScopeGuard([this] { m_db->close(); });
    const ProgramRun init
        = runProgram(qEnvironmentVariable("ZELKAVO_BINARY_DIR") + QStringLiteral("/tools/zelkavo-admin"),
                     { QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--postgres"), server.target(),
                       QStringLiteral("--grant-to"), role.name() });
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
    markDatabase(programDb(), QStringLiteral("program"));
    // The connection file gives the role's name as an option value, with no quoting of its own.
    writeConnectionFile(m_folders.programFolder, server.target().toUtf8() + "\nuser = " + role.name().toUtf8() + '\n');

    Startup startup(m_ctx);
    QVERIFY(startup.run());
    QVERIFY(m_boxes.asked().isEmpty());
    QVERIFY(m_db->isServer());
    {
        // current_user shows the session really runs as the role.
        QSqlQuery who = m_db->run(QStringLiteral("SELECT current_user"));
        QVERIFY(who.next());
        QCOMPARE(who.value(0).toString(), role.name());
    }

    // A new act: its number from the counter, its row through the journal, as the act window saves it.
    TMainForm& journal = *startup.mainForm();
    journal.OpenJournal(true);
    // The number is taken from the journal's counter, then the act row is appended, posted, edited
    // and posted again, as the act window does.
    const int number = ActNumbering::TakeNextNumber(*m_db);
    ResultSet& acts = journal.MainADOQuery();
    acts.append();
    acts.setValue(QStringLiteral("Number"), number);
    acts.setValue(QStringLiteral("Patient"), QStringLiteral("Иванов Иван Иванович"));
    acts.setValue(QStringLiteral("ResultVal"), -1);
    acts.post();
    // The ID is known only once the row has been posted to the server.
    const qint64 actId = acts.fieldValue(QStringLiteral("ID")).toLongLong();
    QVERIFY(actId > 0);
    acts.edit();
    acts.setValue(QStringLiteral("Reason"), QStringLiteral("протокол 77 АА 000001"));
    acts.post();

    // The settings, as the settings window stores them, and its staff list.
    m_db->beginTransaction();
    SetupRow setup = SetupRow::read(*m_db);
    setup.name = QStringLiteral("ГБУЗ");
    setup.write(*m_db, SetupRow::ActNumber::Keep);
    ResultSet medics(*m_db);
    medics.open(QStringLiteral("SELECT * FROM Medics"), {}, QStringLiteral("Medics"));
    medics.append();
    medics.setValue(QStringLiteral("Name"), QStringLiteral("Петров П. П."));
    medics.post();
    medics.edit();
    medics.setValue(QStringLiteral("Position"), QStringLiteral("фельдшер"));
    medics.post();
    medics.remove();
    m_db->commit();
    ResultSet sample(*m_db);
    sample.open(QStringLiteral("SELECT * FROM Sample"));
    QVERIFY(sample.rowCount() > 0);

    // What the owner sees.
    Database owner(QStringLiteral("owner"));
    QVERIFY(server.open(owner));
    QSqlQuery saved = owner.run(QStringLiteral("SELECT Number, Patient, Reason FROM Acts WHERE ID=?"), { actId });
    QVERIFY(saved.next());
    QCOMPARE(saved.value(0).toInt(), number);
    QCOMPARE(saved.value(2).toString(), QStringLiteral("протокол 77 АА 000001"));
    QCOMPARE(SetupRow::read(owner).name, QStringLiteral("ГБУЗ"));
    // Taking the number moved the counter one past it.
    QCOMPARE(SetupRow::read(owner).actNumber.value_or(-1), qint64(number) + 1);
    QSqlQuery medic
        = owner.run(QStringLiteral("SELECT count(*) FROM Medics WHERE Name=?"), { QStringLiteral("Петров П. П.") });
    QVERIFY(medic.next());
    QCOMPARE(medic.value(0).toInt(), 0);

    // No workstation deletes an act.
    try {
        // The role has no DELETE on Acts: the server refuses with SQLSTATE 42501, the
        // insufficient-privilege code, and the owner still finds the act.
        m_db->exec(QStringLiteral("DELETE FROM Acts WHERE ID=?"), { actId });
        QFAIL("the workstation's role deleted an act");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains(QLatin1String("42501")), qPrintable(e.text()));
    }
    QSqlQuery still = owner.run(QStringLiteral("SELECT count(*) FROM Acts WHERE ID=?"), { actId });
    QVERIFY(still.next());
    QCOMPARE(still.value(0).toInt(), 1);
}

void TestStartup::accessFilesToldByTheirHeader_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("access");
    // Each header is 24 bytes: four lead bytes, the 15-letter signature, a zero, the version byte
    // (1 for Jet, 2 for ACE) and three zeros; 4072 zeros pad the first rows to 4096 bytes.
    const QByteArray jet("\x00\x01\x00\x00Standard Jet DB\0\x01\0\0\0", 24);
    const QByteArray ace("\x00\x01\x00\x00Standard ACE DB\0\x02\0\0\0", 24);
    QTest::newRow("Jet 4") << jet + QByteArray(4072, '\0') << true;
    QTest::newRow("Access 2007") << ace + QByteArray(4072, '\0') << true;
    // The first 19 bytes, the signature without its closing zero, still count as an Access file;
    // 12 bytes, cut inside "Standard", do not.
    QTest::newRow("signature alone") << jet.left(19) << true;
    QTest::newRow("cut inside the signature") << jet.left(12) << false;
    QTest::newRow("SQLite") << QByteArray("SQLite format 3\0", 16) + QByteArray(4096, '\0') << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("other engine's name") << QByteArray("\x00\x01\x00\x00Standard XYZ DB\0", 20) << false;
}

void TestStartup::accessFilesToldByTheirHeader()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, access);
    QFile f(programDb());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    QCOMPARE(DatabaseLocator::isAccessFile(programDb()), access);
    // accessJournals finds the file in the program folder exactly when isAccessFile accepts it.
    QCOMPARE(DatabaseLocator::accessJournals(m_folders).size(), access ? 1 : 0);
    QVERIFY(!DatabaseLocator::isAccessFile(m_dir->filePath(QStringLiteral("missing.mdb"))));
    // A missing file and a folder are not Access files.
    QVERIFY(!DatabaseLocator::isAccessFile(m_folders.programFolder));
}

void TestStartup::accessJournalAloneGetsTheMoveCommand_data()
{
    QTest::addColumn<QString>("where"); // program, user or machine
    QTest::addColumn<bool>("userFolder"); // whether the user's Zelkavo folder is there
    QTest::addColumn<QByteArray>("engine");
    QTest::addColumn<QString>("target"); // user: the user's journal; beside: actsDB-new.mdb beside the old file
    // The move goes to the user's journal only for a file in the program folder while the user's
    // Zelkavo folder exists; otherwise actsDB-new.mdb beside the old file is proposed.
    QTest::newRow("program folder") << QStringLiteral("program") << true << QByteArray("Jet") << QStringLiteral("user");
    QTest::newRow("program folder, no user folder")
        << QStringLiteral("program") << false << QByteArray("Jet") << QStringLiteral("beside");
    QTest::newRow("user folder") << QStringLiteral("user") << true << QByteArray("Jet") << QStringLiteral("beside");
    QTest::newRow("machine folder") << QStringLiteral("machine") << true << QByteArray("Jet")
                                    << QStringLiteral("beside");
    QTest::newRow("Access 2007 file") << QStringLiteral("machine") << true << QByteArray("ACE")
                                      << QStringLiteral("beside");
}

// An Access journal where the program looks and nothing else: it is not opened, no new journal is offered
// (something was found), and the failure message tells the command that moves it over.
void TestStartup::accessJournalAloneGetsTheMoveCommand()
{
    QFETCH(QString, where);
    QFETCH(bool, userFolder);
    QFETCH(QByteArray, engine);
    QFETCH(QString, target);
    if (!userFolder)
        QVERIFY(QDir(m_folders.userDataFolder).removeRecursively());
    const QString access = where == QLatin1String("program") ? programDb()
        : where == QLatin1String("user")                     ? userDb()
                                                             : machineDb();
    writeAccessFile(access, engine);
    const QString shownAccess = QDir::toNativeSeparators(QDir::cleanPath(access));
    // The expected target of the move, cleaned and with native separators like the Access path.
    const QString shownTarget = QDir::toNativeSeparators(QDir::cleanPath(
        target == QLatin1String("user") ? userDb()
                                        : QFileInfo(access).absolutePath() + QStringLiteral("/actsDB-new.mdb")));
    m_boxes.expect(MessageBoxes::Ok);
    Startup startup(m_ctx);
    QVERIFY(!startup.run());
    QCOMPARE(m_boxes.asked().size(), 1);
    const MessageBoxes::Request& r = m_boxes.asked().first();
    QCOMPARE(r.icon, MessageBoxes::Icon::Error);
    QCOMPARE(r.caption, QStringLiteral("Ошибка!"));
    // The failure line names the machine path, the last candidate; the next line names the Access
    // file and the command, each path in single quotes.
    QCOMPARE(r.text,
             QStringLiteral("Ошибка открытия файла базы данных '") + QDir::toNativeSeparators(machineDb())
                 + QStringLiteral("'!\nНайден журнал прежней версии программы: '") + shownAccess
                 + QStringLiteral("'. Перенесите его командой: zelkavo-admin db copy '") + shownAccess
                 + QStringLiteral("' '") + shownTarget + QStringLiteral("'"));
    QVERIFY(!startup.mainForm());
    // The old file is left as it was and nothing new is made.
    QCOMPARE(QFileInfo(access).size(), qint64(4096));
    QVERIFY(!QFileInfo::exists(shownTarget));
}

// The command in the message is pasted into a shell as it stands: a folder whose name holds a quote still
// gives the two paths as two whole arguments.
void TestStartup::moveCommandKeepsAPathWithAQuoteWhole()
{
    Folders folders = m_folders;
    // A user folder whose name holds single quotes, the same character that encloses each path in
    // the command.
    folders.userDataFolder = m_dir->filePath(QStringLiteral("O'Brien's data"));
    const QString access = folders.userDataFolder + QStringLiteral("/Zelkavo/actsDB.mdb");
    const QString hint = DatabaseLocator::moveHint(folders, access);
    const QString marker = QStringLiteral("Перенесите его командой: zelkavo-admin db copy ");
    QVERIFY2(hint.contains(marker), qPrintable(hint));
    // Everything after the marker is the two quoted paths, given to the shell as they stand.
    const QString arguments = hint.mid(hint.indexOf(marker) + marker.size());
    const ProgramRun shell
        = runProgram(QStringLiteral("bash"), { QStringLiteral("-c"), QStringLiteral("printf '%s\\n' ") + arguments });
    QCOMPARE(shell.exitCode, 0);
    QCOMPARE(shell.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             QStringList({ access, DatabaseLocator::movedJournalPath(folders, access) }));
}

namespace {
// Kept at file scope because the message handler is a plain function and cannot reach the test
// object.
QStringList g_warnings;
void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Only warnings are kept; other message types are dropped while the handler is installed.
    if (type == QtWarningMsg)
        g_warnings.append(text);
}
} // namespace

// Starts the program with its warnings kept in g_warnings; true when it came up with its journal window.
bool TestStartup::startsKeepingWarnings()
{
    g_warnings.clear();
    // The previous handler is saved so it can be put back once run returns.
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    Startup startup(m_ctx);
    const bool ran = startup.run();
    qInstallMessageHandler(previous);
    // A true run alone is not enough: the journal window must also have been made.
    return ran && startup.mainForm();
}

// Another journal opens after the Access file: the program starts on it and names the Access file once in
// its error output; an Access file after the journal that opened was never looked at and is not named.
void TestStartup::accessJournalPassedOverIsNamedOnce()
{
    // An Access file in the program folder comes before the good user journal, and another in the
    // machine folder comes after it.
    writeAccessFile(programDb());
    markDatabase(userDb(), QStringLiteral("user"));
    writeAccessFile(machineDb());
    QVERIFY(startsKeepingWarnings());
    QVERIFY(m_boxes.asked().isEmpty());
    const QString shownAccess = QDir::toNativeSeparators(QDir::cleanPath(programDb()));
    const QStringList named = g_warnings.filter(QStringLiteral("Найден журнал прежней версии программы"));
    QCOMPARE(named.size(), 1);
    QVERIFY2(named.first().contains(QStringLiteral("zelkavo-admin db copy '") + shownAccess + QStringLiteral("' '")),
             qPrintable(named.first()));
    // The machine file, after the journal that opened, never appears in the warnings.
    QVERIFY(g_warnings.filter(QStringLiteral("machine")).isEmpty());
}

// A journal cut short (its first 100 bytes) and one whose header is damaged are passed over for the good
// journal after them; the error output names each with the engine's reason.
void TestStartup::damagedFilesPassedOverAreNamedWithTheReason()
{
    const QString whole = m_dir->filePath(QStringLiteral("whole.mdb"));
    TestEnvironment::createDatabase(whole);
    QFile source(whole);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QFile truncated(programDb());
    QVERIFY(truncated.open(QIODevice::WriteOnly));
    // The first copy keeps only the first 100 bytes of a whole journal.
    QCOMPARE(truncated.write(source.read(100)), qint64(100));
    truncated.close();
    source.seek(0);
    QByteArray damaged = source.readAll();
    // The second copy keeps its first 16 bytes and its body, but bytes 16 to 99 are overwritten
    // with filler.
    damaged.replace(16, 84, QByteArray(84, '\xee'));
    QFile header(userDb());
    QVERIFY(header.open(QIODevice::WriteOnly));
    QCOMPARE(header.write(damaged), qint64(damaged.size()));
    header.close();
    markDatabase(machineDb(), QStringLiteral("machine"));

    QVERIFY(startsKeepingWarnings());
    QVERIFY(m_boxes.asked().isEmpty());
    Query q(*m_db);
    q.setSql(QStringLiteral("SELECT Name FROM Setup"));
    q.open();
    QCOMPARE(q.asString(QStringLiteral("Name")), QStringLiteral("machine"));
    for (const QString& bad : { programDb(), userDb() }) {
        // Each warning is the cleaned native path, ": журнал пропущен: " and the engine's reason.
        const QString prefix = QDir::toNativeSeparators(QDir::cleanPath(bad)) + QStringLiteral(": журнал пропущен: ");
        const QStringList named = g_warnings.filter(prefix);
        QVERIFY2(named.size() == 1, qPrintable(g_warnings.join(QLatin1Char('\n'))));
        // The warning must carry more than three characters past the prefix, so an empty or token
        // reason does not pass.
        QVERIFY2(named.first().size() > prefix.size() + 3, qPrintable(named.first()));
    }
    // The machine journal, which opened, is not named in any warning.
    QVERIFY2(g_warnings.filter(QDir::toNativeSeparators(machineDb())).isEmpty(),
             qPrintable(g_warnings.join(QLatin1Char('\n'))));
}

// The previous program's journal moved over by zelkavo-admin opens in the program: its acts are in the
// journal with the colours of their states, and the next new act takes the old settings' next number.
void TestStartup::movedAccessJournalOpensWithItsActs()
{
    const QString access = m_dir->filePath(QStringLiteral("old/actsDB.mdb"));
    QVERIFY(QDir().mkpath(QFileInfo(access).absolutePath()));
    // A script named by the environment writes an Access journal with the given options, then the
    // admin tool's copy moves it to the user's journal path.
    const ProgramRun written
        = runProgram(QStringLiteral("python3"),
                     { qEnvironmentVariable("ZELKAVO_JET_WRITER"), access, QStringLiteral("--awkward"),
                       QStringLiteral("--password"), QStringLiteral("--acts"), QStringLiteral("60") });
    QVERIFY2(written.exitCode == 0, qPrintable(written.err));
    const ProgramRun moved
        = runProgram(qEnvironmentVariable("ZELKAVO_BINARY_DIR") + QStringLiteral("/tools/zelkavo-admin"),
                     { QStringLiteral("db"), QStringLiteral("copy"), access, userDb() });
    QVERIFY2(moved.exitCode == 0, qPrintable(moved.err));
    QMap<int, int> statesInFile;
    int actsInFile = 0;
    {
        Database db(QStringLiteral("moved"));
        QVERIFY(db.open(userDb()));
        // Counts the moved acts per state; the journal window must later show the same counts.
        QSqlQuery q = db.run(QStringLiteral("SELECT ResultVal, count(*) FROM Acts GROUP BY ResultVal"));
        while (q.next()) {
            statesInFile.insert(q.value(0).toInt(), q.value(1).toInt());
            actsInFile += q.value(1).toInt();
        }
        // The old acts date from 2005 on: the whole journal is shown rather than the last twelve months.
        db.exec(QStringLiteral("UPDATE Setup SET ViewingPeriod=0"));
    }
    // Sixty-four acts spread over four states are expected in the moved file.
    QCOMPARE(actsInFile, 64);
    QCOMPARE(statesInFile.size(), 4);

    Startup startup(m_ctx);
    QVERIFY(startup.run());
    QVERIFY(m_boxes.asked().isEmpty());
    TMainForm& journal = *startup.mainForm();
    journal.OpenJournal(true);
    JournalModel& model = journal.journalModel();
    QCOMPARE(model.rowCount(), actsInFile);
    // The look of each state in the state column, as text and background colours: state -1 has
    // only a background, states 0 to 2 only a text colour.
    const QMap<int, QPair<QColor, QColor>> looks{ { -1, { QColor(), QColor(255, 253, 150) } },
                                                  { 0, { QColor(0, 128, 0), QColor() } },
                                                  { 1, { QColor(255, 0, 0), QColor() } },
                                                  { 2, { QColor(0, 0, 255), QColor() } } };
    QMap<int, int> statesShown;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex cell = model.index(row, JournalModel::modelColumn(Journal::ResultValColumn));
        const QColor foreground = cell.data(Qt::ForegroundRole).value<QColor>();
        const QColor background = cell.data(Qt::BackgroundRole).value<QColor>();
        // -2 marks a row whose colours match none of the four looks, which fails the check below.
        int state = -2;
        for (auto look = looks.cbegin(); look != looks.cend(); ++look) {
            if (look->first == foreground && look->second == background)
                state = look.key();
        }
        QVERIFY2(state != -2, qPrintable(QStringLiteral("row %1 has neither look of a state").arg(row)));
        statesShown[state] += 1;
    }
    // Rows per state shown in the window must equal the acts per state in the file.
    QCOMPARE(statesShown, statesInFile);
    // The next number comes from the counter moved over with the old settings.
    QCOMPARE(ActNumbering::TakeNextNumber(*m_db), 1025);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
