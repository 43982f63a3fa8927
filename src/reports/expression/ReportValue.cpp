/*
 * Converts, compares and formats the loosely typed values of report expressions. A Value carries
 * one of seven kinds tagged by m_type, with booleans and integers sharing m_int and errors and
 * strings sharing m_text. Its conversions fall back on each other: dates become day counts from
 * DelphiEpoch and back, and text is parsed as numbers or dates. The free functions turn a number,
 * date or Value into text using three kinds of pattern: sectioned digit patterns, letter-run date
 * patterns and percent directives. formatForDisplay picks one of them from a memo's DisplayFormat,
 * after errors and hidden zeros have been dealt with.
 */
#include "ReportValue.h"

#include <cmath>

namespace Reports {

namespace {

// Day zero of the day-count dates; a QDateTime on this date is also the marker for a value holding
// only a time of day, in fromVariant and toText.
const QDate DelphiEpoch(1899, 12, 30);

// Both decimal separators: templates and data come from machines with either.
bool parseLooseNumber(QString s, double* out)
{
    s = s.trimmed();
    if (s.isEmpty())
        return false;
    // Non-breaking spaces are removed, so a value like "1 234,5" written with one parses as
    // 1234.5; ordinary spaces inside the number still make the parse fail.
    s.remove(QChar(0x00A0));
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = s.toDouble(&ok);
    // *out is written only on success, so the caller's initial value survives a failed parse.
    if (ok)
        *out = d;
    return ok;
}

// Fixed notation without grouping, rounding half away from zero as the templates' language does.
QString fixedDigits(double absValue, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // Rounds at the requested decimals before printing, e.g. 0.125 with 2 decimals: 12.5 rounds
    // away from zero to 13, giving "0.13".
    double r = std::round(absValue * scale) / scale;
    // A huge value or decimal count makes scale or the product infinite and the quotient not
    // finite; the unrounded value is printed then.
    if (!std::isfinite(r))
        r = absValue;
    return QString::number(r, 'f', decimals);
}

// Inserts the separator before every full group of three counted from the right, e.g. "1234567" (n
// = 7) gets it before index 1 and 4: "1,234,567". Expects bare digits with no sign.
QString groupDigits(const QString& digits, const QString& separator)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

// A separator set on the display format overrides the locale's decimal point.
QString decimalOf(const QLocale& locale, const QString& overrideSep)
{
    return overrideSep.isEmpty() ? locale.decimalPoint() : overrideSep;
}

// FloatToStr: up to 15 significant digits, no grouping.
QString generalNumber(double d, const QLocale& locale, int precision = 15)
{
    // Handled first so that both positive and negative zero print as "0".
    if (d == 0)
        return QStringLiteral("0");
    QString s = QString::number(d, 'g', precision);
    // The 'g' form uses an exponent for small and large magnitudes; between 1e-5 and 1e15 fixed
    // notation is printed instead, e.g. 1e-5 gives "0.000010000000000", trimmed to "0.00001".
    if (s.contains(QLatin1Char('e'))) {
        const double magnitude = std::abs(d);
        if (magnitude >= 1e-5 && magnitude < 1e15) {
            s = QString::number(d, 'f', 15);
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        } else {
            // Outside that range the exponent form stays, upper-cased, e.g. 1e20 prints "1E+20".
            s.replace(QLatin1Char('e'), QLatin1Char('E'));
        }
    }
    // Only the decimal point is localised; no group separators are ever added here.
    s.replace(QLatin1Char('.'), locale.decimalPoint());
    return s;
}

} // namespace

// Time-only values sit on the epoch date, which toText recognises and prints as the time alone.
QDate timeOnlyDate()
{
    return DelphiEpoch;
}

// Whole days from the epoch plus the elapsed fraction of the day, e.g. 31 Dec 1899 06:00 gives 1 +
// 21600000 / 86400000 = 1.25. Before the epoch the day count is negative but the fraction stays
// positive: 29 Dec 1899 06:00 gives -1 + 0.25 = -0.75.
double toDelphiDate(const QDateTime& dt)
{
    const qint64 days = DelphiEpoch.daysTo(dt.date());
    return double(days) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime fromDelphiDate(double days)
{
    // floor rather than truncation keeps the fraction in [0, 1) for negative inputs, so -0.75
    // returns to 29 Dec 1899 06:00, matching toDelphiDate.
    const double whole = std::floor(days);
    const qint64 ms = qint64(std::llround((days - whole) * 86400000.0));
    // A fraction just below 1 can round to 86400000 ms; it is capped at the last millisecond of
    // the same day instead of rolling into the next.
    return QDateTime(DelphiEpoch.addDays(qint64(whole)),
                     QTime::fromMSecsSinceStartOfDay(int(qMin<qint64>(ms, 86399999))));
}

// The message is stored in m_text, the field strings use, so toText and stringValue return it as
// well as errorText.
Value Value::error(const QString& message)
{
    Value v;
    v.m_type = Type::Error;
    v.m_text = message;
    return v;
}

Value Value::fromVariant(const QVariant& v)
{
    // Invalid and null variants alike become NULL, so an empty field does not read as 0 or as
    // empty text.
    if (!v.isValid() || v.isNull())
        return Value();
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return Value(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        // Every integer width is widened to qint64 and stored as Int.
        return Value(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Value(v.toDouble());
    case QMetaType::QDateTime:
        return Value(v.toDateTime());
    case QMetaType::QDate:
        // A plain date becomes midnight of that day, which toText prints as the date alone.
        return Value(QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::QTime:
        // A plain time is put on the epoch date, the marker that makes toText print only the time.
        return Value(QDateTime(DelphiEpoch, v.toTime()));
    default:
        // Every other meta type is turned into text through QVariant::toString.
        return Value(v.toString());
    }
}

QString Value::toText(const QLocale& locale) const
{
    switch (m_type) {
    case Type::Null:
        return QString();
    case Type::Bool:
        // Booleans print in English whatever the locale.
        return m_int ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Int:
        return QString::number(m_int);
    case Type::Float:
        return generalNumber(m_float, locale);
    case Type::String:
    case Type::Error:
        return m_text;
    case Type::DateTime: {
        // DateTimeToStr: the date alone at midnight, the time alone on a time-only value.
        const QString time = m_date.time().toString(QStringLiteral("H:mm:ss"));
        // 14:05 on the epoch date prints "14:05:00", 9:05 prints "9:05:00". The epoch test comes
        // first, so a time-only midnight prints "0:00:00", not a date.
        if (m_date.date() == DelphiEpoch)
            return time;
        const QString date = locale.toString(m_date.date(), QLocale::ShortFormat);
        return m_date.time() == QTime(0, 0) ? date : date + QLatin1Char(' ') + time;
    }
    }
    return QString();
}

// *ok is set to true up front and cleared only for text that does not parse and for errors; NULL
// counts as a valid 0 and a date as its day count.
double Value::toDouble(bool* ok) const
{
    if (ok)
        *ok = true;
    switch (m_type) {
    case Type::Null:
        return 0;
    case Type::Bool:
    case Type::Int:
        return double(m_int);
    case Type::Float:
        return m_float;
    case Type::DateTime:
        return toDelphiDate(m_date);
    case Type::String: {
        double d = 0;
        if (parseLooseNumber(m_text, &d))
            return d;
        break;
    }
    case Type::Error:
        break;
    }
    if (ok)
        *ok = false;
    return 0;
}

qint64 Value::toInt(bool* ok) const
{
    if (m_type == Type::Int || m_type == Type::Bool) {
        if (ok)
            *ok = true;
        return m_int;
    }
    const double d = toDouble(ok);
    return qint64(std::trunc(d));
}

bool Value::toBool() const
{
    switch (m_type) {
    case Type::Bool:
    case Type::Int:
        return m_int != 0;
    case Type::Float:
        return m_float != 0;
    case Type::String:
        // Only the word true in any letter case is true; "1" or "yes" are false, as are NULL,
        // dates and errors.
        return m_text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    default:
        return false;
    }
}

QDateTime Value::toDateTime(bool* ok) const
{
    if (ok)
        *ok = true;
    if (m_type == Type::DateTime)
        return m_date;
    // Numbers are day counts from the epoch, e.g. 1.5 gives 31 Dec 1899 12:00.
    if (m_type == Type::Int || m_type == Type::Float)
        return fromDelphiDate(toDouble());
    if (m_type == Type::String) {
        const QString s = m_text.trimmed();
        // Formats are tried in order and the first valid parse wins, so day-first dotted forms
        // take precedence over the ISO form; "d.M.yyyy" also accepts single-digit day and month.
        for (const char* f : { "dd.MM.yyyy H:mm:ss", "dd.MM.yyyy H:mm", "dd.MM.yyyy", "d.M.yyyy", "yyyy-MM-dd" }) {
            const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
            if (dt.isValid())
                return dt;
        }
        // Last resort: ISO 8601 with date and time.
        const QDateTime iso = QDateTime::fromString(s, Qt::ISODate);
        if (iso.isValid())
            return iso;
    }
    if (ok)
        *ok = false;
    return QDateTime();
}

bool Value::operator==(const Value& o) const
{
    // Int and Float compare by numeric value across kinds, so Value(2) == Value(2.0). Other kinds
    // must match exactly: Value(2) differs from Value("2"), and Value(true) from Value(1), because
    // Bool does not count as a number.
    if (isNumber() && o.isNumber())
        return toDouble() == o.toDouble();
    if (m_type != o.m_type)
        return false;
    switch (m_type) {
    case Type::Null:
        return true;
    case Type::Bool:
    case Type::Int:
        return m_int == o.m_int;
    case Type::Float:
        return m_float == o.m_float;
    case Type::String:
    case Type::Error:
        return m_text == o.m_text;
    case Type::DateTime:
        return m_date == o.m_date;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------

namespace {

// Splits on ';' outside quotes.
QStringList formatSections(const QString& format)
{
    // Quotes are kept in the sections so later passes still see the literals; "0.00;'(;)'0.00"
    // splits into "0.00" and "'(;)'0.00", the quoted ';' staying inside.
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    // The last piece is always appended, so the list has at least one entry even for an empty
    // format, which formatFloat relies on when it reads sections[0].
    sections << current;
    return sections;
}

} // namespace

QString formatFloat(const QString& format, double value, const QLocale& locale, const QString& decimalSeparator)
{
    const QString decimal = decimalOf(locale, decimalSeparator);
    const QStringList sections = formatSections(format);
    // An empty format or empty first section falls back to general formatting, with the override
    // separator swapped in for the locale point.
    if (format.isEmpty() || sections[0].isEmpty()) {
        QString s = generalNumber(value, locale);
        return decimalSeparator.isEmpty() ? s : s.replace(locale.decimalPoint(), decimalSeparator);
    }
    QString section = sections[0];
    bool minus = false;
    double absValue = std::abs(value);
    // A negative value takes the second section when it is non-empty and then prints without a
    // sign unless that section writes one, e.g. -3.5 with "0.00;(0.00)" prints "(3.50)". Otherwise
    // the first section gets a leading minus. Zero uses a non-empty third section.
    if (value < 0) {
        if (sections.size() >= 2 && !sections[1].isEmpty())
            section = sections[1];
        else
            minus = true;
    } else if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty()) {
        section = sections[2];
    }

    // Shape of the section: digit places before and after the point, grouping.
    int intPlaces = 0, minInt = 0, fracPlaces = 0, minFrac = 0;
    bool grouping = false, pointSeen = false, zeroSeen = false;
    {
        QChar quote;
        for (QChar c : section) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
            } else if (c == QLatin1Char('.') && !pointSeen) {
                pointSeen = true;
            } else if (c == QLatin1Char(',')) {
                grouping = true;
            } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
                if (pointSeen) {
                    ++fracPlaces;
                    // minFrac is the position of the last '0' after the point, so in "0.#0" both
                    // places are required (minFrac 2).
                    if (c == QLatin1Char('0'))
                        minFrac = fracPlaces;
                } else {
                    ++intPlaces;
                    // From the first integer '0' on, every place is required, so "#0#" needs two
                    // digits.
                    zeroSeen = zeroSeen || c == QLatin1Char('0');
                    if (zeroSeen)
                        ++minInt;
                }
            }
        }
    }

    const QString fixed = fixedDigits(absValue, fracPlaces);
    const int dot = fixed.indexOf(QLatin1Char('.'));
    QString intDigits = dot < 0 ? fixed : fixed.left(dot);
    QString fracDigits = dot < 0 ? QString() : fixed.mid(dot + 1);
    // Optional trailing zeros are dropped down to minFrac, e.g. 3.5 with "0.0#" rounds to "3.50"
    // and keeps "5".
    while (fracDigits.size() > minFrac && fracDigits.endsWith(QLatin1Char('0')))
        fracDigits.chop(1);
    // Without required integer places a zero integer part vanishes: 0.5 with "#.0" prints ".5".
    if (intDigits == QLatin1String("0") && minInt == 0)
        intDigits.clear();
    while (intDigits.size() < minInt)
        intDigits.prepend(QLatin1Char('0'));
    // A negative value that rounds to all zeros loses its sign, e.g. -0.004 with "0.00" prints
    // "0.00".
    if (minus && intDigits.count(QLatin1Char('0')) == intDigits.size()
        && fracDigits.count(QLatin1Char('0')) == fracDigits.size())
        minus = false; // rounds to zero: no sign
    if (grouping)
        intDigits = groupDigits(intDigits, locale.groupSeparator());

    QString out;
    if (minus)
        out += QLatin1Char('-');
    // Number of integer digits beyond the section's places. With 12345 and "#0" it is 3: the first
    // place writes "1234", the second "5". When negative, leading places print nothing: 5 with
    // "##0" gives offset -2 and only the last place writes "5".
    const int offset = grouping ? 0 : intDigits.size() - intPlaces;
    int intIndex = 0, fracIndex = 0;
    bool afterPoint = false, digitWritten = false, placeSeen = false;
    QChar quote;
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else if (afterPoint || digitWritten || !placeSeen)
                out += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
            // Only reached when no integer place came before the point, e.g. 12.5 with ".00"
            // prints "12.50".
            if (!grouping && intIndex == 0 && !intDigits.isEmpty()) // a section without integer places
                out += intDigits, digitWritten = true;
            // The decimal mark is printed only when fraction digits remain, so 3 with "0.##"
            // prints "3".
            if (!fracDigits.isEmpty())
                out += decimal;
        } else if (c == QLatin1Char(',')) {
            // grouping mark, not printed
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            placeSeen = true;
            if (afterPoint) {
                if (fracIndex < fracDigits.size())
                    out += fracDigits[fracIndex];
                ++fracIndex;
            } else {
                const int before = out.size();
                // With grouping the whole grouped integer part is written at the first place;
                // later places add nothing.
                if (grouping) {
                    if (intIndex == 0)
                        out += intDigits;
                } else {
                    // The first place takes every digit the section has no room for.
                    const int from = intIndex == 0 ? 0 : intIndex + offset;
                    const int to = intIndex + offset + 1;
                    if (to > 0 && to > from)
                        out += intDigits.mid(qMax(0, from), to - qMax(0, from));
                }
                ++intIndex;
                // Records whether any digit has been written, which decides whether following
                // literals are kept: 1234 with "#-#0" prints "12-34", but 5 prints "5" because the
                // '-' comes before the first written digit.
                digitWritten = digitWritten || out.size() > before;
            }
        } else if (afterPoint || digitWritten || !placeSeen) {
            // Literal text: separators in front of the first written digit are dropped.
            out += c;
        }
    }
    return out;
}

