// The two breath tests of an act run through the real breath-test dialog over a real pseudo-terminal: what
// the act keeps of an accepted, refused or cancelled test, the captions meanwhile, a port that does not
// open, the wait display with its colours and the raise of the window, and a new act from its first
// keystroke to a finished save.
#include "ActWindowFixture.h"
#include "ModalRunner.h"
#include "device/BreathPrintout.h"
#include "device/PseudoTerminal.h"
#include "device/Rejectinfounit.h"
#include "device/SerialLine.h"
#include "device/Testunit.h"

#include <QIcon>
#include <QImage>

using BreathTest = TEditForm::BreathTest;

namespace {

// The status text the breath-test dialog shows once it has taken in a printout; the scripts wait
// for it before pressing Save or Cancel, because the values exist only from then on.
const QString Received = QStringLiteral("РЕЗУЛЬТАТЫ ПОЛУЧЕНЫ");
// The question the dialog asks when it is cancelled after a printout; each test sets its answer
// with j.boxes.expect before the cancel.
const QString Question = QStringLiteral("Сохранить результаты тестирования?");
// What the act keeps and shows as the second result once the first test has been refused, both in
// the edit and in the two hints.
const QString NotDone = QStringLiteral("не проводилось");
// Prefix of a refused result as the act keeps it; the edit shows the bare reason, while
// firstResult()/secondResult() and both hints carry Refusal + reason.
const QString Refusal = QStringLiteral("ОТКАЗ: ");
// The act's title while no breath-test dialog is up: the patient plus the act number, which
// numberedAct's typing gives (57, as newActThroughBothTestsToSave checks).
const QString Caption = Patient + QStringLiteral(" (№57)");

// Colours of the wait label: Early below 15 minutes, Due from 15 up to the latest minute of the
// rule in force, Late from then on; the minutes wrap each hour (see the steps of waitDisplay).
const QColor Early(61, 135, 255);
const QColor Due(0, 128, 0);
const QColor Late(255, 99, 94);

// The long form of an accepted result: time, instrument serial, calibration details and result;
// firstResult() keeps it, and both hints always show it.
QString fullText(const QString& time, const QString& serial, const QString& result)
{
    return time + QStringLiteral(", Lion Alcolmeter SD-400 №") + serial
        + QStringLiteral(", дата поверки: 14.03.2024, погрешность: ±0.048 мг/л, результат: ") + result;
}

// The short form, without calibration details; the result edit always shows it, and the second
// result is stored this way only when its serial equals the first one's.
QString shortText(const QString& time, const QString& serial, const QString& result)
{
    return time + QStringLiteral(", Lion Alcolmeter SD-400 №") + serial + QStringLiteral(", ") + result;
}

// The instrument of these tests was calibrated two weeks before the act.
const QByteArray Calibrated = "09:41  14/03/24  ";

// The first printout of every test here, and its texts.
const QByteArray FirstPrintout = BreathPrintout()
                                     .setSerial("123456D")
                                     .setResult("0.35")
                                     .setTestTime("12:40")
                                     .setCalibrationStamp(Calibrated)
                                     .build();
// What the act must hold after FirstPrintout: the instrument's "0.35" turned into "0.35 мг/л" with
// the printout's time and serial.
const QString DeviceFull = fullText(QStringLiteral("12:40"), QStringLiteral("123456D"), QStringLiteral("0.35 мг/л"));
// The same printout in short form, as FirstResultEdit shows it.
const QString DeviceShort = shortText(QStringLiteral("12:40"), QStringLiteral("123456D"), QStringLiteral("0.35 мг/л"));

// A second printout at a later time with a lower result; the serial decides between short and full
// storage, and the stamp can differ without changing that (earlySecondTestAsks passes another one
// and still expects the short form).
QByteArray secondPrintout(const QByteArray& serial, const QByteArray& calibration = Calibrated)
{
    return BreathPrintout()
        .setSerial(serial)
        .setResult("0.30")
        .setTestTime("13:02")
        .setCalibrationStamp(calibration)
        .build();
}

// What the act window showed while its breath-test dialog was up.
struct Seen
{
    // Set only inside the dialog handler, so it stays false when the click opened no dialog (the
    // early-question "No" path).
    bool shown = false;
    // The breath-test dialog's own title.
    QString dialogCaption;
    // The patient as the dialog's PatientEdit shows it, which must equal what was typed into the
    // act.
    QString patient;
    // The act's title while the dialog was up, which names the test and the patient.
    QString actCaption;
    // The journal's menu entry for the act at the same moment; it must track the act's title.
    QString menuText;
};

// Both test buttons are looked up by name each time, so a caller gets the live widget after any
// relayout.
QPushButton* testButton(TEditForm* act, BreathTest test)
{
    return child<QPushButton>(act, test == BreathTest::First ? "FirstTestButton" : "SecondTestButton");
}

// Presses the act's test button and plays script on the breath-test dialog it opens.
Seen runTest(Journal& j, TEditForm* act, BreathTest test, const std::function<void(TTestForm&)>& script)
{
    // Returned as is if no dialog opens, with shown false and empty texts.
    Seen seen;
    // Set up before the click, so the handler meets the dialog the click opens; everything
    // captured below is read while that dialog is still up.
    whenModal<TTestForm>(act, [&](TTestForm& dialog) {
        seen.shown = true;
        // Captured before the script runs, since the script closes the dialog and the act's title
        // goes back to Caption.
        seen.dialogCaption = dialog.windowTitle();
        seen.patient = dialog.findChild<QLineEdit*>(QStringLiteral("PatientEdit"))->text();
        seen.actCaption = act->windowTitle();
        seen.menuText = j.item(act)->text();
        // The script comes last and must close the dialog itself; otherwise the ModalWatchdog the
        // tests create reports it through watchdog.fired.
        script(dialog);
    });
    // Returns after the dialog has closed, so the caller sees the act's state after the test.
    testButton(act, test)->click();
    return seen;
}

// The instrument prints; once the dialog shows the values, they are kept with "Сохранить".
void printAndAccept(PseudoTerminal& pty, TTestForm& dialog, const QByteArray& printout)
{
    // A failed write ends the script here; QVERIFY returns from this void helper, leaving the
    // dialog open for the watchdog.
    QVERIFY(pty.send(printout, 64));
    // Waits up to 10 000 ms for the dialog to parse what the pseudo-terminal carried; Save is
    // pressed only after this, when there are values to keep.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.findChild<QLineEdit*>(QStringLiteral("StatusEdit"))->text(), Received, 10000);
    dialog.findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
}

// Refusal: the reason dialog's handler is set before Ignore is pressed, the same order as in
// runTest, so it fills the reason and saves when Ignore opens it.
void refuse(TTestForm& dialog, const QString& reason)
{
    whenModal<TRejectInfoForm>(&dialog, [reason](TRejectInfoForm& refusal) {
        refusal.findChild<QLineEdit*>(QStringLiteral("RejectInfoEdit"))->setText(reason);
        refusal.findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
    });
    dialog.findChild<QPushButton*>(QStringLiteral("IgnoreButton"))->click();
}

// The tooltips of a result's label and edit, compared as one list; both carry the stored text even
// where the edit shows the short one.
QStringList hints(TEditForm* act, const char* label, const char* edit)
{
    return { child<QLabel>(act, label)->toolTip(), child<QLineEdit>(act, edit)->toolTip() };
}

// The wait display is one label for the word and one for the time; they must show and hide
// together.
bool waitShown(TEditForm* act)
{
    const bool label = child<QLabel>(act, "WaitLabel")->isVisible();
    const bool time = child<QLabel>(act, "WaitTimeLabel")->isVisible();
    // A mismatch is recorded as a failure, and the function then returns false, since label &&
    // time is false whenever they differ.
    if (label != time)
        QTest::qFail("the two labels of the wait display differ", __FILE__, __LINE__);
    // True only when both labels are visible.
    return label && time;
}

// The act's one-second timer; tests stop it and call WaitTimeTimerTimer themselves after moving
// j.clock, so no real tick changes the label between checks.
QTimer* waitTimer(TEditForm* act)
{
    return child<QTimer>(act, "WaitTimeTimer");
}

// Closes an act without saving it.
void discard(Journal& j, TEditForm* act)
{
    // Closing an act with Save enabled is expected to raise one box answered No; with Save
    // disabled, one answered Yes; each test then checks that no expected box is left over.
    j.boxes.expect(child<QPushButton>(act, "SaveButton")->isEnabled() ? MessageBoxes::No : MessageBoxes::Yes);
    act->close();
}

} // namespace

