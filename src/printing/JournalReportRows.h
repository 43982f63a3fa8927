#pragma once

#include "db/Query.h"
#include "reports/DataSource.h"

#include <QHash>
#include <QVariantList>

class Database;

namespace Printing {

// The acts of a journal report read straight from the database, one row at a time: first() runs the statement
// again and next() reads on, so a journal of any length takes the memory of one act (the journal's result set
// holds them all). Fields read as the journal's result set reads them. On a server the driver would take every
// row of the statement into memory before handing over the first: there the rows come through a cursor of
// the connection, chunkRows at a time.
class JournalReportRows final : public Reports::ReportDataSource
{
public:
    JournalReportRows(const QString& name, Database& db, const QString& sql, const QVariantList& params = {},
                      int chunkRows = 500);
    ~JournalReportRows() override;

    void first() override;
    void next() override;
    bool eof() const override;
    bool hasField(const QString& field) const override;
    QVariant fieldValue(const QString& field) const override;

    // The most rows a walk has read.
    int rowCount() const { return m_most; }

private:
    int column(const QString& field) const;
    void fetchChunk();
    void closeCursor();

    Database& m_db;
    QString m_sql;
    QVariantList m_params;
    const int m_chunkRows;
    QString m_cursor; // the cursor's name on a server; empty on a file
    bool m_declared = false;
    int m_inChunk = 0; // rows of the current chunk read so far
    Query m_query;
    mutable QHash<QString, int> m_columns; // lower-case field name -> column
    int m_read = 0;
    int m_most = 0;
    bool m_started = false;
};

} // namespace Printing
