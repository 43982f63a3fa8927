// An act in progress survives the program being killed: the real program on a demo journal, driven through
// the X server as a user drives it (xdotool), takes a new act's name, findings and first breath test over a
// pseudo-terminal, and is killed with SIGKILL. Started again, it asks about the unsaved act; "Восстановить"
// brings the act back with every text and the first test, and the act saved then is in Acts once, under the
// number it had before the kill.
#include "ProgramRun.h"
#include "XdoTool.h"
#include "db/Database.h"
#include "db/Query.h"
#include "device/BreathPrintout.h"
#include "device/PseudoTerminal.h"
#include "editor/ActDraftStore.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace XdoTool;

namespace {

// Waits until the window matching pattern is up with no About window over it (the About window comes up at
// the start unless the machine's settings turned it off; Esc closes it).
bool settle(const QString& pattern)
{
    QElapsedTimer t;
    t.start();
    int quiet = 0;
    while (t.elapsed() < Wait) {
        if (const qulonglong about = windowNamed(QStringLiteral("^Zelkavo( |$)"))) {
            quiet = 0;
            pressOn(about, QStringLiteral("Escape"));
        } else if (windowNamed(pattern) && ++quiet >= 10) {
            return true;
        }
        QTest::qWait(150);
    }
    return false;
}

// Gives the keyboard to the window matching pattern, as a click on its title would.
bool activate(const QString& pattern)
{
    const bool done = run({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                            pattern, QStringLiteral("windowactivate"), QStringLiteral("--sync") });
    QTest::qWait(300);
    return done;
}

bool keys(const QString& keys)
{
    return run({ QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"), keys });
}

bool typeText(const QString& text)
{
    return run({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text });
}

// Latin texts: what is typed is what the X server sends, whatever keyboard layout it has.
const QString Patient = QStringLiteral("Ivanov Ivan");
struct Typed
{
    const char* field;
    const char* column;
    const char* text;
};
const Typed Findings[] = {
    { "BirthdayEdit", "Birthday", "12.05.1980" },
    { "HomeAddrEdit", "HomeAddress", "Lesnaya 1, Moskva" },
    { "FromInfoComboBox", "FromInfo", "passport 4501 123456" },
    { "ReasonComboBox", "Reason", "protocol 77 AA 000001" },
    { "AppearanceComboBox", "Appearance", "neat" },
};
// The findings from the complaints to the last drink, all needed before an act can be put off.
constexpr int RequiredLeft = 16;

} // namespace

class TestDraftsAfterKill : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void actSurvivesKill();

private:
    void start();
    void kill();
    QList<ActDraft> drafts() const
    {
        if (!QFile::exists(m_draftsPath))
            return {};
        return ActDraftStore(m_draftsPath).drafts();
    }
    int count(const QString& sql, const QVariantList& values = {})
    {
        Database db(QStringLiteral("kill-check"));
        if (!db.open(m_journal))
            return -1;
        int n = -1;
        {
            QSqlQuery q = db.run(sql, values);
            if (q.next())
                n = q.value(0).toInt();
        }
        db.close();
        return n;
    }
    // Presses Return in the breath-test dialog until it takes the printout and goes.
    bool acceptBreathTest(const QString& title, PseudoTerminal& pty);

    QTemporaryDir m_home;
    QString m_journal;
    QString m_draftsPath;
    QProcess m_program;
    QString m_binaries;
};

void TestDraftsAfterKill::initTestCase()
{
    QVERIFY(m_home.isValid());
    m_binaries = qEnvironmentVariable("ZELKAVO_BINARY_DIR");
    QVERIFY(!m_binaries.isEmpty());
    const QString data = m_home.path() + QStringLiteral("/.local/share");
    m_journal = data + QStringLiteral("/Zelkavo/actsDB.mdb");
    QDir().mkpath(data + QStringLiteral("/Zelkavo"));
    Folders folders;
    folders.userDataFolder = data;
    m_draftsPath = ActDraftStore::pathIn(folders);

    const ProgramRun demo = runProgram(
        m_binaries + QStringLiteral("/tools/zelkavo-admin"),
        { QStringLiteral("db"), QStringLiteral("demo"), m_journal, QStringLiteral("--acts"), QStringLiteral("30") });
    QVERIFY2(demo.exitCode == 0, qPrintable(demo.err));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_program.setProcessEnvironment(env);
    m_program.setProgram(m_binaries + QStringLiteral("/src/zelkavo"));
    m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

void TestDraftsAfterKill::cleanup()
{
    kill();
}

void TestDraftsAfterKill::start()
{
    m_program.start();
    QVERIFY(m_program.waitForStarted());
}

void TestDraftsAfterKill::kill()
{
    if (m_program.state() == QProcess::NotRunning)
        return;
    m_program.kill(); // SIGKILL: nothing of the program runs any more
    m_program.waitForFinished();
}

bool TestDraftsAfterKill::acceptBreathTest(const QString& title, PseudoTerminal& pty)
{
    if (!waitForWindow(title))
        return false;
    QByteArray calibration = QDate::currentDate().addMonths(-1).toString(QStringLiteral("dd/MM/yy")).toLatin1();
    calibration = "09:00  " + calibration + "  ";
    if (!pty.send(BreathPrintout().setSerial("071234D").setCalibrationStamp(calibration).build()))
        return false;
    // Return does nothing until the printout is read, then takes it.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Wait) {
        QTest::qWait(500);
        if (!windowNamed(title))
            return true;
        if (const qulonglong dialog = windowNamed(title))
            pressOn(dialog, QStringLiteral("Return"));
    }
    return false;
}

void TestDraftsAfterKill::actSurvivesKill()
{
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    int number = 0;
    {
        Database db(QStringLiteral("kill-setup"));
        QVERIFY(db.open(m_journal));
        db.exec(QStringLiteral("UPDATE Setup SET COMPort=?, COMPort2=?"), { pty.path(), pty.path() });
        Query q(db);
        q.setSql(QStringLiteral("SELECT ActNumber FROM Setup"));
        q.open();
        number = q.value(QStringLiteral("ActNumber")).toInt();
        q.close();
        db.close();
    }
    QVERIFY(number > 0);
    const int actsBefore = count(QStringLiteral("SELECT COUNT(*) FROM Acts"));

    start();
    const QString journalTitle = QStringLiteral("^Медицинское освидетельствование");
    QVERIFY(settle(journalTitle));
    QVERIFY(run({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), journalTitle,
                  QStringLiteral("windowactivate"), QStringLiteral("--sync") }));
    QVERIFY(keys(QStringLiteral("Insert")));
    QVERIFY(waitForWindow(QStringLiteral("^Новый акт$")));
    QTest::qWait(500);
    QVERIFY(typeText(Patient));
    const QString actTitle = QStringLiteral("^%1 \\(№%2\\)$").arg(Patient).arg(number);
    QVERIFY(waitForWindow(actTitle));

