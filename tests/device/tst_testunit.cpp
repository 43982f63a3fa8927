// The breath-test dialog over a real pseudo-terminal: the printout written on the master side in small
// pieces, the dialog on the offscreen platform, message boxes answered from a script.
#include "ModalRunner.h"
#include "PseudoTerminal.h"
#include "ScriptedMessageBoxes.h"
#include "TestEnvironment.h"
#include "device/BreathPrintout.h"
#include "device/Rejectinfounit.h"
#include "device/SerialLine.h"
#include "device/Testunit.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/ioctl.h>

using Layout = BreathPrintout::Layout;

namespace {

// Text colour used for the waiting status, the lost-line and port-not-opening texts, and results
// from the 0.49 rows upwards; it is compared exactly with the edit's Text palette role, so the
// dialog and these values must change together.
const QColor Red(255, 99, 94);
// Colour of the status once a valid record is in, and of the 0.00 result.
const QColor Green(0, 128, 0);
// Result colour of the marked 0.16 row, between the green of 0.00 and the red of 0.49 and above.
const QColor Blue(61, 135, 255);
// Status colour when the calibration warning replaces the received text.
const QColor Orange(230, 115, 0);
// Status text from the moment the port opens until a valid record arrives; it also comes back
// after a cancelled refusal and after a retry with no values kept.
const QString Waiting = QStringLiteral("ОЖИДАНИЕ РЕЗУЛЬТАТОВ ТЕСТИРОВАНИЯ");
// Status text once a valid record has been shown; a QTRY on it is how most tests wait for a
// printout to be taken.
const QString Received = QStringLiteral("РЕЗУЛЬТАТЫ ПОЛУЧЕНЫ");
// Question asked when the dialog is closed with a record shown; scripted answers are matched on
// this exact text.
const QString Question = QStringLiteral("Сохранить результаты тестирования?");

// Finds a child by objectName at any depth; it gives nullptr when no child of that type has the
// name, and several callers dereference the result without checking.
template <typename T> T* child(QWidget& form, const char* name)
{
    return form.findChild<T*>(QLatin1String(name));
}

// A missing edit yields a "<no name>" string instead of a null dereference, so a renamed control
// shows up as a readable QCOMPARE failure rather than a crash.
QString text(QWidget& form, const char* edit)
{
    auto* e = child<QLineEdit>(form, edit);
    return e ? e->text() : QStringLiteral("<no %1>").arg(QLatin1String(edit));
}

// A missing edit gives an invalid QColor, which never equals any of the colour constants.
QColor textColour(QWidget& form, const char* edit)
{
    auto* e = child<QLineEdit>(form, edit);
    return e ? e->palette().color(QPalette::Text) : QColor();
}

// Whether the status line shows all of its text: with the cursor at the end the text is not scrolled, and
// the start is where the line begins.
bool wholeTextShown(QLineEdit* edit)
{
    // Width of the whole text in pixels, taken before any scrolling.
    const int advance = edit->fontMetrics().horizontalAdvance(edit->text());
    // The cursor at the end makes the line edit scroll so that the last letter is visible.
    edit->setCursorPosition(int(edit->text().size()));
    edit->grab(); // the line works out its scrolling when painted
    // Cursor centre, in widget coordinates, with the line scrolled to show the end.
    const int end = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    edit->setCursorPosition(0);
    edit->grab();
    // Cursor centre with the line scrolled back to show the start; if the text had to scroll, the
    // two measurements come from different scroll offsets.
    const int start = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    // Text of 300 px in a 200 px field: end is near 195 and start near 2, and 193 < 299 fails;
    // text that fits gives a difference equal to its width, with one pixel allowed for rounding,
    // and both ends inside the widget.
    return end - start >= advance - 1 && start >= 0 && end < edit->width();
}

// Free again for anyone once the dialog has closed it.
bool portIsFree(const QString& path)
{
    // The open is exclusive (a second SerialLine cannot take a held port), so success means nobody
    // holds it; && skips close() when the open fails.
    SerialLine probe;
    return probe.open(path) && probe.close();
}

// Printout texts of a record as the dialog hands them back.
QString fullText(const char* time, const char* serial, const char* result, const char* accuracy)
{
    // Expected full text in the dialog's order: time, device name with serial, calibration date of
    // the default printout, accuracy, result.
    return QString::fromUtf8(time) + QStringLiteral(", Lion Alcolmeter SD-400 №") + QString::fromUtf8(serial)
        + QStringLiteral(", дата поверки: 14.03.2016, погрешность: ") + QString::fromUtf8(accuracy)
        + QStringLiteral(", результат: ") + QString::fromUtf8(result);
}

// Expected short text: time, device name with serial, result; no calibration date and no accuracy.
QString shortText(const char* time, const char* serial, const char* result)
{
    return QString::fromUtf8(time) + QStringLiteral(", Lion Alcolmeter SD-400 №") + QString::fromUtf8(serial)
        + QStringLiteral(", ") + QString::fromUtf8(result);
}

} // namespace

// Each test builds a TTestForm over its own PseudoTerminal as a child of the act window and drives
// it inside its modal run.
class TestTestUnit : public QObject
{
    Q_OBJECT

private slots:
    // Runs once: wires the context and shows the act window that every dialog is parented to.
    void initTestCase();
    // Runs before each test: resets scripted boxes, settings and the clock.
    void init();
    // Runs after each test and fails it if a scripted answer was never asked for.
    void cleanup();

