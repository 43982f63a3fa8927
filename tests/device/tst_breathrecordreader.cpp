// The record reader on printouts built byte for byte: both layouts, the fall-backs, the 100-byte threshold,
// arrivals of every size, the serial and unit rules, calibration dates and the full-buffer rule.
#include "device/BreathPrintout.h"
#include "device/BreathProtocol.h"
#include "device/BreathRecordReader.h"
#include "platform/Clock.h"

#include <QTest>

#include <cmath>

using BreathProtocol::Value;
using Layout = BreathPrintout::Layout;
using Outcome = BreathRecordReader::Outcome;

namespace {

// The fixed "now" for the reader's clock and for readCalibrationDate: two-digit years are placed
// in the century of this day, so a stamp's 16 becomes 2016.
const QDateTime Today(QDate(2024, 6, 30), QTime(12, 0));

// A plain-layout printout with the builder's default values; standardPlain lists what these
// defaults decode to.
QByteArray plain()
{
    return BreathPrintout(Layout::Plain).build();
}

// The same defaults in the marked layout; they decode to standardPlain's record plus the marked
// flag.
QByteArray marked()
{
    return BreathPrintout(Layout::Marked).build();
}

// Bytes that hold no label and no end mark.
QByteArray noise(int size)
{
    // Letters stepped by 7 modulo 26 (i = 0 gives a, 1 gives h, 4 gives c). Since 7 and 26 share
    // no factor, every letter recurs every 26 bytes, and there are never blanks, digits or control
    // bytes.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7) % 26);
    return bytes;
}

// Cuts bytes into consecutive pieces of size bytes, the last one shorter: 10 bytes in pieces of 4
// give 4, 4 and 2.
QList<QByteArray> pieces(const QByteArray& bytes, int size)
{
    QList<QByteArray> list;
    for (int i = 0; i < bytes.size(); i += size)
        list.append(bytes.mid(i, size));
    return list;
}

// The printout without what comes before its first label.
QByteArray fromLabel(const QByteArray& printout, Value value)
{
    // Starts the printout at the first occurrence of the value's label, so that label is the very
    // first byte the reader receives.
    return printout.mid(printout.indexOf(BreathProtocol::window(value).label));
}

QString latin1(const char* text)
{
    return QString::fromLatin1(text);
}

using Expect = QVariantMap;

// Value is stored as a float, so compareRecord compares it bit for bit. There is no marked key, so
// the layout flag is checked only where a row adds it with with().
Expect standardPlain()
{
    return { { QStringLiteral("serial"), latin1("123456D") },
             { QStringLiteral("time"), latin1("09:41") },
             { QStringLiteral("resultText"), latin1("0.00") },
             { QStringLiteral("value"), 0.0f },
             { QStringLiteral("perMille"), false },
             { QStringLiteral("calibrationStamp"), latin1("09:41  14/03/16  ") },
             { QStringLiteral("calibrationDate"), QDate(2016, 3, 14) },
             { QStringLiteral("secondDate"), latin1("10:15  01/02/24  ") },
             { QStringLiteral("field1"), latin1("0001") },
             { QStringLiteral("field2"), latin1("0000012345") } };
}

// e is taken by value, so the map passed in stays as it was and one base can feed several rows.
Expect with(Expect e, const QString& key, const QVariant& value)
{
    e.insert(key, value);
    return e;
}

// Only the keys present in expected are checked, so a row lists just the fields it is about; a key
// with no match in actual fails the test, with the key as the message.
void compareRecord(const BreathRecord& r, const Expect& expected)
{
    const QMap<QString, QVariant> actual{ { QStringLiteral("serial"), r.serialNumber },
                                          { QStringLiteral("time"), r.testTime },
                                          { QStringLiteral("resultText"), r.resultText },
                                          { QStringLiteral("value"), r.resultValue },
                                          { QStringLiteral("perMille"), r.unit == BreathRecord::Unit::PerMille },
                                          { QStringLiteral("calibrationStamp"), r.calibrationStamp },
                                          { QStringLiteral("calibrationDate"), r.calibrationDate },
                                          { QStringLiteral("secondDate"), r.secondDateStamp },
                                          { QStringLiteral("field1"), r.requiredField1 },
                                          { QStringLiteral("field2"), r.requiredField2 },
                                          { QStringLiteral("marked"), r.markedLayout } };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QVERIFY2(actual.contains(it.key()), qPrintable(it.key()));
        const QVariant got = actual.value(it.key());
        if (it.value().typeId() == QMetaType::Float) {
            // The value is single precision: the same text read as float, bit for bit.
            QVERIFY2(got.toFloat() == it.value().toFloat(),
                     qPrintable(QStringLiteral("%1: %2 instead of %3")
                                    .arg(it.key())
                                    .arg(double(got.toFloat()), 0, 'g', 9)
                                    .arg(double(it.value().toFloat()), 0, 'g', 9)));
        } else {
            // Every other field is compared as a QVariant, and on a mismatch both sides are shown
            // as text.
            QVERIFY2(
                got == it.value(),
                qPrintable(
                    QStringLiteral("%1: '%2' instead of '%3'").arg(it.key(), got.toString(), it.value().toString())));
        }
    }
}

} // namespace

