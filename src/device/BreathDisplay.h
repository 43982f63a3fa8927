#pragma once

#include "device/BreathRecord.h"

#include <QColor>
#include <QLocale>
#include <QString>

// What the breath-test dialog shows for a valid record and the texts it hands back to the act; the
// administrator's tool prints the same texts.
struct BreathDisplay
{
    static const QString DeviceName; // "Lion Alcolmeter SD-400"

    QString deviceName;
    QString serialNumber;
    QString testTime;
    QString calibrationDate;
    QString accuracy;
    QString result;
    QColor resultColour;

    // Test time, device, serial number, calibration date, accuracy and result.
    QString fullText() const;
    // Test time, device, serial number and result.
    QString shortText() const;

    static BreathDisplay of(const BreathRecord& record, const QLocale& locale = QLocale());

    // "0.35 мг/л", "0.70‰".
    static QString resultText(float value, BreathRecord::Unit unit);
    // The instrument's accuracy band for a result, whatever its unit.
    static QString accuracyText(float value);
    static QColor resultColourOf(float value);
    // Whether the instrument was out of its calibration on the day of a test: calibrated more than twelve
    // months before that day, or after it.
    static bool calibrationExpired(const QDate& calibration, const QDate& testDay);
    // "Истёк срок поверки прибора (дата поверки 14.03.2016)" when it was, empty otherwise.
    static QString calibrationWarning(const QDate& calibration, const QDate& testDay);
    // The locale's short date; day.month.year where the locale has no numeric one.
    static QString dateText(const QDate& date, const QLocale& locale = QLocale());
};
