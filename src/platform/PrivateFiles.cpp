/*
 * Creates files and folders with owner-only rights on Unix and uses ordinary Qt calls elsewhere.
 * createEmpty() and makeFolders() set the mode at the moment of creation, so a path that already
 * exists keeps its rights. restrictToOwner() narrows a file afterwards, and outside Unix it only
 * reports success.
 */
#include "PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace PrivateFiles {

namespace {

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

bool createEmpty(const QString& path, QString* error)
{
#ifdef Q_OS_UNIX
    // Made with its final mode in one step: the umask can only take rights away, never add them.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ::close(fd);
    return true;
#else
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
#endif
}

bool restrictToOwner(QFileDevice& file)
{
#ifdef Q_OS_UNIX
    return file.setPermissions(OwnerOnly);
#else
    Q_UNUSED(file);
    return true;
#endif
}

bool restrictToOwner(const QString& path)
{
#ifdef Q_OS_UNIX
    return QFile::setPermissions(path, OwnerOnly);
#else
    Q_UNUSED(path);
    return true;
#endif
}

bool makeFolders(const QString& path)
{
    const QFileInfo target(path);
    if (target.isDir())
        return true;
    // The missing folders, from the innermost outwards.
    QStringList missing;
    QString folder = target.absoluteFilePath();
    // Climbs from the target towards the root until an existing folder is found; prepend leaves
    // the list outermost first, the order mkdir needs.
    while (!QFileInfo(folder).exists()) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).absolutePath();
        // A folder that is its own parent is the root, which ends the climb even if the root does
        // not exist.
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString& each : missing) {
#ifdef Q_OS_UNIX
        // EEXIST is accepted, so a folder made by someone else in the meantime does not count as a
        // failure.
        if (::mkdir(QFile::encodeName(each).constData(), 0700) != 0 && errno != EEXIST)
            return false;
#else
        if (!QDir().mkdir(each) && !QFileInfo(each).isDir())
            return false;
#endif
    }
    // This also gives false when the path exists as a file rather than a folder.
    return QFileInfo(path).isDir();
}

} // namespace PrivateFiles
