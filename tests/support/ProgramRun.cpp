/*
 * Runs one program to its end, collecting its exit code and both output streams as UTF-8 text, and
 * kills it when it does not finish in time.
 */
#include "ProgramRun.h"

#include <QProcess>

ProgramRun runProgram(const QString& program, const QStringList& args, int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    ProgramRun r;
    // A crash counts like a timeout: exitCode stays -1.
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("%1 did not finish").arg(program);
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