    void windowShape();
    void showsRecord_data();
    void showsRecord();
    void laterRecordsReplaceRejectedOnesDoNot();
    void printoutWithControlBytesIsRejected();
    void closing_data();
    void closing();
    void refusal_data();
    void refusal();
    void refusalCancelled();
    void portCannotBeOpened_data();
    void portCannotBeOpened();
    void statusLineShowsWholeText();
    void lineLost_data();
    void lineLost();
    void calibrationWarning_data();
    void calibrationWarning();

private:
    // The form opens the port in its constructor, so PortOpened() can be checked right after this
    // returns.
    std::unique_ptr<TTestForm> makeForm(const PseudoTerminal& pty,
                                        const QString& caption = QStringLiteral("Первое исследование"));
    // Waits until the dialog has taken every byte written so far.
    bool drained(const PseudoTerminal& pty);

    // Scripted answers: expect() queues one, asked() records every request in order, pending()
    // counts queued answers not yet used.
    ScriptedMessageBoxes m_boxes;
    // Settings seen by the forms; the refusal reason typed last is kept here between dialogs.
    SettingsStore m_settings;
    // The day of the tests: within a year of the printouts' calibration on 14 March 2016.
    const QDateTime m_testDay{ QDate(2016, 6, 30), QTime(12, 0) };
    // Returns m_testDay unless set otherwise; calibrationWarning moves it and init() moves it
    // back.
    FixedClock m_clock{ m_testDay };
    // Holds pointers to the three members above, filled in initTestCase, so every form sees the
    // scripted boxes, these settings and the fixed clock.
    AppContext m_ctx;
    // Parent of every dialog and the window it is centred on; windowShape measures against its
    // frame.
    QWidget m_actWindow;
};

void TestTestUnit::initTestCase()
{
    TestEnvironment::setUp();
    quietOffscreenPlatform();
    // The context must be wired before any form is made, since the constructor may already show a
    // box through it.
    m_ctx.boxes = &m_boxes;
    m_ctx.settings = &m_settings;
    m_ctx.clock = &m_clock;
    m_actWindow.setWindowTitle(QStringLiteral("Акт освидетельствования"));
    // Fixed geometry, so the centring check in windowShape has a known reference.
    m_actWindow.setGeometry(80, 60, 900, 640);
    m_actWindow.show();
    // Waits for the window to be exposed so its frame geometry is real before dialogs centre on
    // it.
    QVERIFY(QTest::qWaitForWindowExposed(&m_actWindow));
}

void TestTestUnit::init()
{
    // Drops answers and records left over from the previous test.
    m_boxes.clear();
    TestEnvironment::clearSettings();
    // Restores the test day after calibrationWarning set another.
    m_clock.set(m_testDay);
}

void TestTestUnit::cleanup()
{
    // A queued answer left unused means a question the dialog was expected to ask never came, e.g.
    // the second No in a "Cancel stays" row of closing.
    QCOMPARE(m_boxes.pending(), 0);
}

std::unique_ptr<TTestForm> TestTestUnit::makeForm(const PseudoTerminal& pty, const QString& caption)
{
    // On failure to open, the constructor shows the warning box (see portCannotBeOpened) and the
    // form is never shown.
    auto form = std::make_unique<TTestForm>(&m_actWindow, m_ctx, caption, pty.path());
    form->setPatientName(QStringLiteral("Иванов Иван Иванович"));
    return form;
}

bool TestTestUnit::drained(const PseudoTerminal& pty)
{
    // Empty several times running: bytes written on the master side reach the slave's queue a moment later.
    int emptyPolls = 0;
    // At most 1000 polls of 10 ms, about ten seconds; it stops after three empty readings in a
    // row. Readings 5, 0, 0, 0 end after four polls; 0, 3, 0, 0, 0 after five, since any waiting
    // byte resets the count.
    for (int i = 0; i < 1000 && emptyPolls < 3; ++i) {
        int waiting = -1;
        // FIONREAD on the slave descriptor gives the bytes queued and not yet read by the dialog;
        // a failing ioctl ends the wait with false at once.
        if (ioctl(pty.slave(), FIONREAD, &waiting) != 0)
            return false;
        emptyPolls = waiting == 0 ? emptyPolls + 1 : 0;
        QTest::qWait(10);
    }
    // False when the time ran out without three empty readings in a row.
    return emptyPolls == 3;
}