QString formatDateTime(const QString& format, const QDateTime& value, const QLocale& locale)
{
    // An invalid date prints as empty text whatever the format.
    if (!value.isValid())
        return QString();
    if (format.isEmpty())
        return Value(value).toText(locale);
    const QDate date = value.date();
    const QTime time = value.time();
    // Any 'd' in the format, even inside quotes, switches month names to the form used with a day.
    const bool hasDay = format.contains(QLatin1Char('d'), Qt::CaseInsensitive);
    // Any am/pm marker anywhere in the format switches every hour to the twelve-hour clock.
    const bool twelveHour = format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive)
        || format.contains(QLatin1String("a/p"), Qt::CaseInsensitive)
        || format.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
    QString out;
    bool lastWasHour = false;
    const int n = format.size();
    for (int i = 0; i < n;) {
        const QChar c = format[i];
        const QChar lc = c.toLower();
        // Length of the run of the same letter regardless of case, e.g. "DDdd" is a run of 4.
        int run = 1;
        while (i + run < n && format[i + run].toLower() == lc)
            ++run;
        auto pad = [](int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); };
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quoted literal is copied without its quotes; an unterminated quote takes the rest
            // of the format.
            const int end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        // Markers are matched before letter runs so their letters are not read as other codes.
        if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        if (format.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
            i += 3;
            continue;
        }
        if (format.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? locale.amText() : locale.pmText();
            i += 4;
            continue;
        }
        // Whether the previous token was an hour, or a ':' or ' ' right after one, which makes m
        // and mm mean minutes.
        const bool wasHour = lastWasHour;
        lastWasHour = false;
        if (lc == QLatin1Char('d')) {
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += pad(date.day(), 2);
            else if (run == 3)
                out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (run == 4)
                out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (run == 5)
                out += locale.toString(date, QLocale::ShortFormat);
            else
                out += locale.toString(date, QLocale::LongFormat);
        } else if (lc == QLatin1Char('m')) {
            // Only m and mm switch to minutes; mmm and longer after an hour are still month names.
            if (wasHour && run <= 2) {
                out += run == 1 ? QString::number(time.minute()) : pad(time.minute(), 2);
            } else if (run == 1) {
                out += QString::number(date.month());
            } else if (run == 2) {
                out += pad(date.month(), 2);
            } else {
                // With a day the month is in the genitive: "5 января 2024".
                const auto f = run == 3 ? QLocale::ShortFormat : QLocale::LongFormat;
                out += hasDay ? locale.monthName(date.month(), f) : locale.standaloneMonthName(date.month(), f);
            }
        } else if (lc == QLatin1Char('y')) {
            // yy prints the last two digits; three or more y print the year padded to four.
            out += run <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
        } else if (lc == QLatin1Char('h')) {
            int h = time.hour();
            if (twelveHour) {
                // Hour 0 and 12 both print as 12, so 00:30 shows 12 and 13:00 shows 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += run == 1 ? QString::number(h) : pad(h, 2);
            lastWasHour = true;
        } else if (lc == QLatin1Char('n')) {
            out += run == 1 ? QString::number(time.minute()) : pad(time.minute(), 2);
        } else if (lc == QLatin1Char('s')) {
            out += run == 1 ? QString::number(time.second()) : pad(time.second(), 2);
        } else if (lc == QLatin1Char('z')) {
            // z and zz print milliseconds unpadded, zzz and longer pad to three digits.
            out += run >= 3 ? pad(time.msec(), 3) : QString::number(time.msec());
        } else if (lc == QLatin1Char('t')) {
            out += time.toString(run == 1 ? QStringLiteral("H:mm") : QStringLiteral("H:mm:ss"));
        } else if (lc == QLatin1Char('c')) {
            out += Value(value).toText(locale);
        } else if (c == QLatin1Char('/')) {
            // '/' always prints as a dot, not the locale's date separator.
            out += QLatin1Char('.');
        } else {
            out += QString(run, c);
            if (wasHour && (c == QLatin1Char(':') || c == QLatin1Char(' ')))
                lastWasHour = true; // "hh:mm": the m still means minutes
        }
        i += run;
    }
    return out;
}

