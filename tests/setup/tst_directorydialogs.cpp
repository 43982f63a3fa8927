// The worker and conclusion dialogs: their controls, the "Сохранить" rule, the question on close and the
// state list drawn by the dialog itself.
#include "ModalRunner.h"
#include "ScriptedMessageBoxes.h"
#include "TestEnvironment.h"
#include "setup/Medicinfounit.h"
#include "setup/Resultsunit.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

namespace {

// Texts of the tables below (the build takes no implicit conversions from char strings).
[[maybe_unused]] QString S(const char* text)
{
    // Reads the bytes as UTF-8, so the Cyrillic texts in the data tables keep their letters
    // whatever the local codec is.
    return QString::fromUtf8(text);
}
// Builds the list in the given order, one entry per text, so it can be compared directly with what
// tabOrder() returns.
[[maybe_unused]] QStringList L(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* t : texts)
        list << QString::fromUtf8(t);
    return list;
}

// findChild searches all descendants by object name and gives null when the name is absent;
// callers use the result directly, so every name passed must exist in the form.
template <typename T> T* child(QWidget& form, const char* name)
{
    return form.findChild<T*>(QLatin1String(name));
}

// Starts at the control named first and presses Tab, recording each focused widget's object name
// before the press, so the list holds at most count names beginning with first. It comes back
// empty when the window cannot be made active, which then fails the caller's comparison.
QStringList tabOrder(QWidget& form, const char* first, int count)
{
    QStringList names;
    // Keyboard focus and Tab handling only work in the active window, so the dialog is activated
    // and awaited before any key is sent.
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        return names;
    child<QWidget>(form, first)->setFocus();
    // Stops early if nothing has focus, which gives a list shorter than count.
    for (int i = 0; i < count && QApplication::focusWidget(); ++i) {
        names << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return names;
}

} // namespace

// Each test function builds its own dialog and its own scripted message boxes, so no answers or
// field values carry over between functions or data rows.
class TestDirectoryDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test function.
    void initTestCase()
    {
        TestEnvironment::setUp();
        quietOffscreenPlatform();
    }

    void medicShape();
    void medicSaveNeedsAName_data();
    void medicSaveNeedsAName();
    void medicClose_data();
    void medicClose();
    void medicIsFilledAnewEachTime();

    void resultsShape();
    void resultsStates();
    void resultsClose_data();
    void resultsClose();
    void stateItemsDrawn_data();
    void stateItemsDrawn();
};

// Checks the fixed texts and the combo's two preset items first, then the Tab order inside a modal
// run.
void TestDirectoryDialogs::medicShape()
{
    ScriptedMessageBoxes boxes;
    QWidget owner;
    TMedicInfoForm form(boxes, &owner);
    QCOMPARE(form.windowTitle(), QStringLiteral("Медицинский работник"));
    QCOMPARE(form.windowType(), Qt::Tool);
    QCOMPARE(form.parentWidget(), &owner);
    QVERIFY(form.isModal());
    QCOMPARE(child<QLabel>(form, "NameLabel")->text(), QStringLiteral("Фамилия, имя, отчество:"));
    QCOMPARE(child<QLabel>(form, "PositionLabel")->text(), QStringLiteral("Должность:"));
    QCOMPARE(child<QLabel>(form, "SpecialityLabel")->text(), QStringLiteral("Специальность:"));
    QCOMPARE(child<QLabel>(form, "OutDocumentLabel")->text(), QStringLiteral("Организация, выдавшая документ:"));
    QCOMPARE(child<QLabel>(form, "OutDocumentDateLabel")->text(), QStringLiteral("Дата выдачи:"));
    auto* speciality = child<QComboBox>(form, "SpecialityComboBox");
    QVERIFY(speciality->isEditable());
    QCOMPARE(speciality->count(), 2);
    QCOMPARE(speciality->itemText(0), QStringLiteral("врач"));
    QCOMPARE(speciality->itemText(1), QStringLiteral("фельдшер"));
    QCOMPARE(child<QPushButton>(form, "CancelButton")->text(), QStringLiteral("Отменить"));
    QCOMPARE(child<QPushButton>(form, "SaveButton")->text(), QStringLiteral("Сохранить"));

    // The name is typed so that "Сохранить" is enabled and takes part in the Tab chain; that
    // change is also why closing asks the question, which is answered No before reject().
    QStringList order;
    runModal(form, [&] {
        child<QLineEdit>(form, "NameEdit")
            ->setText(QStringLiteral("Петров")); // "Сохранить" takes the focus once enabled
        // Seven is the number of controls in the expected order, so a longer chain would not show
        // here.
        order = tabOrder(form, "NameEdit", 7);
        boxes.expect(MessageBoxes::No);
        form.reject();
    });
    QCOMPARE(order,
             L({ "NameEdit", "PositionEdit", "SpecialityComboBox", "OutDocumentEdit", "OutDocumentDateDateTimePicker",
                 "CancelButton", "SaveButton" }));
}