// Every control with its caption, the waiting state, and a dialog that closes at once with Cancel.
void TestTestUnit::windowShape()
{
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    const auto form = makeForm(pty);
    QVERIFY(form->PortOpened());
    QCOMPARE(form->portName(), pty.path());
    QCOMPARE(form->windowTitle(), QStringLiteral("Первое исследование"));
    // The dialog is a tool window owned by the act window, not a top-level one.
    QCOMPARE(form->windowType(), Qt::Tool);
    QCOMPARE(form->parentWidget(), &m_actWindow);

    // Pairs of objectName and expected caption; captions are UTF-8 literals, converted before
    // comparing.
    const QList<QPair<const char*, const char*>> labels = { { "StatusLabel", "Статус:" },
                                                            { "PatientLabel", "Освидетельствуемый:" },
                                                            { "DeviceNameLabel", "Наименование тех. средства:" },
                                                            { "DeviceSerialLabel", "Заводской номер:" },
                                                            { "AccuracyLabel", "Погрешность:" },
                                                            { "LastCalibrationDateLabel", "Дата поверки:" },
                                                            { "TestTimeLabel", "Время исследования:" },
                                                            { "TestResultLabel", "Результат:" } };
    for (const auto& [name, caption] : labels) {
        auto* label = child<QLabel>(*form, name);
        QVERIFY2(label, name);
        QCOMPARE(label->text(), QString::fromUtf8(caption));
    }
    // Every value field is read-only, with its Base colour set to the Button colour so it reads as
    // a panel.
    for (const char* name : { "StatusEdit", "PatientEdit", "DeviceNameEdit", "DeviceSerialEdit", "AccuracyEdit",
                              "LastCalibrationDateEdit", "TestTimeEdit", "TestResultEdit" }) {
        auto* edit = child<QLineEdit>(*form, name);
        QVERIFY2(edit, name);
        QVERIFY2(edit->isReadOnly(), name);
        QCOMPARE(edit->palette().color(QPalette::Base), edit->palette().color(QPalette::Button));
        // Only the status and patient fields start with text; the record fields stay empty until a
        // printout arrives.
        if (qstrcmp(name, "StatusEdit") != 0 && qstrcmp(name, "PatientEdit") != 0)
            QVERIFY2(edit->text().isEmpty(), name);
    }
    // The patient field takes no focus, so Tab and Enter do not land on it.
    QCOMPARE(child<QLineEdit>(*form, "PatientEdit")->focusPolicy(), Qt::NoFocus);
    QCOMPARE(text(*form, "PatientEdit"), QStringLiteral("Иванов Иван Иванович"));
    QCOMPARE(text(*form, "StatusEdit"), Waiting);
    QVERIFY(child<QLineEdit>(*form, "StatusEdit")->font().bold());
    QCOMPARE(textColour(*form, "StatusEdit"), Red);

    auto* ignore = child<QPushButton>(*form, "IgnoreButton");
    auto* cancel = child<QPushButton>(*form, "CancelButton");
    auto* save = child<QPushButton>(*form, "SaveButton");
    QVERIFY(ignore && cancel && save);
    QCOMPARE(ignore->text(), QStringLiteral("ОТКАЗ"));
    QVERIFY(!ignore->icon().isNull());
    QCOMPARE(cancel->text(), QStringLiteral("Отменить"));
    QCOMPARE(save->text(), QStringLiteral("Сохранить"));
    QVERIFY(save->isDefault());
    QVERIFY(!save->isEnabled());

    QPoint centre;
    // The lambda runs while the dialog's modal run is active; the dialog's result comes back once
    // it closes.
    const int result = runModal(*form, [&] {
        // Taken inside the modal run, because the dialog gets its position when shown.
        centre = form->frameGeometry().center();
        QTest::keyClick(form.get(), Qt::Key_Return); // Save is disabled: nothing happens
        QVERIFY(form->isVisible());
        // With no record, Escape ends the dialog with Cancel and nothing is asked.
        QTest::keyClick(form.get(), Qt::Key_Escape);
    });
    QCOMPARE(result, int(TTestForm::Cancel));
    QVERIFY(m_boxes.asked().isEmpty());
    // Within 16 px (Manhattan) of the act window's centre.
    QVERIFY((centre - m_actWindow.frameGeometry().center()).manhattanLength() <= 16);
    // Closing the dialog releases the port.
    QVERIFY(portIsFree(pty.path()));
    QVERIFY(form->FullResultText().isEmpty());
    QVERIFY(form->ShortResultText().isEmpty());
    QVERIFY(form->DeviceSerial().isEmpty());
}

// A printout arriving in pieces: the values shown, the colours, and OK with the texts of the act.
void TestTestUnit::showsRecord_data()
{
    QTest::addColumn<QByteArray>("printout");
    // Bytes per write on the master side; 1 sends the printout byte by byte.
    QTest::addColumn<int>("chunk");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("accuracy");
    QTest::addColumn<QColor>("colour");

    // Default printout; 0.00 is shown green with an accuracy of ±0.048 мг/л.
    QTest::newRow("plain 0.00, one byte at a time")
        << BreathPrintout().build() << 1 << QStringLiteral("123456D") << QStringLiteral("0.00 мг/л")
        << QStringLiteral("±0.048 мг/л") << Green;
    // Marked layout keeps all seven digits of the serial; 0.16 is shown blue.
    QTest::newRow("marked 0.16") << BreathPrintout(Layout::Marked).setSerial("7654321").setResult("0.16").build() << 7
                                 << QStringLiteral("7654321") << QStringLiteral("0.16 мг/л")
                                 << QStringLiteral("±0.048 мг/л") << Blue;
    // In the plain layout a seven-digit serial is shown with six digits; from 0.49 the accuracy is
    // ±10% and the result red.
    QTest::newRow("plain 0.49, seventh digit cut")
        << BreathPrintout().setSerial("7654321").setResult("0.49").build() << 16 << QStringLiteral("765432")
        << QStringLiteral("0.49 мг/л") << QStringLiteral("±10%") << Red;
    // Per-mille printout: the unit becomes ‰ without a space.
    QTest::newRow("plain 0.70 per mille")
        << BreathPrintout().setPerMille(true).setResult("0.70").build() << 16 << QStringLiteral("123456D")
        << QStringLiteral("0.70‰") << QStringLiteral("±10%") << Red;
    // At 0.96 the accuracy is shown as not normalised.
    QTest::newRow("marked 0.96") << BreathPrintout(Layout::Marked).setResult("0.96").build() << 64
                                 << QStringLiteral("123456D") << QStringLiteral("0.96 мг/л")
                                 << QStringLiteral("не нормирована") << Red;
}