// Each slot runs once per database engine from initTestCase_data, each with its own
// PseudoTerminal, Journal and act.
class TestBreathTests : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Every test runs on an SQLite file and on the PostgreSQL server.
    void initTestCase_data() { TestDb::addEngines(); }
    // Every row starts from the engine of its data row and from cleared settings, so nothing one
    // test writes reaches the next.
    void init()
    {
        TestDb::fetchGlobalEngine();
        TestEnvironment::clearSettings();
    }

    void bothTestsAccepted_data();
    void bothTestsAccepted();
    void refusals_data();
    void refusals();
    void cancelledTest_data();
    void cancelledTest();
    void portCannotBeOpened_data();
    void portCannotBeOpened();
    void waitDisplay_data();
    void waitDisplay();
    void waitColoursFollowTheRuleInForce_data();
    void waitColoursFollowTheRuleInForce();
    void earlySecondTestAsks_data();
    void earlySecondTestAsks();
    void newActThroughBothTestsToSave();
    void keyboardComesBack_data();
    void keyboardComesBack();

private:
    // A journal whose settings point both test ports at the pseudo-terminal, and a new act with a number.
    TEditForm* numberedAct(Journal& j, const PseudoTerminal& pty, int autoFloatTime = 15);
};

void TestBreathTests::initTestCase()
{
    TestEnvironment::setUp();
    quietOffscreenPlatform();
}

// The Setup row is changed before j.make(), so the journal built there reads the pseudo-terminal's
// path for both ports and the given waiting time.
TEditForm* TestBreathTests::numberedAct(Journal& j, const PseudoTerminal& pty, int autoFloatTime)
{
    j.db->exec(QStringLiteral("UPDATE Setup SET COMPort=?, COMPort2=?, AutoFloatTime=?"),
               { pty.path(), pty.path(), autoFloatTime });
    j.make();
    TEditForm* act = j.newAct();
    // Typing the name is what gives the act its number and enables the first test button, as
    // newActThroughBothTestsToSave shows key by key; a null act is passed back for the caller's
    // QVERIFY.
    if (act)
        type(child<QLineEdit>(act, "PatientEdit"), Patient);
    return act;
}

// Accepted tests with one breathalyzer and with two: the second result loses the device details only when
// the first result already has them. The captions follow each test while its dialog is up.
void TestBreathTests::bothTestsAccepted_data()
{
    QTest::addColumn<QByteArray>("secondSerial");
    QTest::addColumn<bool>("storedShort");

    // Same serial as FirstPrintout: the second result is stored short.
    QTest::newRow("same breathalyzer") << QByteArray("123456D") << true;
    // Another serial: the second result keeps its device details in full.
    QTest::newRow("another breathalyzer") << QByteArray("654321D") << false;
}

