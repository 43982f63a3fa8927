// The first start on a computer with no journal anywhere, as a paramedic starting the program from the
// desktop menu meets it: the real program with an empty home (and no machine-wide folder) asks whether to
// make a new empty journal. Return takes the default answer, yes: the journal is made in the user's data
// folder and the journal window opens on it. Esc says no: the start-up failure message, and nothing made.
#include "XdoTool.h"
#include "db/Database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace XdoTool;

namespace {

const QString Title = QStringLiteral("^Медицинское освидетельствование на состояние опьянения$");

// A window's width on the screen; 0 when it is gone.
int widthOf(qulonglong window)
{
    bool ok = false;
    const QString out
        = output({ QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window) }, &ok);
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("WIDTH=")))
            return line.mid(6).toInt();
    }
    return 0;
}

} // namespace

class TestFirstStart : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void returnMakesTheJournalAndOpensIt();
    void escapeEndsWithTheFailureMessage();

private:
    qulonglong startAndWaitForQuestion();

    std::unique_ptr<QTemporaryDir> m_home;
    QString m_journal;
    QProcess m_program;
};

void TestFirstStart::init()
{
    const QString binaries = qEnvironmentVariable("ZELKAVO_BINARY_DIR");
    QVERIFY(!binaries.isEmpty());
    // The program folder is the first place looked at: a journal left there would be found.
    QVERIFY2(!QFile::exists(binaries + QStringLiteral("/src/actsDB.mdb"))
                 && !QFile::exists(binaries + QStringLiteral("/src/actsDB.pg")),
             "the build folder holds a journal");
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    const QString data = m_home->filePath(QStringLiteral(".local/share"));
    m_journal = data + QStringLiteral("/Zelkavo/actsDB.mdb");
    // The machine-wide folder is an empty one of the test's own, not the computer's.
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("machine"))));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home->path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home->filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), m_home->filePath(QStringLiteral("machine")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_program.setProcessEnvironment(env);
    m_program.setProgram(binaries + QStringLiteral("/src/zelkavo"));
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
}

void TestFirstStart::cleanup()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished();
    }
    m_home.reset();
}

// The question is the first window, before any journal exists (so it is not the journal window, which has
// the same title); a message box is narrower than the journal window.
qulonglong TestFirstStart::startAndWaitForQuestion()
{
    m_program.start();
    if (!m_program.waitForStarted())
        return 0;
    const qulonglong question = waitForWindow(Title);
    if (!question || QFile::exists(m_journal))
        return 0;
    const int width = widthOf(question);
    return width > 0 && width < 700 ? question : 0;
}

void TestFirstStart::returnMakesTheJournalAndOpensIt()
{
    const qulonglong question = startAndWaitForQuestion();
    QVERIFY(question);
    QTest::qWait(300);
    pressOn(question, QStringLiteral("Return"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_journal), Wait);

    // The journal window comes up on it, with the About window over it at first (Esc closes it).
    QElapsedTimer t;
    t.start();
    qulonglong journalWindow = 0;
    while (t.elapsed() < Wait && !journalWindow) {
        if (const qulonglong about = windowNamed(QStringLiteral("^Zelkavo( |$)")))
            pressOn(about, QStringLiteral("Escape"));
        const qulonglong window = windowNamed(Title);
        if (window && widthOf(window) >= 700)
            journalWindow = window;
        QTest::qWait(150);
    }
    QVERIFY(journalWindow);
    QCOMPARE(m_program.state(), QProcess::Running);

    Database db(QStringLiteral("first-start-check"));
    QVERIFY(db.open(m_journal));
    {
        QSqlQuery q = db.run(QStringLiteral("SELECT count(*) FROM Results"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 3);
        QSqlQuery setup = db.run(QStringLiteral("SELECT ActNumber FROM Setup"));
        QVERIFY(setup.next());
        QCOMPARE(setup.value(0).toInt(), 1);
    }
    db.close();
}

void TestFirstStart::escapeEndsWithTheFailureMessage()
{
    const qulonglong question = startAndWaitForQuestion();
    QVERIFY(question);
    QTest::qWait(300);
    pressOn(question, QStringLiteral("Escape"));
    const qulonglong failure = waitForWindow(QStringLiteral("^Ошибка!$"));
    QVERIFY(failure);
    QTest::qWait(300);
    pressOn(failure, QStringLiteral("Return"));
    QVERIFY(m_program.waitForFinished(Wait));
    QVERIFY(m_program.exitCode() != 0 || m_program.exitStatus() != QProcess::NormalExit);
    QVERIFY(!QFile::exists(m_journal));
    QCOMPARE(QDir(QFileInfo(m_journal).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(TestFirstStart)
#include "tst_firststart.moc"
