#pragma once

#include <QDate>
#include <QString>

#include <vector>

// When the second breath test is taken after the first, by the order in force on the day of the first
// test. The order of 18 December 2015 No. 933н allowed 15 to 20 minutes; the order of 29 April 2025
// No. 262н, in force from 1 September 2025, allows 15 to 25. The wait display, the question before an
// early second test, the settings' waiting times and the act's item 13.2 all read this one table.
struct SecondTestInterval
{
    QDate inForceFrom; // the first day of the rule; invalid for the earliest rule
    int earliestMinutes = 15;
    int latestMinutes = 20;

    // "15–25": the interval as the act and the question state it.
    QString text() const;

    // The rule in force on a day (the earliest one for an invalid day).
    static const SecondTestInterval& on(const QDate& day);
    // Every rule, the earliest first.
    static const std::vector<SecondTestInterval>& table();
    // The longest wait any rule allows: the settings offer waiting times up to it.
    static int longestLatestMinutes();
};
