/*
 * Supplies the base source's field defaults, which have no fields, and a source whose moves are
 * forwarded to optional callbacks.
 */
#include "DataSource.h"

namespace Reports {

bool ReportDataSource::hasField(const QString&) const
{
    return false;
}

QVariant ReportDataSource::fieldValue(const QString&) const
{
    return QVariant();
}

CallbackDataSource::CallbackDataSource(const QString& name, Callbacks callbacks)
    : ReportDataSource(name)
    , m_callbacks(std::move(callbacks))
{
}

void CallbackDataSource::first()
{
    if (m_callbacks.first)
        m_callbacks.first();
}

void CallbackDataSource::next()
{
    if (m_callbacks.next)
        m_callbacks.next();
}

void CallbackDataSource::prior()
{
    if (m_callbacks.prior)
        m_callbacks.prior();
}

bool CallbackDataSource::eof() const
{
    // Without an eof callback the source reads as empty, so its band prints nothing.
    return !m_callbacks.eof || m_callbacks.eof();
}

} // namespace Reports