void TestBreathTests::bothTestsAccepted()
{
    QFETCH(QByteArray, secondSerial);
    QFETCH(bool, storedShort);

    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    Journal j;
    ModalWatchdog watchdog;
    // The act starts with the first test available and the second locked until a first result
    // exists.
    TEditForm* act = numberedAct(j, pty);
    QVERIFY(act);
    auto* first = testButton(act, BreathTest::First);
    auto* second = testButton(act, BreathTest::Second);
    QVERIFY(first->isEnabled());
    QVERIFY(!second->isEnabled());
    QCOMPARE(act->windowTitle(), Caption);
    // Each button has its picture, and another one while it cannot be pressed.
    for (QPushButton* button : { first, second }) {
        QVERIFY(!button->icon().isNull());
        // The Normal and Disabled pixmaps at 16 pixels must differ, so a locked button looks
        // locked.
        QVERIFY(button->icon().pixmap(16, QIcon::Normal).toImage()
                != button->icon().pixmap(16, QIcon::Disabled).toImage());
    }

    // Runs the first test to the end through the dialog and the pseudo-terminal.
    const Seen one = runTest(j, act, BreathTest::First, [&](TTestForm& d) { printAndAccept(pty, d, FirstPrintout); });
    QVERIFY(!watchdog.fired);
    QVERIFY(one.shown);
    QCOMPARE(one.dialogCaption, QStringLiteral("Первое исследование"));
    QCOMPARE(one.patient, Patient);
    // While the dialog is up, the act's title names the test and the patient, and the menu entry
    // follows it.
    QCOMPARE(one.actCaption, QStringLiteral("Первое исследование: ") + Patient);
    QCOMPARE(one.menuText, one.actCaption);
    // After the dialog closes, title and menu entry are back to Caption, and no TTestForm is left
    // as a child.
    QCOMPARE(act->windowTitle(), Caption);
    QCOMPARE(j.item(act)->text(), Caption);
    QVERIFY(act->findChildren<TTestForm*>().isEmpty());

    // The first result is stored in full, shown short, and both hints carry the full text.
    QCOMPARE(act->firstResult(), DeviceFull);
    QCOMPARE(act->firstSerial(), QStringLiteral("123456D"));
    QCOMPARE(child<QLineEdit>(act, "FirstResultEdit")->text(), DeviceShort);
    QCOMPARE(hints(act, "FirstResultLabel", "FirstResultEdit"), (QStringList{ DeviceFull, DeviceFull }));
    QVERIFY(act->secondResult().isEmpty());
    // After a first result: first button locked, second unlocked, wait display and timer running,
    // countdown 15 × 60 = 900 s from the AutoFloatTime of 15 set in numberedAct, and Save locked
    // while the second test is due.
    QVERIFY(!first->isEnabled());
    QVERIFY(second->isEnabled());
    QVERIFY(waitShown(act));
    QVERIFY(waitTimer(act)->isActive());
    QCOMPARE(act->floatMinutes(), 15);
    QCOMPARE(act->floatCountdown(), 15 * 60);
    QVERIFY(!child<QPushButton>(act, "SaveButton")->isEnabled());

    // The second test in its time: no question comes first.
    j.clock.set(Started.addSecs(16 * 60));
    const Seen two = runTest(j, act, BreathTest::Second,
                             [&](TTestForm& d) { printAndAccept(pty, d, secondPrintout(secondSerial)); });
    QVERIFY(!watchdog.fired);
    QVERIFY(two.shown);
    // The dialog's own title for the second test is compared exactly as the dialog sets it.
    QCOMPARE(two.dialogCaption, QStringLiteral("Второе иследование"));
    QCOMPARE(two.patient, Patient);
    QCOMPARE(two.actCaption, QStringLiteral("Второе исследование: ") + Patient);
    QCOMPARE(two.menuText, two.actCaption);
    QCOMPARE(act->windowTitle(), Caption);
    QCOMPARE(j.item(act)->text(), Caption);

    const QString serial = QString::fromLatin1(secondSerial);
    const QString full = fullText(QStringLiteral("13:02"), serial, QStringLiteral("0.30 мг/л"));
    const QString brief = shortText(QStringLiteral("13:02"), serial, QStringLiteral("0.30 мг/л"));
    // Same serial: the short form (time, serial, result) is stored; another serial: the full form
    // with the calibration details.
    QCOMPARE(act->secondResult(), storedShort ? brief : full);
    QCOMPARE(act->firstResult(), DeviceFull);
    // Whatever is stored, the edit shows the short form and both hints the full one.
    QCOMPARE(child<QLineEdit>(act, "SecondResultEdit")->text(), brief);
    QCOMPARE(hints(act, "SecondResultLabel", "SecondResultEdit"), (QStringList{ full, full }));
    // With both results, both buttons are locked, the wait display is hidden and its timer
    // stopped, and no box was raised on the way.
    QVERIFY(!first->isEnabled());
    QVERIFY(!second->isEnabled());
    QVERIFY(!waitShown(act));
    QVERIFY(!waitTimer(act)->isActive());
    QVERIFY(j.boxes.asked().isEmpty());

    // The act is left unsaved; any box it raises must have been expected.
    discard(j, act);
    QCOMPARE(j.boxes.pending(), 0);
}

// A refused first test ends the tests; a refused second one ends the wait.
void TestBreathTests::refusals_data()
{
    QTest::addColumn<bool>("firstRefused");
    // Refusing the first test ends both tests at once; refusing the second ends the wait.
    QTest::newRow("first refused") << true;
    QTest::newRow("second refused") << false;
}

void TestBreathTests::refusals()
{
    QFETCH(bool, firstRefused);

    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    Journal j;
    ModalWatchdog watchdog;
    TEditForm* act = numberedAct(j, pty);
    QVERIFY(act);
    const QString reason = QStringLiteral("не может выдохнуть");

    // A refused first test fills the second result with NotDone, so there is no second test to
    // run.
    if (firstRefused) {
        QVERIFY(runTest(j, act, BreathTest::First, [&](TTestForm& d) { refuse(d, reason); }).shown);
        QCOMPARE(act->firstResult(), Refusal + reason);
        QCOMPARE(child<QLineEdit>(act, "FirstResultEdit")->text(), reason);
        QCOMPARE(hints(act, "FirstResultLabel", "FirstResultEdit"),
                 (QStringList{ Refusal + reason, Refusal + reason }));
        QCOMPARE(act->secondResult(), NotDone);
        QCOMPARE(child<QLineEdit>(act, "SecondResultEdit")->text(), NotDone);
        QCOMPARE(hints(act, "SecondResultLabel", "SecondResultEdit"), (QStringList{ NotDone, NotDone }));
    } else {
        // The first test is accepted through the dialog, then the clock moves past the 15 minutes
        // so the second press asks nothing before the refusal.
        QVERIFY(runTest(j, act, BreathTest::First, [&](TTestForm& d) { printAndAccept(pty, d, FirstPrintout); }).shown);
        QVERIFY(waitShown(act));
        j.clock.set(Started.addSecs(16 * 60));
        QVERIFY(runTest(j, act, BreathTest::Second, [&](TTestForm& d) { refuse(d, reason); }).shown);
        QCOMPARE(act->firstResult(), DeviceFull);
        QCOMPARE(act->secondResult(), Refusal + reason);
        QCOMPARE(child<QLineEdit>(act, "SecondResultEdit")->text(), reason);
        QCOMPARE(hints(act, "SecondResultLabel", "SecondResultEdit"),
                 (QStringList{ Refusal + reason, Refusal + reason }));
        // A refused second test stops the wait timer just as an accepted one does.
        QVERIFY(!waitTimer(act)->isActive());
    }
    QVERIFY(!watchdog.fired);
    QCOMPARE(act->windowTitle(), Caption);
    // Whichever test was refused, both buttons end locked and the wait display hidden.
    QVERIFY(!testButton(act, BreathTest::First)->isEnabled());
    QVERIFY(!testButton(act, BreathTest::Second)->isEnabled());
    QVERIFY(!waitShown(act));
    QVERIFY(j.boxes.asked().isEmpty());

    // With both results there the findings alone decide the Save button.
    fillFindings(act, false);
    // fillFindings with false is still enough here, so the Save button depends on the findings and
    // not on a result kind.
    QVERIFY(child<QPushButton>(act, "SaveButton")->isEnabled());
    discard(j, act);
    QCOMPARE(j.boxes.pending(), 0);
}