void TestTestUnit::showsRecord()
{
    QFETCH(QByteArray, printout);
    QFETCH(int, chunk);
    QFETCH(QString, serial);
    QFETCH(QString, result);
    QFETCH(QString, accuracy);
    QFETCH(QColor, colour);

    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    const auto form = makeForm(pty);
    QVERIFY(form->PortOpened());
    auto* save = child<QPushButton>(*form, "SaveButton");

    // The printout is sent from within the modal run so that the dialog reads it while it listens.
    const int modal = runModal(*form, [&] {
        QVERIFY(pty.send(printout, chunk));
        QTRY_COMPARE_WITH_TIMEOUT(text(*form, "StatusEdit"), Received, 10000);
        QCOMPARE(textColour(*form, "StatusEdit"), Green);
        QCOMPARE(text(*form, "DeviceNameEdit"), QStringLiteral("Lion Alcolmeter SD-400"));
        QCOMPARE(text(*form, "DeviceSerialEdit"), serial);
        QCOMPARE(text(*form, "TestTimeEdit"), QStringLiteral("09:41"));
        QCOMPARE(text(*form, "LastCalibrationDateEdit"), QStringLiteral("14.03.2016"));
        QCOMPARE(text(*form, "AccuracyEdit"), accuracy);
        QCOMPARE(text(*form, "TestResultEdit"), result);
        QCOMPARE(textColour(*form, "TestResultEdit"), colour);
        QCOMPARE(text(*form, "PatientEdit"), QStringLiteral("Иванов Иван Иванович"));
        QVERIFY(save->isEnabled());
        // Focus moves to Save once it is enabled, so the Return below presses it.
        QCOMPARE(form->focusWidget(), static_cast<QWidget*>(save));
        QTest::keyClick(form.get(), Qt::Key_Return);
    });
    QCOMPARE(modal, int(TTestForm::Ok));
    // Save ends the dialog with Ok directly, without the closing question.
    QVERIFY(m_boxes.asked().isEmpty());
    QCOMPARE(form->DeviceSerial(), serial);
    // The byte arrays are kept as locals so that their constData() pointers stay valid for the
    // calls below.
    const QByteArray s = serial.toUtf8();
    const QByteArray r = result.toUtf8();
    QCOMPARE(form->FullResultText(), fullText("09:41", s.constData(), r.constData(), accuracy.toUtf8().constData()));
    QCOMPARE(form->ShortResultText(), shortText("09:41", s.constData(), r.constData()));
    QVERIFY(portIsFree(pty.path()));
}

// A later valid printout replaces everything; a rejected one changes nothing, the serial number included.
void TestTestUnit::laterRecordsReplaceRejectedOnesDoNot()
{
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    // The caption is passed through to the window title as given.
    const auto form = makeForm(pty, QStringLiteral("Второе иследование"));
    QVERIFY(form->PortOpened());
    QCOMPARE(form->windowTitle(), QStringLiteral("Второе иследование"));

    const int modal = runModal(*form, [&] {
        QVERIFY(pty.send(BreathPrintout().setSerial("111111D").setResult("0.05").setTestTime("10:00").build(), 32));
        QTRY_COMPARE_WITH_TIMEOUT(text(*form, "DeviceSerialEdit"), QStringLiteral("111111D"), 10000);
        QCOMPARE(form->DeviceSerial(), QStringLiteral("111111D"));

        // Rejected: a result of blanks from another instrument.
        QVERIFY(pty.send(BreathPrintout().setSerial("999999D").setResult("    ").build(), 32));
        // A rejected printout changes nothing visible to wait for, so the test waits until its
        // bytes are taken before checking that nothing moved.
        QVERIFY(drained(pty));
        QCOMPARE(text(*form, "DeviceSerialEdit"), QStringLiteral("111111D"));
        QCOMPARE(text(*form, "TestResultEdit"), QStringLiteral("0.05 мг/л"));
        QCOMPARE(form->DeviceSerial(), QStringLiteral("111111D"));
        // The texts for the act still come from the first record.
        QCOMPARE(form->ShortResultText(), shortText("10:00", "111111D", "0.05 мг/л"));

        // A later valid printout in the other layout replaces every field.
        QVERIFY(pty.send(
            BreathPrintout(Layout::Marked).setSerial("3333333").setResult("0.50").setTestTime("10:07").build(), 32));
        QTRY_COMPARE_WITH_TIMEOUT(text(*form, "DeviceSerialEdit"), QStringLiteral("3333333"), 10000);
        QCOMPARE(text(*form, "TestTimeEdit"), QStringLiteral("10:07"));
        QCOMPARE(text(*form, "TestResultEdit"), QStringLiteral("0.50 мг/л"));
        QCOMPARE(text(*form, "AccuracyEdit"), QStringLiteral("±10%"));
        QCOMPARE(textColour(*form, "TestResultEdit"), Red);
        // Clicking Save directly ends with Ok without any question.
        child<QPushButton>(*form, "SaveButton")->click();
    });
    QCOMPARE(modal, int(TTestForm::Ok));
    QCOMPARE(form->DeviceSerial(), QStringLiteral("3333333"));
    QCOMPARE(form->FullResultText(), fullText("10:07", "3333333", "0.50 мг/л", "±10%"));
    QCOMPARE(form->ShortResultText(), shortText("10:07", "3333333", "0.50 мг/л"));
}

// A printout whose serial number holds a NUL (or whose time holds another control character) is noise:
// nothing is shown for it, before a valid printout or after one, and the act gets the valid one's values.
void TestTestUnit::printoutWithControlBytesIsRejected()
{
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    const auto form = makeForm(pty);
    QVERIFY(form->PortOpened());
    auto* save = child<QPushButton>(*form, "SaveButton");
    QVERIFY(save);

    // The literal is split because the hex escape would otherwise swallow the following hex
    // digits; the explicit length 7 keeps the NUL and what follows it.
    const QByteArray nulSerial("12\x00"
                               "345D",
                               7);
    const int modal = runModal(*form, [&] {
        // Rejected before any valid record: the status stays Waiting and Save stays disabled.
        QVERIFY(pty.send(BreathPrintout().setSerial(nulSerial).setResult("0.30").build(), 32));
        QVERIFY(drained(pty));
        QCOMPARE(text(*form, "StatusEdit"), Waiting);
        QCOMPARE(text(*form, "DeviceSerialEdit"), QString());
        QCOMPARE(text(*form, "TestResultEdit"), QString());
        QVERIFY(!save->isEnabled());

        QVERIFY(pty.send(BreathPrintout().setSerial("111111D").setResult("0.05").setTestTime("10:00").build(), 32));
        QTRY_COMPARE_WITH_TIMEOUT(text(*form, "DeviceSerialEdit"), QStringLiteral("111111D"), 10000);

        // Two rejected printouts back to back after a valid one; one drain covers both.
        QVERIFY(pty.send(BreathPrintout().setSerial(nulSerial).setResult("0.30").build(), 32));
        QVERIFY(pty.send(BreathPrintout(Layout::Marked)
                             .setTestTime("10:\x1b"
                                          "5")
                             .setResult("0.40")
                             .build(),
                         32));
        QVERIFY(drained(pty));
        QCOMPARE(text(*form, "DeviceSerialEdit"), QStringLiteral("111111D"));
        QCOMPARE(text(*form, "TestTimeEdit"), QStringLiteral("10:00"));
        QCOMPARE(text(*form, "TestResultEdit"), QStringLiteral("0.05 мг/л"));
        save->click();
    });
    QCOMPARE(modal, int(TTestForm::Ok));
    QCOMPARE(form->DeviceSerial(), QStringLiteral("111111D"));
    QCOMPARE(form->ShortResultText(), shortText("10:00", "111111D", "0.05 мг/л"));
    // No NUL from the rejected printouts leaks into the act's text.
    QVERIFY(!form->FullResultText().contains(QChar(0)));
}

