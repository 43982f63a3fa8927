// zelkavo-admin's long commands as real processes: with a real pseudo-terminal as the error output they
// draw a progress line that ends at the whole; with a pipe there, none of it; and Ctrl+C stops them cleanly,
// leaving no half-made file behind.
#include "PseudoTerminal.h"
#include "support/ProgramRun.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

// A process that does not outlive its test, its error output on a terminal.
class TerminalProcess : public QProcess
{
public:
    explicit TerminalProcess(const PseudoTerminal& terminal)
    {
        const int slave = terminal.slave();
        setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
    }
    ~TerminalProcess() override
    {
        if (state() != QProcess::NotRunning) {
            kill();
            waitForFinished();
        }
    }
};

// The words of a command line.
QStringList words(const char* line)
{
    return QString::fromUtf8(line).split(QLatin1Char(' '));
}

// What the terminal shows: each line as it last stands after being drawn again and again (the text after
// its last carriage return).
QStringList shownLines(const QByteArray& bytes)
{
    QStringList lines;
    for (QString line :
         QString::fromUtf8(bytes).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n')))
        lines << line.mid(line.lastIndexOf(QLatin1Char('\r')) + 1);
    return lines;
}

} // namespace

class TestAdminProgress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void progressLineOnATerminalOnly_data();
    void progressLineOnATerminalOnly();
    void interruptedCommandLeavesNothing_data();
    void interruptedCommandLeavesNothing();

private:
    QStringList withPaths(QStringList args) const;

    QString m_tool;
    QTemporaryDir m_dir;
};

void TestAdminProgress::initTestCase()
{
    m_tool = qEnvironmentVariable("ZELKAVO_BINARY_DIR") + QStringLiteral("/tools/zelkavo-admin");
    QVERIFY2(QFileInfo(m_tool).isExecutable(), qPrintable(m_tool));
    QVERIFY(m_dir.isValid());
    // A small journal to watch commands to their end, a large one to stop them midway.
    for (const auto& [name, acts] : { std::pair{ "small.mdb", 300 }, std::pair{ "large.mdb", 20000 } }) {
        const ProgramRun made
            = runProgram(m_tool,
                         { QStringLiteral("db"), QStringLiteral("demo"), m_dir.filePath(QLatin1String(name)),
                           QStringLiteral("--acts"), QString::number(acts), QStringLiteral("--today"),
                           QStringLiteral("2026-03-14") });
        QVERIFY2(made.exitCode == 0, qPrintable(made.err));
        // The error output of this run is a pipe: nothing of a progress line.
        QVERIFY2(made.err.isEmpty(), qPrintable(made.err));
    }
}

// "DIR/" in an argument is the test's folder.
QStringList TestAdminProgress::withPaths(QStringList args) const
{
    for (QString& a : args)
        a.replace(QLatin1String("DIR/"), m_dir.path() + QLatin1Char('/'));
    return args;
}

// On a terminal each stage's line is drawn again as it goes on and shows the whole at its end, followed by a
// line break; the same command with a pipe as its error output writes nothing there.
void TestAdminProgress::progressLineOnATerminalOnly_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("stages"); // patterns of the lines as they end
    QTest::newRow("db demo") << words("db demo DIR/demo%1.mdb --acts 300")
                             << QStringList{ QStringLiteral("writing acts: 300/300") };
    QTest::newRow("db copy") << words("db copy DIR/small.mdb DIR/copy%1.mdb")
                             << QStringList{ QStringLiteral("copying Acts: 300/300"),
                                             QStringLiteral("copying Medics: (\\d+)/\\1"),
                                             QStringLiteral("copying Results: 3/3"),
                                             QStringLiteral("copying Setup: 1/1"),
                                             QStringLiteral("copying Sample: (\\d+)/\\1") };
    QTest::newRow("report journal") << words("report journal --db DIR/small.mdb --out DIR/journal%1.pdf")
                                    << QStringList{ QStringLiteral("laying out acts: 300/300"),
                                                    QStringLiteral("writing journal\\d\\.pdf: (\\d+)/\\1") };
}