// Any change counts; "Сохранить" is enabled exactly while the name is not blank.
void TestDirectoryDialogs::medicSaveNeedsAName_data()
{
    // In the NameEdit rows, name is the text typed; in the other rows it is the name filled in
    // beforehand.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("name typed") << S("NameEdit") << S("Петров") << true;
    QTest::newRow("name of blanks") << S("NameEdit") << S("   ") << false;
    QTest::newRow("position, name present") << S("PositionEdit") << S("Петров") << true;
    // The combo changes but the name stays empty, so "Сохранить" stays disabled even though
    // changed() is true.
    QTest::newRow("speciality, name blank") << S("SpecialityComboBox") << S("") << false;
    QTest::newRow("document") << S("OutDocumentEdit") << S(" П ") << true;
    QTest::newRow("date") << S("OutDocumentDateDateTimePicker") << S("Петров") << true;
}

void TestDirectoryDialogs::medicSaveNeedsAName()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    ScriptedMessageBoxes boxes;
    TMedicInfoForm form(boxes);
    // For NameEdit rows the preset name is empty, so the typed text alone decides the button.
    form.setMedic({ control == QLatin1String("NameEdit") ? QString() : name, QString(), QString(), QString(),
                    QDate(2023, 3, 31) });
    // Each flag starts at the opposite of what the checks expect, so a run whose lambda never
    // executes fails instead of passing by default.
    bool changedAtShow = true, enabledAtShow = true, changed = false, saveEnabled = !enabled;
    QString selected;
    runModal(form, [&] {
        changedAtShow = form.changed();
        enabledAtShow = child<QPushButton>(form, "SaveButton")->isEnabled();
        // Records what is selected in the name field on showing; the check below expects the whole
        // preset name selected, and nothing when it is empty.
        selected = child<QLineEdit>(form, "NameEdit")->selectedText();
        // Each row changes exactly one control: index 1 picks "фельдшер" and the date moves from
        // 2023-03-31 to 2020-01-01, both different from the preset values.
        if (control == QLatin1String("NameEdit"))
            child<QLineEdit>(form, "NameEdit")->setText(name);
        else if (control == QLatin1String("SpecialityComboBox"))
            child<QComboBox>(form, "SpecialityComboBox")->setCurrentIndex(1);
        else if (control == QLatin1String("OutDocumentDateDateTimePicker"))
            child<QDateEdit>(form, "OutDocumentDateDateTimePicker")->setDate(QDate(2020, 1, 1));
        else
            form.findChild<QLineEdit*>(control)->setText(QStringLiteral("x"));
        changed = form.changed();
        saveEnabled = child<QPushButton>(form, "SaveButton")->isEnabled();
        // The question is expected only while "Сохранить" is enabled; the answer is queued before
        // reject() so the scripted box can return No.
        if (saveEnabled)
            boxes.expect(MessageBoxes::No, QStringLiteral("Сохранить изменения?"));
        form.reject();
    });
    QVERIFY(!changedAtShow);
    QVERIFY(!enabledAtShow);
    QCOMPARE(selected, control == QLatin1String("NameEdit") ? QString() : name);
    QVERIFY(changed);
    QCOMPARE(saveEnabled, enabled);
    // No answer left over means the question came exactly when "Сохранить" was enabled.
    QCOMPARE(boxes.pending(), 0);
}

// Closing: unchanged asks nothing; changed asks, and the answer decides the result.
void TestDirectoryDialogs::medicClose_data()
{
    QTest::addColumn<bool>("change");
    // The int holds a MessageBoxes::Button value, converted back at the second Esc.
    QTest::addColumn<int>("answer"); // -1: no question expected
    QTest::addColumn<int>("result");
    QTest::newRow("unchanged Esc") << false << -1 << int(QDialog::Rejected);
    QTest::newRow("changed, Yes") << true << int(MessageBoxes::Yes) << int(QDialog::Accepted);
    QTest::newRow("changed, No") << true << int(MessageBoxes::No) << int(QDialog::Rejected);
}

