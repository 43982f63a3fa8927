/*
 * Assembles the breathalyzer's printout as bytes: the setters store values over the class's
 * defaults and return the object so calls chain, and build() lays them out line by line. line()
 * writes each label and value into the window BreathProtocol gives for that value, and the one
 * combined line for the first required field and the unit is built by hand. The layout fixed at
 * construction picks which windows the serial, calibration and second date use and whether a
 * layout mark line is written. omit() sets bits that line() and the combined line check.
 */
#include "BreathPrintout.h"

using BreathProtocol::Value;

namespace {

const QByteArray LineEnd = QByteArrayLiteral("\r\n");

QByteArray fitted(const QByteArray& text, int length)
{
    // Cuts to length, then pads with blanks: fitted("AB", 4) is "AB  " and fitted("ABCDEF", 4) is
    // "ABCD".
    return text.left(length).leftJustified(length, ' ');
}

} // namespace

BreathPrintout::BreathPrintout(Layout layout)
    : m_layout(layout)
{
}

BreathPrintout& BreathPrintout::setResult(const QByteArray& text)
{
    m_result = text;
    return *this;
}

BreathPrintout& BreathPrintout::setPerMille(bool perMille)
{
    m_unitByte = perMille ? BreathProtocol::PerMilleByte : DefaultUnitByte;
    return *this;
}

BreathPrintout& BreathPrintout::setUnitByte(char byte)
{
    m_unitByte = byte;
    return *this;
}

BreathPrintout& BreathPrintout::setSerial(const QByteArray& serial)
{
    m_serial = serial;
    return *this;
}

BreathPrintout& BreathPrintout::setTestTime(const QByteArray& time)
{
    m_time = time;
    return *this;
}

BreathPrintout& BreathPrintout::setCalibrationStamp(const QByteArray& stamp)
{
    m_calibration = stamp;
    return *this;
}

BreathPrintout& BreathPrintout::setSecondChoiceStamp(const QByteArray& stamp)
{
    m_secondChoice = stamp;
    return *this;
}

BreathPrintout& BreathPrintout::setSecondDateStamp(const QByteArray& stamp)
{
    m_secondDate = stamp;
    return *this;
}

BreathPrintout& BreathPrintout::setRequiredField1(const QByteArray& text)
{
    m_field1 = text;
    return *this;
}

BreathPrintout& BreathPrintout::setRequiredField2(const QByteArray& text)
{
    m_field2 = text;
    return *this;
}

BreathPrintout& BreathPrintout::omit(Value value)
{
    // Each Value's number picks one bit of m_omitted.
    m_omitted |= 1u << unsigned(value);
    return *this;
}

// The label, blanks up to the value's place, the value in its window.
QByteArray BreathPrintout::line(Value value, const QByteArray& text) const
{
    if (omitted(value))
        return QByteArray();
    const BreathProtocol::Window& w = BreathProtocol::window(value);
    // The label is padded or cut to the window's start column, so the value begins exactly there.
    return fitted(w.label, w.start) + fitted(text, w.length) + LineEnd;
}

QByteArray BreathPrintout::build() const
{
    const bool marked = m_layout == Layout::Marked;
    QByteArray out = QByteArrayLiteral("\r\n  LION ALCOLMETER SD-400\r\n\r\n");
    // Only the marked layout opens with its layout mark line.
    if (marked)
        out += line(Value::LayoutMark, QByteArrayLiteral("1"));
    out += line(marked ? Value::SerialMarked : Value::SerialPlain, m_serial);
    out += line(Value::TestTime, m_time);
    out += line(Value::ResultText, m_result);

    // One line holds the first required field and, further along, the unit ("mg/L" or the per-mille sign).
    if (!omitted(Value::RequiredField1)) {
        const BreathProtocol::Window& field = BreathProtocol::window(Value::RequiredField1);
        const BreathProtocol::Window& unit = BreathProtocol::window(Value::UnitByte);
        QByteArray l = fitted(field.label, field.start) + fitted(m_field1, field.length);
        // Pads or cuts the line to the unit's column; if the unit is omitted, the line ends in
        // those blanks.
        l = fitted(l, unit.start);
        if (!omitted(Value::UnitByte)) {
            l += m_unitByte;
            // Only the default 'm' is completed to "mg/L"; the per-mille byte or any other raw
            // byte stands alone.
            if (m_unitByte == DefaultUnitByte)
                l += QByteArrayLiteral("g/L");
        }
        out += l + LineEnd;
    }

    out += line(Value::RequiredField2, m_field2);
    if (marked) {
        out += line(Value::CalibrationStamp, m_calibration);
        out += line(Value::SecondDateMarked, m_secondDate);
    } else {
        out += line(Value::CalibrationPlain, m_calibration);
        // In the plain layout an empty second stamp writes no line at all.
        if (!m_secondChoice.isEmpty())
            out += line(Value::CalibrationStamp, m_secondChoice);
        out += line(Value::SecondDatePlain, m_secondDate);
    }
    out += BreathProtocol::endMark();
    return out;
}
