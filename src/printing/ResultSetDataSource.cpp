/*
 * Walks a ResultSet for a report, either as just its current row or over all rows with a private
 * index; row() picks which, and column() caches name lookups for the set in use.
 */
#include "ResultSetDataSource.h"

#include "db/ResultSet.h"

namespace Printing {

ResultSetDataSource::ResultSetDataSource(const QString& name, ResultSet* set, Range range)
    : ReportDataSource(name)
    , m_set(set)
    , m_range(range)
{
}

void ResultSetDataSource::setResultSet(ResultSet* set)
{
    m_set = set;
    // The new set may order its columns otherwise, so cached indexes are dropped; setRange keeps
    // them because the set stays the same.
    m_columns.clear();
    m_row = 0;
    m_done = false;
}

void ResultSetDataSource::setRange(Range range)
{
    m_range = range;
    m_row = 0;
    m_done = false;
}

void ResultSetDataSource::first()
{
    m_row = 0;
    // With CurrentRow, a set whose current row is -1 or past the end gives an empty walk at once.
    m_done = !m_set || row() < 0 || row() >= m_set->rowCount();
}

void ResultSetDataSource::next()
{
    // CurrentRow yields a single record, so any move ends the walk.
    if (m_range == Range::CurrentRow) {
        m_done = true;
        return;
    }
    ++m_row;
    m_done = !m_set || m_row >= m_set->rowCount();
}

void ResultSetDataSource::prior()
{
    if (m_range == Range::AllRows && m_row > 0) {
        --m_row;
        m_done = false;
    }
}

bool ResultSetDataSource::eof() const
{
    return m_done || !m_set;
}

int ResultSetDataSource::row() const
{
    if (!m_set)
        return -1;
    return m_range == Range::CurrentRow ? m_set->currentRow() : m_row;
}

int ResultSetDataSource::column(const QString& field) const
{
    if (!m_set)
        return -1;
    const QString key = field.toLower();
    auto it = m_columns.constFind(key);
    if (it != m_columns.constEnd())
        return it.value();
    const int c = m_set->columnIndex(field);
    m_columns.insert(key, c);
    return c;
}

bool ResultSetDataSource::hasField(const QString& field) const
{
    return column(field) >= 0;
}

QVariant ResultSetDataSource::fieldValue(const QString& field) const
{
    const int c = column(field);
    const int r = row();
    if (c < 0 || r < 0 || r >= m_set->rowCount())
        return QVariant();
    return m_set->value(r, c);
}

} // namespace Printing
