// What the dialog shows for a record and hands back to the act: the result with its unit, the accuracy
// band and the colour (both chosen on the single-precision value), the date and the two texts.
#include "TestEnvironment.h"
#include "device/BreathDisplay.h"
#include "device/BreathRecordReader.h"
#include "device/SecondTestInterval.h"

#include <QTest>

using Unit = BreathRecord::Unit;

// Each test except texts is data-driven: a _data method adds columns and rows, and its slot reads
// them back with QFETCH, so the column names and types in the two must match exactly.
class TestBreathDisplay : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any row of any slot, so every test below runs under the set-up that
    // TestEnvironment::setUp makes.
    void initTestCase() { TestEnvironment::setUp(); }
    void resultBands_data();
    void resultBands();
    void texts();
    void dateFollowsLocale_data();
    void dateFollowsLocale();
    void calibrationWarning_data();
    void calibrationWarning();
    void secondTestIntervalByDate_data();
    void secondTestIntervalByDate();
};

// Each row gives the result text as the instrument prints it and whether the unit is per mille,
// then the result text, accuracy band and colour that BreathDisplay must give back. QColor is
// compared exactly, so each RGB triple here must match the display's own.
void TestBreathDisplay::resultBands_data()
{
    QTest::addColumn<QString>("printed");
    QTest::addColumn<bool>("perMille");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("accuracy");
    QTest::addColumn<QColor>("colour");

    const QColor green(0, 128, 0);
    const QColor blue(61, 135, 255);
    const QColor red(255, 99, 94);
    const QString low = QStringLiteral("±0.048 мг/л");
    const QString mid = QStringLiteral("±10%");
    const QString high = QStringLiteral("не нормирована");
    // The printed text is also the row's name, so each mg/L row has a different printed value; the
    // two per-mille rows are added without the lambda so that their names carry the unit.
    const auto row
        = [&](const char* printed, bool perMille, const char* result, const QString& accuracy, const QColor& colour) {
              QTest::newRow(printed) << QString::fromLatin1(printed) << perMille << QString::fromUtf8(result)
                                     << accuracy << colour;
          };
    row("0.00", false, "0.00 мг/л", low, green);
    row("0.01", false, "0.01 мг/л", low, green); // just below 0.01 in single precision
    // 0.02 is the first mg/L row in blue and 0.17 the first in red, so the colour changes lie
    // between these neighbouring printed values.
    row("0.02", false, "0.02 мг/л", low, blue);
    row("0.16", false, "0.16 мг/л", low, blue); // just below 0.16 in single precision
    row("0.17", false, "0.17 мг/л", low, red);
    row("0.35", false, "0.35 мг/л", low, red);
    row("0.48", false, "0.48 мг/л", low, red); // a printed 0.48 is in the lower band
    // 0.49 is the first row whose accuracy changes from the absolute ±0.048 mg/L to ±10%.
    row("0.49", false, "0.49 мг/л", mid, red);
    row("0.95", false, "0.95 мг/л", mid, red); // so is a printed 0.95
    // 0.96 is the first row whose accuracy is given as not rated.
    row("0.96", false, "0.96 мг/л", high, red);
    // A result printed with one decimal comes back with two, as 2.5 becomes 2.50.
    row("2.5", false, "2.50 мг/л", high, red);
    row(".125", false, "0.13 мг/л", low, blue); // halves round up
    // A per-mille result gets the ‰ sign straight after the number, with no blank, and still gets
    // an accuracy band: 0.70‰ gets ±10%, while 0.30‰ gets the lowest band; both rows are red.
    QTest::newRow("0.70 per mille") << QStringLiteral("0.70") << true << QStringLiteral("0.70‰") << mid << red;
    QTest::newRow("0.30 per mille") << QStringLiteral("0.30") << true << QStringLiteral("0.30‰") << low << red;
}

void TestBreathDisplay::resultBands()
{
    QFETCH(QString, printed);
    QFETCH(bool, perMille);
    QFETCH(QString, result);
    QFETCH(QString, accuracy);
    QFETCH(QColor, colour);

    BreathRecord r;
    r.resultText = printed;
    // The value comes from the same single-precision conversion the reader uses, so the bands are
    // tested on the float the reader would store, not on the printed decimal.
    r.resultValue = BreathRecordReader::readResult(printed);
    r.unit = perMille ? Unit::PerMille : Unit::MilligramsPerLitre;
    // No locale is passed here; only result, accuracy and colour are checked, and none of them
    // shows a date.
    const BreathDisplay d = BreathDisplay::of(r);
    QCOMPARE(d.result, result);
    QCOMPARE(d.accuracy, accuracy);
    QCOMPARE(d.resultColour, colour);
}

// The record holds both the raw stamp and the parsed date. The 14.03.2016 shown matches what
// dateText gives for the Russian locale in dateFollowsLocale, not the stamp's 14/03/16.
void TestBreathDisplay::texts()
{
    BreathRecord r;
    r.serialNumber = QStringLiteral("123456D");
    r.testTime = QStringLiteral("09:41");
    r.resultText = QStringLiteral("0.00");
    r.resultValue = 0;
    r.calibrationStamp = QStringLiteral("09:41  14/03/16  ");
    r.calibrationDate = QDate(2016, 3, 14);
    const BreathDisplay d = BreathDisplay::of(r, QLocale(QLocale::Russian, QLocale::Russia));
    QCOMPARE(d.deviceName, QStringLiteral("Lion Alcolmeter SD-400"));
    QCOMPARE(d.calibrationDate, QStringLiteral("14.03.2016"));
    // The full text joins time, device name, serial after №, calibration date, accuracy and
    // result, each part after a comma and a blank.
    QCOMPARE(d.fullText(),
             QStringLiteral("09:41, Lion Alcolmeter SD-400 №123456D, дата поверки: 14.03.2016, "
                            "погрешность: ±0.048 мг/л, результат: 0.00 мг/л"));
    // The short text keeps only the time, the device with its serial, and the result.
    QCOMPARE(d.shortText(), QStringLiteral("09:41, Lion Alcolmeter SD-400 №123456D, 0.00 мг/л"));
}

