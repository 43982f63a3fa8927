/*
 * Checks a journal database, held as a file or on a server, and returns each problem as one line
 * of text. checkFile and checkServer first learn which of the schema's tables are present. Each
 * then hands a Rows function to tableAndJournalProblems, which runs a row check only when the
 * tables that check queries exist. journalProblems runs the same three checks with no such guard.
 * A file is read through the local File wrapper over sqlite3, a server through Database queries,
 * and every check appends to one shared problems list.
 */
#include "JournalCheck.h"

#include "DatabaseCommands.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/JournalTables.h"
#include "db/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

namespace JournalCheck {

namespace {

// Acts named one by one, at most; the rest are counted.
constexpr int MaxListed = 20;

// The state codes of ResultVal: -1 postponed, 0 sober, 1 intoxication, 2 refusal.
const char* const KnownStates = "-1, 0, 1, 2";

// A NULL read by either Rows reader reaches here as a null QString and is shown as the word empty;
// any other value, blank or not, is shown as it is.
QString shownValue(const QString& value)
{
    return value.isNull() ? QStringLiteral("empty") : value;
}

// A long list of like problems is cut after MaxListed lines and the rest counted on one more.
void addListed(QStringList& problems, const QStringList& lines)
{
    // With 25 like lines, the first 20 are added, then one line reading "... and 5 more like
    // these"; with 20 or fewer, all are added and no count line follows.
    problems += lines.mid(0, MaxListed);
    if (lines.size() > MaxListed)
        problems.append(QStringLiteral("... and %1 more like these").arg(lines.size() - MaxListed));
}

// The counter must read as a whole number, be at least 1 and be above the highest Acts.Number.
// Each failed step returns at once, because the later comparisons need a usable counter.
void counterProblems(const Rows& rows, QStringList& problems)
{
    const QList<QStringList> setup = rows(QStringLiteral("SELECT ActNumber FROM Setup"));
    // Without a Setup row there is no counter to test, so this is the only problem this check
    // reports.
    if (setup.isEmpty()) {
        problems.append(QStringLiteral("the settings row (Setup) is missing: no act can be given a number"));
        return;
    }
    if (setup.size() > 1)
        problems.append(QStringLiteral("Setup holds %1 rows; the program reads only the first").arg(setup.size()));
    // An empty counter counts as 0, as when an act takes its number.
    const QString text = setup.first().value(0);
    // ok starts true only for an empty text, which is taken as 0 without parsing and so fails the
    // test for 1 or more below. Any other text is trimmed and parsed, so " 12 " reads as 12 and
    // "12a" sets ok to false.
    bool ok = text.isEmpty();
    const qlonglong counter = text.isEmpty() ? 0 : text.trimmed().toLongLong(&ok);
    if (!ok) {
        problems.append(QStringLiteral("the act number counter (Setup.ActNumber) is '%1', not a number").arg(text));
        return;
    }
    if (counter <= 0) {
        problems.append(
            QStringLiteral("the act number counter (Setup.ActNumber) is %1: it must be 1 or more").arg(counter));
        return;
    }
    // max over no acts, or over acts that all lack a number, still gives one row holding NULL, so
    // the comparison is skipped. With a counter of 15, a highest number of 15 is reported and 16
    // or more passes.
    const QList<QStringList> highest = rows(QStringLiteral("SELECT max(Number) FROM Acts"));
    const QString top = highest.isEmpty() ? QString() : highest.first().value(0);
    if (!top.isNull() && counter <= top.toLongLong()) {
        problems.append(QStringLiteral("the act number counter (Setup.ActNumber) is %1, not above the highest act "
                                       "number in use, %2: the next act would repeat a number")
                            .arg(counter)
                            .arg(top));
    }
}

// Numbers held by more than one act are found by GROUP BY and listed in number order, cut at
// MaxListed lines. Acts with no number at all are then counted on one line whose verb agrees with
// the count: "1 act has", "3 acts have".
void numberProblems(const Rows& rows, QStringList& problems)
{
    QStringList lines;
    for (const QStringList& row : rows(QStringLiteral("SELECT Number, count(*) FROM Acts WHERE Number IS NOT NULL "
                                                      "GROUP BY Number HAVING count(*) > 1 ORDER BY Number")))
        lines.append(QStringLiteral("act number %1 is held by %2 acts").arg(row.value(0), row.value(1)));
    addListed(problems, lines);
    const QList<QStringList> unnumbered = rows(QStringLiteral("SELECT count(*) FROM Acts WHERE Number IS NULL"));
    const qlonglong without = unnumbered.isEmpty() ? 0 : unnumbered.first().value(0).toLongLong();
    if (without > 0)
        problems.append(QStringLiteral("%1 %2 no number")
                            .arg(without)
                            .arg(without == 1 ? QStringLiteral("act has") : QStringLiteral("acts have")));
}

// Acts come first and then conclusions, each in ID order. Both go into one list, so MaxListed cuts
// them together.
void stateProblems(const Rows& rows, QStringList& problems)
{
    // NULL needs its own test: in SQL, NOT IN on a NULL value gives NULL rather than true, so a
    // row holding NULL would otherwise not be selected.
    const QString unknown = QStringLiteral(" WHERE ResultVal IS NULL OR ResultVal NOT IN (%1) ORDER BY ID")
                                .arg(QLatin1String(KnownStates));
    QStringList lines;
    for (const QStringList& row : rows(QStringLiteral("SELECT ID, Number, ResultVal FROM Acts") + unknown)) {
        lines.append(
            QStringLiteral("act number %1 (ID %2) has the unknown state ResultVal %3 (known: %4)")
                .arg(shownValue(row.value(1)), row.value(0), shownValue(row.value(2)), QLatin1String(KnownStates)));
    }
    for (const QStringList& row : rows(QStringLiteral("SELECT ID, ResultText, ResultVal FROM Results") + unknown)) {
        lines.append(QStringLiteral("the conclusion '%1' (ID %2) has the unknown state ResultVal %3 (known: %4)")
                         .arg(row.value(1), row.value(0), shownValue(row.value(2)), QLatin1String(KnownStates)));
    }
    addListed(problems, lines);
}

// The tables of the journal a database lacks.
QStringList missingTables(const QStringList& present)
{
    QStringList missing;
    // Names are compared without regard to case, so a table stored as "acts" counts as the
    // schema's Acts.
    for (const Schema::TableDef& t : Schema::tables()) {
        if (!present.contains(t.name, Qt::CaseInsensitive))
            missing.append(t.name);
    }
    return missing;
}

// The journal's checks on a database that has its tables; a table it lacks is one problem, and the checks
// that read it are left out.
void tableAndJournalProblems(const Rows& rows, const QStringList& present, QStringList& problems)
{
    // Each missing table is reported once. The lambda below gates every check on the tables it
    // queries: the counter check needs both Setup and Acts, the state check needs both Acts and
    // Results.
    const QStringList missing = missingTables(present);
    for (const QString& table : missing)
        problems.append(QStringLiteral("the journal's table %1 is missing").arg(table));
    const auto has = [&missing](const char* table) { return !missing.contains(QLatin1String(table)); };
    // The first DbError ends all the checks still to run, but the problems that earlier checks
    // appended stay in the list.
    try {
        if (has("Setup") && has("Acts"))
            counterProblems(rows, problems);
        if (has("Acts"))
            numberProblems(rows, problems);
        if (has("Acts") && has("Results"))
            stateProblems(rows, problems);
    } catch (const DbError& e) {
        problems.append(QStringLiteral("cannot read the journal's rows: %1").arg(e.text()));
    }
}

// A journal file opened for the check alone. It is opened for writing, as the program opens it, so a
// journal in write-ahead logging is read with its log; nothing is written.
class File
{
public:
    // The file is opened read-write without SQLITE_OPEN_CREATE, so a path with no database behind
    // it fails to open and no new empty file is made.
    explicit File(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        const int rc = sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        if (rc != SQLITE_OK) {
            // sqlite3_open_v2 can return a handle even when it fails. That handle's message is
            // used when there is one, and the handle is closed here, because a constructor that
            // throws never reaches the destructor.
            const QString why = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close(m_db);
            m_db = nullptr;
            throw CommandError(QStringLiteral("cannot open %1: %2").arg(QDir::toNativeSeparators(path), why));
        }
        // A statement waits up to 5 seconds for a lock held by another connection before it
        // reports that the database is busy.
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~File() { sqlite3_close(m_db); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Steps through every row and reads each column as text, with SQL NULL becoming a null QString
    // as Rows requires. A failed prepare, or a step that ends in anything other than SQLITE_DONE,
    // throws DbError.
    QList<QStringList> rows(const QString& sql) const
    {
        sqlite3_stmt* stmt = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), -1, &stmt, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        QList<QStringList> result;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
                    row.append(QString());
                else
                    row.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))));
            }
            result.append(row);
        }
        // The statement is finalized before the status check, so it is released on the error path
        // as well.
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return result;
    }

