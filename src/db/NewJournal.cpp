#include "NewJournal.h"

#include "Database.h"
#include "DbError.h"
#include "DemoData.h"
#include "JournalWriter.h"
#include "SetupRow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace NewJournal {

CreateError::CreateError(Reason reason, const QString& path, const QString& detail)
    : std::runtime_error(QStringLiteral("%1: %2").arg(path, detail).toStdString())
    , m_reason(reason)
    , m_path(path)
    , m_detail(detail)
{
}

void addConclusionsAndSamples(JournalWriter& writer)
{
    for (const DemoData::Conclusion& c : DemoData::standardConclusions())
        writer.addConclusion(c);
    for (const DemoData::Act& act : DemoData::sampleActs())
        writer.addSample(act);
}

void fill(Database& db)
{
    JournalWriter writer(db);
    writer.addSetup(SetupRow::newJournal());
    addConclusionsAndSamples(writer);
}

namespace {

// A free name beside path for the file while it is being written. It starts with a dot and does not end
// in the journal's name, so no search ever takes it for a journal.
QString passingName(const QString& path)
{
    const QFileInfo info(path);
    QTemporaryFile reserve(
        info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral("-XXXXXX.new")));
    if (!reserve.open())
        throw CreateError(CreateError::Reason::Failed, path, reserve.errorString());
    const QString name = reserve.fileName();
    reserve.close();
    reserve.remove();
    return name;
}

void removeWithLogs(const QString& file)
{
    for (const char* suffix : { "", "-wal", "-shm", "-journal" })
        QFile::remove(file + QLatin1String(suffix));
}

} // namespace

void createFile(const QString& path, const std::function<void(Database&)>& fill)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        throw CreateError(CreateError::Reason::Exists, path);
    if (!info.absoluteDir().exists())
        throw CreateError(CreateError::Reason::NoFolder, path);
    const QString passing = passingName(path);
    Database db(QStringLiteral("new-journal"));
    try {
        db.createSqlite(passing);
    } catch (const DbError& e) {
        removeWithLogs(passing);
        throw CreateError(CreateError::Reason::Failed, path, e.text());
    }
    try {
        db.beginWriteTransaction();
        fill(db);
        db.commit();
    } catch (...) {
        if (db.inTransaction()) {
            try {
                db.rollback();
            } catch (const DbError&) {
                // The file goes anyway.
            }
        }
        db.close();
        removeWithLogs(passing);
        throw;
    }
    db.close();
    // The rename never replaces a file that appeared at path in the meantime.
    QFile file(passing);
    if (!file.rename(path)) {
        const QString why = QFileInfo::exists(path) ? QString() : file.errorString();
        removeWithLogs(passing);
        throw CreateError(why.isEmpty() ? CreateError::Reason::Exists : CreateError::Reason::Failed, path, why);
    }
}

void create(const QString& path)
{
    createFile(path, fill);
}

} // namespace NewJournal
