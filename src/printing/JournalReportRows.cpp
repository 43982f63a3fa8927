#include "JournalReportRows.h"

namespace Printing {

JournalReportRows::JournalReportRows(const QString& name, Database& db, const QString& sql, const QVariantList& params)
    : ReportDataSource(name)
    , m_query(db)
{
    m_query.setSql(sql, params);
}

void JournalReportRows::first()
{
    m_query.open();
    m_started = true;
    m_read = m_query.eof() ? 0 : 1;
    m_most = qMax(m_most, m_read);
}

void JournalReportRows::next()
{
    if (m_query.next())
        m_most = qMax(m_most, ++m_read);
}

bool JournalReportRows::eof() const
{
    return !m_started || m_query.eof();
}

int JournalReportRows::column(const QString& field) const
{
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