private:
    sqlite3* m_db = nullptr;
};

} // namespace

// No table-presence guard and no catch are used here, so a DbError thrown by any of the three
// checks reaches the caller.
QStringList journalProblems(const Rows& rows)
{
    QStringList problems;
    counterProblems(rows, problems);
    numberProblems(rows, problems);
    stateProblems(rows, problems);
    return problems;
}

QStringList checkFile(const QString& path, bool integrity)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Only these two tests throw. Once the file has opened, everything that goes wrong is returned
    // as a problem line instead.
    if (!QFileInfo(path).isFile())
        throw CommandError(QStringLiteral("no database file %1").arg(shown));
    if (!Database::isSqliteFile(path))
        throw CommandError(QStringLiteral("%1 is not a journal database file").arg(shown));
    const File file(path);
    const Rows rows = [&file](const QString& sql) { return file.rows(sql); };
    QStringList problems;
    try {
        // When integrity is false, the result is taken as the single row "ok", so the comparison
        // below finds nothing to report.
        const QList<QStringList> found = integrity ? rows(QStringLiteral("PRAGMA integrity_check"))
                                                   : QList<QStringList>{ { QStringLiteral("ok") } };
        // SQLite answers a sound file with exactly one row holding "ok". Any other answer lists
        // each of its rows as a problem, cut at MaxListed.
        if (found != QList<QStringList>{ { QStringLiteral("ok") } }) {
            QStringList lines;
            for (const QStringList& row : found)
                lines.append(QStringLiteral("integrity check: ") + row.value(0));
            addListed(problems, lines);
        }
    } catch (const DbError& e) {
        problems.append(QStringLiteral("integrity check: %1").arg(e.text()));
    }
    // Without the table list, none of the later checks can be gated, so a failure to read it ends
    // the check with the problems found so far.
    QStringList present;
    try {
        for (const QStringList& row : rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
            present.append(row.value(0));
    } catch (const DbError& e) {
        problems.append(QStringLiteral("cannot read the list of tables: %1").arg(e.text()));
        return problems;
    }
    tableAndJournalProblems(rows, present, problems);
    return problems;
}

