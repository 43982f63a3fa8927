// The number dialog as the act window uses it: pre-filled with the act's number, digits only, Enter
// confirms and Esc cancels.
#include "ModalRunner.h"
#include "TestEnvironment.h"
#include "editor/Nreqestunit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Checks the act number dialog TNReqestForm from outside. Each slot builds the dialog over a plain
// QWidget that stands for the act window, finds its controls by object name and drives them with
// QTest key, mouse and clipboard input. Slots that need the dialog to close run it through
// runModal, whose callback acts while the dialog is modal and whose return value is compared with
// QDialog::Accepted or Rejected. numberText and saveForNext are read after the dialog has closed,
// so they must keep their values past the modal run. child returns nullptr when no child has the
// name, which is why callers QVERIFY the pointers before using them.
template <typename T> T* child(QWidget& form, const char* name)
{
    return form.findChild<T*>(QLatin1String(name));
}

// Types text key by key; QTest::keyClicks takes ASCII only, so other letters go as text events.
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // Code points below 0x80 fit one char for keyClick: "1" goes as a key click of '1', while
        // a Cyrillic letter goes as a Key_unknown event that carries the letter as its text.
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

class TestNReqestUnit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::setUp(); }

    void windowShape();
    void centredOnActWindow();
    void digitsOnly_data();
    void digitsOnly();
    void pastedNonNumberRefused();
    void keysCloseDialog_data();
    void keysCloseDialog();
    void buttonsCloseDialog_data();
    void buttonsCloseDialog();
};

// Controls and texts as the user sees them when "№" is clicked in the act of "Иванов Иван".
void TestNReqestUnit::windowShape()
{
    QWidget actWindow;
    // The second argument becomes the window title and the third the pre-filled number.
    TNReqestForm form(&actWindow, QStringLiteral("Иванов Иван"), QStringLiteral("57"));

    QCOMPARE(form.windowTitle(), QStringLiteral("Иванов Иван"));
    QCOMPARE(form.windowType(), Qt::Tool);
    QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(form.parentWidget(), &actWindow);
    QVERIFY(form.isModal());

    auto* label = child<QLabel>(form, "NumberLabel");
    auto* edit = child<QLineEdit>(form, "NumberEdit");
    auto* check = child<QCheckBox>(form, "SaveForNextCheckBox");
    auto* save = child<QPushButton>(form, "SaveButton");
    auto* cancel = child<QPushButton>(form, "CancelButton");
    // All five lookups are checked together, so a renamed control fails here before any pointer is
    // dereferenced.
    QVERIFY(label && edit && check && save && cancel);
    QCOMPARE(label->text(), QStringLiteral("Номер акта:"));
    QCOMPARE(edit->text(), QStringLiteral("57"));
    QCOMPARE(check->text(), QStringLiteral("Запомнить для следующего"));
    QVERIFY(check->isChecked());
    QCOMPARE(save->text(), QStringLiteral("Сохранить"));
    // Save being the default button is what lets Enter accept in keysCloseDialog.
    QVERIFY(save->isDefault());
    QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
    QVERIFY(!cancel->isDefault());
    QCOMPARE(form.numberText(), QStringLiteral("57"));
    QVERIFY(form.saveForNext());

    // An empty name still replaces the designed caption.
    TNReqestForm unnamed(&actWindow, QString(), QStringLiteral("1"));
    QCOMPARE(unnamed.windowTitle(), QString());
}

void TestNReqestUnit::centredOnActWindow()
{
    QWidget actWindow;
    // The owner is shown and exposed first, so its frame geometry is real when the dialog's centre
    // is compared with it.
    actWindow.setGeometry(80, 60, 500, 360);
    actWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&actWindow));
    TNReqestForm form(&actWindow, QStringLiteral("Иванов"), QStringLiteral("57"));

    QPoint centre;
    // The geometry is read inside the modal run, while the dialog is shown and placed; reject then
    // ends the run.
    const int result = runModal(form, [&] {
        centre = form.frameGeometry().center();
        form.reject();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    const QPoint ownerCentre = actWindow.frameGeometry().center();
    // A Manhattan tolerance of 16 pixels: centres 330,240 and 338,246 differ by 8+6 = 14 and pass.
    QVERIFY2((centre - ownerCentre).manhattanLength() <= 16,
             qPrintable(QStringLiteral("dialog centre %1,%2, act window centre %3,%4")
                            .arg(centre.x())
                            .arg(centre.y())
                            .arg(ownerCentre.x())
                            .arg(ownerCentre.y())));
}

void TestNReqestUnit::digitsOnly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");

    QTest::newRow("digits") << QStringLiteral("120") << QStringLiteral("120");
    // When no typed key is a digit, nothing replaces the selection, so the pre-filled 57 stays.
    QTest::newRow("letters") << QStringLiteral("abc") << QStringLiteral("57");
    QTest::newRow("cyrillic letters") << QStringLiteral("номер") << QStringLiteral("57");
    // "1a2б3" keeps 1, 2 and 3: the first digit replaces the selected 57 and the letters are
    // dropped.
    QTest::newRow("mixed") << QStringLiteral("1a2б3") << QStringLiteral("123");
    // The minus sign, the space and the point are all refused, so "-4 5.6" leaves 456.
    QTest::newRow("sign, space and point") << QStringLiteral("-4 5.6") << QStringLiteral("456");
}

