#include "BackupCommand.h"

#include "DatabaseCommands.h"
#include "JournalCheck.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/ServerConnection.h"
#include "platform/PrivateFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace BackupCommand {

namespace {

// How long a copy waits for a writer's lock on a journal in its rollback journal (a journal in write-ahead
// logging never holds a reader back).
constexpr int BusyWaitMs = 60000;
constexpr int BusyStepMs = 100;
// Copies of one second beyond this many are refused rather than numbered on.
constexpr int MaxSameSecond = 999;

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// One SQLite connection of the copy's own, closed when it goes.
class Connection
{
public:
    Connection(const QString& path, int flags)
    {
        const QByteArray name = QFile::encodeName(path);
        const int rc = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString why = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close(m_db);
            m_db = nullptr;
            throw CommandError(QStringLiteral("cannot open %1: %2").arg(shown(path), why));
        }
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* get() const { return m_db; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }
    void close()
    {
        sqlite3_close(m_db);
        m_db = nullptr;
    }

    // The first column of every row of a statement, as text.
    QStringList column(const char* sql) const
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            throw DbError(error());
        QStringList values;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            values.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            throw DbError(error());
        return values;
    }

private:
    sqlite3* m_db = nullptr;
};

// The journal's file name split where the moment goes in: "actsDB" and ".mdb".
struct CopyName
{
    QString base;
    QString extension; // with its dot, or empty

    explicit CopyName(const QString& journal)
    {
        const QFileInfo info(journal);
        const QString suffix = info.suffix();
        base = suffix.isEmpty() ? info.fileName() : info.completeBaseName();
        extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    }

    QString of(const QString& stamp, int number) const
    {
        return base + QLatin1Char('-') + stamp + (number > 1 ? QStringLiteral("-%1").arg(number) : QString())
            + extension;
    }

    QRegularExpression pattern() const
    {
        return QRegularExpression(QStringLiteral("^%1-(\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2})(?:-(\\d{1,9}))?%2$")
                                      .arg(QRegularExpression::escape(base), QRegularExpression::escape(extension)));
    }
};

// A journal kept on a server: libpq key=value text, or a file that is no database but names a server (the
// program's actsDB.pg).
bool namesServer(const QString& journal)
{
    if (DatabaseCommands::isServerArgument(journal))
        return true;
    const QFileInfo info(journal);
    if (info.suffix().compare(QLatin1String("pg"), Qt::CaseInsensitive) == 0)
        return true;
    if (!info.isFile() || Database::isSqliteFile(journal))
        return false;
    try {
        return !ServerConnection::fromFile(journal).isEmpty();
    } catch (const DbError&) {
        return false;
    }
}

void checkJournal(const QString& journal)
{
    if (namesServer(journal)) {
        throw CommandError(QStringLiteral("%1 is a journal on a PostgreSQL server: back it up with the server's own "
                                          "tools (pg_dump, for example \"pg_dump -Fc -f zelkavo.dump "
                                          "dbname=zelkavo\"); nothing was written")
                               .arg(DatabaseCommands::journalName(journal)));
    }
    const QFileInfo info(journal);
    if (!info.exists())
        throw CommandError(QStringLiteral("no journal file %1").arg(shown(journal)));
    if (!info.isFile() || !Database::isSqliteFile(journal))
        throw CommandError(QStringLiteral("%1 is not a journal database file").arg(shown(journal)));
    Connection source(journal, SQLITE_OPEN_READWRITE);
    QStringList tables;
    try {
        tables = source.column("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'Acts' COLLATE NOCASE");
    } catch (const DbError& e) {
        throw CommandError(QStringLiteral("cannot read %1: %2").arg(shown(journal), e.text()));
    }
    if (tables.isEmpty())
        throw CommandError(
            QStringLiteral("%1 is not a journal database file: it has no table of acts").arg(shown(journal)));
}

