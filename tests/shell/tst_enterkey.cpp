// Enter on a focused push button presses it in every window, as the program installs it at start-up: in
// a plain window (the act window's "Сохранить" and "Отмена") and in a dialog, once; while Enter in a field
// and a dialog's default button keep their meaning. The keys go to the window that has the keyboard, as
// the window system hands them on.
#include "editor/ActWindowFixture.h"
#include "shell/EnterKey.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QSignalSpy>

namespace {

// Presses key in whichever window has the keyboard, as the window system does.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
}

bool activate(QWidget& window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// A window with a field and two buttons, either a plain window or a dialog whose "OK" is the default.
struct Window
{
    explicit Window(bool dialog)
    {
        if (dialog) {
            auto* d = new QDialog;
            top.reset(d);
            ok = new QPushButton(QStringLiteral("OK"), d);
            ok->setDefault(true);
            other = new QPushButton(QStringLiteral("Отменить"), d);
            other->setAutoDefault(false);
        } else {
            top = std::make_unique<QWidget>();
            ok = new QPushButton(QStringLiteral("Сохранить"), top.get());
            other = new QPushButton(QStringLiteral("Отмена"), top.get());
        }
        field = new QLineEdit(top.get());
        auto* layout = new QHBoxLayout(top.get());
        layout->addWidget(field);
        layout->addWidget(other);
        layout->addWidget(ok);
    }

    std::unique_ptr<QWidget> top;
    QLineEdit* field = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* other = nullptr;
};

} // namespace

class TestEnterKey : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TestEnvironment::setUp();
        quietOffscreenPlatform();
        EnterPressesButton::install(*qApp);
        // A second start-up of the same application does not press a button twice.
        EnterPressesButton::install(*qApp);
    }

    void enterInWindows_data();
    void enterInWindows();
    void actWindowButtons();
};

void TestEnterKey::enterInWindows_data()
{
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("okClicks");
    QTest::addColumn<int>("otherClicks");

    const int none = Qt::NoModifier;
    const int keypad = Qt::KeypadModifier;
    const QString ok = QStringLiteral("ok");
    const QString other = QStringLiteral("other");
    const QString field = QStringLiteral("field");
    QTest::newRow("window, Enter on a button") << false << other << int(Qt::Key_Return) << none << 0 << 1;
    QTest::newRow("window, Enter on the other button") << false << ok << int(Qt::Key_Return) << none << 1 << 0;
    QTest::newRow("window, keypad Enter on a button") << false << other << int(Qt::Key_Enter) << keypad << 0 << 1;
    QTest::newRow("window, Space on a button") << false << other << int(Qt::Key_Space) << none << 0 << 1;
    QTest::newRow("window, Ctrl+Enter on a button")
        << false << other << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0 << 0;
    QTest::newRow("window, Enter in a field") << false << field << int(Qt::Key_Return) << none << 0 << 0;
    QTest::newRow("dialog, Enter on the default button") << true << ok << int(Qt::Key_Return) << none << 1 << 0;
    QTest::newRow("dialog, Enter on another button") << true << other << int(Qt::Key_Return) << none << 0 << 1;
    QTest::newRow("dialog, Enter in a field") << true << field << int(Qt::Key_Return) << none << 1 << 0;
}

void TestEnterKey::enterInWindows()
{
    QFETCH(bool, dialog);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, okClicks);
    QFETCH(int, otherClicks);

    Window w(dialog);
    QVERIFY(activate(*w.top));
    QWidget* target = focus == QLatin1String("ok") ? static_cast<QWidget*>(w.ok)
        : focus == QLatin1String("other")          ? static_cast<QWidget*>(w.other)
                                                   : static_cast<QWidget*>(w.field);
    target->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), target);
    QSignalSpy okSpy(w.ok, &QPushButton::clicked);
    QSignalSpy otherSpy(w.other, &QPushButton::clicked);

    press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(okSpy.size(), okClicks);
    QCOMPARE(otherSpy.size(), otherClicks);
}

// The act window: Enter in a field goes on to the next field; on a focused "Отмена" it closes the window
// (asking first), on a focused "Сохранить" it saves the act.
void TestEnterKey::actWindowButtons()
{
    Journal j;
    j.make();
    ModalWatchdog watchdog;
    QPointer<TEditForm> act = j.newAct();
    QVERIFY(act);
    QVERIFY(activate(*act));
    auto* patient = child<QLineEdit>(act, "PatientEdit");
    patient->setFocus();
    keyClicks(nullptr, Patient);
    QCOMPARE(patient->text(), Patient);
    press(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(act, "BirthdayEdit"));

    // "Отмена" asks whether to drop the act; "Нет" keeps it.
    auto* cancel = child<QPushButton>(act, "CancelButton");
    cancel->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(cancel));
    j.boxes.expect(MessageBoxes::No, QStringLiteral("Отменить редактирование акта"));
    press(Qt::Key_Return);
    QCOMPARE(j.boxes.pending(), 0);
    QCOMPARE(j.boxes.asked().size(), 1);
    QVERIFY(act);

    fillFindings(act, true);
    bothTests(act);
    child<QComboBox>(act, "ResultComboBox")->setCurrentIndex(0);
    auto* save = child<QPushButton>(act, "SaveButton");
    QVERIFY(save->isEnabled());
    act->activateWindow();
    save->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(save));
    press(Qt::Key_Return);
    QTRY_VERIFY(!act);
    QVERIFY(!watchdog.fired);
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts WHERE Patient='") + Patient + QLatin1Char('\'')), 1);
}

QTEST_MAIN(TestEnterKey)
#include "tst_enterkey.moc"