// Tests the record reader on printouts built byte for byte, through receive, which gathers
// arrivals, and through the static decode, readResult and readCalibrationDate.
class TestBreathRecordReader : public QObject
{
    Q_OBJECT

private slots:
    void arrivals_data();
    void arrivals();
    void decodesValues_data();
    void decodesValues();
    void resultText_data();
    void resultText();
    void calibrationDate_data();
    void calibrationDate();
    void fullBuffer_data();
    void fullBuffer();
    void resetsAfterEveryPrintout();
    void valueWindowsStopAtBytesHeld();
    void controlBytesInValues_data();
    void controlBytesInValues();
    void lineEndInSerialWindow();
};

// How bytes arrive: one outcome, on the arrival that completes a decodable printout, and none before.
void TestBreathRecordReader::arrivals_data()
{
    // decodedAt is the index of the arrival that must give an outcome, -1 where none may; accepted
    // says whether that outcome is Accepted with a valid record or Rejected.
    QTest::addColumn<QList<QByteArray>>("arrivals");
    QTest::addColumn<int>("decodedAt");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<Expect>("expected");

    const Expect standardMarked = with(standardPlain(), QStringLiteral("marked"), true);
    QTest::newRow("plain at once") << QList<QByteArray>{ plain() } << 0 << true << standardPlain();
    QTest::newRow("marked at once") << QList<QByteArray>{ marked() } << 0 << true << standardMarked;
    // Sent one byte at a time, the printout decodes on its last byte, at index size - 1.
    QTest::newRow("plain one byte at a time")
        << pieces(plain(), 1) << int(plain().size() - 1) << true << standardPlain();
    QTest::newRow("marked one byte at a time")
        << pieces(marked(), 1) << int(marked().size() - 1) << true << standardMarked;
    // (size + 6) / 7 is the number of 7-byte pieces, rounded up, and the last of them decodes: 100
    // bytes would make 15 pieces, decoding at index 14.
    QTest::newRow("marked in 7-byte pieces")
        << pieces(marked(), 7) << int((marked().size() + 6) / 7 - 1) << true << standardMarked;
    {
        // The last arrival brings only the last byte of the end mark.
        const QByteArray p = plain();
        // The first arrival holds everything but the last byte, so the end mark is incomplete
        // there and the reader must wait.
        QTest::newRow("end mark completed by its last byte")
            << QList<QByteArray>{ p.left(p.size() - 1), p.right(1) } << 1 << true << standardPlain();
    }

    // The 100-byte threshold.
    const QByteArray hundred = noise(100 - 5) + BreathProtocol::endMark();
    // hundred is 100 bytes in all, end mark included. At exactly 100 bytes the end mark is not
    // enough, and the reader stays Pending.
    QTest::newRow("100 bytes with the end mark wait") << QList<QByteArray>{ hundred } << -1 << false << Expect();
    // One more byte of any kind, here x, makes 101, and the held bytes are decoded and rejected,
    // since the noise has no labels.
    QTest::newRow("the 101st byte decodes them")
        << QList<QByteArray>{ hundred, QByteArray("x") } << 1 << false << Expect();
    QTest::newRow("101 bytes with the end mark decode at once")
        << QList<QByteArray>{ noise(101 - 5) + BreathProtocol::endMark() } << 0 << false << Expect();
    // The end mark counts wherever it lies: first, followed by 96 bytes, it again makes 101 bytes,
    // decoded at once.
    QTest::newRow("end mark at the first byte")
        << QList<QByteArray>{ BreathProtocol::endMark() + noise(96) } << 0 << false << Expect();
    // The 100 held bytes and the whole printout that follows are decoded as one buffer, and the
    // printout's labels are found in it.
    QTest::newRow("an early end mark takes in the printout that follows")
        << QList<QByteArray>{ hundred, plain() } << 1 << true << standardPlain();
    // Only the first 120 bytes of a printout follow, in 40-byte pieces. The first piece takes the
    // buffer past 100, so that arrival decodes and is rejected, and the remaining pieces must stay
    // Pending after the reset.
    QTest::newRow("an early end mark cuts a printout that follows in pieces")
        << (QList<QByteArray>{ hundred } + pieces(plain().left(120), 40)) << 1 << false << Expect();

    // Labels found from the first byte on.
    QTest::newRow("serial label at the first byte")
        << QList<QByteArray>{ fromLabel(plain(), Value::SerialPlain) } << 0 << true << standardPlain();
    QTest::newRow("layout mark at the first byte")
        << QList<QByteArray>{ fromLabel(marked(), Value::LayoutMark) } << 0 << true << standardMarked;
    // Everything before the time label has gone, so the serial label is missing and the record is
    // rejected, while the time is still read.
    QTest::newRow("time label of blanks at the first byte")
        << QList<QByteArray>{ fromLabel(plain(), Value::TestTime) } << 0 << false
        << Expect{ { QStringLiteral("time"), latin1("09:41") }, { QStringLiteral("serial"), QString() } };

    // Two printouts in one burst: the first occurrence of each label counts, the rest goes.
    {
        // The two printouts share the default calibration and fields, so only serial, result and
        // time tell them apart, and all three must come from the first.
        const QByteArray first = BreathPrintout().setSerial("111111D").setResult("0.10").setTestTime("08:00").build();
        const QByteArray second = BreathPrintout().setSerial("222222D").setResult("0.20").setTestTime("08:05").build();
        QTest::newRow("two printouts in one burst") << QList<QByteArray>{ first + second } << 0 << true
                                                    << Expect{ { QStringLiteral("serial"), latin1("111111D") },
                                                               { QStringLiteral("resultText"), latin1("0.10") },
                                                               { QStringLiteral("value"), 0.10f },
                                                               { QStringLiteral("time"), latin1("08:00") } };
    }
}

