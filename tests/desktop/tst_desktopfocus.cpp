// Which window has the keyboard and which lies in front once a dialog has gone, decided by a real window
// manager (openbox on a virtual X server, see run-on-xvfb.sh) with the real message boxes, the keys and
// clicks coming through the X server as a user's do (xdotool): after the breath-test dialog the act is
// typed into again where the user was, and after "Нет" to the journal's close question the open acts lie
// in front of the journal.
#include "device/BreathPrintout.h"
#include "device/PseudoTerminal.h"
#include "device/Rejectinfounit.h"
#include "device/Testunit.h"
#include "editor/ActWindowFixture.h"
#include "platform/gui/QtMessageBoxes.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int Settle = 10000; // how long the window manager may take, at most

// The top-level windows the window manager keeps, from the bottom to the top.
QList<WId> stackingOrder()
{
    QList<WId> order;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return order;
    xcb_connection_t* c = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const char name[] = "_NET_CLIENT_LIST_STACKING";
    xcb_intern_atom_reply_t* atom
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr);
    if (!atom)
        return order;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    std::free(atom);
    if (!reply)
        return order;
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_window_t));
    for (int i = 0; i < count; ++i)
        order.append(WId(windows[i]));
    std::free(reply);
    return order;
}

bool inFrontOf(const QWidget* upper, const QWidget* lower)
{
    const QList<WId> order = stackingOrder();
    const qsizetype u = order.indexOf(upper->winId());
    const qsizetype l = order.indexOf(lower->winId());
    return u >= 0 && l >= 0 && u > l;
}

// Keys and clicks as the user gives them, through the X server to whichever window has the keyboard or
// lies under the pointer. The events queued meanwhile reach the windows as the event loop runs on.
bool xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool typeKeys(const QString& keys)
{
    return xdotool({ QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20"), keys });
}

bool typeText(const QString& text)
{
    return xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text });
}

bool clickOn(const QWidget* w)
{
    const QPoint at = w->mapToGlobal(w->rect().center()) * w->devicePixelRatio();
    return xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("click"), QStringLiteral("1") });
}

// The window the keyboard goes to, as the window system tells Qt.
QWidget* keyboardWindow()
{
    QWindow* window = QGuiApplication::focusWindow();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() == window)
            return w;
    }
    return nullptr;
}

// Answers the next message box with button, once it is up, as the user does: with a click on it. The
// answer stands as long as the returned watch lives.
[[nodiscard]] std::unique_ptr<QTimer> answer(QMessageBox::StandardButton button, QString* text = nullptr)
{
    return watchModal<QMessageBox>([button, text](QMessageBox* box) {
        if (text)
            *text = box->text();
        QAbstractButton* pressed = box->button(button);
        QTRY_COMPARE_WITH_TIMEOUT(keyboardWindow(), static_cast<QWidget*>(box), Settle);
        if (!pressed || !clickOn(pressed)) {
            QTest::qFail("the message box could not be answered", __FILE__, __LINE__);
            box->close();
        }
    });
}

} // namespace

class TestDesktopFocus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void breathTestGivesKeyboardBack_data();
    void breathTestGivesKeyboardBack();
    void actsStayInFrontAfterNo();

private:
    // The journal maximised behind, as the program shows it, with the real message boxes.
    void makeJournal(Journal& j);

    QtMessageBoxes m_boxes;
};

void TestDesktopFocus::initTestCase()
{
    TestEnvironment::setUp();
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(qGuiApp->nativeInterface<QNativeInterface::QX11Application>());
}

void TestDesktopFocus::makeJournal(Journal& j)
{
    j.ctx.boxes = &m_boxes;
    j.make();
    j.form->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(j.form.get()));
}

