/*
 * Turns a breath-test record into display fields and texts: of() fills the fields from the record,
 * formatting the date, accuracy band, result and colour through the static helpers, and fullText()
 * and shortText() join those fields into the act's texts. The calibration helpers stand apart and
 * take the test day from the caller.
 */
#include "BreathDisplay.h"

const QString BreathDisplay::DeviceName = QStringLiteral("Lion Alcolmeter SD-400");

QString BreathDisplay::fullText() const
{
    return testTime + QStringLiteral(", ") + deviceName + QStringLiteral(" №") + serialNumber
        + QStringLiteral(", дата поверки: ") + calibrationDate + QStringLiteral(", погрешность: ") + accuracy
        + QStringLiteral(", результат: ") + result;
}

QString BreathDisplay::shortText() const
{
    return testTime + QStringLiteral(", ") + deviceName + QStringLiteral(" №") + serialNumber + QStringLiteral(", ")
        + result;
}

BreathDisplay BreathDisplay::of(const BreathRecord& record, const QLocale& locale)
{
    BreathDisplay d;
    d.deviceName = DeviceName;
    d.serialNumber = record.serialNumber;
    d.testTime = record.testTime;
    d.calibrationDate = dateText(record.calibrationDate, locale);
    d.accuracy = accuracyText(record.resultValue);
    d.result = resultText(record.resultValue, record.unit);
    d.resultColour = resultColourOf(record.resultValue);
    return d;
}

QString BreathDisplay::resultText(float value, BreathRecord::Unit unit)
{
    // Always two decimals, e.g. 0.35f gives "0.35".
    const QString number = QString::number(double(value), 'f', 2);
    // Any unit other than per mille is shown as mg/l.
    return unit == BreathRecord::Unit::PerMille ? number + QStringLiteral("‰") : number + QStringLiteral(" мг/л");
}

QString BreathDisplay::accuracyText(float value)
{
    // Compared in single precision, as the value is held: a printed 0.48 or 0.95 is in the lower band.
    if (value <= 0.48f)
        return QStringLiteral("±0.048 мг/л");
    if (value <= 0.95f)
        return QStringLiteral("±10%");
    return QStringLiteral("не нормирована");
}

QColor BreathDisplay::resultColourOf(float value)
{
    // The single-precision value against the double bounds: a printed 0.01 lies just below 0.01 and is
    // green, a printed 0.16 lies just below 0.16 and is blue.
    const double v = double(value);
    if (v < 0.01)
        return QColor(0, 128, 0);
    if (v <= 0.16)
        return QColor(61, 135, 255);
    return QColor(255, 99, 94);
}

bool BreathDisplay::calibrationExpired(const QDate& calibration, const QDate& testDay)
{
    // Example: for a test on 15.03.2024 the bound is 15.03.2023, so a calibration on 14.03.2023 is
    // expired and one on 15.03.2023 is not; a calibration dated after the test day also counts as
    // expired.
    return calibration < testDay.addMonths(-12) || calibration > testDay;
}

QString BreathDisplay::calibrationWarning(const QDate& calibration, const QDate& testDay)
{
    if (!calibrationExpired(calibration, testDay))
        return QString();
    // Uses a fixed day.month.year date, whatever the locale.
    return QStringLiteral("Истёк срок поверки прибора (дата поверки ")
        + calibration.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(")");
}

QString BreathDisplay::dateText(const QDate& date, const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // The C locale's own short format is replaced by day.month.year.
    if (locale.language() == QLocale::C)
        format = QStringLiteral("dd.MM.yyyy");
    return locale.toString(date, format);
}
