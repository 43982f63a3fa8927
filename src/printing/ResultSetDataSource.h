#pragma once

#include "reports/DataSource.h"

#include <QHash>

class ResultSet;

namespace Printing {

// The journal's result set. CurrentRow covers the current act only, and its fields always read the set's
// current row, so a caller that moves the set (the selected rows of the journal) is followed. AllRows walks
// every row first to last on a cursor of its own: the set's current row does not move.
class ResultSetDataSource final : public Reports::ReportDataSource
{
public:
    enum class Range { CurrentRow, AllRows };

    ResultSetDataSource(const QString& name, ResultSet* set, Range range = Range::CurrentRow);

    void setResultSet(ResultSet* set); // another set with the same columns (the settings window's sample)
    ResultSet* resultSet() const { return m_set; }
    void setRange(Range range);
    Range range() const { return m_range; }

    void first() override;
    void next() override;
    void prior() override;
    bool eof() const override;
    bool hasField(const QString& field) const override;
    QVariant fieldValue(const QString& field) const override;

private:
    int row() const;
    int column(const QString& field) const;

    ResultSet* m_set;
    Range m_range;
    int m_row = 0;
    bool m_done = false;
    mutable QHash<QString, int> m_columns; // lower-case field name -> column
};

} // namespace Printing