    // The findings: Enter goes from field to field.
    for (const Typed& f : Findings) {
        QVERIFY(keys(QStringLiteral("Return")));
        QVERIFY(typeText(QString::fromUtf8(f.text)));
    }
    const auto lastTyped = [this] {
        const QList<ActDraft> list = drafts();
        return list.size() == 1
            && list.constFirst().fields.value(QLatin1String(Findings[4].field)) == QString::fromUtf8(Findings[4].text);
    };
    QTRY_VERIFY_WITH_TIMEOUT(lastTyped(), Wait);

    // The first test: back to the name, and the button before it.
    for (int i = 0; i < 6; ++i)
        QVERIFY(keys(QStringLiteral("shift+Tab")));
    QVERIFY(keys(QStringLiteral("space")));
    QVERIFY(acceptBreathTest(QStringLiteral("^Первое исследование$"), pty));
    QVERIFY(settle(actTitle));
    // The test is kept at once.
    QTRY_VERIFY_WITH_TIMEOUT(!drafts().value(0).firstResult.isEmpty(), Wait);
    kill();

    const ActDraft left = drafts().value(0);
    QCOMPARE(left.number, number);
    QCOMPARE(left.fields.value(QStringLiteral("PatientEdit")), Patient);
    for (const Typed& f : Findings)
        QCOMPARE(left.fields.value(QLatin1String(f.field)), QString::fromUtf8(f.text));
    QVERIFY(left.firstResult.contains(QStringLiteral("071234D")));
    QVERIFY(left.firstTestTime.isValid());
    // The journal has nothing of it; the counter moved on once.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Acts")), actsBefore);
    QCOMPARE(count(QStringLiteral("SELECT ActNumber FROM Setup")), number + 1);