// The dialog cancelled, before or after a printout: only "Yes" to its question hands the values over;
// otherwise the act stays as it was and the test can be run again.
void TestBreathTests::cancelledTest_data()
{
    // withRecord: a printout reaches the dialog before Cancel; answer: what the question gets
    // (NoButton means no question is expected); taken: whether the act keeps the values.
    QTest::addColumn<bool>("withRecord");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("taken");

    // Cancel before any printout raises no question, and nothing is handed over.
    QTest::newRow("before a printout") << false << int(MessageBoxes::NoButton) << false;
    QTest::newRow("after a printout, Yes") << true << int(MessageBoxes::Yes) << true;
    QTest::newRow("after a printout, No") << true << int(MessageBoxes::No) << false;
    // Cancel as the answer keeps the dialog up; a second Cancel asks again and is answered No.
    QTest::newRow("after a printout, Cancel then No") << true << int(MessageBoxes::Cancel) << false;
}

void TestBreathTests::cancelledTest()
{
    QFETCH(bool, withRecord);
    QFETCH(int, answer);
    QFETCH(bool, taken);

    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    Journal j;
    ModalWatchdog watchdog;
    TEditForm* act = numberedAct(j, pty);
    QVERIFY(act);

    // Set inside the script, while the dialog can still be looked at after the first Cancel.
    bool stayedOpen = false;
    const Seen seen = runTest(j, act, BreathTest::First, [&](TTestForm& d) {
        auto* cancel = d.findChild<QPushButton*>(QStringLiteral("CancelButton"));
        // The question only comes after a printout has been received, so its expected answer is
        // registered just before the Cancel press.
        if (withRecord) {
            QVERIFY(pty.send(FirstPrintout, 64));
            QTRY_COMPARE_WITH_TIMEOUT(d.findChild<QLineEdit*>(QStringLiteral("StatusEdit"))->text(), Received, 10000);
            j.boxes.expect(MessageBoxes::Button(answer), Question);
        }
        cancel->click();
        // After Cancel as the answer the dialog must still be visible; the second press, answered
        // No, closes it.
        if (answer == MessageBoxes::Cancel) {
            stayedOpen = d.isVisible();
            j.boxes.expect(MessageBoxes::No, Question);
            cancel->click();
        }
    });
    QVERIFY(!watchdog.fired);
    QVERIFY(seen.shown);
    QCOMPARE(j.boxes.pending(), 0);
    // Only the Cancel row may have kept the dialog open after the first press.
    QCOMPARE(stayedOpen, answer == MessageBoxes::Cancel);
    QCOMPARE(act->windowTitle(), Caption);
    QCOMPARE(j.item(act)->text(), Caption);
    QVERIFY(act->findChildren<TTestForm*>().isEmpty());

    // Yes hands over the same values a Save would: full first result, short edit, second test
    // unlocked, wait shown.
    if (taken) {
        QCOMPARE(act->firstResult(), DeviceFull);
        QCOMPARE(child<QLineEdit>(act, "FirstResultEdit")->text(), DeviceShort);
        QVERIFY(testButton(act, BreathTest::Second)->isEnabled());
        QVERIFY(waitShown(act));
    } else {
        // Otherwise the act is untouched, tooltip included, and the first test can be pressed
        // again.
        QVERIFY(act->firstResult().isEmpty());
        QVERIFY(child<QLineEdit>(act, "FirstResultEdit")->text().isEmpty());
        QVERIFY(child<QLineEdit>(act, "FirstResultEdit")->toolTip().isEmpty());
        QVERIFY(testButton(act, BreathTest::First)->isEnabled());
        QVERIFY(!testButton(act, BreathTest::Second)->isEnabled());
        QVERIFY(!waitShown(act));

        // Run again, this time to the end.
        QVERIFY(runTest(j, act, BreathTest::First, [&](TTestForm& d) { printAndAccept(pty, d, FirstPrintout); }).shown);
        QCOMPARE(act->firstResult(), DeviceFull);
        QVERIFY(testButton(act, BreathTest::Second)->isEnabled());
    }
    discard(j, act);
    QCOMPARE(j.boxes.pending(), 0);
}

// A port that does not open: the dialog's own warning and nothing else; the act, its caption and its
// buttons stay as they were.
void TestBreathTests::portCannotBeOpened_data()
{
    // second: the failing press is the second test; held: the port exists but another line holds
    // it, instead of paths that do not exist.
    QTest::addColumn<bool>("second");
    QTest::addColumn<bool>("held");

    QTest::newRow("first test, no such port") << false << false;
    QTest::newRow("first test, port held by another program") << false << true;
    QTest::newRow("second test, no such port") << true << false;
    QTest::newRow("second test, port held by another program") << true << true;
}

