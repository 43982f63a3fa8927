// The Save button's hint: what the act still lacks, by the names of its items. The text alone for every
// kind of gap, the names against the window's own labels, and the hint of a real act window on a journal
// file as a new act is filled in, as a postponed act is completed, and once an act is complete.
#include "ActWindowFixture.h"
#include "TestEnvironment.h"
#include "editor/SaveHint.h"
#include "editor/SaveHintLine.h"

#include <QGroupBox>
#include <QRegularExpression>

namespace {

// Tests the Save button's hint. SaveHint::text turns a Gaps record into the hint: column names of
// blank required fields, column names of blank later fields, and flags that are true when the
// first test, the second test and the conclusion are present. text checks the wording alone.
// namesAreTheWindowsLabels ties fieldName to the labels of a real act window made by Journal. The
// last three slots edit such a window and read the hint from the Save button's tooltip and from
// the SaveHintLine beside it. init clears the settings before each slot. AllRequired lists every
// required column in the act's order, as a new act lacks them all.
const QStringList AllRequired{
    QStringLiteral("Number"),
    QStringLiteral("Patient"),
    QStringLiteral("Birthday"),
    QStringLiteral("HomeAddress"),
    QStringLiteral("FromInfo"),
    QStringLiteral("Reason"),
    QStringLiteral("Appearance"),
    QStringLiteral("Claim"),
    QStringLiteral("Mental"),
    QStringLiteral("Schulte"),
    QStringLiteral("VegetativeReaction"),
    QStringLiteral("Pupils"),
    QStringLiteral("LightReaction"),
    QStringLiteral("Sclera"),
    QStringLiteral("Nystagm"),
    QStringLiteral("Motion"),
    QStringLiteral("Speech"),
    QStringLiteral("Step"),
    QStringLiteral("Stability"),
    QStringLiteral("Accuracy"),
    QStringLiteral("Taschen"),
    QStringLiteral("Nerves"),
    QStringLiteral("LastDrink"),
};

// One name per AllRequired column in the same order, then both tests as lacking; the later items
// and the conclusion are not listed while required gaps or tests remain.
const QString NewActHint = QStringLiteral(
    "Не заполнено: Номер, 1. Фамилия, имя, отчество, 1. Дата рождения, 1. Адрес места жительства, "
    "1. Сведения на основании, 2. Основания для медицинского освидетельствования, "
    "6. Внешний вид освидетельствуемого, 7. Жалобы освидетельствуемого на свое состояние, "
    "8. Изменение психической деятельности освидетельствуемого, 8. Результат пробы Шульте, "
    "9. Вегетативно-сосудистые реакции освидетельствуемого, 9. Зрачки, 9. Реакция на свет, 9. Склеры, "
    "9. Нистагм, 10. Двигательная сфера освидетельствуемого, 10. Речь, 10. Походка, 10. Поза Ромберга, "
    "10. Координационные пробы, 10. Проба Ташена, "
    "11. Заболевания нервной системы, психических расстройств, перенесенных травм, "
    "12. Сведения о последнем употреблении алкоголя, лекарственных и др. средств; "
    "нет первого и второго исследований");
// The names of BioResult, BioTime and OtherResult joined in the act's order; they are shown only
// once nothing required and no test is lacking.
const QString AllLater = QStringLiteral("14. Результаты химико-токсилогических исследований, 14. Время отбора, "
                                        "15. Другие данные медицинского осмотра или представленных документов");

QString hintOf(TEditForm* act)
{
    // The hint is read back from the Save button's tooltip.
    return child<QPushButton>(act, "SaveButton")->toolTip();
}

// The line beside the button shows the hint whole, or its start cut with "…" where the fonts of the
// platform make it longer than the room.
bool lineShows(const SaveHintLine* line, const QString& hint)
{
    const QString shown = line->shownText();
    if (shown == hint)
        return true;
    // A hint "Не заполнено: 10. Речь" shown as "Не заполнено: 10…" passes, because dropping the
    // ellipsis leaves a prefix of the hint; a lone "…" fails the size check.
    return shown.size() > 1 && shown.endsWith(QChar(0x2026)) && hint.startsWith(shown.chopped(1));
}

} // namespace

