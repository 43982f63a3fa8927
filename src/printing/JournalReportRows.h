#pragma once

#include "db/Query.h"
#include "reports/DataSource.h"

#include <QHash>
#include <QVariantList>

class Database;

namespace Printing {

// The acts of a journal report read straight from the database, one row at a time: first() runs the statement
// again and next() reads on, so a journal of any length takes the memory of one act (the journal's result set
// holds them all). Fields read as the journal's result set reads them.
class JournalReportRows final : public Reports::ReportDataSource
{
public:
    JournalReportRows(const QString& name, Database& db, const QString& sql, const QVariantList& params = {});

    void first() override;
    void next() override;
    bool eof() const override;
    bool hasField(const QString& field) const override;
    QVariant fieldValue(const QString& field) const override;

    // The most rows a walk has read.
    int rowCount() const { return m_most; }

private:
    int column(const QString& field) const;

    Query m_query;
    mutable QHash<QString, int> m_columns; // lower-case field name -> column
    int m_read = 0;
    int m_most = 0;
    bool m_started = false;
};

} // namespace Printing