// Cancel, Esc and the close box: nothing asked before a valid record; after one, the question decides.
void TestTestUnit::closing_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("withRecord");
    QTest::addColumn<int>("answer");
    // The expected dialog result, or -1 when the first close must leave the dialog open.
    QTest::addColumn<int>("result");

    const QString button = QStringLiteral("button");
    const QString esc = QStringLiteral("Esc");
    const QString closeBox = QStringLiteral("close box");
    // NoButton is never used: without a record nothing is expected and nothing is asked.
    QTest::newRow("button before a record") << button << false << int(MessageBoxes::NoButton) << int(TTestForm::Cancel);
    QTest::newRow("close box before a record")
        << closeBox << false << int(MessageBoxes::NoButton) << int(TTestForm::Cancel);
    QTest::newRow("button, Yes") << button << true << int(MessageBoxes::Yes) << int(TTestForm::Ok);
    QTest::newRow("button, No") << button << true << int(MessageBoxes::No) << int(TTestForm::Cancel);
    // Cancel in the question keeps the dialog open; the row then goes through the second close in
    // the modal run.
    QTest::newRow("button, Cancel stays") << button << true << int(MessageBoxes::Cancel) << -1;
    QTest::newRow("Esc, Yes") << esc << true << int(MessageBoxes::Yes) << int(TTestForm::Ok);
    QTest::newRow("Esc, Cancel stays") << esc << true << int(MessageBoxes::Cancel) << -1;
    QTest::newRow("close box, No") << closeBox << true << int(MessageBoxes::No) << int(TTestForm::Cancel);
    QTest::newRow("close box, Cancel stays") << closeBox << true << int(MessageBoxes::Cancel) << -1;
}

void TestTestUnit::closing()
{
    QFETCH(QString, way);
    QFETCH(bool, withRecord);
    QFETCH(int, answer);
    QFETCH(int, result);

    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    const auto form = makeForm(pty);
    QVERIFY(form->PortOpened());
    if (withRecord)
        m_boxes.expect(MessageBoxes::Button(answer), Question);
    // Any way other than "Esc" and "button" closes through QWidget::close(), as the close box
    // does.
    const auto close = [&] {
        if (way == QLatin1String("Esc"))
            QTest::keyClick(form.get(), Qt::Key_Escape);
        else if (way == QLatin1String("button"))
            child<QPushButton>(*form, "CancelButton")->click();
        else
            form->close();
    };

    const int modal = runModal(*form, [&] {
        if (withRecord) {
            QVERIFY(pty.send(BreathPrintout().setResult("0.02").build(), 50));
            QTRY_COMPARE_WITH_TIMEOUT(text(*form, "StatusEdit"), Received, 10000);
        }
        close();
        // A non-negative result means this close must have ended the dialog.
        if (result >= 0)
            return;
        // Cancel: still open and still listening.
        QVERIFY(form->isVisible());
        // Still holding the port: a probe cannot open it.
        QVERIFY(!portIsFree(pty.path()));
        QVERIFY(pty.send(BreathPrintout().setResult("0.03").build(), 50));
        QTRY_COMPARE_WITH_TIMEOUT(text(*form, "TestResultEdit"), QStringLiteral("0.03 мг/л"), 10000);
        // Answer for the second close; cleanup() fails if it is not asked for.
        m_boxes.expect(MessageBoxes::No, Question);
        close();
    });

    if (withRecord) {
        QVERIFY(!m_boxes.asked().isEmpty());
        // Only the first request is checked; in "Cancel stays" rows a second, identical one
        // follows.
        const MessageBoxes::Request& asked = m_boxes.asked().first();
        QCOMPARE(asked.caption, QStringLiteral("Исследование"));
        QCOMPARE(asked.text, Question);
        QCOMPARE(asked.icon, MessageBoxes::Icon::Question);
        QCOMPARE(asked.buttons, MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel);
    } else {
        QVERIFY(m_boxes.asked().isEmpty());
    }
    // Rows with -1 end through the second close answered No, hence Cancel.
    QCOMPARE(modal, result >= 0 ? result : int(TTestForm::Cancel));
    if (modal == TTestForm::Ok) {
        // The default printout's time and serial, with the 0.02 result and ±0.048 мг/л accuracy.
        QCOMPARE(form->FullResultText(), fullText("09:41", "123456D", "0.02 мг/л", "±0.048 мг/л"));
        QCOMPARE(form->ShortResultText(), shortText("09:41", "123456D", "0.02 мг/л"));
        QCOMPARE(form->DeviceSerial(), QStringLiteral("123456D"));
    }
    QVERIFY(portIsFree(pty.path()));
}