void TestBreathTests::portCannotBeOpened()
{
    QFETCH(bool, second);
    QFETCH(bool, held);

    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    Journal j;
    ModalWatchdog watchdog;
    TEditForm* act = numberedAct(j, pty);
    QVERIFY(act);
    // The first result is put straight into the act and the clock moved past 15 minutes, so the
    // second press reaches the port without a question first.
    if (second) {
        act->ApplyTestOutcome(BreathTest::First,
                              BreathTestOutcome::accepted(DeviceFull, DeviceShort, QStringLiteral("123456D")));
        j.clock.set(Started.addSecs(16 * 60));
    }

    // A second line opened on the pseudo-terminal keeps it busy for the dialog's open attempt.
    SerialLine other;
    if (held)
        QVERIFY(other.open(pty.path()));
    else
        j.db->exec(QStringLiteral("UPDATE Setup SET COMPort=?, COMPort2=?"),
                   { QStringLiteral("/nonexistent/COM7"), QStringLiteral("/nonexistent/COM8") });

    // The act's state before the press, compared afterwards: a failed open must change none of it.
    const QString firstBefore = act->firstResult();
    const bool firstEnabled = testButton(act, BreathTest::First)->isEnabled();
    const bool secondEnabled = testButton(act, BreathTest::Second)->isEnabled();
    const bool waiting = waitShown(act);
    QString captionAtBox;
    // Records the act's title when the warning appears, to show the test caption was not set
    // before the port failed.
    j.boxes.onShow = [&](const MessageBoxes::Request&) { captionAtBox = act->windowTitle(); };
    j.boxes.expect(MessageBoxes::Ok, QStringLiteral("Ошибка открытия COM порта!"));
    testButton(act, second ? BreathTest::Second : BreathTest::First)->click();

    QVERIFY(!watchdog.fired);
    // Exactly one box: the warning, with its caption, warning icon and the act as parent.
    QCOMPARE(j.boxes.asked().size(), 1);
    const MessageBoxes::Request& box = j.boxes.asked().first();
    QCOMPARE(box.caption, QStringLiteral("Внимание!"));
    QCOMPARE(box.icon, MessageBoxes::Icon::Warning);
    QCOMPARE(box.parent, static_cast<QWidget*>(act));
    QCOMPARE(captionAtBox, Caption);
    // No dialog child remains, and title and menu entry are Caption both at the box and after it.
    QVERIFY(act->findChildren<TTestForm*>().isEmpty());
    QCOMPARE(act->windowTitle(), Caption);
    QCOMPARE(j.item(act)->text(), Caption);
    QCOMPARE(act->firstResult(), firstBefore);
    // The second result stays empty in all four rows, including those where the first was already
    // set.
    QVERIFY(act->secondResult().isEmpty());
    QCOMPARE(testButton(act, BreathTest::First)->isEnabled(), firstEnabled);
    QCOMPARE(testButton(act, BreathTest::Second)->isEnabled(), secondEnabled);
    QCOMPARE(waitShown(act), waiting);
    // The failed attempt leaves the other program's line open.
    if (held)
        QVERIFY(other.isOpen());

    // Cleared before discard, so the closing box does not call into this test's locals.
    j.boxes.onShow = nullptr;
    discard(j, act);
    QCOMPARE(j.boxes.pending(), 0);
}

// The time since the first test, moved on by the program's clock: its colour by the minutes, and the
// window brought back once when the waiting time of the settings is over (never with "Нет").
void TestBreathTests::waitDisplay_data()
{
    QTest::addColumn<int>("autoFloatTime");
    // Waiting time of 15 minutes: one raise at 00:15:00.
    QTest::newRow("15 minutes") << 15;
    // 0 stands for "Нет": the countdown still runs but the window is never raised.
    QTest::newRow("Нет") << 0;
}

void TestBreathTests::waitDisplay()
{
    QFETCH(int, autoFloatTime);

    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    Journal j;
    TEditForm* act = numberedAct(j, pty, autoFloatTime);
    QVERIFY(act);
    QTimer* timer = waitTimer(act);
    QVERIFY(timer->isActive());
    // One tick per second; the label shows seconds, so it is checked at that rate.
    QCOMPARE(timer->interval(), 1000);
    // The ticks of this test are its own.
    timer->stop();
    auto* time = child<QLabel>(act, "WaitTimeLabel");
    const auto colour = [time] { return time->palette().color(QPalette::WindowText); };

    // Before the first test the count goes on unseen.
    j.clock.set(Started.addSecs(125));
    // A tick before any first result leaves the wait display hidden.
    act->WaitTimeTimerTimer();
    QVERIFY(!waitShown(act));

    // The first test comes 300 s after Started; every later step counts from this moment.
    const QDateTime tested = Started.addSecs(300);
    j.clock.set(tested);
    act->ApplyTestOutcome(BreathTest::First,
                          BreathTestOutcome::accepted(DeviceFull, DeviceShort, QStringLiteral("123456D")));
    QVERIFY(waitShown(act));
    // Applying the first result starts the timer again, so it is stopped once more for the
    // hand-driven steps.
    QVERIFY(timer->isActive());
    timer->stop();
    // The display starts from zero at the first test, not at Started.
    QCOMPARE(time->text(), QStringLiteral("00:00:00"));
    // floatMinutes follows the setting and floatCountdown holds it in seconds: 15 gives 900, 0
    // gives 0.
    QCOMPARE(act->floatMinutes(), autoFloatTime);
    QCOMPARE(act->floatCountdown(), autoFloatTime * 60);

    struct Step
    {
        int seconds;
        const char* text;
        QColor colour;
    };
    // The text counts whole hours, but the colour follows the minutes within the hour: 3600 s is
    // Early again and 4500 s ("01:15:00") Due; 11:21:07 is Late at 21 minutes.
    const Step steps[] = {
        { 1, "00:00:01", Early },
        { 14 * 60 + 59, "00:14:59", Early },
        { 15 * 60, "00:15:00", Due },
        { 15 * 60 + 1, "00:15:01", Due },
        { 19 * 60 + 59, "00:19:59", Due },
        { 20 * 60, "00:20:00", Late },
        { 3599, "00:59:59", Late },
        { 3600, "01:00:00", Early },
        { 3600 + 15 * 60, "01:15:00", Due },
        { 11 * 3600 + 21 * 60 + 7, "11:21:07", Late },
    };
    // Minimised first, so a raise shows as the window no longer being minimised.
    act->showMinimized();
    QVERIFY(act->isMinimized());
    int raises = 0;
    for (const Step& step : steps) {
        j.clock.set(tested.addSecs(step.seconds));
        act->WaitTimeTimerTimer();
        const QByteArray at = QByteArray(step.text);
        QVERIFY2(time->text() == QLatin1String(step.text), at.constData());
        QVERIFY2(colour() == step.colour, at.constData());
        // The countdown is the setting minus the elapsed seconds and goes below zero: with 15
        // minutes, 3600 s gives 900 − 3600 = −2700.
        QVERIFY2(act->floatCountdown() == autoFloatTime * 60 - step.seconds, at.constData());
        // A raise is allowed only with a waiting time and only at the step equal to it: 15 × 60 =
        // 900 s.
        if (!act->isMinimized()) {
            ++raises;
            QVERIFY2(autoFloatTime > 0 && step.seconds == autoFloatTime * 60, at.constData());
            // Minimised again: it must stay so from now on.
            act->showMinimized();
        }
    }
    // Exactly one raise over all steps with 15 minutes, none with "Нет".
    QCOMPARE(raises, autoFloatTime > 0 ? 1 : 0);

    // The clock set back and past the moment again: still only the one raise.
    j.clock.set(tested.addSecs(60));
    act->WaitTimeTimerTimer();
    j.clock.set(tested.addSecs(16 * 60));
    act->WaitTimeTimerTimer();
    // Passing 15 minutes a second time does not raise again.
    QVERIFY(act->isMinimized());

    // Restored before the second result, which hides the wait display and stops its timer.
    act->showNormal();
    act->ApplyTestOutcome(BreathTest::Second, BreathTestOutcome::refusal(QStringLiteral("устал")));
    QVERIFY(!waitShown(act));
    QVERIFY(!timer->isActive());
    discard(j, act);
    QCOMPARE(j.boxes.pending(), 0);
}

