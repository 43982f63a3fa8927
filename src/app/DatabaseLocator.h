#pragma once

#include <QString>
#include <QStringList>

class Database;
struct Folders;

// Finds the journal database at start-up: the program folder first, then the user's data folder,
// then the machine's. In each folder a connection file naming a PostgreSQL server (actsDB.pg) is tried
// before the database file. The first that opens wins; one that is missing, damaged, not a database the
// engine reads or a server that does not answer is passed over without a word.
namespace DatabaseLocator {

inline const QString FileName = QStringLiteral("actsDB.mdb");
inline const QString ConnectionFileName = QStringLiteral("actsDB.pg");

// The database files in the order tried. A data folder the system cannot name ends the list there.
QStringList candidatePaths(const Folders& folders);
// The connection file of the folder a database file lies in.
QString connectionFileBeside(const QString& databasePath);

// Opens path on db: a connection file connects to its server, anything else is opened as a database
// file. Any failure gives false and shows nothing.
bool ConnectDatabase(Database& db, const QString& path, const QString& password);

// Tries the candidates in order. lastPath receives the path for the failure message: the last connection
// file that was present and failed, otherwise the last database file tried.
bool searchDatabase(Database& db, const Folders& folders, const QString& password, QString* lastPath);

} // namespace DatabaseLocator