// Every arrival other than decodedAt must stay Pending. On decodedAt the outcome, validity and
// fields are checked, and the buffer must be empty afterwards.
void TestBreathRecordReader::arrivals()
{
    QFETCH(QList<QByteArray>, arrivals);
    QFETCH(int, decodedAt);
    QFETCH(bool, accepted);
    QFETCH(Expect, expected);

    const FixedClock clock(Today);
    BreathRecordReader reader(&clock);
    for (int i = 0; i < arrivals.size(); ++i) {
        const BreathRecordReader::Result r = reader.receive(arrivals.at(i));
        if (i != decodedAt) {
            QVERIFY2(r.outcome == Outcome::Pending, qPrintable(QStringLiteral("decoded at arrival %1").arg(i)));
            continue;
        }
        QCOMPARE(r.outcome, accepted ? Outcome::Accepted : Outcome::Rejected);
        QCOMPARE(r.record.isValid(), accepted);
        compareRecord(r.record, expected);
        // compareRecord's failed checks return only from compareRecord, so this stops the slot at
        // the first mismatch.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(reader.count(), 0);
    }
}

// Decoding rules on single printouts: layouts, serial numbers, the unit byte, the calibration stamp's
// sources and the values a printout cannot do without.
void TestBreathRecordReader::decodesValues_data()
{
    // Each row builds one printout with BreathPrintout's setters and omit, and the whole of it
    // comes in a single arrival.
    QTest::addColumn<QByteArray>("printout");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<Expect>("expected");

    const auto row = [](const char* name, const BreathPrintout& p, bool accepted, const Expect& e) {
        QTest::newRow(name) << p.build() << accepted << e;
    };
    const QString serial = QStringLiteral("serial");
    const QString perMille = QStringLiteral("perMille");
    const QString stamp = QStringLiteral("calibrationStamp");
    const QString date = QStringLiteral("calibrationDate");

    // Serial numbers.
    row("plain: six digits and D stay", BreathPrintout().setSerial("654321D"), true, { { serial, latin1("654321D") } });
    // In the plain layout the seventh place is kept only when it is an upper-case D; a digit, a
    // lower-case d or a blank is dropped.
    row("plain: a seventh digit goes", BreathPrintout().setSerial("6543217"), true, { { serial, latin1("654321") } });
    row("plain: a seventh d in lower case goes", BreathPrintout().setSerial("654321d"), true,
        { { serial, latin1("654321") } });
    row("plain: a blank in seventh place goes", BreathPrintout().setSerial("654321"), true,
        { { serial, latin1("654321") } });
    // The marked layout keeps whatever stands in the seventh place, a blank included.
    row("marked: a seventh digit stays", BreathPrintout(Layout::Marked).setSerial("6543217"), true,
        { { serial, latin1("6543217") } });
    row("marked: a blank in seventh place stays", BreathPrintout(Layout::Marked).setSerial("654321"), true,
        { { serial, latin1("654321 ") } });
    // Byte 0xB0 comes back as the character with that code, so bytes are read as Latin-1.
    row("bytes above 0x7F keep their codes",
        BreathPrintout().setSerial("12345\xB0"
                                   "D"),
        true,
        { { serial,
            QString::fromLatin1("12345\xB0"
                                "D") } });
    // Without the serial label the record is rejected and the serial is empty.
    row("serial label missing", BreathPrintout().omit(Value::SerialPlain), false, { { serial, QString() } });
    // A marked printout needs its own serial label; the plain one alone is not taken.
    row("marked: plain serial label only", BreathPrintout(Layout::Marked).omit(Value::SerialMarked), false,
        { { serial, QString() } });

    // The unit byte.
    row("plain: 0x83 is per mille", BreathPrintout().setPerMille(true).setResult("0.70"), true,
        { { perMille, true }, { QStringLiteral("value"), 0.70f } });
    // The unit byte 0x83 means per mille only in the plain layout; the marked layout reads mg/L
    // even with it. In the plain layout any other byte, or none, also means mg/L.
    row("marked: 0x83 is mg/L", BreathPrintout(Layout::Marked).setPerMille(true), true, { { perMille, false } });
    row("plain: another byte is mg/L", BreathPrintout().setUnitByte(char(0x84)), true, { { perMille, false } });
    row("plain: no unit byte is mg/L", BreathPrintout().omit(Value::UnitByte), true, { { perMille, false } });

    // Where the calibration stamp comes from.
    row("plain: from L9", BreathPrintout().setCalibrationStamp("08:30  02/11/21  "), true,
        { { stamp, latin1("08:30  02/11/21  ") }, { date, QDate(2021, 11, 2) } });
    // The plain layout takes the stamp from L9 first, then L8, then the second date stamp, and the
    // calibration date is read from whichever stamp is used.
    row("plain: L9 before L8",
        BreathPrintout().setCalibrationStamp("08:30  02/11/21  ").setSecondChoiceStamp("07:00  05/05/19  "), true,
        { { stamp, latin1("08:30  02/11/21  ") } });
    row("plain: from L8 without L9",
        BreathPrintout().omit(Value::CalibrationPlain).setSecondChoiceStamp("07:00  05/05/19  "), true,
        { { stamp, latin1("07:00  05/05/19  ") }, { date, QDate(2019, 5, 5) } });
    row("plain: the second date stamp without L9 and L8",
        BreathPrintout().omit(Value::CalibrationPlain).setSecondDateStamp("11:11  12/12/22  "), true,
        { { stamp, latin1("11:11  12/12/22  ") }, { date, QDate(2022, 12, 12) } });
    // With none of the three the stamp is empty and the record rejected, and the date is the
    // fall-back of 1 January 2000.
    row("plain: nothing at all without the second date stamp",
        BreathPrintout().omit(Value::CalibrationPlain).omit(Value::SecondDatePlain), false,
        { { stamp, QString() }, { date, QDate(2000, 1, 1) } });
    row("marked: from L8", BreathPrintout(Layout::Marked).setCalibrationStamp("06:06  06/06/06  "), true,
        { { stamp, latin1("06:06  06/06/06  ") }, { date, QDate(2006, 6, 6) } });
    // The marked layout has only L8 to take the stamp from.
    row("marked: no stamp without L8", BreathPrintout(Layout::Marked).omit(Value::CalibrationStamp), false,
        { { stamp, QString() } });
    // A date that cannot be read does not reject the record on its own; the date becomes 1 January
    // 2000 and the record stays valid.
    row("an unreadable calibration date keeps the record", BreathPrintout().setCalibrationStamp("09:41  xx/03/16  "),
        true, { { date, QDate(2000, 1, 1) } });

    // Values a printout cannot do without.
    row("no result label", BreathPrintout().omit(Value::ResultText), false, { { QStringLiteral("value"), -1.0f } });
    // An expected value of -1 marks a result text that could not be read as a number.
    row("no time label", BreathPrintout().omit(Value::TestTime), false, { { QStringLiteral("time"), QString() } });
    row("no first required field", BreathPrintout().omit(Value::RequiredField1), false, { { perMille, false } });
    row("no second required field", BreathPrintout().omit(Value::RequiredField2), false, {});
    row("plain: no second date stamp", BreathPrintout().omit(Value::SecondDatePlain), false, {});
    row("marked: no second date stamp", BreathPrintout(Layout::Marked).omit(Value::SecondDateMarked), false, {});
    row("result of blanks", BreathPrintout().setResult("    "), false,
        { { QStringLiteral("resultText"), latin1("    ") }, { QStringLiteral("value"), -1.0f } });
    // -0.1 reads as -0.1 yet is rejected, so a negative result rejects the record even when it
    // reads as a number.
    row("negative result", BreathPrintout().setResult("-0.1"), false, { { QStringLiteral("value"), -0.1f } });
    row("unreadable result", BreathPrintout().setResult("0,35"), false, { { QStringLiteral("value"), -1.0f } });
}

