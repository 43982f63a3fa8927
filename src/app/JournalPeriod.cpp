/*
 * Turns a viewing-period code into the date the period starts on and into the journal statement,
 * binding that date as a parameter; ties on CreateDate are ordered by ID.
 */
#include "JournalPeriod.h"

namespace JournalPeriod {

QDate monthsBack(const QDate& date, int months)
{
    if (!date.isValid())
        return QDate();
    // Example: 31 May 2024 three months back gives month 2 of 2024; February has 29 days that
    // year, so the result is 29 February 2024.
    int month = date.month() - months;
    int year = date.year();
    while (month < 1) {
        month += 12;
        --year;
    }
    const int lastDay = QDate(year, month, 1).daysInMonth();
    return QDate(year, month, qMin(date.day(), lastDay));
}

QDate startDate(int code, const QDate& today)
{
    switch (code) {
    case 1:
        return QDate(today.year(), 1, 1);
    case 2:
        return monthsBack(today, 1);
    case 3:
        return monthsBack(today, 3);
    case 4:
        return monthsBack(today, 6);
    case 5:
        return monthsBack(today, 12);
    default:
        return QDate();
    }
}

Statement statement(int code, const QDate& today)
{
    const QDate start = startDate(code, today);
    Statement s;
    if (start.isValid()) {
        s.sql = QStringLiteral("SELECT * FROM Acts WHERE CreateDate>=?");
        s.params = { QVariant(start) };
    } else {
        s.sql = QStringLiteral("SELECT * FROM Acts");
    }
    s.sql += QStringLiteral("\nORDER BY CreateDate, ID");
    return s;
}

} // namespace JournalPeriod
