#include "DatabaseLocator.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/ServerConnection.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>

namespace DatabaseLocator {

QStringList candidatePaths(const Folders& folders)
{
    const QString inZelkavo = QStringLiteral("Zelkavo") + QDir::separator() + FileName;
    QStringList paths{ Folders::join(folders.programFolder, FileName) };
    if (folders.userDataFolder.isEmpty())
        return paths;
    paths.append(Folders::join(folders.userDataFolder, inZelkavo));
    if (folders.machineDataFolder.isEmpty())
        return paths;
    paths.append(Folders::join(folders.machineDataFolder, inZelkavo));
    return paths;
}

QString connectionFileBeside(const QString& databasePath)
{
    return databasePath.left(databasePath.size() - FileName.size()) + ConnectionFileName;
}

bool ConnectDatabase(Database& db, const QString& path, const QString& password)
{
    try {
        if (!path.endsWith(ConnectionFileName))
            return db.open(path, password);
        // The reason a server was not reached is no secret and helps whoever set it up; the user
        // sees only which file failed.
        if (db.openServer(ServerConnection::fromFile(path)))
            return true;
        qWarning("%s: %s", qPrintable(QDir::toNativeSeparators(path)), qPrintable(db.lastError()));
        return false;
    } catch (const DbError& e) {
        qWarning("%s: %s", qPrintable(QDir::toNativeSeparators(path)), qPrintable(e.text()));
        db.close();
        return false;
    } catch (...) {
        db.close();
        return false;
    }
}

bool searchDatabase(Database& db, const Folders& folders, const QString& password, QString* lastPath)
{
    db.close();
    QString failedConnectionFile;
    for (const QString& path : candidatePaths(folders)) {
        // A connection file is tried only where there is one; a database file is always tried.
        const QString connectionFile = connectionFileBeside(path);
        if (QFileInfo::exists(connectionFile)) {
            if (lastPath)
                *lastPath = connectionFile;
            if (ConnectDatabase(db, connectionFile, password))
                return true;
            failedConnectionFile = connectionFile;
        }
        if (lastPath)
            *lastPath = path;
        if (ConnectDatabase(db, path, password))
            return true;
    }
    // A server that was set up and not reached matters more than a file that was never there.
    if (lastPath && !failedConnectionFile.isEmpty())
        *lastPath = failedConnectionFile;
    return db.isOpen();
}

} // namespace DatabaseLocator