// A single receive of the whole printout must already give an outcome, never Pending.
void TestBreathRecordReader::decodesValues()
{
    QFETCH(QByteArray, printout);
    QFETCH(bool, accepted);
    QFETCH(Expect, expected);

    const FixedClock clock(Today);
    BreathRecordReader reader(&clock);
    const BreathRecordReader::Result r = reader.receive(printout);
    QCOMPARE(r.outcome, accepted ? Outcome::Accepted : Outcome::Rejected);
    compareRecord(r.record, expected);
}

// The result text as a number: single precision, "." only, -1 for anything else.
void TestBreathRecordReader::resultText_data()
{
    // Blanks are allowed around the number, and a lone leading point reads; inner blanks, commas,
    // exponents, inf, nan, two points or a point alone give -1.
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("value");

    QTest::newRow("0.00") << latin1("0.00") << 0.0f;
    QTest::newRow("0.35") << latin1("0.35") << 0.35f;
    QTest::newRow("0.01 in single precision") << latin1("0.01") << 0.01f;
    QTest::newRow("1.5 and a blank") << latin1("1.5 ") << 1.5f;
    QTest::newRow("blank and .5") << latin1(" .5 ") << 0.5f;
    QTest::newRow("whole number") << latin1("2") << 2.0f;
    // -0.0 must come back as +0; the slot also checks the sign bit, which == alone would not see.
    QTest::newRow("minus nought is nought") << latin1("-0.0") << 0.0f;
    QTest::newRow("negative") << latin1("-1.2") << -1.2f;
    QTest::newRow("four blanks") << latin1("    ") << -1.0f;
    QTest::newRow("empty") << QString() << -1.0f;
    QTest::newRow("comma") << latin1("0,35") << -1.0f;
    QTest::newRow("letters") << latin1("Err ") << -1.0f;
    QTest::newRow("exponent") << latin1("1e-1") << -1.0f;
    QTest::newRow("infinity") << latin1("inf ") << -1.0f;
    QTest::newRow("not a number") << latin1("nan ") << -1.0f;
    QTest::newRow("two points") << latin1("0..1") << -1.0f;
    QTest::newRow("point alone") << latin1(" .  ") << -1.0f;
    QTest::newRow("blank inside") << latin1("0. 5") << -1.0f;
    // The text is built with an explicit length of 4 so that the NUL byte is kept in it; that byte
    // makes the text unreadable.
    QTest::newRow("zero byte") << QString(QLatin1String("0.0\0", 4)) << -1.0f;
}

