#pragma once

#include <QString>
#include <QStringList>

class Database;
struct Folders;

// Finds the journal database at start-up: the program folder first, then the user's data folder,
// then the machine's. In each folder a connection file naming a PostgreSQL server (actsDB.pg) is tried
// before the database file. The first that opens wins; a database file that is missing is passed over
// without a word, one that is damaged or not a database the engine reads with its path and the reason on
// the error output. A connection file that is present says the
// workstation works on that server: when it does not connect, the search ends there, and no database
// file (beside it or further on) is opened in its place, so acts never go to a journal nobody else sees.
namespace DatabaseLocator {

inline const QString FileName = QStringLiteral("actsDB.mdb");
inline const QString ConnectionFileName = QStringLiteral("actsDB.pg");

// The database files in the order tried. A data folder the system cannot name ends the list there.
QStringList candidatePaths(const Folders& folders);
// The connection file of the folder a database file lies in.
QString connectionFileBeside(const QString& databasePath);

// True when none of the folders holds a database file or a connection file (nor a link by that name, nor
// anything else under it) and none is closed to this user: nothing was found, which is not the same as
// something found that did not open.
bool nothingFound(const Folders& folders);
// Where a new journal goes when nothing was found: the database file in the user's data folder; empty when
// the system cannot name that folder.
QString newJournalPath(const Folders& folders);

// True when the file starts with the signature of a Microsoft Access database (Jet or ACE): the journal of
// the previous program. The program never opens such a file; zelkavo-admin moves its contents over.
bool isAccessFile(const QString& path);
// The database files of the candidates that are Access files, in the order tried.
QStringList accessJournals(const Folders& folders);
// Where the journal moved from the Access file at accessPath should go: the user's own journal file when
// the Access file lies in the program folder and the user's data folder is there without a journal (the
// program then finds the moved journal by itself), otherwise actsDB-new.mdb beside the Access file, to be
// put in its place.
QString movedJournalPath(const Folders& folders, const QString& accessPath);
// The line that tells the user how to move the Access journal over, in Russian.
QString moveHint(const Folders& folders, const QString& accessPath);

// Opens path on db: a connection file connects to its server, anything else is opened as a database
// file. Any failure gives false and shows nothing; for a connection file, reason (when given) receives why,
// in Russian for the user. A server journal is taken only when its role has the workstation's rights on
// every table.
bool ConnectDatabase(Database& db, const QString& path, const QString& password, QString* reason = nullptr);

// Tries the candidates in order. lastPath receives the path for the failure message: the connection file
// that failed, otherwise the last database file tried. reason receives why a connection file failed
// (empty when no connection file was found).
bool searchDatabase(Database& db, const Folders& folders, const QString& password, QString* lastPath,
                    QString* reason = nullptr);

} // namespace DatabaseLocator
