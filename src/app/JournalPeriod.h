#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

// The journal shows the acts of a viewing period, kept in Setup.ViewingPeriod:
// 0 all acts, 1 since 1 January, 2 the last month, 3 the last 3 months, 4 the last 6 months, 5 the last year.
namespace JournalPeriod {

// The date the period starts on (the acts of that day included), or an invalid date for all acts.
// Codes outside 0..5 are never stored by the settings window; they show all acts.
QDate startDate(int code, const QDate& today);

// The date months back with the same day of the month; the month's last day when the target month is shorter.
QDate monthsBack(const QDate& date, int months);

// The journal statement and its bound values. The start date is a bound date, never text in the SQL,
// so the engine compares it as a date whatever the user's locale.
struct Statement
{
    QString sql;
    QVariantList params;

    bool operator==(const Statement& o) const { return sql == o.sql && params == o.params; }
    bool operator!=(const Statement& o) const { return !(*this == o); }
};

Statement statement(int code, const QDate& today);

} // namespace JournalPeriod