class TestSaveHint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TestEnvironment::setUp();
        quietOffscreenPlatform();
    }
    void init() { TestEnvironment::clearSettings(); }
    void text_data();
    void text();
    void namesAreTheWindowsLabels();
    void newActAsItIsFilledIn();
    void postponedActCompleted();
    void completeAct();
};

void TestSaveHint::text_data()
{
    QTest::addColumn<QStringList>("required");
    QTest::addColumn<QStringList>("later");
    QTest::addColumn<bool>("firstTest");
    QTest::addColumn<bool>("secondTest");
    QTest::addColumn<bool>("conclusion");
    QTest::addColumn<QString>("hint");

    const QStringList none;
    // The local allLater holds the same three columns whose names make up AllLater.
    const QStringList allLater{ QStringLiteral("BioResult"), QStringLiteral("BioTime"), QStringLiteral("OtherResult") };
    QTest::newRow("new act") << AllRequired << allLater << false << false << false << NewActHint;
    // A required gap and a missing test are joined with "; нет …", and the later items stay
    // unlisted even though conclusion is true here.
    QTest::newRow("two findings and the second test")
        << QStringList{ QStringLiteral("Pupils"), QStringLiteral("Speech") } << none << true << false << true
        << QStringLiteral("Не заполнено: 9. Зрачки, 10. Речь; нет второго исследования");
    // Both tests are present, so no test clause is added; the later columns and the missing
    // conclusion stay hidden behind the required gap.
    QTest::newRow("one finding")
        << QStringList{ QStringLiteral("Nerves") } << allLater << true << true << false
        << QStringLiteral("Не заполнено: 11. Заболевания нервной системы, психических расстройств, перенесенных травм");
    // With no required gaps the test clause starts the hint, so its first letter becomes a
    // capital: "Нет".
    QTest::newRow("no tests") << none << none << false << false << true
                              << QStringLiteral("Нет первого и второго исследований");
    QTest::newRow("second test only") << none << none << true << false << true
                                      << QStringLiteral("Нет второго исследования");
    QTest::newRow("first test only") << QStringList{ QStringLiteral("Patient") } << none << false << true << true
                                     << QStringLiteral(
                                            "Не заполнено: 1. Фамилия, имя, отчество; нет первого исследования");
    // A missing conclusion follows the later names after "; ".
    QTest::newRow("item 14 and the conclusion")
        << none << QStringList{ QStringLiteral("BioResult") } << true << true << false
        << QStringLiteral("Для завершения акта заполните: 14. Результаты химико-токсилогических исследований; "
                          "медицинское заключение");
    QTest::newRow("items 14 and 15") << none << allLater << true << true << true
                                     << QStringLiteral("Для завершения акта заполните: ") + AllLater;
    QTest::newRow("the conclusion") << none << none << true << true << false
                                    << QStringLiteral("Для завершения акта заполните: медицинское заключение");
    QTest::newRow("the time of sampling") << none << QStringList{ QStringLiteral("BioTime") } << true << true << true
                                          << QStringLiteral("Для завершения акта заполните: 14. Время отбора");
    // The columns are given out of order, yet the names come out by item: 1, 9, 10. The later gaps
    // are ignored because required gaps remain.
    QTest::newRow("found in another order")
        << QStringList{ QStringLiteral("Speech"), QStringLiteral("Patient"), QStringLiteral("Pupils") }
        << QStringList{ QStringLiteral("OtherResult"), QStringLiteral("BioResult") } << true << true << true
        << QStringLiteral("Не заполнено: 1. Фамилия, имя, отчество, 9. Зрачки, 10. Речь");
    // Later columns given as 15 then 14 still come out as 14 then 15.
    QTest::newRow("the act's order, once more")
        << QStringList() << QStringList{ QStringLiteral("OtherResult"), QStringLiteral("BioResult") } << true << true
        << false
        << QStringLiteral(
               "Для завершения акта заполните: 14. Результаты химико-токсилогических исследований, "
               "15. Другие данные медицинского осмотра или представленных документов; медицинское заключение");
    QTest::newRow("complete") << none << none << true << true << true << QString();
    // A column that fieldName does not know appears under its raw name.
    QTest::newRow("a column of no item") << QStringList{ QStringLiteral("Extra") } << none << true << true << true
                                         << QStringLiteral("Не заполнено: Extra");
}

