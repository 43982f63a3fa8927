/*
 * Streams the rows of an SQL statement to a report band. On a file database the statement runs as
 * one query, and each first() reopens it. On a server it is declared as a named cursor and read
 * through FETCH, in chunks of m_chunkRows. next() moves within the current chunk and fetches
 * another only after a full one. closeCursor() drops the cursor before each new declaration and on
 * destruction, and m_most keeps the longest walk for rowCount().
 */
#include "JournalReportRows.h"

#include "db/Database.h"
#include "db/DbError.h"

#include <QAtomicInt>

namespace Printing {

namespace {

// Numbers cursor names across all objects in the process; fetchAndAddRelaxed returns the old
// value, so the first name ends in 1.
QAtomicInt cursorsMade;

} // namespace

JournalReportRows::JournalReportRows(const QString& name, Database& db, const QString& sql, const QVariantList& params,
                                     int chunkRows)
    : ReportDataSource(name)
    , m_db(db)
    , m_sql(sql)
    , m_params(params)
    , m_chunkRows(qMax(1, chunkRows))
    , m_query(db)
{
    if (db.isServer())
        m_cursor = QStringLiteral("zelkavo_report_rows_%1").arg(cursorsMade.fetchAndAddRelaxed(1) + 1);
    else
        m_query.setSql(sql, params);
}

JournalReportRows::~JournalReportRows()
{
    try {
        closeCursor();
    } catch (const DbError&) {
        // The connection is gone, and the cursor with it.
    }
}

void JournalReportRows::first()
{
    if (m_cursor.isEmpty()) {
        m_query.open();
    } else {
        // WITH HOLD: the cursor outlives the statement's own transaction, the rows waiting on the server.
        closeCursor();
        m_db.exec(QStringLiteral("DECLARE %1 NO SCROLL CURSOR WITH HOLD FOR ").arg(m_cursor) + m_sql, m_params);
        m_declared = true;
        fetchChunk();
    }
    m_started = true;
    m_read = m_query.eof() ? 0 : 1;
    m_most = qMax(m_most, m_read);
}

void JournalReportRows::next()
{
    bool moved = m_query.next();
    // A failed move after exactly m_chunkRows rows means the cursor may hold more: with 500, the
    // 501st row comes from a new FETCH, while a chunk of 499 shows the cursor ran dry and ends the
    // walk.
    if (moved)
        ++m_inChunk;
    else if (m_declared && m_inChunk == m_chunkRows) // a full chunk: the cursor may hold more
        moved = (fetchChunk(), !m_query.eof());
    if (moved)
        m_most = qMax(m_most, ++m_read);
}

void JournalReportRows::fetchChunk()
{
    m_query.setSql(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(m_chunkRows).arg(m_cursor));
    m_query.open();
    m_inChunk = m_query.eof() ? 0 : 1;
}

void JournalReportRows::closeCursor()
{
    if (!m_declared)
        return;
    m_declared = false;
    m_query.close();
    m_db.exec(QStringLiteral("CLOSE %1").arg(m_cursor));
}

bool JournalReportRows::eof() const
{
    return !m_started || m_query.eof();
}

int JournalReportRows::column(const QString& field) const
{
    // Column indexes exist only once a query has opened, so asking for a field before first()
    // starts the walk; missing fields are cached as -1 too.
    if (!m_started)
        const_cast<JournalReportRows*>(this)->first(); // the columns are known once the statement has run
    const QString key = field.toLower();
    const auto known = m_columns.constFind(key);
    if (known != m_columns.constEnd())
        return *known;
    const int c = m_query.columnIndex(field);
    m_columns.insert(key, c);
    return c;
}

bool JournalReportRows::hasField(const QString& field) const
{
    return column(field) >= 0;
}

QVariant JournalReportRows::fieldValue(const QString& field) const
{
    return m_query.value(column(field));
}

} // namespace Printing