QStringList checkServer(Database& db)
{
    // When none of the journal's tables exist, only this one message is returned instead of one
    // line per missing table.
    if (JournalTables::noneThere(db))
        return { JournalTables::noneThereMessage() };
    const QStringList present = db.dialect().tableNames(db);
    // Every column of every row is read as text, and NULL stays a null QString, so both readers
    // give the row checks the same kind of value.
    const Rows rows = [&db](const QString& sql) {
        QSqlQuery q = db.run(sql);
        QList<QStringList> result;
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row.append(q.value(i).isNull() ? QString() : q.value(i).toString());
            result.append(row);
        }
        return result;
    };
    QStringList problems;
    // The server checks its own pages; what it can be asked is whether every table answers.
    for (const Schema::TableDef& t : Schema::tables()) {
        if (!present.contains(t.name, Qt::CaseInsensitive))
            continue;
        try {
            // Counting rows makes the server read the whole table. A table that is present but
            // cannot be read becomes one problem, and the loop goes on with the next table.
            rows(QStringLiteral("SELECT count(*) FROM %1").arg(t.name));
        } catch (const DbError& e) {
            problems.append(QStringLiteral("cannot read the table %1: %2").arg(t.name, e.text()));
        }
    }
    tableAndJournalProblems(rows, present, problems);
    return problems;
}

} // namespace JournalCheck