void TestSaveHint::text()
{
    QFETCH(QStringList, required);
    QFETCH(QStringList, later);
    QFETCH(bool, firstTest);
    QFETCH(bool, secondTest);
    QFETCH(bool, conclusion);
    QFETCH(QString, hint);

    SaveHint::Gaps gaps;
    gaps.required = required;
    gaps.later = later;
    gaps.firstTest = firstTest;
    gaps.secondTest = secondTest;
    gaps.conclusion = conclusion;
    QCOMPARE(SaveHint::text(gaps), hint);
}

// Each field is named by its label (or its item's caption) as the window shows it, with the number of
// its item: one number per item, rising down the act.
void TestSaveHint::namesAreTheWindowsLabels()
{
    // make writes the journal file; newAct opens a blank act window on it.
    Journal j;
    j.make();
    TEditForm* act = j.newAct();
    QVERIFY(act);

    const QRegularExpression numbered(QStringLiteral("^(\\d+)\\. (.+)$"));
    QMap<QGroupBox*, int> itemOf;
    int fields = 0;
    for (QWidget* field : act->findChildren<QWidget*>()) {
        // Only widgets whose tag is 1 or 2 are taken as fields. Labels that name a field carry -1
        // or -2 and hold the field's object name in helpKeyword.
        const int role = field->property("tag").toInt();
        if (role != 1 && role != 2)
            continue;
        ++fields;
        // A field's helpKeyword holds its column name, which is what fieldName takes.
        const QString column = field->property("helpKeyword").toString();
        const QString name = SaveHint::fieldName(column);

        // The label naming the field: its link, or the plain label beside it.
        QLabel* label = nullptr;
        // The loop keeps the last matching link label if more than one names the field.
        for (QLabel* l : act->findChildren<QLabel*>()) {
            const int linkRole = l->property("tag").toInt();
            if ((linkRole == -1 || linkRole == -2) && l->property("helpKeyword").toString() == field->objectName())
                label = l;
        }
        if (!label) {
            QString plain = field->objectName();
            // The fallback label comes from the field's own name: "PupilsComboBox" becomes
            // "PupilsLabel".
            plain.replace(QRegularExpression(QStringLiteral("(Edit|ComboBox)$")), QStringLiteral("Label"));
            label = act->findChild<QLabel*>(plain);
        }
        QVERIFY2(label, qPrintable(field->objectName()));
        QString shown = label->text();
        QVERIFY2(shown.endsWith(QLatin1Char(':')), qPrintable(shown));
        // The colon is dropped, so a label "Речь:" compares with the "Речь" of "10. Речь".
        shown.chop(1);

        QGroupBox* box = nullptr;
        // Walks up the parents to the nearest group box, if any.
        for (QWidget* up = field->parentWidget(); up && !box; up = up->parentWidget())
            box = qobject_cast<QGroupBox*>(up);
        // A field in no group box, or whose nearest box is DrinkGroupBox, must be named by its
        // label alone, with no item number.
        if (!box || box->objectName() == QLatin1String("DrinkGroupBox")) {
            // The top panel's number belongs to no item.
            QCOMPARE(name, shown);
            continue;
        }
        const QRegularExpressionMatch m = numbered.match(name);
        QVERIFY2(m.hasMatch(), qPrintable(name));
        QCOMPARE(m.captured(2), shown);
        const int item = m.captured(1).toInt();
        // The first field seen in a box fixes that box's number; every later field in the same box
        // must carry it.
        if (itemOf.contains(box))
            QCOMPARE(item, itemOf.value(box));
        else
            itemOf.insert(box, item);
    }
    // 26 is the count of the 23 AllRequired columns and the 3 later columns together.
    QCOMPARE(fields, 26);
    QCOMPARE(itemOf.size(), 11);
    // One number per item, rising down the act as its group boxes follow each other in the tab order.
    QList<int> numbers;
    // Follows the tab order from PatientEdit to OtherResultComboBox, recording each box's number
    // the first time one of its widgets is met.
    for (QWidget* w = act->findChild<QWidget*>(QStringLiteral("PatientEdit")); w; w = w->nextInFocusChain()) {
        for (auto it = itemOf.cbegin(); it != itemOf.cend(); ++it) {
            if (it.key()->isAncestorOf(w) && !numbers.contains(it.value()))
                numbers.append(it.value());
        }
        if (w->objectName() == QLatin1String("OtherResultComboBox"))
            break;
    }
    // The numbers must appear in rising order; 3, 4, 5 and 13 belong to no box with fields.
    QCOMPARE(numbers, (QList<int>{ 1, 2, 6, 7, 8, 9, 10, 11, 12, 14, 15 }));

    // Yes is queued as the answer to the question that closing the act asks.
    j.boxes.expect(MessageBoxes::Yes);
    act->close();
}

