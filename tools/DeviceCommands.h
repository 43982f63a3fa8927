#pragma once

#include "device/BreathPrintout.h"

#include <QString>
#include <QTime>

class QTextStream;

// The breathalyzer subcommands: listen to a port as the breath-test dialog does and print what it reads,
// or play the instrument and send one printout. Both throw CommandError.
namespace DeviceCommands {

struct ListenOptions
{
    QString port;
    int count = 0; // printouts to read before ending; 0: until interrupted
    bool raw = false; // every arrival as hex, too
};

// One JSON object per line on out, flushed at once. Returns when count printouts are read or on SIGINT
// or SIGTERM.
void listen(const ListenOptions& options, QTextStream& out, QTextStream& err);

struct SimulateOptions
{
    QString port;
    BreathPrintout printout;
    int chunk = 0; // bytes per write; 0: all at once
    int delayMs = 0; // pause between writes
};

// Writes the printout, which must be one the reader accepts; returns the number of bytes sent.
qsizetype simulate(const SimulateOptions& options);

} // namespace DeviceCommands