// The refusal: the test dialog steps aside, the reason comes back trimmed in both texts and is kept as
// typed for the next time; no question, whatever was shown before.
void TestTestUnit::refusal_data()
{
    QTest::addColumn<bool>("withRecord");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");

    QTest::newRow("before a record") << false << QStringLiteral("отказался от продува")
                                     << QStringLiteral("отказался от продува");
    // After a record the refusal still asks nothing.
    QTest::newRow("after a record") << true << QStringLiteral("отказ") << QStringLiteral("отказ");
    // Blanks around the reason are trimmed in both texts but kept in the settings.
    QTest::newRow("blanks around") << false << QStringLiteral("  не может выдохнуть  ")
                                   << QStringLiteral("не может выдохнуть");
    // An empty reason gives an empty short text and a full text of the prefix alone.
    QTest::newRow("empty reason") << true << QString() << QString();
}

void TestTestUnit::refusal()
{
    QFETCH(bool, withRecord);
    QFETCH(QString, typed);
    QFETCH(QString, reason);

    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    const auto form = makeForm(pty);
    QVERIFY(form->PortOpened());

    // Taken inside the refusal dialog's handler, because once it closes the test dialog's state is
    // different.
    bool testDialogHidden = false;
    QWidget* refusalOwner = nullptr;
    const int modal = runModal(*form, [&] {
        if (withRecord) {
            QVERIFY(pty.send(BreathPrintout().build(), 64));
            QTRY_COMPARE_WITH_TIMEOUT(text(*form, "StatusEdit"), Received, 10000);
        }
        // The handler must be registered before the click, since the click does not return until
        // the refusal dialog is closed.
        whenModal<TRejectInfoForm>(form.get(), [&](TRejectInfoForm& refusal) {
            testDialogHidden = !form->isVisible();
            refusalOwner = refusal.parentWidget();
            QCOMPARE(refusal.windowTitle(), QStringLiteral("Отказ от исследования"));
            auto* edit = refusal.findChild<QLineEdit*>(QStringLiteral("RejectInfoEdit"));
            QVERIFY(edit);
            edit->setText(typed);
            refusal.findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
        });
        // Opens the refusal dialog modally; the handler above runs within it.
        child<QPushButton>(*form, "IgnoreButton")->click();
    });

    // The refusal ends the test dialog with Ignore.
    QCOMPARE(modal, int(TTestForm::Ignore));
    QVERIFY(testDialogHidden);
    // The refusal dialog is owned by the test dialog.
    QCOMPARE(refusalOwner, static_cast<QWidget*>(form.get()));
    QVERIFY(m_boxes.asked().isEmpty());
    QCOMPARE(form->ShortResultText(), reason);
    QCOMPARE(form->FullResultText(), QStringLiteral("ОТКАЗ: ") + reason);
    // The setting holds the reason as typed, blanks included.
    QCOMPARE(m_settings.rejectInfo(), typed);
    QVERIFY(!form->isVisible());
    QVERIFY(portIsFree(pty.path()));
}

// A refusal dialog closed without saving brings the test dialog back as it was, still listening.
void TestTestUnit::refusalCancelled()
{
    // A stored reason that the refusal dialog must show, and that a cancelled refusal must leave
    // as it is.
    m_settings.setRejectInfo(QStringLiteral("прежняя причина"));
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    const auto form = makeForm(pty);
    QVERIFY(form->PortOpened());

    // After each refusal dialog the test dialog's own loop must run on: the next steps come from it.
    std::function<void(int)> refuseAndCancel = [&](int round) {
        // round is captured by value because the handler runs after this call has returned.
        whenModal<TRejectInfoForm>(form.get(), [&, round](TRejectInfoForm& refusal) {
            QVERIFY(!form->isVisible());
            auto* edit = refusal.findChild<QLineEdit*>(QStringLiteral("RejectInfoEdit"));
            QCOMPARE(edit->text(), QStringLiteral("прежняя причина"));
            edit->setText(QStringLiteral("другая"));
            // Round 0 closes with Escape, round 1 with the Cancel button, so both ways are
            // covered.
            if (round == 0)
                QTest::keyClick(&refusal, Qt::Key_Escape);
            else
                refusal.findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
        });
        // Returns only when the refusal dialog has closed.
        child<QPushButton>(*form, "IgnoreButton")->click();
        // Posted so that the checks run once control is back in the test dialog's own loop, where
        // it must be the active modal widget again.
        QTimer::singleShot(0, form.get(), [&, round] {
            QVERIFY(form->isVisible());
            QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(form.get()));
            QCOMPARE(text(*form, "StatusEdit"), Waiting);
            QVERIFY(!child<QPushButton>(*form, "SaveButton")->isEnabled());
            if (round == 0) {
                // The second round starts from inside the test dialog's loop; std::function is
                // what lets the lambda call itself.
                refuseAndCancel(1);
                return;
            }
            // Still listening after two cancelled refusals: a new printout is taken.
            QVERIFY(pty.send(BreathPrintout().setResult("0.12").build(), 64));
            QTRY_COMPARE_WITH_TIMEOUT(text(*form, "TestResultEdit"), QStringLiteral("0.12 мг/л"), 10000);
            child<QPushButton>(*form, "SaveButton")->click();
        });
    };
    const int modal = runModal(*form, [&] { refuseAndCancel(0); });
    QCOMPARE(modal, int(TTestForm::Ok));
    QCOMPARE(form->ShortResultText(), shortText("09:41", "123456D", "0.12 мг/л"));
    // Neither cancelled refusal stored its typed text.
    QCOMPARE(m_settings.rejectInfo(), QStringLiteral("прежняя причина"));
}

// A port that does not exist or that another program holds: the warning, and a dialog never shown.
void TestTestUnit::portCannotBeOpened_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("no such port") << false;
    QTest::newRow("held by another program") << true;
}