// The hint follows the act from the first keystroke to the complete act; the line beside the button
// tells the same within the window's width, which it never changes.
void TestSaveHint::newActAsItIsFilledIn()
{
    Journal j;
    j.make();
    TEditForm* act = j.newAct();
    QVERIFY(act);
    auto* save = child<QPushButton>(act, "SaveButton");
    auto* line = child<SaveHintLine>(act, "SaveHintLabel");
    // The size is kept so that the final check can show the hint never resized the window.
    const QSize size = act->size();

    QCOMPARE(hintOf(act), NewActHint);
    QCOMPARE(line->text(), NewActHint);
    QCOMPARE(line->toolTip(), NewActHint);
    QVERIFY(line->isVisible());
    // Too long for the window: cut, and the window keeps its width.
    QVERIFY(lineShows(line, NewActHint));
    // The shown text differs from the whole hint, so the long new-act hint is cut.
    QVERIFY(line->shownText() != NewActHint);
    // The line stays between the Cancel and Save buttons.
    QVERIFY(line->geometry().right() < save->geometry().left());
    QVERIFY(line->geometry().left() > child<QPushButton>(act, "CancelButton")->geometry().right());

    // Everything but items 9 (pupils) and 10 (speech), the first test taken.
    fillFindings(act, false);
    // Typing empty text blanks pupils and speech again after fillFindings has filled them.
    type(child<QWidget>(act, "PupilsComboBox"), QString());
    type(child<QWidget>(act, "SpeechComboBox"), QString());
    act->ApplyTestOutcome(TEditForm::BreathTest::First, BreathTestOutcome::accepted(FirstFull, FirstShort, Serial));
    const QString disabled = QStringLiteral("Не заполнено: 9. Зрачки, 10. Речь; нет второго исследования");
    // While required fields are blank, Save is disabled and its tooltip tells why.
    QVERIFY(!save->isEnabled());
    QCOMPARE(hintOf(act), disabled);
    QCOMPARE(line->text(), disabled);
    QVERIFY(lineShows(line, disabled));

    // A field of spaces is still blank.
    type(child<QWidget>(act, "PupilsComboBox"), QStringLiteral("   "));
    QCOMPARE(hintOf(act), disabled);
    type(child<QWidget>(act, "PupilsComboBox"), QStringLiteral("средние"));
    QCOMPARE(hintOf(act), QStringLiteral("Не заполнено: 10. Речь; нет второго исследования"));
    type(child<QWidget>(act, "SpeechComboBox"), QStringLiteral("внятная"));
    // With no field lacking, only the test clause is left, now starting with a capital letter.
    QCOMPARE(hintOf(act), QStringLiteral("Нет второго исследования"));

    act->ApplyTestOutcome(TEditForm::BreathTest::Second, BreathTestOutcome::accepted(SecondFull, SecondShort, Serial));
    // With both tests taken but the later items and the conclusion lacking, Save becomes
    // "Отложить" and the hint lists what completion needs.
    QCOMPARE(save->text(), QStringLiteral("Отложить"));
    QCOMPARE(hintOf(act),
             QStringLiteral("Для завершения акта заполните: ") + AllLater + QStringLiteral("; медицинское заключение"));

    // The Completion table fills the later items, leaving only the conclusion.
    for (const FieldText& f : Completion)
        type(child<QWidget>(act, f.field), QString::fromUtf8(f.text));
    QCOMPARE(hintOf(act), QStringLiteral("Для завершения акта заполните: медицинское заключение"));
    auto* results = child<QComboBox>(act, "ResultComboBox");
    // Index 0 is a real conclusion here: Save turns back to "Сохранить" and the hint empties.
    results->setCurrentIndex(0);
    QCOMPARE(save->text(), QStringLiteral("Сохранить"));
    QCOMPARE(hintOf(act), QString());
    QCOMPARE(line->text(), QString());

    // The conclusion taken back with Delete.
    results->setFocus();
    // Delete in the focused combo box clears the conclusion, and the hint returns.
    QTest::keyClick(results, Qt::Key_Delete);
    QCOMPARE(hintOf(act), QStringLiteral("Для завершения акта заполните: медицинское заключение"));
    QCOMPARE(act->size(), size);

    // No is queued as the answer to the close question, and close must still succeed.
    j.boxes.expect(MessageBoxes::No);
    QVERIFY(act->close());
}