// The colours of the wait by the rule in force on the day of the first test: red from 20 minutes for a first
// test before 1 September 2025, from 25 minutes on and after that day, whatever day the wait runs into.
void TestBreathTests::waitColoursFollowTheRuleInForce_data()
{
    QTest::addColumn<QDateTime>("tested");
    QTest::addColumn<int>("latest");

    // latest is the minute at which the label turns Late for a first test on that day.
    QTest::newRow("31 August 2025") << QDateTime(QDate(2025, 8, 31), QTime(10, 0)) << 20;
    // The wait starts at 23:50 and crosses midnight, yet the rule of the first test's day still
    // gives Late from 20 minutes.
    QTest::newRow("31 August 2025, waiting past midnight") << QDateTime(QDate(2025, 8, 31), QTime(23, 50)) << 20;
    QTest::newRow("1 September 2025") << QDateTime(QDate(2025, 9, 1), QTime(0, 5)) << 25;
    QTest::newRow("1 September 2026") << QDateTime(QDate(2026, 9, 1), QTime(9, 30)) << 25;
}

void TestBreathTests::waitColoursFollowTheRuleInForce()
{
    QFETCH(QDateTime, tested);
    QFETCH(int, latest);

    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    Journal j;
    // A waiting time of 0, so no raise happens during the steps.
    TEditForm* act = numberedAct(j, pty, 0);
    QVERIFY(act);
    j.clock.set(tested);
    act->ApplyTestOutcome(BreathTest::First,
                          BreathTestOutcome::accepted(DeviceFull, DeviceShort, QStringLiteral("123456D")));
    // Stopped so only the hand-driven ticks below set the label.
    waitTimer(act)->stop();
    auto* time = child<QLabel>(act, "WaitTimeLabel");

    const struct
    {
        int seconds;
        const char* text;
    } steps[] = { { 14 * 60 + 59, "00:14:59" }, { 15 * 60, "00:15:00" },      { 19 * 60 + 59, "00:19:59" },
                  { 20 * 60, "00:20:00" },      { 24 * 60 + 59, "00:24:59" }, { 25 * 60, "00:25:00" } };
    for (const auto& step : steps) {
        j.clock.set(tested.addSecs(step.seconds));
        act->WaitTimeTimerTimer();
        // With latest 20, 1200 s is Late; with latest 25 it is still Due until 1500 s. Below 900 s
        // it is always Early.
        const QColor expected = step.seconds < 15 * 60 ? Early : step.seconds < latest * 60 ? Due : Late;
        QVERIFY2(time->text() == QLatin1String(step.text), step.text);
        QVERIFY2(time->palette().color(QPalette::WindowText) == expected, step.text);
    }
    discard(j, act);
    QCOMPARE(j.boxes.pending(), 0);
}

// "Второе исследование" pressed before 15 minutes have passed since the first test asks first, with the
// interval of the rule in force on the first test's day: "Нет" leaves the act as it was, "Да" runs the test.
// From 15 minutes on, and after the latest moment too, the test runs without a question.
void TestBreathTests::earlySecondTestAsks_data()
{
    QTest::addColumn<QDateTime>("tested");
    // Minutes in the question are whole minutes rounded down: 7 × 60 + 30 = 450 s reads "7", and
    // 14 × 60 + 59 reads "14".
    QTest::addColumn<int>("after"); // seconds from the first test to the press
    QTest::addColumn<int>("answer"); // NoButton: no question
    QTest::addColumn<QString>("question");

    const QDateTime august(QDate(2025, 8, 31), QTime(10, 0));
    const QDateTime september(QDate(2025, 9, 1), QTime(10, 0));
    // The interval in the question is the rule of the first test's day: 15–20 or 15–25 minutes.
    const auto asked = [](int minutes, const char* interval) {
        return QStringLiteral("С момента первого исследования прошло %1 мин. Повторное исследование проводится через "
                              "%2 минут. Провести его сейчас?")
            .arg(minutes)
            .arg(QString::fromUtf8(interval));
    };
    QTest::newRow("1 September, at once, Нет") << september << 0 << int(MessageBoxes::No) << asked(0, "15–25");
    QTest::newRow("1 September, 14:59, Нет")
        << september << 14 * 60 + 59 << int(MessageBoxes::No) << asked(14, "15–25");
    QTest::newRow("1 September, 14:59, Да")
        << september << 14 * 60 + 59 << int(MessageBoxes::Yes) << asked(14, "15–25");
    QTest::newRow("31 August, 10 minutes, Да") << august << 10 * 60 << int(MessageBoxes::Yes) << asked(10, "15–20");
    QTest::newRow("31 August, 7 minutes, Нет") << august << 7 * 60 + 30 << int(MessageBoxes::No) << asked(7, "15–20");
    // From exactly 15 minutes on no question comes, even past the latest moment (20:00 or 25:00).
    QTest::newRow("1 September, 15:00") << september << 15 * 60 << int(MessageBoxes::NoButton) << QString();
    QTest::newRow("31 August, 20:00") << august << 20 * 60 << int(MessageBoxes::NoButton) << QString();
    QTest::newRow("1 September, 25:00") << september << 25 * 60 << int(MessageBoxes::NoButton) << QString();
}

