/*
 * Keeps act drafts in an SQLite file through a named Qt connection that the constructor registers
 * and the destructor removes; every method looks that connection up by name. A draft is split over
 * two tables: Drafts holds one row of single values per id, and DraftFields holds one row per
 * field name. save, remove and removeAll change both tables inside one transaction and roll it
 * back on any exception before rethrowing it. Times are stored as UTC ISO text and read back as
 * local time, and run turns every prepare or exec failure into DbError.
 */
#include "ActDraftStore.h"

#include "db/DbError.h"
#include "platform/Folders.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace {

// Numbers each store's connection name, so two stores in one process, even on the same file, get
// distinct connections; being atomic, it also gives distinct names to stores made on different
// threads.
std::atomic<int> connectionCounter{ 0 };

// Times are kept in UTC, so a draft read after a change of the clock's zone still counts the wait right.
QString timeText(const QDateTime& time)
{
    // An invalid time is written as an empty string, which timeOf reads back as an invalid
    // QDateTime.
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

// A NULL or empty column gives an invalid time, the counterpart of timeText's empty string.
QDateTime timeOf(const QVariant& value)
{
    const QString text = value.toString();
    if (text.isEmpty())
        return QDateTime();
    // Written with its "Z", the text reads back as UTC.
    return QDateTime::fromString(text, Qt::ISODateWithMs).toLocalTime();
}

// Values bind in order to the "?" placeholders. A failure throws before anything is returned, so a
// caller inside a transaction reaches its rollback. The query comes back positioned before its
// first row.
QSqlQuery run(QSqlDatabase db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw DbError(QStringLiteral("Черновики актов: ") + q.lastError().text());
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw DbError(QStringLiteral("Черновики актов: ") + q.lastError().text());
    return q;
}

} // namespace

// Every member takes part, the fields map included: two drafts that differ only in one field's
// text are unequal.
bool ActDraft::operator==(const ActDraft& o) const
{
    return id == o.id && actId == o.actId && number == o.number && createDate == o.createDate && opened == o.opened
        && fields == o.fields && firstResult == o.firstResult && firstShown == o.firstShown && firstHint == o.firstHint
        && secondResult == o.secondResult && secondShown == o.secondShown && secondHint == o.secondHint
        && firstSerial == o.firstSerial && firstTestTime == o.firstTestTime && floatMinutes == o.floatMinutes
        && medicName == o.medicName && result == o.result && resultVal == o.resultVal;
}

ActDraftStore::ActDraftStore(const QString& path)
    : m_connection(QStringLiteral("zelkavo-drafts-%1").arg(++connectionCounter))
{
    // The drafts hold what was typed into acts: the file and a folder made for it are for the user only.
    PrivateFiles::makeFolders(QFileInfo(path).absolutePath());
    // An existing file is opened as it is; only a missing one is made here, before SQLite could
    // create it by itself.
    if (!QFileInfo::exists(path))
        PrivateFiles::createEmpty(path);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    // Another connection holding the write lock makes a statement wait up to 5000 ms before it
    // fails with a busy error, which run turns into DbError.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        const QString reason = db.lastError().text();
        // The handle is dropped before removeDatabase, because a QSqlDatabase still alive at that
        // call leaves the connection in use and Qt warns.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        throw DbError(QStringLiteral("Не удалось открыть файл черновиков актов '") + path + QStringLiteral("': ")
                      + reason);
    }
    try {
        run(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        run(db, QStringLiteral("PRAGMA synchronous=FULL"));
        // Every column is loose text or integer; the single Id key lets save replace a draft with
        // INSERT OR REPLACE.
        run(db,
            QStringLiteral("CREATE TABLE IF NOT EXISTS Drafts (Id TEXT PRIMARY KEY, ActId INTEGER, Number "
                           "INTEGER, CreateDate TEXT, Opened TEXT, FirstResult TEXT, FirstShown TEXT, FirstHint "
                           "TEXT, SecondResult TEXT, SecondShown TEXT, SecondHint TEXT, FirstSerial TEXT, "
                           "FirstTestTime TEXT, FloatMinutes INTEGER, MedicName TEXT, Result TEXT, ResultVal "
                           "INTEGER)"));
        // The (DraftId, Name) key allows one text per field name, the same as the QMap it is read
        // into.
        run(db,
            QStringLiteral("CREATE TABLE IF NOT EXISTS DraftFields (DraftId TEXT NOT NULL, Name TEXT NOT NULL, "
                           "Text TEXT, PRIMARY KEY (DraftId, Name))"));
    } catch (...) {
        // A constructor that throws never runs the destructor, so the connection is unregistered
        // here; otherwise the name would stay registered with nothing to remove it.
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        throw;
    }
}

