// The list editor of an autocomplete list: Save only after a change, the clean-up on Save, Enter making
// new lines, and the question when it is closed with unsaved changes.
#include "ModalRunner.h"
#include "ScriptedMessageBoxes.h"
#include "TestEnvironment.h"
#include "editor/Historyunit.h"
#include "platform/AppContext.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

namespace {

// Heading passed to every form; windowShape and fullListSaysSo check it reaches the caption
// unchanged.
const QString Heading = QStringLiteral("Основания для медицинского освидетельствования:");

// Finds a widget by object name anywhere under the form; a null result is caught by the QVERIFY
// after each lookup.
template <typename T> T* child(QWidget& form, const char* name)
{
    return form.findChild<T*>(QLatin1String(name));
}

// Entries "запись from" onward, so (6, 6) gives "запись 6" to "запись 11"; starting at 1 makes an
// entry's number match its line.
QStringList numbered(int from, int count)
{
    QStringList list;
    for (int i = from; i < from + count; ++i)
        list.append(QStringLiteral("запись %1").arg(i));
    return list;
}

} // namespace

// Each test builds its own THistoryForm and drives it through runModal, acting from the callback
// while the form is shown and checking the result after it closes.
class TestHistoryUnit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::setUp(); }
    // Scripted answers and the record of questions asked start empty for each test.
    void init() { m_boxes.clear(); }
    void cleanup();

    void windowShape();
    void saveEnabledByChangeOnly();
    void saveCleansText_data();
    void saveCleansText();
    void enterMakesNewLine();
    void closingWithChangesAsks_data();
    void closingWithChangesAsks();
    void closingUnchangedAsksNothing_data();
    void closingUnchangedAsksNothing();
    void typingGoesAfterTheLastEntry();
    void fullListSaysSo_data();
    void fullListSaysSo();
    void fullListNoteFollowsTheText();

private:
    AppContext context();

    ScriptedMessageBoxes m_boxes;
    // Owner window: every form is parented to it, and windowShape expects the editor to open
    // centred over it.
    QWidget m_actWindow;
};

// Hands the form the scripted boxes, so each question is answered from m_boxes and recorded
// instead of waiting for a user.
AppContext TestHistoryUnit::context()
{
    AppContext ctx;
    ctx.boxes = &m_boxes;
    return ctx;
}

// Every scripted answer must have been used, so a question the form failed to ask fails the test.
void TestHistoryUnit::cleanup()
{
    QCOMPARE(m_boxes.pending(), 0);
}