void TestBreathTests::earlySecondTestAsks()
{
    QFETCH(QDateTime, tested);
    QFETCH(int, after);
    QFETCH(int, answer);
    QFETCH(QString, question);

    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    Journal j;
    ModalWatchdog watchdog;
    TEditForm* act = numberedAct(j, pty);
    QVERIFY(act);
    // The first result is applied at the row's moment, then the clock moves by after and one tick
    // sets the label, saved to check that No leaves it alone.
    j.clock.set(tested);
    act->ApplyTestOutcome(BreathTest::First,
                          BreathTestOutcome::accepted(DeviceFull, DeviceShort, QStringLiteral("123456D")));
    j.clock.set(tested.addSecs(after));
    act->WaitTimeTimerTimer();
    const QString waited = child<QLabel>(act, "WaitTimeLabel")->text();
    // Whether the act was modified before the press, to show a No adds no change.
    const bool modified = act->isModified();

    // Any question is registered before the press, since it comes during the click.
    if (answer != MessageBoxes::NoButton)
        j.boxes.expect(MessageBoxes::Button(answer), question);
    // The test runs on Yes and when no question is asked; only No stops it.
    const bool runs = answer != MessageBoxes::No;
    Seen seen;
    if (runs) {
        seen = runTest(j, act, BreathTest::Second,
                       [&](TTestForm& d) { printAndAccept(pty, d, secondPrintout("123456D", "09:41  01/03/25  ")); });
    } else {
        testButton(act, BreathTest::Second)->click();
        // With No, the click returns without any dialog.
        QVERIFY(act->findChildren<TTestForm*>().isEmpty());
    }
    QVERIFY(!watchdog.fired);
    QCOMPARE(j.boxes.pending(), 0);
    if (answer != MessageBoxes::NoButton) {
        QCOMPARE(j.boxes.asked().size(), 1);
        const MessageBoxes::Request& box = j.boxes.asked().first();
        QCOMPARE(box.text, question);
        // The question offers only Yes and No, with the act as parent.
        QCOMPARE(box.buttons, MessageBoxes::Buttons(MessageBoxes::Yes | MessageBoxes::No));
        QCOMPARE(box.parent, static_cast<QWidget*>(act));
    } else {
        QVERIFY(j.boxes.asked().isEmpty());
    }
    QCOMPARE(seen.shown, runs);
    QCOMPARE(act->firstResult(), DeviceFull);
    QCOMPARE(act->windowTitle(), Caption);
    if (runs) {
        QCOMPARE(act->secondResult(),
                 shortText(QStringLiteral("13:02"), QStringLiteral("123456D"), QStringLiteral("0.30 мг/л")));
        QVERIFY(!testButton(act, BreathTest::Second)->isEnabled());
        QVERIFY(!waitShown(act));
        QVERIFY(!waitTimer(act)->isActive());
    } else {
        // As it was: the second test still to do, the wait still counting from the first test.
        QVERIFY(act->secondResult().isEmpty());
        QVERIFY(child<QLineEdit>(act, "SecondResultEdit")->text().isEmpty());
        QVERIFY(testButton(act, BreathTest::Second)->isEnabled());
        QVERIFY(waitShown(act));
        QVERIFY(waitTimer(act)->isActive());
        // Nothing changed: the next tick shows the same wait time and the countdown is 900 −
        // after, since numberedAct set 15 minutes.
        QCOMPARE(act->isModified(), modified);
        act->WaitTimeTimerTimer();
        QCOMPARE(child<QLabel>(act, "WaitTimeLabel")->text(), waited);
        QCOMPARE(act->floatCountdown(), 15 * 60 - after);
    }
    discard(j, act);
    QCOMPARE(j.boxes.pending(), 0);
}

// From the first letter of the name through both tests on the instrument to a finished save: the row in
// Acts holds both result texts.
void TestBreathTests::newActThroughBothTestsToSave()
{
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    Journal j;
    ModalWatchdog watchdog;
    // Set here instead of through numberedAct, because this test types the name itself to see when
    // the number and the first button appear.
    j.db->exec(QStringLiteral("UPDATE Setup SET COMPort=?, COMPort2=?, AutoFloatTime=15"), { pty.path(), pty.path() });
    j.make();
    QPointer<TEditForm> act = j.newAct();
    QVERIFY(act);
    auto* patient = child<QLineEdit>(act, "PatientEdit");
    // Before any letter of the name the first test cannot be run.
    QVERIFY(!testButton(act, BreathTest::First)->isEnabled());
    // The first letter alone gives the act number 57 and unlocks the first test.
    keyClicks(patient, Patient.left(1));
    QCOMPARE(act->number(), 57);
    QVERIFY(testButton(act, BreathTest::First)->isEnabled());
    keyClicks(patient, Patient.mid(1));
    fillFindings(act, true);

    QVERIFY(runTest(j, act, BreathTest::First, [&](TTestForm& d) { printAndAccept(pty, d, FirstPrintout); }).shown);
    auto* save = child<QPushButton>(act, "SaveButton");
    // Save stays locked between the two tests.
    QVERIFY(!save->isEnabled());
    j.clock.set(Started.addSecs(16 * 60));
    QVERIFY(runTest(j, act, BreathTest::Second, [&](TTestForm& d) {
                printAndAccept(pty, d, secondPrintout("123456D"));
            }).shown);
    QVERIFY(!watchdog.fired);
    QVERIFY(save->isEnabled());
    // With both results Save is enabled but labelled as a postponement until a result is chosen;
    // index 1 turns it into a real save.
    QCOMPARE(save->text(), QStringLiteral("Отложить"));
    child<QComboBox>(act, "ResultComboBox")->setCurrentIndex(1);
    QCOMPARE(save->text(), QStringLiteral("Сохранить"));

    // The save moment is set so EndTime can be compared exactly.
    j.clock.set(Finished);
    save->click();
    QVERIFY(j.boxes.asked().isEmpty());
    // The QPointer becomes null once the saved act's window is gone; no box was raised on the way.
    QTRY_VERIFY(!act);

    // One row in Acts, holding the number, the patient, the full first result, the short second
    // one and the chosen result.
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts")), 1);
    QSqlQuery q = j.db->run(QStringLiteral("SELECT ID FROM Acts"));
    QVERIFY(q.next());
    const QVariantMap row = actRow(*j.db, q.value(0).toLongLong());
    QCOMPARE(row.value(QStringLiteral("Number")).toInt(), 57);
    QCOMPARE(row.value(QStringLiteral("Patient")).toString(), Patient);
    QCOMPARE(row.value(QStringLiteral("FirstResult")).toString(), DeviceFull);
    QCOMPARE(row.value(QStringLiteral("SecondResult")).toString(),
             shortText(QStringLiteral("13:02"), QStringLiteral("123456D"), QStringLiteral("0.30 мг/л")));
    QCOMPARE(row.value(QStringLiteral("Result")).toString(), QStringLiteral("Установлено состояние опьянения"));
    QCOMPARE(row.value(QStringLiteral("ResultVal")).toInt(), 1);
    QCOMPARE(row.value(QStringLiteral("EndTime")).toDateTime(), Finished);
}