ActDraftStore::~ActDraftStore()
{
    {
        // false: the connection is fetched without being reopened. The block ends the handle's
        // life before removeDatabase.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QString ActDraftStore::pathIn(const Folders& folders)
{
    if (folders.userDataFolder.isEmpty())
        return QString();
    return Folders::join(folders.userDataFolder,
                         QStringLiteral("Zelkavo") + QDir::separator() + QStringLiteral("actDrafts.sqlite"));
}

void ActDraftStore::save(const ActDraft& d)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction())
        throw DbError(QStringLiteral("Черновики актов: ") + db.lastError().text());
    try {
        run(db,
            QStringLiteral("INSERT OR REPLACE INTO Drafts (Id, ActId, Number, CreateDate, Opened, FirstResult, "
                           "FirstShown, FirstHint, SecondResult, SecondShown, SecondHint, FirstSerial, FirstTestTime, "
                           "FloatMinutes, MedicName, Result, ResultVal) VALUES "
                           "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            { d.id, d.actId, d.number, d.createDate, timeText(d.opened), d.firstResult, d.firstShown, d.firstHint,
              d.secondResult, d.secondShown, d.secondHint, d.firstSerial, timeText(d.firstTestTime), d.floatMinutes,
              d.medicName, d.result, d.resultVal });
        // The old field rows are deleted first. INSERT OR REPLACE touches only Drafts, so without
        // this a field missing from the new map would keep its stale row.
        run(db, QStringLiteral("DELETE FROM DraftFields WHERE DraftId=?"), { d.id });
        for (auto it = d.fields.cbegin(); it != d.fields.cend(); ++it)
            run(db, QStringLiteral("INSERT INTO DraftFields (DraftId, Name, Text) VALUES (?,?,?)"),
                { d.id, it.key(), it.value() });
        if (!db.commit())
            throw DbError(QStringLiteral("Черновики актов: ") + db.lastError().text());
    } catch (...) {
        // This also covers a failed commit; the exception rethrown is the one that stopped the
        // write.
        db.rollback();
        throw;
    }
}

void ActDraftStore::remove(const QString& id)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction())
        throw DbError(QStringLiteral("Черновики актов: ") + db.lastError().text());
    try {
        run(db, QStringLiteral("DELETE FROM DraftFields WHERE DraftId=?"), { id });
        // Both tables change in one transaction, so no field rows outlive their draft. An unknown
        // id deletes nothing and still commits.
        run(db, QStringLiteral("DELETE FROM Drafts WHERE Id=?"), { id });
        if (!db.commit())
            throw DbError(QStringLiteral("Черновики актов: ") + db.lastError().text());
    } catch (...) {
        db.rollback();
        throw;
    }
}

void ActDraftStore::removeAll()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction())
        throw DbError(QStringLiteral("Черновики актов: ") + db.lastError().text());
    try {
        run(db, QStringLiteral("DELETE FROM DraftFields"));
        // Field rows and draft rows go together, the same as in remove.
        run(db, QStringLiteral("DELETE FROM Drafts"));
        if (!db.commit())
            throw DbError(QStringLiteral("Черновики актов: ") + db.lastError().text());
    } catch (...) {
        db.rollback();
        throw;
    }
}

QList<ActDraft> ActDraftStore::drafts() const
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QList<ActDraft> list;
    // Opened is UTC text of fixed width, so sorting the text sorts by time. Id breaks ties, so
    // equal times keep a stable order. A draft with no opening time (empty text) comes first.
    QSqlQuery q = run(db, QStringLiteral("SELECT * FROM Drafts ORDER BY Opened, Id"));
    while (q.next()) {
        ActDraft d;
        // Columns are read by name, so the column order of SELECT * does not matter.
        const auto v = [&q](const char* column) { return q.value(QLatin1String(column)); };
        d.id = v("Id").toString();
        d.actId = v("ActId").toLongLong();
        d.number = v("Number").toInt();
        d.createDate = v("CreateDate").toString();
        d.opened = timeOf(v("Opened"));
        d.firstResult = v("FirstResult").toString();
        d.firstShown = v("FirstShown").toString();
        d.firstHint = v("FirstHint").toString();
        d.secondResult = v("SecondResult").toString();
        d.secondShown = v("SecondShown").toString();
        d.secondHint = v("SecondHint").toString();
        d.firstSerial = v("FirstSerial").toString();
        d.firstTestTime = timeOf(v("FirstTestTime"));
        d.floatMinutes = v("FloatMinutes").toInt();
        d.medicName = v("MedicName").toString();
        d.result = v("Result").toString();
        d.resultVal = v("ResultVal").toInt();
        list.append(d);
    }
    // Fields are loaded in a second pass, one query per draft, after every draft row has been
    // read. A draft with no field rows keeps an empty map.
    for (ActDraft& d : list) {
        QSqlQuery f = run(db, QStringLiteral("SELECT Name, Text FROM DraftFields WHERE DraftId=?"), { d.id });
        while (f.next())
            d.fields.insert(f.value(0).toString(), f.value(1).toString());
    }
    return list;
}

int ActDraftStore::count() const
{
    QSqlQuery q = run(QSqlDatabase::database(m_connection, false), QStringLiteral("SELECT COUNT(*) FROM Drafts"));
    // A query that yields no row gives 0.
    return q.next() ? q.value(0).toInt() : 0;
}
