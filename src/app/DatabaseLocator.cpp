#include "DatabaseLocator.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/JournalTables.h"
#include "db/ServerConnection.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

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

bool nothingFound(const Folders& folders)
{
    for (const QString& path : candidatePaths(folders)) {
        // A folder this user may not look into may hold the journal of everyone on the computer: it counts
        // as found, so a user not yet given the rights is told, and never makes a journal of their own that
        // would hide the shared one once they have them.
        const QFileInfo folder(QFileInfo(path).absolutePath());
        if (folder.isDir() && !folder.isExecutable())
            return false;
        for (const QString& file : { path, connectionFileBeside(path) }) {
            const QFileInfo info(file);
            if (info.exists() || info.isSymLink())
                return false;
        }
    }
    return true;
}

QString newJournalPath(const Folders& folders)
{
    const QStringList paths = candidatePaths(folders);
    return paths.size() > 1 ? paths.at(1) : QString();
}

bool isAccessFile(const QString& path)
{
    // A page type and version word, then the engine's name: "Standard Jet DB" (Access 97-2003) or
    // "Standard ACE DB" (Access 2007 and later).
    static const char jet[] = "\x00\x01\x00\x00Standard Jet DB";
    static const char ace[] = "\x00\x01\x00\x00Standard ACE DB";
    constexpr int length = int(sizeof(jet)) - 1;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(length);
    return head.size() == length
        && (std::memcmp(head.constData(), jet, length) == 0 || std::memcmp(head.constData(), ace, length) == 0);
}

QStringList accessJournals(const Folders& folders)
{
    QStringList found;
    for (const QString& path : candidatePaths(folders)) {
        if (isAccessFile(path))
            found.append(path);
    }
    return found;
}

QString movedJournalPath(const Folders& folders, const QString& accessPath)
{
    const QStringList paths = candidatePaths(folders);
    if (paths.size() > 1 && accessPath == paths.first()) {
        const QString own = paths.at(1);
        const QFileInfo info(own);
        if (info.absoluteDir().exists() && !info.exists() && !info.isSymLink())
            return own;
    }
    return QFileInfo(accessPath).absoluteDir().filePath(QStringLiteral("actsDB-new.mdb"));
}

QString moveHint(const Folders& folders, const QString& accessPath)
{
    // The command is meant to be pasted into a shell: a quote inside a path is closed, escaped and reopened,
    // so the path stays one argument whatever it holds.
    const auto quoted = [](const QString& path) {
        QString text = QDir::toNativeSeparators(path);
        return QLatin1Char('\'') + text.replace(QLatin1String("'"), QLatin1String("'\\''")) + QLatin1Char('\'');
    };
    return QStringLiteral("Найден журнал прежней версии программы: '%1'. Перенесите его командой: "
                          "zelkavo-admin db copy %2 %3")
        .arg(QDir::toNativeSeparators(accessPath), quoted(accessPath), quoted(movedJournalPath(folders, accessPath)));
}

namespace {

// The server was reached: the journal is usable only when every table is there with the rights a
// workstation needs. Otherwise the first save or the settings window would fail in the middle of work.
QString refusalOfTables(Database& db)
{
    if (JournalTables::noneThere(db))
        return JournalTables::noneThereMessage();
    bool missing = false;
    const QString table = db.dialect().tableWithoutRights(db, &missing);
    if (table.isEmpty())
        return QString();
    return missing ? QStringLiteral("в базе данных нет таблицы %1").arg(table)
                   : QStringLiteral("нет прав на таблицу %1").arg(table);
}

} // namespace

bool ConnectDatabase(Database& db, const QString& path, const QString& password, QString* reason)
{
    QString why;
    QString detail;
    try {
        if (!path.endsWith(ConnectionFileName))
            return db.open(path, password);
        if (db.openServer(ServerConnection::fromFile(path))) {
            why = refusalOfTables(db);
            if (why.isEmpty())
                return true;
            detail = why;
            db.close();
        } else {
            why = db.failureReason();
            detail = db.lastError();
        }
    } catch (const ServerConnectionError& e) {
        why = e.reason();
        detail = e.text();
        db.close();
    } catch (const DbError& e) {
        why = QStringLiteral("сервер не отвечает");
        detail = e.text();
        db.close();
    } catch (...) {
        db.close();
        return false;
    }
    // The server's own words are no secret (they never hold a password) and help whoever set it up; the
    // user is told the file and the reason.
    qWarning("%s: %s", qPrintable(QDir::toNativeSeparators(path)), qPrintable(detail));
    if (reason)
        *reason = why;
    return false;
}

bool searchDatabase(Database& db, const Folders& folders, const QString& password, QString* lastPath, QString* reason)
{
    db.close();
    for (const QString& path : candidatePaths(folders)) {
        // A connection file is tried only where there is one; a database file is always tried.
        const QString connectionFile = connectionFileBeside(path);
        if (QFileInfo::exists(connectionFile)) {
            if (lastPath)
                *lastPath = connectionFile;
            return ConnectDatabase(db, connectionFile, password, reason);
        }
        if (lastPath)
            *lastPath = path;
        if (ConnectDatabase(db, path, password))
            return true;
        // A file that is there but does not open is passed over; whoever looks after the computer is told
        // which and why. The previous program's journal has a hint of its own.
        const QFileInfo info(path);
        if ((info.exists() || info.isSymLink()) && !isAccessFile(path))
            qWarning("%s: %s", qPrintable(QDir::toNativeSeparators(path)),
                     qPrintable(QStringLiteral("журнал пропущен: %1").arg(db.lastError())));
    }
    return db.isOpen();
}

} // namespace DatabaseLocator