// However the breath-test dialog closes, the act is the window typed into again and the keyboard is back
// where the user was: in the field, when the button was pressed with the mouse (it takes no focus that
// way) or from the keyboard and is disabled now; on the button, when it was pressed from the keyboard and
// can be pressed again. What is typed next lands there, not in the name or another field.
void TestBreathTests::keyboardComesBack_data()
{
    QTest::addColumn<bool>("second");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("fromKeyboard");

    for (const bool second : { false, true }) {
        for (const char* ending : { "cancel", "save", "yes", "refusal" }) {
            // Every ending of either test, pressed with the mouse: eight rows.
            QTest::addRow("%s test, %s, mouse", second ? "second" : "first", ending)
                << second << QString::fromLatin1(ending) << false;
        }
    }
    // Three rows pressed from the keyboard: one where the button stays enabled (cancel) and two
    // where it ends locked.
    QTest::newRow("first test, cancel, keyboard") << false << QStringLiteral("cancel") << true;
    QTest::newRow("first test, save, keyboard") << false << QStringLiteral("save") << true;
    QTest::newRow("second test, refusal, keyboard") << true << QStringLiteral("refusal") << true;
}

void TestBreathTests::keyboardComesBack()
{
    QFETCH(bool, second);
    QFETCH(QString, ending);
    QFETCH(bool, fromKeyboard);

    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    Journal j;
    ModalWatchdog watchdog;
    TEditForm* act = numberedAct(j, pty);
    QVERIFY(act);
    auto* patient = child<QLineEdit>(act, "PatientEdit");
    // The field the user was typing in: on the first page for the first test, on the second page
    // for the second.
    QWidget* field = child<QWidget>(act, "HomeAddrEdit");
    if (second) {
        // For the second test the first result is applied directly and the clock moved past 15
        // minutes, so no question comes before the dialog.
        act->ApplyTestOutcome(BreathTest::First,
                              BreathTestOutcome::accepted(DeviceFull, DeviceShort, QStringLiteral("123456D")));
        child<QTabWidget>(act, "PageControl")->setCurrentIndex(1);
        field = child<QWidget>(act, "StepComboBox");
        j.clock.set(Started.addSecs(16 * 60));
    }
    QPushButton* button = testButton(act, second ? BreathTest::Second : BreathTest::First);
    QVERIFY(button->isEnabled());
    // TabFocus: the button takes focus from Tab but not from a mouse click, so a mouse press
    // leaves focus in the field.
    QCOMPARE(button->focusPolicy(), Qt::TabFocus);
    act->activateWindow();
    // The act must be the active window, else typed keys would not reach the field.
    QTRY_VERIFY(act->isActiveWindow());
    field->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), field);
    // A null widget sends the keys to the widget with focus, proving the field has it.
    keyClicks(nullptr, QStringLiteral("ул. Лесная"));
    QCOMPARE(textOf(field), QStringLiteral("ул. Лесная"));

    bool shown = false;
    whenModal<TTestForm>(act, [&](TTestForm& d) {
        shown = true;
        // The four endings: Cancel without a printout, Save after one, Escape after one answered
        // Yes, and a refusal.
        if (ending == QLatin1String("cancel")) {
            d.findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
        } else if (ending == QLatin1String("save")) {
            printAndAccept(pty, d, FirstPrintout);
        } else if (ending == QLatin1String("yes")) {
            QVERIFY(pty.send(FirstPrintout, 64));
            QTRY_COMPARE_WITH_TIMEOUT(d.findChild<QLineEdit*>(QStringLiteral("StatusEdit"))->text(), Received, 10000);
            j.boxes.expect(MessageBoxes::Yes, Question);
            // Escape works like Cancel, so the question appears and is answered Yes.
            QTest::keyClick(&d, Qt::Key_Escape);
        } else {
            refuse(d, QStringLiteral("отказался"));
        }
    });
    // From the keyboard the button is given Tab focus first, then pressed with Space.
    if (fromKeyboard) {
        button->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
        QTest::keyClick(button, Qt::Key_Space);
    } else {
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QVERIFY(!watchdog.fired);
    QVERIFY(shown);
    QCOMPARE(j.boxes.pending(), 0);
    // Only a plain cancel leaves the button enabled; every other ending locks it.
    QCOMPARE(button->isEnabled(), ending == QLatin1String("cancel"));

    // Focus goes back to the button only when it was pressed from the keyboard and can be pressed
    // again; otherwise to the field.
    QWidget* expected = fromKeyboard && button->isEnabled() ? static_cast<QWidget*>(button) : field;
    QTRY_VERIFY(act->isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget(), expected);
    // Typing again continues the field's text, so focus is really there and not in the name.
    if (expected == field) {
        keyClicks(nullptr, QStringLiteral(", д. 1"));
        QCOMPARE(textOf(field), QStringLiteral("ул. Лесная, д. 1"));
    }
    // The name was not touched by any of the typing.
    QCOMPARE(patient->text(), Patient);
    discard(j, act);
    QCOMPARE(j.boxes.pending(), 0);
}

QTEST_MAIN(TestBreathTests)
#include "tst_breathtests.moc"