    // Started again: "Восстановить" is the default answer.
    start();
    QVERIFY(settle(QStringLiteral("^Несохранённые акты$")));
    QVERIFY(pressOn(windowNamed(QStringLiteral("^Несохранённые акты$")), QStringLiteral("Return")));
    QVERIFY(waitForWindow(actTitle));
    QVERIFY(waitForNoWindow(QStringLiteral("^Несохранённые акты$")));
    QVERIFY(run({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), actTitle,
                  QStringLiteral("windowactivate"), QStringLiteral("--sync") }));
    QTest::qWait(500);

    // The second test from the button before the name (the first one is done), taken early with the
    // worker's consent.
    QVERIFY(keys(QStringLiteral("shift+Tab")));
    QVERIFY(keys(QStringLiteral("space")));
    const QString early = QStringLiteral("^Акт освидетельствования$");
    QVERIFY(waitForWindow(early));
    QVERIFY(pressOn(windowNamed(early), QStringLiteral("Return")));
    QVERIFY(acceptBreathTest(QStringLiteral("^Второе иследование$"), pty));
    QVERIFY(settle(actTitle));
    QVERIFY(activate(actTitle));
    // The focus is back in the name. Enter goes on to item 7; the findings still missing are given (the
    // act can be put off once every one of them is there), then Tab goes past the later items and the
    // conclusion to "Отложить".
    for (int i = 0; i < 6; ++i)
        QVERIFY(keys(QStringLiteral("Return")));
    for (int i = 0; i < RequiredLeft; ++i) {
        QVERIFY(typeText(QStringLiteral("no")));
        QVERIFY(keys(QStringLiteral("Return")));
    }
    for (int i = 0; i < 4; ++i)
        QVERIFY(keys(QStringLiteral("Tab")));
    QVERIFY(keys(QStringLiteral("space")));
    QVERIFY(waitForNoWindow(actTitle));

    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("SELECT COUNT(*) FROM Acts WHERE Number=?"), { number }), 1, Wait);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Acts")), actsBefore + 1);
    QCOMPARE(count(QStringLiteral("SELECT ActNumber FROM Setup")), number + 1);
    {
        Database db(QStringLiteral("kill-act"));
        QVERIFY(db.open(m_journal));
        Query q(db);
        q.setSql(QStringLiteral("SELECT * FROM Acts WHERE Number=?"), { number });
        q.open();
        QCOMPARE(q.asString(QStringLiteral("Patient")), Patient);
        for (const Typed& f : Findings)
            QCOMPARE(q.asString(QLatin1String(f.column)), QString::fromUtf8(f.text));
        QCOMPARE(q.asString(QStringLiteral("FirstResult")), left.firstResult);
        QVERIFY(!q.asString(QStringLiteral("SecondResult")).isEmpty());
        q.close();
        db.close();
    }
    QTRY_VERIFY_WITH_TIMEOUT(drafts().isEmpty(), Wait);
}

QTEST_GUILESS_MAIN(TestDraftsAfterKill)
#include "tst_draftsafterkill.moc"