void TestDirectoryDialogs::medicClose()
{
    QFETCH(bool, change);
    QFETCH(int, answer);
    QFETCH(int, result);
    ScriptedMessageBoxes boxes;
    TMedicInfoForm form(boxes);
    form.setMedic({ QStringLiteral("Петров"), QStringLiteral("Врач"), QStringLiteral("врач"), QStringLiteral("ГБУЗ"),
                    QDate(2020, 5, 6) });
    bool stayed = false;
    // runModal returns the dialog's result code.
    const int closed = runModal(form, [&] {
        if (change) {
            child<QLineEdit>(form, "PositionEdit")->setText(QStringLiteral("Заведующий"));
            // The first Esc is answered Cancel, which must keep the dialog open; stayed records
            // that before the second Esc gives the row's answer.
            boxes.expect(MessageBoxes::Cancel, QStringLiteral("Сохранить изменения?"));
            QTest::keyClick(&form, Qt::Key_Escape);
            stayed = form.isVisible();
            boxes.expect(MessageBoxes::Button(answer), QStringLiteral("Сохранить изменения?"));
        }
        // In the unchanged row this is the only Esc, and it closes without a question.
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    QCOMPARE(closed, result);
    QCOMPARE(stayed, change);
    QCOMPARE(boxes.pending(), 0);
    if (change) {
        // The question carries the window title as caption and offers all three buttons.
        QCOMPARE(boxes.asked().last().caption, QStringLiteral("Медицинский работник"));
        QCOMPARE(boxes.asked().last().buttons, MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel);
    }
    // medic() reads the controls even after a rejected close, so the "No" row still returns the
    // typed "Заведующий".
    const MedicInfo back = form.medic();
    QCOMPARE(back.position, change ? QStringLiteral("Заведующий") : QStringLiteral("Врач"));
    QCOMPARE(back.outDocumentDate, QDate(2020, 5, 6));
}

// "Сохранить" closes with OK without a question; the next use starts from what the caller fills in.
void TestDirectoryDialogs::medicIsFilledAnewEachTime()
{
    ScriptedMessageBoxes boxes;
    TMedicInfoForm form(boxes);
    // Starts with an empty name; the combo text set next is not one of the two items, showing the
    // editable combo keeps free text.
    form.setMedic({ QString(), QString(), QString(), QString(), QDate(2023, 3, 31) });
    QCOMPARE(runModal(form,
                      [&] {
                          child<QLineEdit>(form, "NameEdit")->setText(QStringLiteral("Иванова"));
                          child<QComboBox>(form, "SpecialityComboBox")->setEditText(QStringLiteral("нарколог"));
                          child<QPushButton>(form, "SaveButton")->click();
                      }),
             int(QDialog::Accepted));
    QCOMPARE(form.medic().speciality, QStringLiteral("нарколог"));
    // Filling anew resets every control and the changed state, so "Сохранить" starts disabled on
    // the second run.
    form.setMedic({ QString(), QString(), QString(), QString(), QDate(2023, 3, 31) });
    bool enabled = true;
    QCOMPARE(runModal(form,
                      [&] {
                          enabled = child<QPushButton>(form, "SaveButton")->isEnabled();
                          QTest::keyClick(&form, Qt::Key_Escape);
                      }),
             int(QDialog::Rejected));
    QVERIFY(!enabled);
    QCOMPARE(form.medic().name, QString());
    // Across both runs nothing was asked: "Сохранить" closes without a question and the unchanged
    // Esc asks nothing.
    QCOMPARE(boxes.asked().size(), 0);
}

void TestDirectoryDialogs::resultsShape()
{
    ScriptedMessageBoxes boxes;
    TResultsForm form(boxes);
    QCOMPARE(form.windowTitle(), QStringLiteral("Медицинское заключение"));
    QCOMPARE(form.windowType(), Qt::Tool);
    QCOMPARE(child<QLabel>(form, "ResultLabel")->text(), QStringLiteral("Заключение:"));
    auto* states = child<QComboBox>(form, "ResultValComboBox");
    QVERIFY(!states->isEditable());
    QCOMPARE(states->count(), 3);
    QCOMPARE(states->itemText(0), QStringLiteral("Трезв"));
    QCOMPARE(states->itemText(1), QStringLiteral("Опьянение"));
    // The third item is compared with its trailing blank exactly as the dialog holds it.
    QCOMPARE(states->itemText(2), QStringLiteral("Отказ "));
    QStringList order;
    runModal(form, [&] {
        child<QLineEdit>(form, "ResultEdit")->setText(QStringLiteral("Трезв"));
        order = tabOrder(form, "ResultEdit", 4);
        boxes.expect(MessageBoxes::No);
        form.reject();
    });
    QCOMPARE(order, L({ "ResultEdit", "ResultValComboBox", "CancelButton", "SaveButton" }));
}

// A state outside 0..2 selects nothing and reads back as -1; changing only the state enables "Сохранить".
void TestDirectoryDialogs::resultsStates()
{
    ScriptedMessageBoxes boxes;
    TResultsForm form(boxes);
    // State 5 lies outside 0..2, so the combo has no current item and resultState() gives -1.
    form.setResult(QStringLiteral("Странное"), 5);
    QCOMPARE(form.resultState(), -1);
    form.setResult(QStringLiteral("Отказ от освидетельствования"), 2);
    QCOMPARE(form.resultState(), 2);
    bool enabled = false;
    // Only the state moves, from 2 to 0; answering Yes on Esc closes with Accepted and keeps state
    // 0.
    const int result = runModal(form, [&] {
        child<QComboBox>(form, "ResultValComboBox")->setCurrentIndex(0);
        enabled = child<QPushButton>(form, "SaveButton")->isEnabled();
        boxes.expect(MessageBoxes::Yes, QStringLiteral("Сохранить изменения?"));
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    QVERIFY(enabled);
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(form.resultState(), 0);
    QCOMPARE(boxes.asked().last().caption, QStringLiteral("Медицинское заключение"));
}

void TestDirectoryDialogs::resultsClose_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("asks");
    QTest::newRow("unchanged") << QString() << false;
    // Blanks alone are not a change worth saving, so Esc asks nothing.
    QTest::newRow("text of blanks: nothing to save, no question") << S("   ") << false;
    QTest::newRow("text changed") << S("Трезв, признаков нет") << true;
}

void TestDirectoryDialogs::resultsClose()
{
    QFETCH(QString, text);
    QFETCH(bool, asks);
    ScriptedMessageBoxes boxes;
    TResultsForm form(boxes);
    form.setResult(QStringLiteral("Трезв"), 0);
    const int result = runModal(form, [&] {
        // The null text of the first row leaves the field untouched; the blanks row is not null
        // and does type.
        if (!text.isNull())
            child<QLineEdit>(form, "ResultEdit")->setText(text);
        if (asks)
            boxes.expect(MessageBoxes::No, QStringLiteral("Сохранить изменения?"));
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(boxes.asked().size(), asks ? 1 : 0);
}

// Each state item: a rounded square in the state's colour (outlined black, blue for "Отказ"), then the text.
void TestDirectoryDialogs::stateItemsDrawn_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("outline");
    QTest::newRow("Трезв") << 0 << QColor(0, 128, 0) << QColor(Qt::black);
    QTest::newRow("Опьянение") << 1 << QColor(255, 0, 0) << QColor(Qt::black);
    QTest::newRow("Отказ") << 2 << QColor(0, 0, 255) << QColor(0, 0, 255);
}

void TestDirectoryDialogs::stateItemsDrawn()
{
    QFETCH(int, index);
    QFETCH(QColor, fill);
    QFETCH(QColor, outline);
    // Magenta is in none of the expected colours, so any pixel the drawing leaves untouched can be
    // told apart.
    QImage image(120, 20, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    {
        QPainter painter(&image);
        // The item rectangle covers x 10..109 and y 2..17, with a white background and black text.
        TResultsForm::ResultValComboBoxDrawItem(painter, index, QStringLiteral("Текст"), QRect(10, 2, 100, 16),
                                                QColor(Qt::white), QColor(Qt::black));
    }
    // x 5 lies left of the rectangle, so it must still be magenta.
    QCOMPARE(image.pixelColor(5, 5), QColor(Qt::magenta)); // outside the item
    QCOMPARE(image.pixelColor(11, 3), QColor(Qt::white)); // the item's background
    // At x 18 the point is inside the square; x 12 lies on its left edge, which is blue only for
    // the third state.
    QCOMPARE(image.pixelColor(18, 10), fill); // inside the square
    QCOMPARE(image.pixelColor(12, 10), outline); // its left edge
    QCOMPARE(image.pixelColor(25, 10), QColor(Qt::white)); // between the square and the text
    bool textDrawn = false;
    // Looks for any non-white pixel right of x 25 inside the rectangle, since the text's exact
    // pixels depend on the font and its smoothing.
    for (int x = 26; x < 110 && !textDrawn; ++x)
        for (int y = 3; y < 18 && !textDrawn; ++y)
            textDrawn = image.pixelColor(x, y) != QColor(Qt::white);
    QVERIFY(textDrawn);
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestDirectoryDialogs)
#include "tst_directorydialogs.moc"
