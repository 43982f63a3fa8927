#pragma once

#include <QDate>
#include <QString>

// One decoded printout of the breathalyzer. Texts are the bytes of their windows one byte to one
// character (bytes of 0x80 and above become the characters of the same code), nothing trimmed.
struct BreathRecord
{
    enum class Unit { MilligramsPerLitre, PerMille };

    QString serialNumber;
    QString testTime; // "hh:nn" as printed
    QString resultText; // such as "0.00"
    float resultValue = -1; // -1 when the result text does not read as a number
    Unit unit = Unit::MilligramsPerLitre;
    QString calibrationStamp; // "hh:nn  dd/mm/yy  " as printed
    QDate calibrationDate; // 1 January 2000 when the stamp does not hold a date
    QString secondDateStamp;
    QString requiredField1;
    QString requiredField2;
    bool markedLayout = false;
    // A value held a byte that no printout prints: NUL, another control character other than the
    // printout's own line ends, or DEL. Such a printout is noise on the line, not a test.
    bool strayBytes = false;

    // A printout is taken only with a readable, non-negative result, every required value present and
    // nothing but printable bytes and line ends in its values.
    bool isValid() const
    {
        return !strayBytes && resultValue >= 0 && !resultText.isEmpty() && !requiredField2.isEmpty()
            && !testTime.isEmpty() && !requiredField1.isEmpty() && !serialNumber.isEmpty() && !secondDateStamp.isEmpty()
            && !calibrationStamp.isEmpty();
    }
};
