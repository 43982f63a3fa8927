#include "BreathRecordReader.h"

#include "device/BreathProtocol.h"
#include "platform/Clock.h"

#include <QLocale>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

using BreathProtocol::Value;

namespace {

// The bytes of a value, or nothing when its label is absent.
std::optional<QByteArrayView> valueBytes(QByteArrayView held, Value value)
{
    const BreathProtocol::Window& w = BreathProtocol::window(value);
    const qsizetype at = held.indexOf(w.label);
    if (at < 0)
        return std::nullopt;
    const qsizetype from = at + w.start;
    if (from >= held.size())
        return QByteArrayView();
    return held.sliced(from, qMin<qsizetype>(w.length, held.size() - from));
}

QString valueText(QByteArrayView held, Value value)
{
    const std::optional<QByteArrayView> bytes = valueBytes(held, value);
    return bytes ? QString::fromLatin1(*bytes) : QString();
}

// A byte the instrument never prints inside a value: a control character other than the line ends and the
// form feed its printout is made of, or DEL. A NUL above all would reach the act and the database.
bool isStray(char c)
{
    const auto byte = uchar(c);
    if (byte == '\r' || byte == '\n' || byte == '\f')
        return false;
    return byte < 0x20 || byte == 0x7f;
}

// Whether the window of a value, as far as it is held, holds a stray byte.
bool holdsStrayBytes(QByteArrayView held, Value value)
{
    const std::optional<QByteArrayView> bytes = valueBytes(held, value);
    return bytes && std::any_of(bytes->begin(), bytes->end(), isStray);
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Blanks around a number or a date are not part of it.
QStringView withoutBlanks(QStringView text)
{
    while (!text.isEmpty() && text.front() == QLatin1Char(' '))
        text = text.sliced(1);
    while (!text.isEmpty() && text.back() == QLatin1Char(' '))
        text.chop(1);
    return text;
}

// A whole number of minDigits to maxDigits ASCII digits, or -1.
int readDigits(QStringView text, int minDigits, int maxDigits)
{
    if (text.size() < minDigits || text.size() > maxDigits)
        return -1;
    int n = 0;
    for (QChar c : text) {
        if (!isDigit(c))
            return -1;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

} // namespace

BreathRecordReader::BreathRecordReader(const Clock* clock)
    : m_clock(clock)
    , m_buffer(BreathProtocol::BufferSize, '\0')
{
}

void BreathRecordReader::reset()
{
    m_buffer.fill('\0');
    m_count = 0;
}

bool BreathRecordReader::endMarkHeld() const
{
    return held().indexOf(BreathProtocol::endMark()) >= 0;
}

void BreathRecordReader::append(QByteArrayView bytes)
{
    Q_ASSERT(m_count + bytes.size() <= BreathProtocol::BufferSize);
    if (bytes.isEmpty())
        return;
    std::memcpy(m_buffer.data() + m_count, bytes.data(), size_t(bytes.size()));
    m_count += int(bytes.size());
}

// The full buffer takes bytes at its end and lets as many of the oldest go.
void BreathRecordReader::slide(QByteArrayView bytes)
{
    constexpr qsizetype size = BreathProtocol::BufferSize;
    Q_ASSERT(m_count == size);
    char* data = m_buffer.data();
    if (bytes.size() >= size) {
        std::memcpy(data, bytes.data() + bytes.size() - size, size_t(size));
        return;
    }
    std::memmove(data, data + bytes.size(), size_t(size - bytes.size()));
    std::memcpy(data + size - bytes.size(), bytes.data(), size_t(bytes.size()));
}

BreathRecordReader::Result BreathRecordReader::receive(QByteArrayView arrival)
{
    const qsizetype room = BreathProtocol::BufferSize - m_count;
    if (arrival.size() <= room) {
        append(arrival);
        if (m_count > BreathProtocol::DecodeThreshold && endMarkHeld())
            return decodeAndReset();
        return {};
    }

    append(arrival.first(room));
    if (endMarkHeld())
        return decodeAndReset();

    // The buffer is full: find the first end mark that the rest of the arrival completes, including one
    // that begins among the last bytes held.
    const QByteArray& mark = BreathProtocol::endMark();
    const QByteArrayView rest = arrival.sliced(room);
    const qsizetype keep = mark.size() - 1;
    QByteArray seam(m_buffer.constData() + m_count - keep, keep);
    seam.append(rest.first(qMin(rest.size(), keep)));
    qsizetype endAt = -1; // in rest, just past the end mark
    const qsizetype inSeam = seam.indexOf(mark);
    if (inSeam >= 0) {
        endAt = inSeam + mark.size() - keep;
    } else {
        const qsizetype inRest = rest.indexOf(mark);
        if (inRest >= 0)
            endAt = inRest + mark.size();
    }
    if (endAt < 0) {
        slide(rest);
        return {};
    }
    slide(rest.first(endAt));
    return decodeAndReset();
}

BreathRecordReader::Result BreathRecordReader::decodeAndReset()
{
    const QDate today = m_clock ? m_clock->today() : QDate::currentDate();
    Result result;
    result.record = decode(held(), today);
    result.outcome = result.record.isValid() ? Outcome::Accepted : Outcome::Rejected;
    reset();
    return result;
}

BreathRecord BreathRecordReader::decode(QByteArrayView held, const QDate& today)
{
    BreathRecord r;
    r.resultText = valueText(held, Value::ResultText);
    r.requiredField2 = valueText(held, Value::RequiredField2);
    r.testTime = valueText(held, Value::TestTime);
    r.requiredField1 = valueText(held, Value::RequiredField1);
    const std::optional<QByteArrayView> unitByte = valueBytes(held, Value::UnitByte);
    const bool perMilleByte = unitByte && unitByte->size() == 1 && unitByte->front() == BreathProtocol::PerMilleByte;

    std::vector<Value> used = { Value::ResultText, Value::RequiredField2, Value::TestTime, Value::RequiredField1 };
    r.markedLayout = valueBytes(held, Value::LayoutMark).has_value();
    if (r.markedLayout) {
        used.insert(used.end(), { Value::SerialMarked, Value::CalibrationStamp, Value::SecondDateMarked });
        r.serialNumber = valueText(held, Value::SerialMarked);
        r.calibrationStamp = valueText(held, Value::CalibrationStamp);
        r.secondDateStamp = valueText(held, Value::SecondDateMarked);
        // The marked layout prints its result in mg/L whatever the unit byte holds.
        r.unit = BreathRecord::Unit::MilligramsPerLitre;
    } else {
        used.insert(used.end(), { Value::SerialPlain, Value::SecondDatePlain });
        r.serialNumber = valueText(held, Value::SerialPlain);
        r.secondDateStamp = valueText(held, Value::SecondDatePlain);
        if (const auto plain = valueBytes(held, Value::CalibrationPlain)) {
            r.calibrationStamp = QString::fromLatin1(*plain);
            used.push_back(Value::CalibrationPlain);
        } else if (const auto marked = valueBytes(held, Value::CalibrationStamp)) {
            r.calibrationStamp = QString::fromLatin1(*marked);
            used.push_back(Value::CalibrationStamp);
        } else {
            r.calibrationStamp = r.secondDateStamp;
        }
        // Plain-layout serial numbers are six digits, or six digits and "D"; anything else in the
        // seventh place is not part of the number.
        if (r.serialNumber.size() == 7 && r.serialNumber.at(6) != QLatin1Char('D'))
            r.serialNumber.truncate(6);
        r.unit = perMilleByte ? BreathRecord::Unit::PerMille : BreathRecord::Unit::MilligramsPerLitre;
    }

    // Every window a text was taken from is looked at whole, also where the text was cut shorter.
    r.strayBytes = std::any_of(used.begin(), used.end(), [held](Value v) { return holdsStrayBytes(held, v); });

    r.resultValue = readResult(r.resultText);
    r.calibrationDate = readCalibrationDate(r.calibrationStamp, today);
    return r;
}

float BreathRecordReader::readResult(const QString& text)
{
    // A decimal number with "." as separator and an optional sign: no exponent, no "inf" or "nan".
    const QStringView number = withoutBlanks(text);
    qsizetype i = 0;
    if (i < number.size() && (number[i] == QLatin1Char('+') || number[i] == QLatin1Char('-')))
        ++i;
    int digits = 0;
    for (; i < number.size() && isDigit(number[i]); ++i)
        ++digits;
    if (i < number.size() && number[i] == QLatin1Char('.')) {
        for (++i; i < number.size() && isDigit(number[i]); ++i)
            ++digits;
    }
    if (digits == 0 || i != number.size())
        return -1;
    bool ok = false;
    const float value = float(QLocale::c().toDouble(number, &ok));
    if (!ok)
        return -1;
    // "-0.00" is nought, not a negative result.
    return value == 0 ? 0.0f : value;
}

QDate BreathRecordReader::readCalibrationDate(const QString& stamp, const QDate& today)
{
    const QDate none(2000, 1, 1);
    const QStringView part = withoutBlanks(QStringView(stamp).mid(7, 10));
    const qsizetype firstSlash = part.indexOf(QLatin1Char('/'));
    const qsizetype secondSlash = firstSlash < 0 ? -1 : part.indexOf(QLatin1Char('/'), firstSlash + 1);
    if (secondSlash < 0)
        return none;
    const int day = readDigits(part.first(firstSlash), 1, 2);
    const int month = readDigits(part.sliced(firstSlash + 1, secondSlash - firstSlash - 1), 1, 2);
    const QStringView yearText = part.sliced(secondSlash + 1);
    int year = -1;
    if (yearText.size() == 4) {
        year = readDigits(yearText, 4, 4);
    } else {
        year = readDigits(yearText, 1, 2);
        if (year >= 0) {
            const int thisYear = today.isValid() ? today.year() : QDate::currentDate().year();
            year += thisYear - thisYear % 100;
        }
    }
    if (day < 0 || month < 0 || year < 0)
        return none;
    const QDate date(year, month, day);
    return date.isValid() ? date : none;
}
