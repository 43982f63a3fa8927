/*
 * Resolves the program's folders from the running executable and the platform's data locations,
 * then derives search lists from them. Shipped files are looked up beside the executable and then
 * in the installed share folder. Act templates are looked up first in the per-user and
 * machine-wide data folders.
 */
#include "Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

Folders Folders::system()
{
    Folders f;
    const QString program = QCoreApplication::applicationDirPath();
    f.programFolder = QDir::toNativeSeparators(program);
    // The layout of an installed program (bin/ beside share/), relative so an unpacked or moved package works.
    f.sharedDataFolder = QDir::toNativeSeparators(QDir::cleanPath(program + QStringLiteral("/../share/zelkavo")));
    // GenericDataLocation lists the per-user folder first, then the machine-wide ones.
    const QStringList data = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        f.userDataFolder = QDir::toNativeSeparators(data.first());
    // Only a second entry fills the machine-wide folder; with a single location it stays empty and
    // is skipped later.
    if (data.size() > 1)
        f.machineDataFolder = QDir::toNativeSeparators(data.at(1));
    return f;
}

QString Folders::join(const QString& folder, const QString& relative)
{
    const QChar sep = QDir::separator();
    // Both the native separator and '/' count as an ending, so "C:/data/" gets no second
    // separator.
    if (folder.endsWith(sep) || folder.endsWith(QLatin1Char('/')))
        return folder + relative;
    return folder + sep + relative;
}

QStringList Folders::shippedFileFolders() const
{
    QStringList folders;
    for (const QString& folder : { programFolder, sharedDataFolder }) {
        if (!folder.isEmpty() && !folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

QString Folders::shippedFile(const QString& fileName) const
{
    const QStringList folders = shippedFileFolders();
    for (const QString& folder : folders) {
        const QString path = join(folder, fileName);
        if (QFileInfo(path).isFile())
            return path;
    }
    // With no folder known, the bare file name is given.
    return folders.isEmpty() ? fileName : join(folders.first(), fileName);
}

QStringList Folders::actTemplateFolders() const
{
    QStringList folders;
    for (const QString& data : { userDataFolder, machineDataFolder }) {
        if (!data.isEmpty())
            folders.append(join(data, QStringLiteral("Zelkavo")));
    }
    for (const QString& folder : shippedFileFolders()) {
        // A data folder that equals a shipped folder is listed once, at its earlier place.
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}
