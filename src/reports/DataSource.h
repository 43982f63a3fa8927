#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>

class ResultSet;

namespace Reports {

// A source of records that templates know by name ("frxMainDBDataset"). A data band walks it with
// first/next/eof; fields are found by name without regard to case.
class ReportDataSource
{
public:
    explicit ReportDataSource(const QString& name)
        : m_name(name)
    {
    }
    virtual ~ReportDataSource() = default;

    QString name() const { return m_name; }

    virtual void first() = 0;
    virtual void next() = 0;
    virtual void prior() { }
    virtual bool eof() const = 0;

    virtual bool hasField(const QString& field) const;
    // An invalid variant is NULL.
    virtual QVariant fieldValue(const QString& field) const;

private:
    QString m_name;
};

// The journal's result set. CurrentRow covers the current act only, and its fields always read the set's
// current row, so a caller that moves the set (the selected rows of the journal) is followed. AllRows walks
// every row first to last on a cursor of its own: the set's current row does not move.
class ResultSetDataSource final : public ReportDataSource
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

// A source without fields of its own whose moves are answered by the caller: the journal's selected rows.
class CallbackDataSource final : public ReportDataSource
{
public:
    struct Callbacks
    {
        std::function<void()> first;
        std::function<void()> next;
        std::function<void()> prior;
        std::function<bool()> eof;
    };

    CallbackDataSource(const QString& name, Callbacks callbacks);

    void first() override;
    void next() override;
    void prior() override;
    bool eof() const override;

private:
    Callbacks m_callbacks;
};

} // namespace Reports
