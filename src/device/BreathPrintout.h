#pragma once

#include "device/BreathProtocol.h"

#include <QByteArray>

// Makes the printout the breathalyzer sends after a test, in either layout, for the simulator and for
// tests. Each value is written into its window (padded with blanks, or cut to the window's length);
// a value can be left out together with its label.
class BreathPrintout
{
public:
    enum class Layout { Plain, Marked };

    explicit BreathPrintout(Layout layout = Layout::Plain);

    BreathPrintout& setResult(const QByteArray& text);
    BreathPrintout& setPerMille(bool perMille);
    // The raw byte at the unit's place (0x83 is per mille in the plain layout).
    BreathPrintout& setUnitByte(char byte);
    BreathPrintout& setSerial(const QByteArray& serial);
    BreathPrintout& setTestTime(const QByteArray& time);
    // Under L9 in the plain layout, under L8 in the marked one.
    BreathPrintout& setCalibrationStamp(const QByteArray& stamp);
    // Plain layout only: a stamp under L8 as well (empty: no L8 line).
    BreathPrintout& setSecondChoiceStamp(const QByteArray& stamp);
    BreathPrintout& setSecondDateStamp(const QByteArray& stamp);
    BreathPrintout& setRequiredField1(const QByteArray& text);
    BreathPrintout& setRequiredField2(const QByteArray& text);
    // Leaves the value out, label and all. Leaving out the unit byte leaves it blank.
    BreathPrintout& omit(BreathProtocol::Value value);

    Layout layout() const { return m_layout; }
    QByteArray build() const;

    static constexpr char DefaultUnitByte = 'm'; // the "m" of "mg/L"

private:
    QByteArray line(BreathProtocol::Value value, const QByteArray& text) const;

    Layout m_layout;
    QByteArray m_result = "0.00";
    char m_unitByte = DefaultUnitByte;
    QByteArray m_serial = "123456D";
    QByteArray m_time = "09:41";
    QByteArray m_calibration = "09:41  14/03/16  ";
    QByteArray m_secondChoice;
    QByteArray m_secondDate = "10:15  01/02/24  ";
    QByteArray m_field1 = "0001";
    QByteArray m_field2 = "0000012345";
    unsigned m_omitted = 0; // one bit per value
    bool omitted(BreathProtocol::Value value) const { return m_omitted & (1u << unsigned(value)); }
};