// The calibration date in the short date of the user's locale; a locale without a numeric one gets
// day.month.year.
void TestBreathDisplay::dateFollowsLocale_data()
{
    // German gives a two-digit year and US English puts the month first without leading zeros, so
    // the text follows each locale's own short format rather than one fixed pattern.
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia) << QStringLiteral("14.03.2016");
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral("14.03.16");
    QTest::newRow("US English") << QLocale(QLocale::English, QLocale::UnitedStates) << QStringLiteral("3/14/16");
    QTest::newRow("C") << QLocale::c() << QStringLiteral("14.03.2016");
}

void TestBreathDisplay::dateFollowsLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QCOMPARE(BreathDisplay::dateText(QDate(2016, 3, 14), locale), text);
}

// Out of calibration: more than twelve months before the day of the test, or after it.
void TestBreathDisplay::calibrationWarning_data()
{
    // An empty warning means the device is still in calibration, so the slot checks
    // calibrationExpired against warning.isEmpty(), which keeps the two functions in step.
    QTest::addColumn<QDate>("calibration");
    QTest::addColumn<QDate>("testDay");
    QTest::addColumn<QString>("warning");

    const QDate day(2025, 9, 15);
    QTest::newRow("11 months before") << QDate(2024, 10, 15) << day << QString();
    // Exactly twelve months, 15 September to 15 September, is still within calibration; one day
    // more is not.
    QTest::newRow("12 months before") << QDate(2024, 9, 15) << day << QString();
    QTest::newRow("12 months and a day before")
        << QDate(2024, 9, 14) << day << QStringLiteral("Истёк срок поверки прибора (дата поверки 14.09.2024)");
    QTest::newRow("the same day") << day << day << QString();
    // A calibration date after the test day counts as expired too; the warning always quotes the
    // calibration date as dd.MM.yyyy.
    QTest::newRow("the day after") << QDate(2025, 9, 16) << day
                                   << QStringLiteral("Истёк срок поверки прибора (дата поверки 16.09.2025)");
    // A 29 February calibration still holds on 28 February of the next year and has expired by 1
    // March, so in a year without a 29th the twelve months end on 28 February.
    QTest::newRow("29 February, a year on") << QDate(2024, 2, 29) << QDate(2025, 2, 28) << QString();
    QTest::newRow("29 February, a year and a day on")
        << QDate(2024, 2, 29) << QDate(2025, 3, 1)
        << QStringLiteral("Истёк срок поверки прибора (дата поверки 29.02.2024)");
}

void TestBreathDisplay::calibrationWarning()
{
    QFETCH(QDate, calibration);
    QFETCH(QDate, testDay);
    QFETCH(QString, warning);

    QCOMPARE(BreathDisplay::calibrationExpired(calibration, testDay), !warning.isEmpty());
    QCOMPARE(BreathDisplay::calibrationWarning(calibration, testDay), warning);
}

// The rule by the day of the first test: 15 to 20 minutes until 31 August 2025, 15 to 25 from 1 September.
void TestBreathDisplay::secondTestIntervalByDate_data()
{
    // The rows straddle the switch: 31 August 2025 still gets 15–20 minutes and 1 September 2025
    // gets 15–25. The texts use an en dash between the two limits.
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("earliest");
    QTest::addColumn<int>("latest");
    QTest::addColumn<QString>("text");

    QTest::newRow("2016") << QDate(2016, 3, 14) << 15 << 20 << QStringLiteral("15–20");
    QTest::newRow("31 August 2025") << QDate(2025, 8, 31) << 15 << 20 << QStringLiteral("15–20");
    QTest::newRow("1 September 2025") << QDate(2025, 9, 1) << 15 << 25 << QStringLiteral("15–25");
    QTest::newRow("2030") << QDate(2030, 1, 1) << 15 << 25 << QStringLiteral("15–25");
    // An invalid QDate, meaning no known day, gets the older 15–20 rule.
    QTest::newRow("no day") << QDate() << 15 << 20 << QStringLiteral("15–20");
}

void TestBreathDisplay::secondTestIntervalByDate()
{
    QFETCH(QDate, day);
    QFETCH(int, earliest);
    QFETCH(int, latest);
    QFETCH(QString, text);

    // on returns a reference to a rule object chosen by the day. longestLatestMinutes is checked
    // on every row and is 25 whatever the day, the larger of the two latest limits seen here.
    const SecondTestInterval& rule = SecondTestInterval::on(day);
    QCOMPARE(rule.earliestMinutes, earliest);
    QCOMPARE(rule.latestMinutes, latest);
    QCOMPARE(rule.text(), text);
    QCOMPARE(SecondTestInterval::longestLatestMinutes(), 25);
}

// Runs under a QCoreApplication; nothing here opens a window.
QTEST_GUILESS_MAIN(TestBreathDisplay)
#include "tst_breathdisplay.moc"