void TestBreathRecordReader::resultText()
{
    QFETCH(QString, text);
    QFETCH(float, value);
    const float read = BreathRecordReader::readResult(text);
    QVERIFY2(read == value, qPrintable(QString::number(double(read), 'g', 9)));
    // A result with its sign bit set must be below zero, so no read ever gives -0.
    QVERIFY(!std::signbit(read) || read < 0);
}

// Characters 8 to 17 of the stamp as day/month/year; short years in the century of today.
void TestBreathRecordReader::calibrationDate_data()
{
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("date");

    // Every row but the two century rows reads against the same day as the reader tests.
    const QDate today = Today.date();
    // none, 1 January 2000, is what readCalibrationDate gives for any stamp it cannot read.
    const QDate none(2000, 1, 1);
    QTest::newRow("two-digit year") << latin1("09:41  14/03/16  ") << today << QDate(2016, 3, 14);
    QTest::newRow("xx for the day") << latin1("09:41  xx/03/16  ") << today << none;
    QTest::newRow("four-digit year") << latin1("09:41  14/03/2016") << today << QDate(2016, 3, 14);
    // One-digit day, month and year are read, with the blanks after them filling the rest of the
    // window.
    QTest::newRow("one digit each") << latin1("09:41  1/3/9     ") << today << QDate(2009, 3, 1);
    // A blank before a one-digit day is allowed: " 4" is day 4.
    QTest::newRow("blanks before the date") << latin1("09:41   4/03/16  ") << today << QDate(2016, 3, 4);
    // The century comes from today: on a today in 2101 the year 16 is 2116, on one in 1999 it is
    // 1916.
    QTest::newRow("next century") << latin1("09:41  14/03/16  ") << QDate(2101, 1, 1) << QDate(2116, 3, 14);
    QTest::newRow("last century") << latin1("09:41  14/03/16  ") << QDate(1999, 12, 31) << QDate(1916, 3, 14);
    // Only the date part of the stamp is read, so xx in the time does no harm.
    QTest::newRow("the time does not count") << latin1("xx:xx  14/03/16  ") << today << QDate(2016, 3, 14);
    // Days that do not exist, other separators, three-digit or zero years, missing years, short
    // stamps and blanks inside all give none.
    QTest::newRow("31 February") << latin1("09:41  31/02/16  ") << today << none;
    QTest::newRow("month 13") << latin1("09:41  01/13/16  ") << today << none;
    QTest::newRow("dashes") << latin1("09:41  14-03-16  ") << today << none;
    QTest::newRow("three-digit year") << latin1("09:41  14/03/016 ") << today << none;
    QTest::newRow("year 0000") << latin1("09:41  14/03/0000") << today << none;
    QTest::newRow("missing year") << latin1("09:41  14/03/    ") << today << none;
    QTest::newRow("short stamp") << latin1("09:41  14/0") << today << none;
    QTest::newRow("empty stamp") << QString() << today << none;
    QTest::newRow("blank inside") << latin1("09:41  14/ 3/16  ") << today << none;
}

