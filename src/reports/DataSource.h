#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>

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
