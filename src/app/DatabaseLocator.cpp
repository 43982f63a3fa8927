#include "DatabaseLocator.h"

#include "db/Database.h"
#include "platform/Folders.h"

#include <QDir>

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

bool ConnectDatabase(Database& db, const QString& path, const QString& password)
{
    try {
        return db.open(path, password);
    } catch (...) {
        db.close();
        return false;
    }
}

bool searchDatabase(Database& db, const Folders& folders, const QString& password, QString* lastPath)
{
    db.close();
    for (const QString& path : candidatePaths(folders)) {
        if (lastPath)
            *lastPath = path;
        if (ConnectDatabase(db, path, password))
            return true;
    }
    return db.isOpen();
}

} // namespace DatabaseLocator
