#pragma once

#include <QString>

class Database;

// Whether an open database holds a journal at all. A server database made but never given the journal's
// tables is told apart from one with a table missing, so its owner is pointed at the command that makes
// them rather than shown the server's "relation does not exist".
namespace JournalTables {

// True when the open database has none of the journal's tables. Throws DbError.
bool noneThere(Database& db);

// The reason given for such a database, in Russian for the user.
QString noneThereMessage();

} // namespace JournalTables