void TestTestUnit::portCannotBeOpened()
{
    QFETCH(bool, held);

    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    // In the held row this line keeps the pseudo-terminal for the whole test, as another program
    // would.
    SerialLine other;
    QString port = QStringLiteral("/nonexistent/COM7");
    if (held) {
        QVERIFY(other.open(pty.path()));
        port = pty.path();
    }
    // Queued before the constructor, since the warning is shown during construction.
    m_boxes.expect(MessageBoxes::Ok, QStringLiteral("Ошибка открытия COM порта!"));
    // Constructed directly and never run modally, because it must not show itself.
    TTestForm form(&m_actWindow, m_ctx, QStringLiteral("Первое исследование"), port);
    QVERIFY(!form.PortOpened());
    QVERIFY(!form.isVisible());
    QCOMPARE(m_boxes.asked().size(), 1);
    const MessageBoxes::Request& box = m_boxes.asked().first();
    QCOMPARE(box.caption, QStringLiteral("Внимание!"));
    QCOMPARE(box.text, QStringLiteral("Ошибка открытия COM порта!\nВозможно порт занят другой программой."));
    QCOMPARE(box.icon, MessageBoxes::Icon::Warning);
    QCOMPARE(box.buttons, MessageBoxes::Buttons(MessageBoxes::Ok));
    // The failing dialog leaves the other holder's port alone.
    if (held)
        QVERIFY(other.isOpen());
}

// Every text the status line takes is shown whole, from its first letter to its last.
void TestTestUnit::statusLineShowsWholeText()
{
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    const auto form = makeForm(pty);
    QVERIFY(form->PortOpened());
    auto* status = child<QLineEdit>(*form, "StatusEdit");
    QStringList seen;
    const int modal = runModal(*form, [&] {
        QCOMPARE(status->text(), Waiting);
        QVERIFY2(wholeTextShown(status), qPrintable(status->text()));
        seen << status->text();
        QVERIFY(pty.send(BreathPrintout().build(), 64));
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), Received, 10000);
        QVERIFY2(wholeTextShown(status), qPrintable(status->text()));
        seen << status->text();
        // Unplugging changes the status to the lost-line text, which starts with "НЕТ СВЯЗИ".
        pty.unplug();
        QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith(QStringLiteral("НЕТ СВЯЗИ")), 10000);
        QVERIFY2(wholeTextShown(status), qPrintable(status->text()));
        seen << status->text();
        // Save works with the values still shown after the line is gone.
        child<QPushButton>(*form, "SaveButton")->click();
    });
    QCOMPARE(modal, int(TTestForm::Ok));
    // All three states were checked.
    QCOMPARE(seen.size(), 3);
}

// The adapter pulled out while the dialog listens: the status line says so in red, with the system's reason
// as its hint, and "Повторить" comes up. Pressed while the device is still away it says the port does
// not open; once the device is back (a new terminal behind the same name) the dialog listens again.
// Values received before stay and can be kept; the dialog closes as ever, without a port to close.
void TestTestUnit::lineLost_data()
{
    QTest::addColumn<bool>("withRecord");
    QTest::addColumn<QString>("ending");

    QTest::newRow("waiting, closed") << false << QStringLiteral("cancel");
    QTest::newRow("waiting, retried") << false << QStringLiteral("retry");
    QTest::newRow("values shown, kept") << true << QStringLiteral("save");
    QTest::newRow("values shown, retried") << true << QStringLiteral("retry");
}

void TestTestUnit::lineLost()
{
    QFETCH(bool, withRecord);
    QFETCH(QString, ending);

    // The port's name stays; the device behind it changes, as a replugged adapter's does.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString port = dir.filePath(QStringLiteral("breathalyzer"));
    // Held by pointer so that it can be destroyed later, leaving the link dangling.
    auto first = std::make_unique<PseudoTerminal>();
    PseudoTerminal second;
    QVERIFY(first->isValid() && second.isValid());
    // The port name starts out pointing at the first terminal.
    QVERIFY(QFile::link(first->path(), port));

    TTestForm form(&m_actWindow, m_ctx, QStringLiteral("Первое исследование"), port);
    QVERIFY(form.PortOpened());
    auto* status = child<QLineEdit>(form, "StatusEdit");
    auto* retry = child<QPushButton>(form, "RetryButton");
    auto* save = child<QPushButton>(form, "SaveButton");
    QVERIFY(retry);
    QCOMPARE(retry->text(), QStringLiteral("Повторить"));
    // The lost-line and port-not-opening texts both name the port path the dialog was given.
    const QString lost = QStringLiteral("НЕТ СВЯЗИ С ПОРТОМ ") + port;
    const QString notOpened = QStringLiteral("ПОРТ ") + port + QStringLiteral(" НЕ ОТКРЫВАЕТСЯ");

    const int modal = runModal(form, [&] {
        // The retry button is hidden while the line works.
        QVERIFY(!retry->isVisible());
        if (withRecord) {
            QVERIFY(first->send(BreathPrintout().setResult("0.21").build(), 64));
            QTRY_COMPARE_WITH_TIMEOUT(status->text(), Received, 10000);
        }
        // Half a printout is on its way when the line goes.
        QVERIFY(first->send(BreathPrintout().setResult("0.90").build().left(100)));
        QVERIFY(drained(*first));
        first->unplug();
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), lost, 10000);
        QCOMPARE(textColour(form, "StatusEdit"), Red);
        QVERIFY(!status->toolTip().isEmpty());
        QVERIFY(retry->isVisible());
        // Focus moves to the retry button.
        QCOMPARE(form.focusWidget(), static_cast<QWidget*>(retry));
        // Save stays enabled only when values were received before.
        QCOMPARE(save->isEnabled(), withRecord);
        QCOMPARE(text(form, "TestResultEdit"), withRecord ? QStringLiteral("0.21 мг/л") : QString());

        if (ending == QLatin1String("cancel")) {
            child<QPushButton>(form, "CancelButton")->click();
            return;
        }
        if (ending == QLatin1String("save")) {
            save->click();
            return;
        }
        // Still away: the port does not open, and the button stays for another try.
        first.reset();
        // Space on the focused button presses it.
        QTest::keyClick(retry, Qt::Key_Space);
        // The status is set at once by the press, so no wait is needed.
        QCOMPARE(status->text(), notOpened);
        QCOMPARE(textColour(form, "StatusEdit"), Red);
        QVERIFY(!status->toolTip().isEmpty());
        QVERIFY(retry->isVisible());
        // Back again: the dialog listens as before, and the half printout of the old line is gone.
        QVERIFY(QFile::remove(port));
        QVERIFY(QFile::link(second.path(), port));
        retry->click();
        // Once listening again the retry button is hidden.
        QVERIFY(!retry->isVisible());
        // Enter presses nothing but "Сохранить", and that only with values to keep.
        QCOMPARE(form.focusWidget(), withRecord ? static_cast<QWidget*>(save) : static_cast<QWidget*>(status));
        QCOMPARE(status->text(), withRecord ? Received : Waiting);
        QCOMPARE(textColour(form, "StatusEdit"), withRecord ? Green : Red);
        QVERIFY(status->toolTip().isEmpty());
        // The new printout is read whole; the 100 bytes from the old line must not be combined
        // with it.
        QVERIFY(second.send(BreathPrintout().setSerial("654321D").setResult("0.12").build(), 64));
        QTRY_COMPARE_WITH_TIMEOUT(text(form, "TestResultEdit"), QStringLiteral("0.12 мг/л"), 10000);
        QCOMPARE(status->text(), Received);
        save->click();
    });

    // Nothing asked, and no complaint about closing a port that is gone.
    QVERIFY(m_boxes.asked().isEmpty());
    // Each ending is checked for its own result and texts.
    if (ending == QLatin1String("cancel")) {
        QCOMPARE(modal, int(TTestForm::Cancel));
        QVERIFY(form.FullResultText().isEmpty());
    } else if (ending == QLatin1String("save")) {
        QCOMPARE(modal, int(TTestForm::Ok));
        QCOMPARE(form.ShortResultText(), shortText("09:41", "123456D", "0.21 мг/л"));
    } else {
        QCOMPARE(modal, int(TTestForm::Ok));
        QCOMPARE(form.DeviceSerial(), QStringLiteral("654321D"));
        QCOMPARE(form.ShortResultText(), shortText("09:41", "654321D", "0.12 мг/л"));
        // Closing releases the second terminal.
        QVERIFY(portIsFree(second.path()));
    }
}