void TestBreathRecordReader::calibrationDate()
{
    QFETCH(QString, stamp);
    QFETCH(QDate, today);
    QFETCH(QDate, date);
    QCOMPARE(BreathRecordReader::readCalibrationDate(stamp, today), date);
}

// When 4096 bytes gather without an end mark the oldest bytes make room: the buffer never holds more and
// the next printout is still read, also one that begins before the buffer fills and one whose end mark
// straddles the moment it fills.
void TestBreathRecordReader::fullBuffer_data()
{
    // decodedAt and accepted mean what they mean in arrivals_data; BufferSize is the most bytes
    // the reader holds.
    QTest::addColumn<QList<QByteArray>>("arrivals");
    QTest::addColumn<int>("decodedAt");
    QTest::addColumn<bool>("accepted");

    const int size = BreathProtocol::BufferSize;
    const QByteArray p = plain();
    QTest::newRow("noise fills the buffer, then a printout") << QList<QByteArray>{ noise(size), p } << 1 << true;
    // The decoding index is the number of 100-byte noise pieces plus the number of 10-byte
    // printout pieces, each rounded up, minus one: with 4096 bytes, 12288 noise bytes make 123
    // pieces.
    QTest::newRow("noise past the buffer in pieces, then a printout in pieces")
        << (pieces(noise(3 * size), 100) + pieces(p, 10)) << int((3 * size + 99) / 100 + (p.size() + 9) / 10 - 1)
        << true;
    QTest::newRow("noise larger than the buffer and a printout in one arrival")
        << QList<QByteArray>{ noise(3 * size + 17) + p } << 0 << true;
    QTest::newRow("a printout that begins before the buffer fills")
        << QList<QByteArray>{ noise(size - 100), p } << 1 << true;
    // The noise is sized so that the printout, less its last two bytes, ends exactly at BufferSize
    // bytes; the end mark is completed by the next arrival, with noise after it.
    QTest::newRow("an end mark that straddles the full buffer")
        << QList<QByteArray>{ noise(size - (p.size() - 2)) + p.left(p.size() - 2), p.right(2) + noise(50) } << 1
        << true;
    // size + 10 noise bytes have already slid the buffer; the end mark is completed at index 2,
    // and the 2 * size noise bytes after it in that arrival do not stop the decode.
    QTest::newRow("an end mark that straddles a sliding buffer")
        << QList<QByteArray>{ noise(size + 10), p.left(p.size() - 3), p.right(3) + noise(size * 2) } << 2 << true;
    QTest::newRow("noise alone never decodes") << pieces(noise(5 * size), 1000) << -1 << false;
    // The noise that comes between the printout's start and its last five bytes pushes the start
    // out of the buffer, so the end mark closes a buffer without the printout's labels, and it is
    // rejected.
    QTest::newRow("a printout pushed out by noise is lost")
        << QList<QByteArray>{ p.left(p.size() - 5), noise(size), p.right(5) } << 2 << false;
}

