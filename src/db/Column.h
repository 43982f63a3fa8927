#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

#include <limits>

// The kinds of column the program distinguishes; limited-length text is what the upgrades widen.
enum class ColumnKind { LimitedText, LongText, Integer, Float, Boolean, DateTime, Other };

struct ColumnInfo
{
    QString name;
    ColumnKind kind = ColumnKind::Other;
    int length = 0; // declared length of limited text, 0 otherwise

    bool isText() const { return kind == ColumnKind::LimitedText || kind == ColumnKind::LongText; }
};

using ColumnList = QVector<ColumnInfo>;

// Dates are kept in memory as local wall-clock milliseconds: Julian day * 86400000 + milliseconds of the day.
// It orders like the date and needs no time-zone work.
namespace DateKey {
constexpr qint64 Null = std::numeric_limits<qint64>::min();
qint64 fromDateTime(const QDateTime& dt);
QDateTime toDateTime(qint64 key);
// Parses "yyyy-MM-dd[ T]HH:mm[:ss[.zzz]]" or "yyyy-MM-dd"; Null when it does not read.
qint64 fromIsoText(const char* s, int len);
} // namespace DateKey