// Syncs a folder, so a renamed file's new name survives a power loss.
void syncFolder(const QString& folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

// Copies the journal into temporary, page by page in a single read transaction: the pages of the file and
// of its write-ahead log as they stood when it began. The copy is left as a file of its own (no log).
void copyPages(const QString& journal, const QString& temporary, const StopCheck& stopped)
{
    // The journal is opened for writing as the program opens it, so that a journal in write-ahead logging
    // is read with the log; the copy itself changes nothing in it.
    Connection source(journal, SQLITE_OPEN_READWRITE);

    // A copy holds every act: it is for its owner only.
    QString why;
    if (!PrivateFiles::createEmpty(temporary, &why))
        throw CommandError(QStringLiteral("cannot create %1: %2").arg(shown(temporary), why));
    Connection target(temporary, SQLITE_OPEN_READWRITE);
    sqlite3_backup* backup = sqlite3_backup_init(target.get(), "main", source.get(), "main");
    if (!backup)
        throw CommandError(QStringLiteral("cannot copy %1: %2").arg(shown(journal), target.error()));
    // All pages in one step: one read transaction, so the copy is one moment of the journal. Copied in
    // several steps, every commit of a workstation in between would start it over.
    int rc;
    int waited = 0;
    while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (waited >= BusyWaitMs || (stopped && stopped()))
            break;
        sqlite3_sleep(BusyStepMs);
        waited += BusyStepMs;
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        throw CommandError(QStringLiteral("cannot copy %1: %2")
                               .arg(shown(journal),
                                    rc == SQLITE_BUSY || rc == SQLITE_LOCKED
                                        ? QStringLiteral("the journal stayed locked by another program")
                                        : QString::fromUtf8(sqlite3_errstr(rc))));
    }
    source.close();
    // The copy keeps the journal's mode: a copy in write-ahead logging would need its log file beside it
    // when it is opened, even to read. Restored, the program switches it back on its first start.
    const QStringList mode = target.column("PRAGMA journal_mode=DELETE");
    if (mode.isEmpty() || mode.first().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        throw CommandError(QStringLiteral("cannot finish the copy of %1: %2").arg(shown(journal), target.error()));
    target.close();
}

// Opens the finished copy afresh, as a restore would, and checks every page of it.
qint64 checkCopy(const QString& journal, const QString& temporary)
{
    Connection copy(temporary, SQLITE_OPEN_READONLY);
    const QStringList integrity = copy.column("PRAGMA integrity_check");
    if (integrity != QStringList{ QStringLiteral("ok") }) {
        throw CommandError(QStringLiteral("the copy of %1 fails its integrity check: %2")
                               .arg(shown(journal), integrity.mid(0, 5).join(QStringLiteral("; "))));
    }
    return copy.column("SELECT count(*) FROM Acts").value(0).toLongLong();
}

struct Found
{
    QString stamp;
    qint64 number = 1;
    QString path;
};

QList<Found> findCopies(const QString& journal, const QDir& folder)
{
    const CopyName name(journal);
    const QRegularExpression pattern = name.pattern();
    QList<Found> found;
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch m = pattern.match(entry.fileName());
        if (!m.hasMatch())
            continue;
        const qint64 number = m.captured(2).isEmpty() ? 1 : m.captured(2).toLongLong();
        found.append({ m.captured(1), number, entry.absoluteFilePath() });
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.number < b.number;
    });
    return found;
}

// Gives the copy its dated name; a name already there (a copy of the same second) is never overwritten.
// The number goes after the highest of that second, never into a gap an old copy's removal left, so the
// order of the names stays the order the copies were taken in.
QString publish(const QString& temporary, const QDir& folder, const QString& journal, const QString& stamp)
{
    const CopyName name(journal);
    qint64 highest = 0;
    for (const Found& f : findCopies(journal, folder)) {
        if (f.stamp == stamp)
            highest = std::max(highest, f.number);
    }
    for (qint64 number = highest + 1; number <= MaxSameSecond; ++number) {
        const QString path = folder.filePath(name.of(stamp, int(number)));
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        // The rename refuses a name that appeared meanwhile: then the next number is tried.
        if (QFile::rename(temporary, path)) {
            syncFolder(folder.absolutePath());
            return path;
        }
        if (!QFileInfo::exists(path))
            throw CommandError(QStringLiteral("cannot name the copy %1").arg(shown(path)));
    }
    throw CommandError(QStringLiteral("%1 already holds %2 copies made at %3")
                           .arg(shown(folder.absolutePath()))
                           .arg(MaxSameSecond)
                           .arg(stamp));
}

} // namespace

QStringList copiesOf(const QString& journal, const QString& folder)
{
    QStringList paths;
    for (const Found& f : findCopies(journal, QDir(folder)))
        paths.append(f.path);
    return paths;
}

Result backup(const QString& journal, const QString& folder, int keep, const StopCheck& stopped)
{
    checkJournal(journal);
    if (keep < 1)
        throw CommandError(QStringLiteral("at least one copy is kept"));
    const QFileInfo folderInfo(folder);
    if (folderInfo.exists() && !folderInfo.isDir())
        throw CommandError(QStringLiteral("%1 is not a folder").arg(shown(folder)));
    if (!PrivateFiles::makeFolders(folder))
        throw CommandError(QStringLiteral("cannot create the folder %1").arg(shown(folder)));
    const QDir dir(folderInfo.absoluteFilePath());

    const CopyName name(journal);
    // Named by the moment the copy begins: it holds the journal as it stood then.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    // Hidden and of another pattern, so that neither a restore nor the removal of old copies takes it.
    const QString temporary = dir.filePath(
        QStringLiteral(".%1%2.%3.partial").arg(name.base, name.extension).arg(QCoreApplication::applicationPid()));
    const auto removeTemporary = [&temporary] {
        for (const char* tail : { "", "-journal", "-wal", "-shm" })
            QFile::remove(temporary + QLatin1String(tail));
    };
    removeTemporary();

    Result result;
    try {
        copyPages(journal, temporary, stopped);
        if (stopped && stopped())
            throw CommandError(QStringLiteral("interrupted; no copy is made"));
        result.acts = checkCopy(journal, temporary);
        result.problems = JournalCheck::checkFile(temporary, false);
        result.bytes = QFileInfo(temporary).size();
        result.written = publish(temporary, dir, journal, stamp);
    } catch (...) {
        removeTemporary();
        throw;
    }

    QList<Found> older = findCopies(journal, dir);
    older.erase(std::remove_if(older.begin(), older.end(),
                               [&result](const Found& f) { return QFileInfo(f.path) == QFileInfo(result.written); }),
                older.end());
    // The copy just made always stays, even when the clock was set back since the last one.
    while (older.size() > keep - 1) {
        const Found oldest = older.takeFirst();
        if (!QFile::remove(oldest.path))
            throw CommandError(QStringLiteral("wrote %1 but cannot remove the old copy %2")
                                   .arg(shown(result.written), shown(oldest.path)));
        result.removed.append(oldest.path);
    }
    return result;
}

} // namespace BackupCommand