// After every pending arrival, count must be the bytes received since the last decode, capped at
// BufferSize; a decode restarts that tally.
void TestBreathRecordReader::fullBuffer()
{
    QFETCH(QList<QByteArray>, arrivals);
    QFETCH(int, decodedAt);
    QFETCH(bool, accepted);

    const FixedClock clock(Today);
    BreathRecordReader reader(&clock);
    qsizetype received = 0;
    for (int i = 0; i < arrivals.size(); ++i) {
        const BreathRecordReader::Result r = reader.receive(arrivals.at(i));
        received += arrivals.at(i).size();
        if (i == decodedAt) {
            QCOMPARE(r.outcome, accepted ? Outcome::Accepted : Outcome::Rejected);
            if (accepted)
                compareRecord(r.record, standardPlain());
            QCOMPARE(reader.count(), 0);
            // A decode empties the buffer, so the byte tally starts again from zero.
            received = 0;
        } else {
            QVERIFY2(r.outcome == Outcome::Pending, qPrintable(QStringLiteral("decoded at arrival %1").arg(i)));
            QCOMPARE(reader.count(), int(qMin<qsizetype>(received, BreathProtocol::BufferSize)));
        }
    }
}

// Each printout starts from an empty buffer; what follows its end mark in the same arrival goes with it.
void TestBreathRecordReader::resetsAfterEveryPrintout()
{
    const FixedClock clock(Today);
    BreathRecordReader reader(&clock);
    // The two printouts differ only in their serial, so the serial shows which printout a record
    // came from.
    const QByteArray first = BreathPrintout().setSerial("111111D").build();
    const QByteArray second = BreathPrintout().setSerial("222222D").build();

    // The first part of the second printout comes with the first one and is dropped with it.
    BreathRecordReader::Result r = reader.receive(first + second.left(60));
    QCOMPARE(r.outcome, Outcome::Accepted);
    QCOMPARE(r.record.serialNumber, latin1("111111D"));
    QCOMPARE(reader.count(), 0);
    // The rest of the second printout holds its end mark but not its first 60 bytes, so the decode
    // is rejected and the buffer empties again.
    r = reader.receive(second.mid(60));
    QCOMPARE(r.outcome, Outcome::Rejected);
    QCOMPARE(reader.count(), 0);

    // A whole printout afterwards is read on its own.
    r = reader.receive(second);
    // A whole second printout afterwards is decoded on its own and accepted.
    QCOMPARE(r.outcome, Outcome::Accepted);
    QCOMPARE(r.record.serialNumber, latin1("222222D"));

    // A rejected printout resets as well.
    QCOMPARE(reader.receive(BreathPrintout().setResult("    ").build()).outcome, Outcome::Rejected);
    // The buffer is empty after the rejection, so the next printout is accepted.
    QCOMPARE(reader.count(), 0);
    QCOMPARE(reader.receive(first).outcome, Outcome::Accepted);
}

// A value window reaching past the bytes received is cut where they end; the unit byte beyond them is
// absent.
void TestBreathRecordReader::valueWindowsStopAtBytesHeld()
{
    // Cuts the plain printout inside the result window and decodes it directly, without the
    // reader's threshold.
    const QByteArray p = plain();
    const QByteArray resultLabel = BreathProtocol::window(Value::ResultText).label;
    const qsizetype at = p.indexOf(resultLabel);
    // The result text begins 17 bytes after its label here: two bytes past that give "0.", which
    // reads as 0, and cutting at the text's start gives an empty text and -1.
    BreathRecord r = BreathRecordReader::decode(p.left(at + 17 + 2), Today.date());
    QCOMPARE(r.resultText, latin1("0."));
    QCOMPARE(r.resultValue, 0.0f);
    r = BreathRecordReader::decode(p.left(at + 17), Today.date());
    QCOMPARE(r.resultText, QString());
    QCOMPARE(r.resultValue, -1.0f);

    const QByteArray perMille = BreathPrintout().setPerMille(true).build();
    // The unit byte lies 37 bytes after its label. A buffer that ends on that byte reads per
    // mille, and one that ends just before it reads mg/L, the same as an absent byte.
    const qsizetype unitAt = perMille.indexOf(BreathProtocol::window(Value::UnitByte).label) + 37;
    QVERIFY(perMille.at(unitAt) == BreathProtocol::PerMilleByte);
    QCOMPARE(BreathRecordReader::decode(perMille.left(unitAt + 1), Today.date()).unit, BreathRecord::Unit::PerMille);
    QCOMPARE(BreathRecordReader::decode(perMille.left(unitAt), Today.date()).unit,
             BreathRecord::Unit::MilligramsPerLitre);
}