void TestAdminProgress::progressLineOnATerminalOnly()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, stages);
    PseudoTerminal terminal;
    QVERIFY(terminal.isValid());
    TerminalProcess shown(terminal);
    shown.start(m_tool, withPaths(args).replaceInStrings(QStringLiteral("%1"), QStringLiteral("1")));
    QVERIFY(shown.waitForFinished(120000));
    QCOMPARE(shown.exitCode(), 0);
    const QByteArray drawn = terminal.receive(1 << 20, 500);
    QVERIFY2(drawn.startsWith('\r'), drawn.constData());
    const QStringList lines = shownLines(drawn);
    QCOMPARE(lines.size(), stages.size() + 1); // each ends with a line break
    QVERIFY(lines.back().isEmpty());
    for (int i = 0; i < stages.size(); ++i) {
        const QRegularExpression whole(QRegularExpression::anchoredPattern(stages[i]));
        QVERIFY2(whole.match(lines[i]).hasMatch(), qPrintable(lines[i] + QStringLiteral(" is not ") + stages[i]));
    }

    const ProgramRun piped
        = runProgram(m_tool, withPaths(args).replaceInStrings(QStringLiteral("%1"), QStringLiteral("2")));
    QCOMPARE(piped.exitCode, 0);
    QVERIFY2(piped.err.isEmpty(), qPrintable(piped.err));
}

// Ctrl+C while the command is under way: it says it was interrupted and ends with the failure code, and
// what it was making is not there, nor any temporary file beside it.
void TestAdminProgress::interruptedCommandLeavesNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("stage"); // interrupted once this stage is drawn
    QTest::addColumn<QString>("made");
    QTest::newRow("db demo") << words("db demo DIR/stopped.mdb --acts 2000000") << QStringLiteral("writing acts")
                             << QStringLiteral("stopped.mdb");
    QTest::newRow("db copy") << words("db copy DIR/large.mdb DIR/stopped-copy.mdb") << QStringLiteral("copying Acts")
                             << QStringLiteral("stopped-copy.mdb");
    QTest::newRow("report journal, laying out") << words("report journal --db DIR/large.mdb --out DIR/stopped.pdf")
                                                << QStringLiteral("laying out acts") << QStringLiteral("stopped.pdf");
    QTest::newRow("report journal, writing") << words("report journal --db DIR/large.mdb --out DIR/stopped.pdf")
                                             << QStringLiteral("writing stopped.pdf") << QStringLiteral("stopped.pdf");
}

void TestAdminProgress::interruptedCommandLeavesNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QString, stage);
    QFETCH(QString, made);
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
    PseudoTerminal terminal;
    QVERIFY(terminal.isValid());
    TerminalProcess command(terminal);
    command.start(m_tool, withPaths(args));
    QVERIFY(command.waitForStarted());
    QByteArray drawn;
    while (!drawn.contains(stage.toUtf8()) && command.state() == QProcess::Running)
        drawn += terminal.receive(1 << 20, 20);
    QVERIFY2(drawn.contains(stage.toUtf8()), drawn.constData());
    ::kill(pid_t(command.processId()), SIGINT);
    QVERIFY(command.waitForFinished(120000));
    QCOMPARE(command.exitStatus(), QProcess::NormalExit);
    QCOMPARE(command.exitCode(), 1);
    drawn += terminal.receive(1 << 20, 500);
    const QStringList lines = shownLines(drawn);
    QVERIFY2(lines.size() >= 2 && lines[lines.size() - 2].startsWith(QLatin1String("zelkavo-admin: interrupted")),
             drawn.constData());
    QVERIFY(!QFileInfo::exists(m_dir.filePath(made)));
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), before);
}

QTEST_GUILESS_MAIN(TestAdminProgress)
#include "tst_adminprogress.moc"