QString formatNumberPattern(const QString& format, const Value& value, const QLocale& locale,
                            const QString& decimalSeparator)
{
    // Every directive formats the same single value; text outside directives is copied unchanged.
    const QString decimal = decimalOf(locale, decimalSeparator);
    QString out;
    const int n = format.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (i + 1 < n && format[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        int j = i + 1;
        const bool left = j < n && format[j] == QLatin1Char('-');
        if (left)
            ++j;
        int width = 0;
        while (j < n && format[j].isDigit())
            width = width * 10 + format[j++].digitValue();
        int precision = -1;
        if (j < n && format[j] == QLatin1Char('.')) {
            ++j;
            precision = 0;
            while (j < n && format[j].isDigit())
                precision = precision * 10 + format[j++].digitValue();
        }
        // A directive cut off at the end of the format is copied as written.
        if (j >= n) {
            out += format.mid(i);
            break;
        }
        const QChar type = format[j].toLower();
        // Each directive reads the value as a double, so text that does not parse counts as 0.
        const double d = value.toDouble();
        QString piece;
        if (type == QLatin1Char('d') || type == QLatin1Char('u')) {
            // d and u round half away from zero (2.5 gives 3, -2.5 gives -3); a precision pads the
            // digits after the sign, e.g. -7 with "%.3d" gives "-007".
            piece = QString::number(qint64(std::llround(d)));
            if (precision > 0) {
                const bool neg = piece.startsWith(QLatin1Char('-'));
                QString digits = neg ? piece.mid(1) : piece;
                while (digits.size() < precision)
                    digits.prepend(QLatin1Char('0'));
                piece = (neg ? QStringLiteral("-") : QString()) + digits;
            }
        } else if (type == QLatin1Char('f') || type == QLatin1Char('n') || type == QLatin1Char('m')) {
            // Two decimals by default; n and m add the locale's group separator, m also appends a
            // space and the currency symbol.
            const int decimals = precision < 0 ? 2 : precision;
            const QString fixed = fixedDigits(std::abs(d), decimals);
            const int dot = fixed.indexOf(QLatin1Char('.'));
            QString intPart = dot < 0 ? fixed : fixed.left(dot);
            const QString frac = dot < 0 ? QString() : fixed.mid(dot + 1);
            if (type != QLatin1Char('f'))
                intPart = groupDigits(intPart, locale.groupSeparator());
            piece = intPart + (frac.isEmpty() ? QString() : decimal + frac);
            // True when the rounded text holds only zeros and the point, so -0.001 with "%.2f"
            // prints "0.00" without a minus.
            const bool zero = fixed.count(QLatin1Char('0')) + (dot < 0 ? 0 : 1) == fixed.size();
            if (d < 0 && !zero)
                piece.prepend(QLatin1Char('-'));
            if (type == QLatin1Char('m'))
                piece += QLatin1Char(' ') + locale.currencySymbol();
        } else if (type == QLatin1Char('g')) {
            piece = generalNumber(d, locale, precision <= 0 ? 15 : precision);
            if (!decimalSeparator.isEmpty())
                piece.replace(locale.decimalPoint(), decimalSeparator);
        } else if (type == QLatin1Char('e')) {
            // The precision counts significant digits, so 1234.5 with "%.3e" gives "1.23E+03";
            // without one, 15 decimals follow the point.
            piece = QString::number(d, 'E', precision < 0 ? 15 : qMax(0, precision - 1));
            piece.replace(QLatin1Char('.'), decimal);
        } else if (type == QLatin1Char('x')) {
            // Hexadecimal of the rounded value, upper-case.
            piece = QString::number(qint64(std::llround(d)), 16).toUpper();
        } else if (type == QLatin1Char('s')) {
            piece = value.toText(locale);
            if (precision >= 0)
                piece.truncate(precision);
        } else {
            // An unknown type letter leaves the whole directive in the output as written.
            piece = format.mid(i, j - i + 1);
        }
        // Width only pads with spaces, on the right for '-' and on the left otherwise; longer
        // pieces are never cut.
        if (piece.size() < width)
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
        i = j;
    }
    return out;
}

QString formatForDisplay(const Value& value, const DisplayFormat& format, bool hideZeros, const QLocale& locale)
{
    // An error shows its message whatever the display format.
    if (value.isError())
        return value.errorText();
    // Only Int and Float zeros are hidden; a "0" string or a false boolean still prints.
    if (hideZeros && value.isNumber() && value.toDouble() == 0)
        return QString();
    switch (format.kind) {
    case DisplayFormat::Kind::Text:
        break;
    case DisplayFormat::Kind::Numeric: {
        // A value of a kind the format does not handle falls through to its plain text at the end.
        if (!value.isNumber())
            break;
        if (format.formatStr.isEmpty()) {
            QString s = value.toText(locale);
            if (!format.decimalSeparator.isEmpty())
                s.replace(locale.decimalPoint(), format.decimalSeparator);
            return s;
        }
        // A '%' anywhere selects percent directives; otherwise the format is a sectioned digit
        // pattern.
        if (format.formatStr.contains(QLatin1Char('%')))
            return formatNumberPattern(format.formatStr, value, locale, format.decimalSeparator);
        return formatFloat(format.formatStr, value.toDouble(), locale, format.decimalSeparator);
    }
    case DisplayFormat::Kind::DateTime: {
        if (!value.isDateTime())
            break;
        // Without a format a date uses "ddddd", the locale's short date, so the time is left out.
        return formatDateTime(format.formatStr.isEmpty() ? QStringLiteral("ddddd") : format.formatStr,
                              value.toDateTime(), locale);
    }
    case DisplayFormat::Kind::Boolean: {
        if (value.type() != Value::Type::Bool && !value.isNumber())
            break;
        // "No,Yes" gives texts[0] = "No" and texts[1] = "Yes"; any other count of pieces falls
        // back to False/True, and any non-zero number is true.
        QStringList texts = format.formatStr.split(QLatin1Char(','));
        if (texts.size() != 2)
            texts = { QStringLiteral("False"), QStringLiteral("True") };
        return value.toBool() ? texts[1] : texts[0];
    }
    }
    return value.toText(locale);
}

} // namespace Reports