// A value holding a byte that no printout prints (NUL, another control character, DEL) makes the whole
// printout invalid, wherever in its window the byte lies, also where the value is otherwise cut short.
void TestBreathRecordReader::controlBytesInValues_data()
{
    // The layout and the value are stored as int and cast back to their enums in the slot.
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("offset"); // within the value's window
    QTest::addColumn<char>("byte");

    struct Place
    {
        const char* name;
        Layout layout;
        Value value;
        int offset;
    };
    // Each place names a window and an offset inside it, such as 6 for the plain serial's seventh
    // place, which is otherwise dropped, and 16 for the plain stamp's trailing blanks.
    const Place places[] = {
        { "plain serial", Layout::Plain, Value::SerialPlain, 2 },
        { "plain serial's seventh place", Layout::Plain, Value::SerialPlain, 6 },
        { "marked serial", Layout::Marked, Value::SerialMarked, 2 },
        { "time", Layout::Plain, Value::TestTime, 4 },
        { "result", Layout::Plain, Value::ResultText, 3 },
        { "first required field", Layout::Marked, Value::RequiredField1, 0 },
        { "second required field", Layout::Plain, Value::RequiredField2, 9 },
        { "plain calibration stamp's blanks", Layout::Plain, Value::CalibrationPlain, 16 },
        { "marked calibration stamp", Layout::Marked, Value::CalibrationStamp, 0 },
        { "plain second date", Layout::Plain, Value::SecondDatePlain, 16 },
        { "marked second date", Layout::Marked, Value::SecondDateMarked, 8 },
    };
    // NUL, 0x01, tab, escape, 0x1f and DEL; each of the 11 places gets each of these 6 bytes, 66
    // rows in all.
    const char bytes[] = { '\x00', '\x01', '\t', '\x1b', '\x1f', '\x7f' };
    for (const Place& place : places) {
        for (char byte : bytes)
            QTest::addRow("%s, 0x%02x", place.name, unsigned(uchar(byte)))
                << int(place.layout) << int(place.value) << place.offset << byte;
    }
}

// Made without a clock here. The clean printout is accepted first, so the rejection that follows
// can come only from the one byte that is changed.
void TestBreathRecordReader::controlBytesInValues()
{
    QFETCH(int, layout);
    QFETCH(int, value);
    QFETCH(int, offset);
    QFETCH(char, byte);

    QByteArray p = BreathPrintout(Layout(layout)).build();
    BreathRecordReader reader;
    QCOMPARE(reader.receive(p).outcome, Outcome::Accepted);

    const BreathProtocol::Window& w = BreathProtocol::window(Value(value));
    const qsizetype at = p.indexOf(w.label);
    QVERIFY(at >= 0);
    QVERIFY(offset < w.length);
    // The value starts w.start bytes after its label, and offset stays inside its w.length bytes,
    // as checked above.
    p[at + w.start + offset] = byte;
    QCOMPARE(reader.receive(p).outcome, Outcome::Rejected);
    // decode on its own also marks the printout invalid, not only the reader's outcome.
    QVERIFY(!BreathRecordReader::decode(p, Today.date()).isValid());
    // The rejected printout also empties the buffer.
    QCOMPARE(reader.count(), 0);
    // The next clean printout is taken as ever.
    QCOMPARE(reader.receive(BreathPrintout(Layout(layout)).build()).outcome, Outcome::Accepted);
}

// The line ends of the printout itself may lie inside a window: a six-digit serial number is followed by
// the end of its line, and the printout is valid.
void TestBreathRecordReader::lineEndInSerialWindow()
{
    // The builder writes a six-digit serial as 654321, a blank, then CR LF; removing that blank at
    // at + 6 puts the CR in the seventh place of the serial window.
    QByteArray p = BreathPrintout().setSerial("654321").build();
    const qsizetype at = p.indexOf(QByteArrayLiteral("654321 \r\n"));
    QVERIFY(at >= 0);
    p.remove(at + 6, 1);
    const BreathRecord r = BreathRecordReader::decode(p, Today.date());
    // The record is still valid with the six digits as its serial, both through decode and through
    // the reader.
    QVERIFY(r.isValid());
    QCOMPARE(r.serialNumber, latin1("654321"));
    BreathRecordReader reader;
    QCOMPARE(reader.receive(p).outcome, Outcome::Accepted);
}

// Runs under a QCoreApplication; nothing here opens a window.
QTEST_GUILESS_MAIN(TestBreathRecordReader)
#include "tst_breathrecordreader.moc"