// A postponed act opens with what it lacks for its completion; the hint shrinks as it is filled in.
void TestSaveHint::postponedActCompleted()
{
    Journal j;
    // The postponed act is added before make, so it is in the file the journal opens.
    const qint64 id = j.addPostponed(41, QStringLiteral("Петрова Анна"));
    j.make();
    // QPointer becomes null once the window is deleted, which QTRY_VERIFY waits for after saving.
    QPointer<TEditForm> act = j.reopen(id);
    QVERIFY(act);
    auto* save = child<QPushButton>(act, "SaveButton");
    auto* line = child<SaveHintLine>(act, "SaveHintLabel");
    QCOMPARE(save->text(), QStringLiteral("Отложить"));
    const QString all
        = QStringLiteral("Для завершения акта заполните: ") + AllLater + QStringLiteral("; медицинское заключение");
    QCOMPARE(hintOf(act), all);
    QCOMPARE(line->text(), all);

    // The time and item 15 are filled in, so only the item 14 result and the conclusion remain.
    type(child<QWidget>(act, "BioTimeEdit"), QStringLiteral("12:50"));
    type(child<QWidget>(act, "OtherResultComboBox"), QStringLiteral("без особенностей"));
    const QString postponed = QStringLiteral(
        "Для завершения акта заполните: 14. Результаты химико-токсилогических исследований; медицинское заключение");
    QCOMPARE(hintOf(act), postponed);
    QVERIFY(lineShows(line, postponed));
    QCOMPARE(line->toolTip(), postponed);

    type(child<QWidget>(act, "BioResultComboBox"), QStringLiteral("не отбирались"));
    // Conclusion index 1 is the value later found stored as ResultVal.
    child<QComboBox>(act, "ResultComboBox")->setCurrentIndex(1);
    QCOMPARE(hintOf(act), QString());
    QTest::mouseClick(save, Qt::LeftButton);
    // Saving a complete act closes and deletes its window, which may happen after the click
    // returns.
    QTRY_VERIFY(!act);
    QCOMPARE(actRow(*j.db, id).value(QStringLiteral("ResultVal")).toInt(), 1);
}

// A complete act has nothing to tell, on a new act and on a reopened one.
void TestSaveHint::completeAct()
{
    Journal j;
    j.make();
    TEditForm* act = j.newAct();
    QVERIFY(act);
    fillFindings(act, true);
    bothTests(act);
    child<QComboBox>(act, "ResultComboBox")->setCurrentIndex(2);
    // A complete act leaves the hint, the line's text and the line's tooltip all empty.
    QVERIFY(act->isFinished());
    QCOMPARE(hintOf(act), QString());
    QCOMPARE(child<SaveHintLine>(act, "SaveHintLabel")->text(), QString());
    QCOMPARE(child<SaveHintLine>(act, "SaveHintLabel")->toolTip(), QString());
    j.boxes.expect(MessageBoxes::No);
    QVERIFY(act->close());
}

QTEST_MAIN(TestSaveHint)
#include "tst_savehint.moc"
