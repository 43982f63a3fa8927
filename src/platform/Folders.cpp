#include "Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

Folders Folders::system()
{
    Folders f;
    f.programFolder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    // GenericDataLocation lists the per-user folder first, then the machine-wide ones.
    const QStringList data = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        f.userDataFolder = QDir::toNativeSeparators(data.first());
    if (data.size() > 1)
        f.machineDataFolder = QDir::toNativeSeparators(data.at(1));
    return f;
}

QString Folders::join(const QString& folder, const QString& relative)
{
    const QChar sep = QDir::separator();
    if (folder.endsWith(sep) || folder.endsWith(QLatin1Char('/')))
        return folder + relative;
    return folder + sep + relative;
}
