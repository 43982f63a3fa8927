/*
 * Keeps the rules in one static table ordered by the first day in force, and picks the rule for a
 * day by scanning that table.
 */
#include "SecondTestInterval.h"

#include <algorithm>

QString SecondTestInterval::text() const
{
    return QString::number(earliestMinutes) + QStringLiteral("–") + QString::number(latestMinutes);
}

const std::vector<SecondTestInterval>& SecondTestInterval::table()
{
    static const std::vector<SecondTestInterval> rules{
        { QDate(), 15, 20 }, // order No. 933н of 18 December 2015
        { QDate(2025, 9, 1), 15, 25 }, // order No. 262н of 29 April 2025
    };
    return rules;
}

const SecondTestInterval& SecondTestInterval::on(const QDate& day)
{
    const std::vector<SecondTestInterval>& rules = table();
    // The first rule is the fallback for invalid days and for days before any dated rule; the loop
    // keeps the last rule that starts on or before the day, which holds only while the table stays
    // in ascending order.
    const SecondTestInterval* found = &rules.front();
    if (day.isValid()) {
        for (const SecondTestInterval& rule : rules) {
            if (rule.inForceFrom.isValid() && rule.inForceFrom <= day)
                found = &rule;
        }
    }
    return *found;
}

int SecondTestInterval::longestLatestMinutes()
{
    // With the rules shown this gives 25, the larger of 20 and 25.
    int longest = 0;
    for (const SecondTestInterval& rule : table())
        longest = std::max(longest, rule.latestMinutes);
    return longest;
}