// The editor opened from a link label: its heading, the list one entry per line, no empty last line.
void TestHistoryUnit::windowShape()
{
    // The owner is shown and exposed first, so its frame geometry is real when the editor's centre
    // is compared with it.
    m_actWindow.setGeometry(60, 40, 600, 460);
    m_actWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_actWindow));
    AppContext ctx = context();
    // The first entry's leading spaces, the blank entry and the empty entry exercise the clean-up
    // done when the editor opens.
    THistoryForm form(
        &m_actWindow, ctx, 10, Heading,
        { QStringLiteral("  Протокол 77 АА"), QStringLiteral("Направление"), QStringLiteral(" "), QString() });

    QCOMPARE(form.windowTitle(), QStringLiteral("Список автозаполнения"));
    QCOMPARE(form.windowType(), Qt::Tool);
    QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(form.parentWidget(), &m_actWindow);

    auto* caption = child<QLabel>(form, "CaptionLabel");
    auto* memo = child<QPlainTextEdit>(form, "HistoryMemo");
    auto* save = child<QPushButton>(form, "SaveButton");
    auto* cancel = child<QPushButton>(form, "CancelButton");
    QVERIFY(caption && memo && save && cancel);
    QCOMPARE(caption->text(), Heading);
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Blank space around the whole text is gone, so there is no empty last line.
    QCOMPARE(memo->toPlainText(), QStringLiteral("Протокол 77 АА\nНаправление"));
    QCOMPARE(form.lines(), (QStringList{ QStringLiteral("Протокол 77 АА"), QStringLiteral("Направление") }));
    QCOMPARE(save->text(), QStringLiteral("Сохранить"));
    // Save is the default button but starts disabled, as nothing has changed yet.
    QVERIFY(save->isDefault());
    QVERIFY(!save->isEnabled());
    QCOMPARE(cancel->text(), QStringLiteral("Отмена"));

    QPoint centre;
    QWidget* focused = nullptr;
    // Geometry and focus are read while the form is shown; Esc then closes it unchanged, so no
    // question is asked and none is scripted.
    const int result = runModal(form, [&] {
        centre = form.frameGeometry().center();
        focused = form.focusWidget();
        QTest::keyClick(memo, Qt::Key_Escape);
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(focused, memo);
    const QPoint ownerCentre = m_actWindow.frameGeometry().center();
    // Allows up to 16 pixels, x and y distances added together, between the two centres.
    QVERIFY2((centre - ownerCentre).manhattanLength() <= 16,
             qPrintable(QStringLiteral("editor centre %1,%2, act window centre %3,%4")
                            .arg(centre.x())
                            .arg(centre.y())
                            .arg(ownerCentre.x())
                            .arg(ownerCentre.y())));
}

// Nothing to save until the text changes; the first keystroke enables Save and marks the list changed.
void TestHistoryUnit::saveEnabledByChangeOnly()
{
    AppContext ctx = context();
    THistoryForm form(&m_actWindow, ctx, 10, Heading, numbered(1, 3));
    auto* memo = child<QPlainTextEdit>(form, "HistoryMemo");
    auto* save = child<QPushButton>(form, "SaveButton");
    QVERIFY(memo && save);

    // Both start as true, so a callback that never runs leaves both checks below failing.
    bool enabledAtOpen = true;
    bool modifiedAtOpen = true;
    const int result = runModal(form, [&] {
        enabledAtOpen = save->isEnabled();
        modifiedAtOpen = form.isModified();
        // A click on the disabled button does nothing.
        QTest::mouseClick(save, Qt::LeftButton);
        // If the click closed the form anyway, the remaining steps are skipped and the checks
        // after runModal report it.
        if (!form.isVisible())
            return;
        memo->moveCursor(QTextCursor::End);
        // Typing at the end is the change: "запись 3" becomes "запись 3!".
        QTest::keyClicks(memo, QStringLiteral("!"));
        QVERIFY(save->isEnabled());
        QVERIFY(form.isModified());
        QTest::mouseClick(save, Qt::LeftButton);
    });
    QVERIFY(!enabledAtOpen);
    QVERIFY(!modifiedAtOpen);
    QCOMPARE(result, int(QDialog::Accepted));
    // Saving clears the changed mark.
    QVERIFY(!form.isModified());
    QCOMPARE(form.lines(),
             (QStringList{ QStringLiteral("запись 1"), QStringLiteral("запись 2"), QStringLiteral("запись 3!") }));
}

void TestHistoryUnit::saveCleansText_data()
{
    // Each row gives the editor's whole text, the list's maximum, and the lines expected after
    // Save.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<QStringList>("lines");

    // Eleven non-blank lines around one blank: the blank is dropped first, then the first ten are
    // kept, so "запись 11" is the one lost.
    QTest::newRow("twelve lines, a blank one in the middle")
        << (numbered(1, 5) + QStringList{ QStringLiteral("  \t") } + numbered(6, 6)).join(QLatin1Char('\n')) << 10
        << numbered(1, 10);
    // Blank lines before, between and after the entries go; "  а  " keeps its spaces, as lines are
    // not trimmed.
    QTest::newRow("blank lines anywhere")
        << QStringLiteral("\n  а  \n\n \nб\n\n") << 10 << QStringList{ QStringLiteral("  а  "), QStringLiteral("б") };
    // Deleting everything, or leaving only blank lines, saves an empty list.
    QTest::newRow("everything deleted") << QString() << 10 << QStringList();
    QTest::newRow("only blank lines") << QStringLiteral(" \n\t\n") << 10 << QStringList();
    // The cut follows the form's maximum, here 3 lines out of 5.
    QTest::newRow("smaller maximum") << numbered(1, 5).join(QLatin1Char('\n')) << 3 << numbered(1, 3);
}

// "Сохранить" drops blank lines, then keeps the first lines up to the list's size.
void TestHistoryUnit::saveCleansText()
{
    QFETCH(QString, text);
    QFETCH(int, maxLines);
    QFETCH(QStringList, lines);
    AppContext ctx = context();
    // The two starting entries are replaced wholesale by the row's text.
    THistoryForm form(&m_actWindow, ctx, maxLines, Heading, numbered(100, 2));
    auto* memo = child<QPlainTextEdit>(form, "HistoryMemo");
    auto* save = child<QPushButton>(form, "SaveButton");
    QVERIFY(memo && save);

    const int result = runModal(form, [&] {
        // Replacing the text counts as a change, so Save is enabled when clicked and the form is
        // accepted.
        memo->selectAll();
        memo->insertPlainText(text);
        QTest::mouseClick(save, Qt::LeftButton);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(form.lines(), lines);
    // After saving, the editor itself shows the cleaned lines.
    QCOMPARE(memo->toPlainText(), lines.join(QLatin1Char('\n')));
}

// Enter in the list starts a new line; it never presses the default button.
void TestHistoryUnit::enterMakesNewLine()
{
    AppContext ctx = context();
    THistoryForm form(&m_actWindow, ctx, 10, Heading, { QStringLiteral("первая") });
    auto* memo = child<QPlainTextEdit>(form, "HistoryMemo");
    auto* save = child<QPushButton>(form, "SaveButton");
    QVERIFY(memo && save);

    bool openAfterEnter = false;
    const int result = runModal(form, [&] {
        memo->moveCursor(QTextCursor::End);
        // Return and the keypad Enter each add a line; the form must still be open after both.
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, QStringLiteral("second"));
        QTest::keyClick(memo, Qt::Key_Enter);
        QTest::keyClicks(memo, QStringLiteral("third"));
        openAfterEnter = form.isVisible();
        QTest::mouseClick(save, Qt::LeftButton);
    });
    QVERIFY(openAfterEnter);
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(form.lines(),
             (QStringList{ QStringLiteral("первая"), QStringLiteral("second"), QStringLiteral("third") }));
}

void TestHistoryUnit::closingWithChangesAsks_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("answer");

    // Three ways to close times three answers gives nine rows.
    const QStringList ways{ QStringLiteral("Esc"), QStringLiteral("Отмена"), QStringLiteral("close box") };
    for (const QString& way : ways) {
        // Answers go in as ints and are turned back into MessageBoxes::Button in the test.
        QTest::addRow("%s, Yes", qPrintable(way)) << way << int(MessageBoxes::Yes);
        QTest::addRow("%s, No", qPrintable(way)) << way << int(MessageBoxes::No);
        QTest::addRow("%s, Cancel", qPrintable(way)) << way << int(MessageBoxes::Cancel);
    }
}

// Closing with unsaved changes asks first. Yes takes the text as it stands (blank line and all, more lines
// than the list holds), No discards it, Cancel keeps the editor open.
void TestHistoryUnit::closingWithChangesAsks()
{
    QFETCH(QString, way);
    QFETCH(int, answer);
    AppContext ctx = context();
    THistoryForm form(&m_actWindow, ctx, 10, Heading, numbered(1, 2));
    auto* memo = child<QPlainTextEdit>(form, "HistoryMemo");
    auto* cancel = child<QPushButton>(form, "CancelButton");
    QVERIFY(memo && cancel);
    // Twelve lines with an empty one at index 5: more than the ten the list holds, plus a blank
    // line, so any clean-up on Yes would show in lines().
    const QStringList edited = numbered(1, 5) + QStringList{ QString() } + numbered(6, 6);

    // Esc is sent to the editor, the cancel button is clicked, and anything else closes the window
    // as its close box would.
    const auto closeTheWay = [&] {
        if (way == QLatin1String("Esc"))
            QTest::keyClick(memo, Qt::Key_Escape);
        else if (way == QLatin1String("Отмена"))
            QTest::mouseClick(cancel, Qt::LeftButton);
        else
            form.close();
    };
    // The first question must carry this text and gets the row's answer.
    m_boxes.expect(MessageBoxes::Button(answer), QStringLiteral("Сохранить изменения?"));
    // After Cancel the form stays open, so a second attempt is made and answered No to end the
    // run; cleanup then finds both answers used.
    if (answer == MessageBoxes::Cancel)
        m_boxes.expect(MessageBoxes::No); // the second attempt ends the test

    bool openAfterFirstAttempt = false;
    const int result = runModal(form, [&] {
        // setPlainText replaces the text and counts as a change, so the close below has to ask.
        memo->setPlainText(edited.join(QLatin1Char('\n')));
        closeTheWay();
        openAfterFirstAttempt = form.isVisible();
        if (openAfterFirstAttempt)
            closeTheWay();
    });

    QVERIFY(!m_boxes.asked().isEmpty());
    const MessageBoxes::Request& asked = m_boxes.asked().first();
    QCOMPARE(asked.caption, QStringLiteral("Список автозаполнения"));
    QCOMPARE(asked.text, QStringLiteral("Сохранить изменения?"));
    QCOMPARE(asked.icon, MessageBoxes::Icon::Question);
    QCOMPARE(asked.buttons, MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel);
    // The question is parented to the editor itself, not to the act window.
    QCOMPARE(asked.parent, &form);

    QCOMPARE(openAfterFirstAttempt, answer == MessageBoxes::Cancel);
    QCOMPARE(m_boxes.asked().size(), answer == MessageBoxes::Cancel ? 2 : 1);
    // Only Yes accepts; No, and Cancel followed by No, both reject.
    QCOMPARE(result, int(answer == MessageBoxes::Yes ? QDialog::Accepted : QDialog::Rejected));
    // lines() reports the text as it stands in every case: after Yes it is kept uncleaned, and
    // after No it is still the edited text.
    QCOMPARE(form.lines(), edited);
}

void TestHistoryUnit::closingUnchangedAsksNothing_data()
{
    QTest::addColumn<QString>("way");

    QTest::newRow("Esc") << QStringLiteral("Esc");
    QTest::newRow("Отмена") << QStringLiteral("Отмена");
    QTest::newRow("close box") << QStringLiteral("close box");
}

void TestHistoryUnit::closingUnchangedAsksNothing()
{
    QFETCH(QString, way);
    AppContext ctx = context();
    THistoryForm form(&m_actWindow, ctx, 10, Heading, numbered(1, 2));
    auto* memo = child<QPlainTextEdit>(form, "HistoryMemo");
    auto* cancel = child<QPushButton>(form, "CancelButton");
    QVERIFY(memo && cancel);

    // No answers are scripted: any question here would be recorded and fail the count below.
    const int result = runModal(form, [&] {
        if (way == QLatin1String("Esc"))
            QTest::keyClick(memo, Qt::Key_Escape);
        else if (way == QLatin1String("Отмена"))
            QTest::mouseClick(cancel, Qt::LeftButton);
        else
            form.close();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(m_boxes.asked().size(), 0);
}

// The editor opens with the cursor after the last entry and nothing selected: what is typed never
// merges into the first entry, and Enter starts a new entry at the bottom. A long list shows its end.
void TestHistoryUnit::typingGoesAfterTheLastEntry()
{
    AppContext ctx = context();
    // Thirty entries on a list of ten: enough lines to need scrolling.
    const QStringList entries = numbered(1, 30);
    THistoryForm form(&m_actWindow, ctx, 10, Heading, entries);
    auto* memo = child<QPlainTextEdit>(form, "HistoryMemo");
    auto* save = child<QPushButton>(form, "SaveButton");
    QVERIFY(memo && save);

    QTextCursor atOpen;
    bool scrolled = false;
    bool cursorShown = false;
    const int result = runModal(form, [&] {
        atOpen = memo->textCursor();
        // A scroll value above 0 means the view was moved down towards the end.
        scrolled = memo->verticalScrollBar()->value() > 0;
        // The cursor's rectangle must lie inside the visible area.
        cursorShown = memo->viewport()->rect().contains(memo->cursorRect());
        // Return adds a thirty-first line, which Save then cuts as lying beyond the first ten.
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, QStringLiteral("new entry"));
        QTest::mouseClick(save, Qt::LeftButton);
    });
    QVERIFY(!atOpen.hasSelection());
    QVERIFY(atOpen.atEnd());
    QVERIFY(scrolled);
    QVERIFY(cursorShown);
    QCOMPARE(result, int(QDialog::Accepted));
    // "Сохранить" keeps the first ten; here the point is that the first entry is untouched.
    QCOMPARE(form.lines(), numbered(1, 10));

    // A list under its limit shows the new entry kept at the bottom; this form reuses the same
    // context and owner, and its result is not checked.
    THistoryForm shortList(&m_actWindow, ctx, 10, Heading, numbered(1, 3));
    auto* shortMemo = child<QPlainTextEdit>(shortList, "HistoryMemo");
    auto* shortSave = child<QPushButton>(shortList, "SaveButton");
    QVERIFY(shortMemo && shortSave);
    runModal(shortList, [&] {
        QTest::keyClick(shortMemo, Qt::Key_Return);
        QTest::keyClicks(shortMemo, QStringLiteral("new entry"));
        QTest::mouseClick(shortSave, Qt::LeftButton);
    });
    QCOMPARE(shortList.lines(), numbered(1, 3) << QStringLiteral("new entry"));
}

void TestHistoryUnit::fullListSaysSo_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<QString>("note");

    // The count and its noun are part of the note, so each maximum below has its own expected
    // text.
    const QString fullOfTen
        = QStringLiteral("Список заполнен: в нём 10 записей, больше он не вмещает, и новые тексты из "
                         "актов в него не добавляются. Удалите ненужные записи, чтобы освободить "
                         "место.");
    // Nine of ten: no note, which the test reads as an empty, hidden label.
    QTest::newRow("nine entries") << numbered(1, 9) << 10 << QString();
    QTest::newRow("ten entries") << numbered(1, 10) << 10 << fullOfTen;
    // A blank line is not an entry: ten entries plus a blank still fill the list.
    QTest::newRow("ten entries and a blank line")
        << (numbered(1, 5) + QStringList{ QStringLiteral("  ") } + numbered(6, 5)) << 10 << fullOfTen;
    // Nine entries plus a blank line do not fill it, even with ten lines in all.
    QTest::newRow("nine entries and a blank line")
        << (numbered(1, 5) + QStringList{ QStringLiteral("  ") } + numbered(6, 4)) << 10 << QString();
    // More entries than the maximum get a different note, about the cut made on Save.
    QTest::newRow("twelve entries")
        << numbered(1, 12) << 10
        << QStringLiteral("В списке больше 10 записей: при сохранении останутся только первые 10, и новые тексты "
                          "из актов в него добавляться не будут.");
    // The noun after the count changes with the number: "записей" for 10, "записи" for 3, "запись"
    // for 1, and "записи" after "больше 21".
    QTest::newRow("a list of three")
        << numbered(1, 3) << 3
        << QStringLiteral("Список заполнен: в нём 3 записи, больше он не вмещает, и новые тексты из актов в него "
                          "не добавляются. Удалите ненужные записи, чтобы освободить место.");
    QTest::newRow("a list of one")
        << numbered(1, 1) << 1
        << QStringLiteral("Список заполнен: в нём 1 запись, больше он не вмещает, и новые тексты из актов в него "
                          "не добавляются. Удалите ненужные записи, чтобы освободить место.");
    // Twenty-two entries on a list of twenty-one: over the limit by one.
    QTest::newRow("a list of twenty-one, more lines")
        << numbered(1, 22) << 21
        << QStringLiteral("В списке больше 21 записи: при сохранении останутся только первые 21, и новые тексты из "
                          "актов в него добавляться не будут.");
}

// A list that holds all its entries takes no new texts from saved acts: the editor's heading says so
// under the label's caption, so the user knows why a typed text did not stay.
void TestHistoryUnit::fullListSaysSo()
{
    QFETCH(QStringList, entries);
    QFETCH(int, maxLines);
    QFETCH(QString, note);
    AppContext ctx = context();
    THistoryForm form(&m_actWindow, ctx, maxLines, Heading, entries);
    auto* caption = child<QLabel>(form, "CaptionLabel");
    auto* limit = child<QLabel>(form, "LimitLabel");
    QVERIFY(caption && limit);
    // The note shares the caption's parent widget rather than sitting elsewhere in the form.
    QCOMPARE(limit->parentWidget(), caption->parentWidget());

    bool shown = false;
    QString text;
    QString heading;
    runModal(form, [&] {
        // Visibility only means something while the form is shown, so it is read inside the run.
        shown = limit->isVisible();
        text = limit->text();
        heading = caption->text();
        form.close();
    });
    // The caption keeps the plain heading; the note is not appended to it.
    QCOMPARE(heading, Heading);
    // An empty expected note means the label must be hidden.
    QCOMPARE(shown, !note.isEmpty());
    QCOMPARE(text, note);
}

// The note follows the text as it is edited: removing an entry from a full list takes it away, and a
// tenth entry brings it back.
void TestHistoryUnit::fullListNoteFollowsTheText()
{
    AppContext ctx = context();
    THistoryForm form(&m_actWindow, ctx, 10, Heading, numbered(1, 10));
    auto* memo = child<QPlainTextEdit>(form, "HistoryMemo");
    auto* limit = child<QLabel>(form, "LimitLabel");
    auto* save = child<QPushButton>(form, "SaveButton");
    QVERIFY(memo && limit && save);

    QList<bool> shown;
    const int result = runModal(form, [&] {
        shown << limit->isVisible();
        // The last entry goes.
        QTextCursor cursor = memo->textCursor();
        // Selects the last line and, with PreviousCharacter, the line break before it, so removing
        // it leaves nine lines and no empty one.
        cursor.movePosition(QTextCursor::End);
        cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
        cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        shown << limit->isVisible();
        memo->moveCursor(QTextCursor::End);
        // The new line is empty, so the count stays at nine entries.
        QTest::keyClick(memo, Qt::Key_Return);
        shown << limit->isVisible(); // an empty line is no entry
        QTest::keyClicks(memo, QStringLiteral("new"));
        // Typing makes the tenth entry, so the note comes back.
        shown << limit->isVisible();
        QTest::mouseClick(save, Qt::LeftButton);
    });
    QCOMPARE(shown, (QList<bool>{ true, false, false, true }));
    QCOMPARE(result, int(QDialog::Accepted));
    // Saved: "запись 10" is gone and "new" takes the tenth place.
    QCOMPARE(form.lines(), numbered(1, 9) << QStringLiteral("new"));
}

// A main with a widget application, as these tests open windows.
QTEST_MAIN(TestHistoryUnit)
#include "tst_historyunit.moc"
