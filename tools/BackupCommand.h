#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The daily copy of a journal file. The copy is taken with SQLite's online backup in one read transaction, so
// it is the journal as it stood at one moment, acts still in the write-ahead log included, while the
// program goes on writing. It is written under a hidden temporary name in the folder, checked with
// "pragma integrity_check" and only then given its dated name, so a half-written file never looks like a
// copy; a copy that fails that check is removed. The journal's own checks (JournalCheck) run on the copy
// too: what they find is handed back with it. Copies are named after the journal and the moment: actsDB.mdb gives
// actsDB-2026-03-14_02-15-00.mdb, and a second copy of the same second actsDB-2026-03-14_02-15-00-2.mdb.
// Throws CommandError (see DatabaseCommands.h).
namespace BackupCommand {

constexpr int DefaultKeep = 30;

struct Result
{
    QString written; // the copy's path
    qint64 acts = 0; // acts in the copy
    qint64 bytes = 0;
    QStringList removed; // older copies removed to keep the newest
    // What the journal's own checks (JournalCheck) found in the copy: the copy is the journal as it stands
    // and is kept all the same (a counter set back by hand is no reason to go without a copy).
    QStringList problems;
};

// True when told whether the command has been asked to stop; the copy is then not made.
using StopCheck = std::function<bool()>;

// Copies the journal file into folder (made when missing) and removes the oldest copies of that journal
// there beyond keep (at least 1). Nothing but this journal's own copies in the folder is ever removed.
// A server journal (libpq key=value text or a connection file) is refused before anything is written.
Result backup(const QString& journal, const QString& folder, int keep, const StopCheck& stopped = {});

// The copies of the journal's file name in folder, oldest first.
QStringList copiesOf(const QString& journal, const QString& folder);

} // namespace BackupCommand