void TestDesktopFocus::breathTestGivesKeyboardBack_data()
{
    QTest::addColumn<bool>("second");
    QTest::addColumn<QString>("ending");

    QTest::newRow("first test cancelled") << false << QStringLiteral("cancel");
    QTest::newRow("first test saved") << false << QStringLiteral("save");
    QTest::newRow("first test kept with Да to the question") << false << QStringLiteral("yes");
    QTest::newRow("first test refused") << false << QStringLiteral("refusal");
    QTest::newRow("second test kept with Да to the question") << true << QStringLiteral("yes");
}

// The test button pressed with the mouse while the user types in a field; the dialog closes one way or
// another, and the next keystrokes land in that field of that act, not in the journal or the name.
void TestDesktopFocus::breathTestGivesKeyboardBack()
{
    QFETCH(bool, second);
    QFETCH(QString, ending);

    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    Journal j;
    ModalWatchdog watchdog;
    j.db->exec(QStringLiteral("UPDATE Setup SET COMPort=?, COMPort2=?"), { pty.path(), pty.path() });
    makeJournal(j);
    TEditForm* act = j.newAct();
    QVERIFY(act);
    QTRY_COMPARE_WITH_TIMEOUT(keyboardWindow(), static_cast<QWidget*>(act), Settle);
    auto* patient = child<QLineEdit>(act, "PatientEdit");
    const QString name = QStringLiteral("Ivanov Ivan");
    QVERIFY(typeText(name));
    QTRY_COMPARE_WITH_TIMEOUT(patient->text(), name, Settle);
    if (second) {
        act->ApplyTestOutcome(TEditForm::BreathTest::First, BreathTestOutcome::accepted(FirstFull, FirstShort, Serial));
        // The second test in its time, so that no question about an early one comes first.
        j.clock.set(Started.addSecs(16 * 60));
        child<QTabWidget>(act, "PageControl")->setCurrentIndex(1);
    }
    QWidget* field = child<QWidget>(act, second ? "MotionComboBox" : "HomeAddrEdit");
    QVERIFY(clickOn(field));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), field, Settle);
    QVERIFY(typeText(QStringLiteral("ul. Lesnaya")));
    QTRY_COMPARE_WITH_TIMEOUT(textOf(field), QStringLiteral("ul. Lesnaya"), Settle);

    auto* button = child<QPushButton>(act, second ? "SecondTestButton" : "FirstTestButton");
    QString question;
    std::unique_ptr<QTimer> answering;
    std::unique_ptr<QTimer> refusing;
    bool shown = false;
    const auto watch = watchModal<TTestForm>([&](TTestForm* dialog) {
        shown = true;
        QTRY_COMPARE_WITH_TIMEOUT(keyboardWindow(), static_cast<QWidget*>(dialog), Settle);
        const auto received = [dialog] {
            return dialog->findChild<QLineEdit*>(QStringLiteral("StatusEdit"))->text()
                == QStringLiteral("РЕЗУЛЬТАТЫ ПОЛУЧЕНЫ");
        };
        if (ending == QLatin1String("cancel")) {
            QVERIFY(typeKeys(QStringLiteral("Escape")));
        } else if (ending == QLatin1String("save")) {
            QVERIFY(pty.send(BreathPrintout().setCalibrationStamp("09:41  14/03/24  ").build(), 64));
            QTRY_VERIFY_WITH_TIMEOUT(received(), Settle);
            QVERIFY(typeKeys(QStringLiteral("Return")));
        } else if (ending == QLatin1String("yes")) {
            QVERIFY(pty.send(BreathPrintout().setCalibrationStamp("09:41  14/03/24  ").build(), 64));
            QTRY_VERIFY_WITH_TIMEOUT(received(), Settle);
            answering = answer(QMessageBox::Yes, &question);
            QVERIFY(typeKeys(QStringLiteral("Escape")));
        } else {
            refusing = watchModal<TRejectInfoForm>([](TRejectInfoForm* refusal) {
                QTRY_COMPARE_WITH_TIMEOUT(keyboardWindow(), static_cast<QWidget*>(refusal), Settle);
                QVERIFY(typeText(QStringLiteral("otkaz")));
                QVERIFY(typeKeys(QStringLiteral("Return")));
            });
            QVERIFY(clickOn(dialog->findChild<QPushButton*>(QStringLiteral("IgnoreButton"))));
        }
    });
    QVERIFY(clickOn(button));
    QTRY_VERIFY_WITH_TIMEOUT(shown && act->findChildren<TTestForm*>().isEmpty(), 30000);
    QVERIFY(!watchdog.fired);
    if (ending == QLatin1String("yes"))
        QCOMPARE(question, QStringLiteral("Сохранить результаты тестирования?"));
    QCOMPARE(button->isEnabled(), ending == QLatin1String("cancel"));
    if (ending != QLatin1String("cancel"))
        QVERIFY(!(second ? act->secondResult() : act->firstResult()).isEmpty());

    // The act, not the journal, has the keyboard, and it is back in the field.
    QTRY_COMPARE_WITH_TIMEOUT(keyboardWindow(), static_cast<QWidget*>(act), Settle);
    QVERIFY(act->isActiveWindow());
    QVERIFY(!j.form->isActiveWindow());
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), field, Settle);
    QVERIFY(typeText(QStringLiteral(", d. 1")));
    QTRY_COMPARE_WITH_TIMEOUT(textOf(field), QStringLiteral("ul. Lesnaya, d. 1"), Settle);
    QCOMPARE(patient->text(), name);
    QVERIFY(inFrontOf(act, j.form.get()));

    // "Ins" now belongs to the act, not to the journal's "Новый акт".
    QVERIFY(typeKeys(QStringLiteral("Insert")));
    QVERIFY(typeText(QStringLiteral("!")));
    QTRY_COMPARE_WITH_TIMEOUT(textOf(field), QStringLiteral("ul. Lesnaya, d. 1!"), Settle);
    QCOMPARE(j.form->actWindows().size(), 1);

    // Dropped unsaved: "Отменить редактирование акта?" answered "Да".
    answering = answer(QMessageBox::Yes);
    act->close();
    QTRY_COMPARE_WITH_TIMEOUT(j.form->actWindows().size(), 0, Settle);
}

