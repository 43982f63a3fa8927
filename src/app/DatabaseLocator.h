#pragma once

#include <QString>
#include <QStringList>

class Database;
struct Folders;

// Finds the journal database at start-up: the program folder first, then the user's data folder,
// then the machine's. The first file that opens wins; one that is missing, damaged or not a database
// the engine reads is passed over without a word.
namespace DatabaseLocator {

inline const QString FileName = QStringLiteral("actsDB.mdb");

// The candidates in the order tried. A data folder the system cannot name ends the list there.
QStringList candidatePaths(const Folders& folders);

// Opens path on db; any failure gives false and shows nothing.
bool ConnectDatabase(Database& db, const QString& path, const QString& password);

// Tries the candidates in order. lastPath receives the last path tried (for the failure message).
bool searchDatabase(Database& db, const Folders& folders, const QString& password, QString* lastPath);

} // namespace DatabaseLocator
