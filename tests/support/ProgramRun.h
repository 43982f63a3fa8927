#pragma once

#include <QString>
#include <QStringList>

// A program a test runs to its end: its exit code and what it wrote, as UTF-8.
struct ProgramRun
{
    int exitCode = -1;
    QString out, err;
};

// Runs program with args and waits up to timeoutMs; one that does not finish in time is killed and gives
// exit code -1 with a note in err.
ProgramRun runProgram(const QString& program, const QStringList& args, int timeoutMs = 120000);