// Two acts open, the journal asked to close, and "Нет": the acts lie in front of the journal again, and
// the last one opened has the keyboard.
void TestDesktopFocus::actsStayInFrontAfterNo()
{
    Journal j;
    ModalWatchdog watchdog;
    makeJournal(j);
    QPointer<TEditForm> first = j.newAct();
    QPointer<TEditForm> second = j.newAct();
    QVERIFY(first && second);
    QTRY_COMPARE_WITH_TIMEOUT(keyboardWindow(), static_cast<QWidget*>(second), Settle);
    QTRY_VERIFY_WITH_TIMEOUT(inFrontOf(first, j.form.get()) && inFrontOf(second, j.form.get()), Settle);

    // The journal is chosen and asked to close, as with its close box.
    j.form->raise();
    j.form->activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(keyboardWindow(), static_cast<QWidget*>(j.form.get()), Settle);
    QString asked;
    const auto answering = answer(QMessageBox::No, &asked);
    QVERIFY(!j.form->close());
    QVERIFY(!watchdog.fired);
    QVERIFY(asked.startsWith(QStringLiteral("Остались открытыми акты!")));
    QVERIFY(first && second);

    QTRY_VERIFY_WITH_TIMEOUT(inFrontOf(first, j.form.get()) && inFrontOf(second, j.form.get()), Settle);
    QTRY_COMPARE_WITH_TIMEOUT(keyboardWindow(), static_cast<QWidget*>(second), Settle);
    // And they stay so once the window manager has had its say.
    QTest::qWait(300);
    QVERIFY(inFrontOf(first, j.form.get()));
    QVERIFY(inFrontOf(second, j.form.get()));
    QCOMPARE(keyboardWindow(), static_cast<QWidget*>(second));

    delete first;
    delete second;
}

QTEST_MAIN(TestDesktopFocus)
#include "tst_desktopfocus.moc"
