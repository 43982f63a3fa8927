/*
 * Converts dates between QDateTime, ISO-style text and the single integer key counted from the
 * Julian day. The text parser checks each separator and digit position by hand, then lets QDate
 * reject impossible days such as February 30.
 */
#include "Column.h"

namespace DateKey {

constexpr qint64 MsPerDay = 86400000;

qint64 fromDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return Null;
    return dt.date().toJulianDay() * MsPerDay + dt.time().msecsSinceStartOfDay();
}

QDateTime toDateTime(qint64 key)
{
    if (key == Null)
        return QDateTime();
    qint64 day = key / MsPerDay;
    qint64 ms = key % MsPerDay;
    // Integer division truncates toward zero, so a key before Julian day 0 leaves a negative
    // remainder; one day is borrowed, e.g. key -1 becomes day -1, ms 86399999.
    if (ms < 0) {
        ms += MsPerDay;
        --day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

namespace {

bool digits(const char* s, int from, int count, int* out)
{
    int v = 0;
    for (int i = from; i < from + count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    *out = v;
    return true;
}

} // namespace

qint64 fromIsoText(const char* s, int len)
{
    int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    if (len < 10 || s[4] != '-' || s[7] != '-' || !digits(s, 0, 4, &y) || !digits(s, 5, 2, &mo) || !digits(s, 8, 2, &d))
        return Null;
    if (len >= 16) {
        if ((s[10] != ' ' && s[10] != 'T') || s[13] != ':' || !digits(s, 11, 2, &h) || !digits(s, 14, 2, &mi))
            return Null;
        if (len >= 19 && (s[16] != ':' || !digits(s, 17, 2, &sec)))
            return Null;
        // Milliseconds are read only after a dot; any other characters past the seconds are
        // ignored.
        if (len >= 23 && s[19] == '.' && !digits(s, 20, 3, &ms))
            return Null;
    }
    const QDate date(y, mo, d);
    if (!date.isValid() || h > 23 || mi > 59 || sec > 59)
        return Null;
    return date.toJulianDay() * MsPerDay + ((h * 60 + mi) * 60 + sec) * 1000LL + ms;
}

} // namespace DateKey
