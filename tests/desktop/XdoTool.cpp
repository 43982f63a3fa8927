/*
 * Runs xdotool as a child process and returns its trimmed standard output. run and windowNamed are
 * built on output. waitForWindow and waitForNoWindow poll windowNamed every 100 ms until Wait runs
 * out. pressOn sends a key to one window and then releases it again for the whole display.
 */
#include "XdoTool.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

namespace XdoTool {

QString output(const QStringList& arguments, bool* ok)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    // A crash or a run longer than 10 s counts as not done, so ok is false even if some output was
    // read.
    const bool done = tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit;
    if (ok)
        *ok = done && tool.exitCode() == 0;
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

bool run(const QStringList& arguments)
{
    bool ok = false;
    output(arguments, &ok);
    return ok;
}

qulonglong windowNamed(const QString& pattern)
{
    bool ok = false;
    const QString out
        = output({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern }, &ok);
    // search prints one id per line and the last line is taken; "a\nb" gives b, and text that is
    // not a number gives 0.
    return ok ? out.split(QLatin1Char('\n')).constLast().toULongLong() : 0;
}

qulonglong waitForWindow(const QString& pattern)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Wait) {
        if (const qulonglong window = windowNamed(pattern))
            return window;
        // qWait keeps the test's own event loop running between polls.
        QTest::qWait(100);
    }
    return 0;
}

bool waitForNoWindow(const QString& pattern)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Wait) {
        if (!windowNamed(pattern))
            return true;
        QTest::qWait(100);
    }
    return false;
}

bool pressOn(qulonglong window, const QString& key)
{
    if (!window)
        return false;
    run({ QStringLiteral("key"), QStringLiteral("--window"), QString::number(window), key });
    run({ QStringLiteral("keyup"), key });
    return true;
}

} // namespace XdoTool