// Typing takes digits only; the first digit replaces the pre-filled number, which opens selected.
void TestNReqestUnit::digitsOnly()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QWidget actWindow;
    TNReqestForm form(&actWindow, QStringLiteral("Иванов"), QStringLiteral("57"));
    auto* edit = child<QLineEdit>(form, "NumberEdit");
    QVERIFY(edit);

    typeText(edit, typed);
    QCOMPARE(form.numberText(), text);
}

void TestNReqestUnit::pastedNonNumberRefused()
{
    QWidget actWindow;
    TNReqestForm form(&actWindow, QStringLiteral("Иванов"), QStringLiteral("57"));
    auto* edit = child<QLineEdit>(form, "NumberEdit");
    QVERIFY(edit);

    // A paste with any non-digit is refused whole rather than filtered, so "12 шт." leaves 57, not
    // 12.
    QApplication::clipboard()->setText(QStringLiteral("12 шт."));
    edit->paste();
    QCOMPARE(form.numberText(), QStringLiteral("57"));
    // The second paste replaces all of 57, so the number is still selected after the refused
    // paste.
    QApplication::clipboard()->setText(QStringLiteral("120"));
    edit->paste();
    QCOMPARE(form.numberText(), QStringLiteral("120"));
}

void TestNReqestUnit::keysCloseDialog_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");

    // Return and keypad Enter both accept; only Esc rejects.
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(QDialog::Accepted);
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(QDialog::Rejected);
}

// The number is typed and the key pressed in the number field, as the user does.
void TestNReqestUnit::keysCloseDialog()
{
    QFETCH(int, key);
    QFETCH(int, result);
    QWidget actWindow;
    TNReqestForm form(&actWindow, QStringLiteral("Иванов"), QStringLiteral("57"));
    auto* edit = child<QLineEdit>(form, "NumberEdit");
    QVERIFY(edit);

    const int closedWith = runModal(form, [&] {
        // Typing replaces the selected 57, and numberText stays 120 even after Esc, so rejecting
        // does not restore the pre-filled number.
        QTest::keyClicks(edit, QStringLiteral("120"));
        QTest::keyClick(edit, Qt::Key(key));
    });
    QCOMPARE(closedWith, result);
    QCOMPARE(form.numberText(), QStringLiteral("120"));
    QVERIFY(form.saveForNext());
}

void TestNReqestUnit::buttonsCloseDialog_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("clearCheck");
    QTest::addColumn<int>("result");

    // With clearCheck true the checkbox is clicked once, turning it off before the button is
    // pressed.
    QTest::newRow("save, remembered") << QStringLiteral("SaveButton") << false << int(QDialog::Accepted);
    QTest::newRow("save, not remembered") << QStringLiteral("SaveButton") << true << int(QDialog::Accepted);
    QTest::newRow("cancel") << QStringLiteral("CancelButton") << false << int(QDialog::Rejected);
}

void TestNReqestUnit::buttonsCloseDialog()
{
    QFETCH(QString, button);
    QFETCH(bool, clearCheck);
    QFETCH(int, result);
    QWidget actWindow;
    TNReqestForm form(&actWindow, QStringLiteral("Иванов"), QStringLiteral("57"));
    auto* check = child<QCheckBox>(form, "SaveForNextCheckBox");
    // findChild takes the name from the data row as a QString.
    auto* pressed = form.findChild<QPushButton*>(button);
    QVERIFY(check && pressed);

    // The checkbox click comes before the button click, so saveForNext reflects it when the dialog
    // closes.
    const int closedWith = runModal(form, [&] {
        if (clearCheck)
            QTest::mouseClick(check, Qt::LeftButton);
        QTest::mouseClick(pressed, Qt::LeftButton);
    });
    QCOMPARE(closedWith, result);
    QCOMPARE(form.saveForNext(), !clearCheck);
    // Neither button changes the number, so 57 remains for both outcomes.
    QCOMPARE(form.numberText(), QStringLiteral("57"));
}

// QTEST_MAIN creates the QApplication that the clipboard and the key events rely on.
QTEST_MAIN(TestNReqestUnit)
#include "tst_nreqestunit.moc"
