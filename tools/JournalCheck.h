#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Database;

// "db check": the database engine's own check of a journal and the journal's checks of its rows. Each
// problem is one line of text for the administrator; no problem, an empty list.
namespace JournalCheck {

// Every row a statement gives, each value as text (a NULL as a null QString). Throws DbError.
using Rows = std::function<QList<QStringList>(const QString& sql)>;

// The journal's own checks, on whatever reads its rows: the settings row and its act number counter
// (above 0 and above every number in use), act numbers held by one act each, and every act's and
// conclusion's state code (ResultVal) one the program knows.
QStringList journalProblems(const Rows& rows);

// A journal file: "pragma integrity_check" (unless integrity is false: the caller has run it), the
// journal's tables, then journalProblems. The file is read without being changed. Throws CommandError
// when it is no database file at all.
QStringList checkFile(const QString& path, bool integrity = true);

// A journal on a server, open on db: every table of the journal there and readable, then journalProblems.
QStringList checkServer(Database& db);

} // namespace JournalCheck