// A printout calibrated more than twelve months before the day of the test, or after it, is told of in the
// status line in orange; the test is still taken with "Сохранить", its texts as ever.
void TestTestUnit::calibrationWarning_data()
{
    QTest::addColumn<QByteArray>("stamp");
    QTest::addColumn<QString>("warning");

    // The tests are taken on 15 September 2025.
    QTest::newRow("11 months before") << QByteArray("09:41  15/10/24  ") << QString();
    // Exactly twelve months before is still within the period; one day more brings the warning.
    QTest::newRow("12 months before") << QByteArray("09:41  15/09/24  ") << QString();
    QTest::newRow("12 months and a day before")
        << QByteArray("09:41  14/09/24  ") << QStringLiteral("Истёк срок поверки прибора (дата поверки 14.09.2024)");
    // Calibrated on the test day itself, even at an earlier hour, gives no warning.
    QTest::newRow("on the day") << QByteArray("08:00  15/09/25  ") << QString();
    // A calibration after the test day is warned of too.
    QTest::newRow("the day after") << QByteArray("09:41  16/09/25  ")
                                   << QStringLiteral("Истёк срок поверки прибора (дата поверки 16.09.2025)");
}

void TestTestUnit::calibrationWarning()
{
    QFETCH(QByteArray, stamp);
    QFETCH(QString, warning);

    // The test day for this test only; init() restores the default one.
    m_clock.set(QDateTime(QDate(2025, 9, 15), QTime(10, 30)));
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    const auto form = makeForm(pty);
    QVERIFY(form->PortOpened());
    auto* status = child<QLineEdit>(*form, "StatusEdit");
    // The stamp reads "HH:MM  DD/MM/YY  ": characters 7–8 are the day, 10–11 the month, 13–14 the
    // year, giving DD.MM.20YY.
    const QString calibration = QStringLiteral("%1.%2.20%3")
                                    .arg(QString::fromLatin1(stamp.mid(7, 2)), QString::fromLatin1(stamp.mid(10, 2)),
                                         QString::fromLatin1(stamp.mid(13, 2)));

    const int modal = runModal(*form, [&] {
        QVERIFY(pty.send(BreathPrintout().setCalibrationStamp(stamp).build(), 64));
        // Waits for Save rather than the status, because the status text depends on the row.
        QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(*form, "SaveButton")->isEnabled(), 10000);
        QCOMPARE(text(*form, "LastCalibrationDateEdit"), calibration);
        QCOMPARE(status->text(), warning.isEmpty() ? Received : warning);
        QCOMPARE(textColour(*form, "StatusEdit"), warning.isEmpty() ? Green : Orange);
        // Even the long warning fits the status line whole.
        QVERIFY(wholeTextShown(status));
        child<QPushButton>(*form, "SaveButton")->click();
    });
    QCOMPARE(modal, int(TTestForm::Ok));
    QVERIFY(m_boxes.asked().isEmpty());
    // The full text carries the stamp's calibration date; the other fields are the default
    // printout's.
    QCOMPARE(form->FullResultText(),
             QStringLiteral("09:41, Lion Alcolmeter SD-400 №123456D, дата поверки: ") + calibration
                 + QStringLiteral(", погрешность: ±0.048 мг/л, результат: 0.00 мг/л"));
}

// QTEST_MAIN, not the GUI-less form, because the dialogs need a QApplication.
QTEST_MAIN(TestTestUnit)
#include "tst_testunit.moc"
