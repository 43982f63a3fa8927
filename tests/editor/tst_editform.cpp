// The act window on a real journal and a real database file: numbering, the Save button, saving
// (finished and postponed), reopening, the close questions, the number dialog, the autocomplete lists,
// the keyboard rules, and saves that fail.
#include "ActWindowFixture.h"
#include "ModalRunner.h"
#include "ScriptedMessageBoxes.h"
#include "TestEnvironment.h"
#include "app/CommandGuard.h"
#include "app/Mainunit.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/Schema.h"
#include "editor/Editunit.h"
#include "editor/HistoryLists.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

// Qt Test runs every private slot as a test in declaration order, except the fixed names
// initTestCase, initTestCase_data and init, and the *_data slots that fill the table their
// namesake reads with QFETCH. Because initTestCase_data adds global rows, every test function runs
// once per database engine.
class TestEditForm : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before any test function or global data row, so the environment is prepared a
    // single time for both engines.
    void initTestCase()
    {
        TestEnvironment::setUp();
        quietOffscreenPlatform();
    }
    // Every test runs on an SQLite file and on the PostgreSQL server.
    void initTestCase_data() { TestDb::addEngines(); }
    // Runs before every test function and again before every data row. Each run therefore starts
    // on the engine of the current global row and with empty settings, so lists, counters or
    // default workers saved by one test cannot reach the next.
    void init()
    {
        // Picks up the engine of the current global row before the test body builds its Journal.
        TestDb::fetchGlobalEngine();
        // Clears the settings store, where the autocomplete lists live, so every list a test
        // checks starts from what that test seeded.
        TestEnvironment::clearSettings();
    }

    // Each test below builds its own Journal on a fresh database, so the order of these slots does
    // not matter.
    void windowShape();
    void newActToFinishedSave();
    void postponing();
    void reopenPostponedAndFinish();
    // The *_data slots declare columns and rows; the paired slot fetches one row per run.
    void saveButtonTable_data();
    void saveButtonTable();
    void breathTestResults_data();
    void breathTestResults();
    void closeQuestions_data();
    void closeQuestions();
    void numberDialog_data();
    void numberDialog();
    void numberNotTaken();
    void wrongCounterGivesNoNumber_data();
    void wrongCounterGivesNoNumber();
    void medics();
    void emptyDirectories();
    void savedTextsJoinTheLists();
    void documentNumbersStayOutOfTheList();
    void listEditorReachesEveryWindow();
    void keyboard();
    void fieldColours();
    void saveOfVanishedAct();
    void reopenedActSavedOutsideThePeriod_data();
    void reopenedActSavedOutsideThePeriod();
    void saveWhileDatabaseLocked();
    void nulNeverReachesTheAct();
};

// The window as it opens: fixed size within a small screen, its roles and its link labels.
void TestEditForm::windowShape()
{
    // Anything the window must read while opening, such as seeded lists or extra rows, is set up
    // before make(); later tests follow the same order.
    Journal j;
    j.make();
    TEditForm* act = j.newAct();
    QVERIFY(act);
    // A fresh act has no number yet, so both its title and its entry in the journal's window menu
    // show the same placeholder caption.
    QCOMPARE(act->windowTitle(), QStringLiteral("Новый акт"));
    QCOMPARE(j.item(act)->text(), QStringLiteral("Новый акт"));
    // The act is a top-level window that deletes itself on close, which is why other tests hold it
    // in a QPointer and wait for it to become null.
    QVERIFY(!act->parent());
    QVERIFY(act->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(act->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!act->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(act->minimumSize(), act->maximumSize());
    // The outer frame must fit a 1366x720 screen; on failure the message shows the client size.
    QVERIFY2(act->frameGeometry().height() <= 720 && act->frameGeometry().width() <= 1366,
             qPrintable(QStringLiteral("%1x%2").arg(act->width()).arg(act->height())));

    // The act's own counts of required and later fields; the later ones are the three fields of
    // items 14 and 15.
    QCOMPARE(act->requiredCount(), 25);
    QCOMPARE(act->laterCount(), 3);
    auto* pages = child<QTabWidget>(act, "PageControl");
    QCOMPARE(pages->tabText(0), QStringLiteral("Пункты 1..9"));
    QCOMPARE(pages->tabText(1), QStringLiteral("Пункты 10..18"));
    // The window always opens on the first page, whatever page was shown last.
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("FirstPartTabSheet"));

    auto* save = child<QPushButton>(act, "SaveButton");
    QCOMPARE(save->text(), QStringLiteral("Сохранить"));
    // Until the act has a number and both breath tests, nothing can be saved; the first keystroke
    // of the name gives the number, as the next test shows.
    QVERIFY(!save->isEnabled());
    QVERIFY(!child<QToolButton>(act, "NumberSpeedButton")->isEnabled());
    QVERIFY(!child<QPushButton>(act, "FirstTestButton")->isEnabled());
    QVERIFY(!child<QPushButton>(act, "SecondTestButton")->isEnabled());
    // The waiting labels appear only after a first accepted breath test, as the breath-test table
    // shows.
    QVERIFY(!child<QLabel>(act, "WaitLabel")->isVisible());
    QVERIFY(!child<QLabel>(act, "WaitTimeLabel")->isVisible());
    QVERIFY(child<QLabel>(act, "WaitTimeLabel")->font().bold());

    // Every drop-down with a list has one link label, designed or made from its group's caption.
    const QList<QComboBox*> combos = act->findChildren<QComboBox*>();
    // Counts the drop-downs that carry a list; each one must have exactly one link label.
    int lists = 0;
    for (QComboBox* combo : combos) {
        // Only editable drop-downs carry an autocomplete list; fixed choices such as the worker or
        // conclusion are skipped.
        if (!combo->isEditable())
            continue;
        ++lists;
        QList<QLabel*> links;
        for (QLabel* label : act->findChildren<QLabel*>()) {
            // A label links to a drop-down when its "helpKeyword" holds that drop-down's object
            // name.
            if (label->property("helpKeyword").toString() == combo->objectName())
                links << label;
        }
        // Zero links would leave a list with no editor; two would be ambiguous.
        QVERIFY2(links.size() == 1, qPrintable(combo->objectName()));
        QVERIFY(!links.first()->text().isEmpty());
        // When the link sits inside a group box that names the same drop-down, the box title must
        // be empty so the caption is shown only once, on the link.
        if (auto* box = qobject_cast<QGroupBox*>(links.first()->parentWidget())) {
            if (box->property("helpKeyword").toString() == combo->objectName())
                QVERIFY2(box->title().isEmpty(), qPrintable(box->objectName()));
        }
    }
    // 21 drop-downs with lists: one for each field of the field map that names a link.
    QCOMPARE(lists, 21);
    QLabel* reasonLink = child<QLabel>(act, "ReasonGroupBoxLink");
    QCOMPARE(reasonLink->text(), QStringLiteral("Основания для медицинского освидетельствования:"));
    // Link tags: -1 marks a link of a required field, -2 a link of a later field.
    QCOMPARE(reasonLink->property("tag").toInt(), -1);
    QCOMPARE(child<QLabel>(act, "OtherResultGroupBoxLink")->property("tag").toInt(), -2);

    // A link looks like one under the pointer.
    hover(reasonLink, true);
    QVERIFY(reasonLink->font().underline());
    // Under the pointer the link text takes the palette's highlight colour.
    QCOMPARE(reasonLink->palette().color(QPalette::WindowText), reasonLink->palette().color(QPalette::Highlight));
    QCOMPARE(reasonLink->cursor().shape(), Qt::PointingHandCursor);
    hover(reasonLink, false);
    QVERIFY(!reasonLink->font().underline());
    QCOMPARE(reasonLink->cursor().shape(), Qt::ArrowCursor);

    // Nothing was typed, so closing asks no question and no scripted answer is needed.
    act->close();
}

// From the first letter of the name to a finished save printed by the journal.
void TestEditForm::newActToFinishedSave()
{
    // The two arguments select fixture options that the print and preview checks further down
    // depend on.
    Journal j(true, 1);
    j.make();
    QPointer<TEditForm> act = j.newAct();
    QVERIFY(act);
    auto* patient = child<QLineEdit>(act, "PatientEdit");

    // The first keystroke numbers the act and stamps its creation time.
    keyClicks(patient, QStringLiteral("И"));
    // The fixture counter starts at 57: the first keystroke takes 57 for the act and stores 58 for
    // the next one.
    QCOMPARE(act->number(), 57);
    QCOMPARE(child<QLineEdit>(act, "NumberEdit")->text(), QStringLiteral("57"));
    QCOMPARE(j.setupInt("ActNumber"), 58);
    // The creation time comes from the fixture clock, written day.month.year hours:minutes.
    QCOMPARE(child<QLineEdit>(act, "CreateDateEdit")->text(), QStringLiteral("31.03.2024 12:34"));
    // With a number the act can be renumbered and the first breath test run; the second waits for
    // the first.
    QVERIFY(child<QToolButton>(act, "NumberSpeedButton")->isEnabled());
    QVERIFY(child<QPushButton>(act, "FirstTestButton")->isEnabled());
    QVERIFY(!child<QPushButton>(act, "SecondTestButton")->isEnabled());
    // The title becomes "name (№number)", and the window-menu entry follows it.
    QCOMPARE(act->windowTitle(), QStringLiteral("И (№57)"));
    QCOMPARE(j.item(act)->text(), QStringLiteral("И (№57)"));

    // Later keystrokes only follow the name.
    keyClicks(patient, Patient.mid(1));
    QCOMPARE(j.setupInt("ActNumber"), 58);
    QCOMPARE(act->windowTitle(), Patient + QStringLiteral(" (№57)"));

    // true also fills the later items; postponing below passes false to leave item 14 blank.
    fillFindings(act, true);
    auto* save = child<QPushButton>(act, "SaveButton");
    // Every field is filled, yet Save stays disabled until both breath tests are in.
    QVERIFY(!save->isEnabled());
    act->ApplyTestOutcome(TEditForm::BreathTest::First, BreathTestOutcome::accepted(FirstFull, FirstShort, Serial));
    QVERIFY(!save->isEnabled());
    act->ApplyTestOutcome(TEditForm::BreathTest::Second, BreathTestOutcome::accepted(SecondFull, SecondShort, Serial));
    // With both tests done but no conclusion chosen, the act can only be postponed.
    QCOMPARE(save->text(), QStringLiteral("Отложить"));
    QVERIFY(save->isEnabled());

    auto* results = child<QComboBox>(act, "ResultComboBox");
    // The three conclusions come from the fixture's conclusion directory, in its order.
    QCOMPARE(entries(results),
             (QStringList{ QStringLiteral("Состояние опьянения не установлено"),
                           QStringLiteral("Установлено состояние опьянения"),
                           QStringLiteral("От медицинского освидетельствования отказался") }));
    // Choosing a conclusion completes the act: the caption turns to Save and the act reports
    // itself finished.
    results->setCurrentIndex(1);
    QCOMPARE(save->text(), QStringLiteral("Сохранить"));
    QVERIFY(act->isFinished());

    // Fixing the clock lets EndTime be compared exactly with Finished.
    j.clock.set(Finished);
    save->click();
    // A finished save asks nothing, closes the window, prints once and opens no preview.
    QVERIFY(j.boxes.asked().isEmpty());
    QTRY_VERIFY(act.isNull());
    QTRY_COMPARE(j.prints, 1);
    QCOMPARE(j.previews, 0);
    // With no act window left open, the journal's acts menu is hidden again.
    QVERIFY(!j.form->actsMenu()->menuAction()->isVisible());

    // The written row, every column, is the journal's current row and the one printed.
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts")), 1);
    // After the save the journal's current row is the new act, and that is the row the print was
    // given.
    const qint64 id = j.form->MainADOQuery().fieldValue(QStringLiteral("ID")).toLongLong();
    QCOMPARE(j.printedId, id);
    // The journal was read again and now holds this single act.
    QCOMPARE(j.form->MainADOQuery().rowCount(), 1);
    const QVariantMap row = actRow(*j.db, id);
    // Every column of the row is listed here, so a column written wrongly or left out fails by
    // name.
    QVariantMap expected;
    expected.insert(QStringLiteral("ID"), id);
    expected.insert(QStringLiteral("Number"), 57);
    expected.insert(QStringLiteral("CreateDate"), QDateTime(QDate(2024, 3, 31), QTime(12, 34)));
    expected.insert(QStringLiteral("EndTime"), Finished);
    expected.insert(QStringLiteral("Patient"), Patient);
    for (const FieldText& f : Findings)
        expected.insert(QLatin1String(f.column), QString::fromUtf8(f.text));
    for (const FieldText& f : Completion)
        expected.insert(QLatin1String(f.column), QString::fromUtf8(f.text));
    // FirstResult keeps the full test text and SecondResult the short one: with the same
    // breathalyzer the second test is stored short, as the breath-test table shows.
    expected.insert(QStringLiteral("FirstResult"), FirstFull);
    expected.insert(QStringLiteral("SecondResult"), SecondShort);
    expected.insert(QStringLiteral("DoctorName"), QStringLiteral("Сидорова А. А."));
    expected.insert(QStringLiteral("DoctorInfo"), QStringLiteral("психиатрия-наркология, ГБУЗ МНПЦН, 30.06.2021"));
    expected.insert(QStringLiteral("DoctorPosition"), QStringLiteral("врач психиатр-нарколог"));
    expected.insert(QStringLiteral("Place"), QStringLiteral("Кабинет"));
    expected.insert(QStringLiteral("Result"), QStringLiteral("Установлено состояние опьянения"));
    // ResultVal is the state of the chosen conclusion: 1 for this one, 0 for the first conclusion,
    // -1 for a postponed act.
    expected.insert(QStringLiteral("ResultVal"), 1);
    // Schema::actColumns() does not include ID, hence the +1; the check proves the map covers
    // every column.
    QCOMPARE(expected.size(), Schema::actColumns().size() + 1);
    // The row read back has no column outside the expected ones.
    QCOMPARE(row.size(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant got = row.value(it.key());
        // Date-times are compared as QDateTime; every other value is compared as text, so its
        // stored type does not matter.
        if (it.value().typeId() == QMetaType::QDateTime)
            QVERIFY2(got.toDateTime() == it.value().toDateTime(), qPrintable(it.key()));
        else
            QVERIFY2(got.toString() == it.value().toString(),
                     qPrintable(it.key() + QStringLiteral(": ") + got.toString()));
    }
}

// With item 14 missing the act is postponed: no state, the chosen conclusion kept, never printed.
void TestEditForm::postponing()
{
    // The same setup as the finished save, but with item 14 left blank.
    Journal j(true, 1);
    j.make();
    QPointer<TEditForm> act = j.newAct();
    fillFindings(act, false);
    bothTests(act);
    // A conclusion is chosen, but the blank item still forces a postpone.
    child<QComboBox>(act, "ResultComboBox")->setCurrentIndex(0);
    auto* save = child<QPushButton>(act, "SaveButton");
    QCOMPARE(save->text(), QStringLiteral("Отложить"));
    save->click();
    QTRY_VERIFY(act.isNull());
    // Lets queued events run, so a print or preview that came late would still be counted.
    QTest::qWait(20);
    QCOMPARE(j.prints, 0);
    QCOMPARE(j.previews, 0);
    const qint64 id = j.form->MainADOQuery().fieldValue(QStringLiteral("ID")).toLongLong();
    const QVariantMap row = actRow(*j.db, id);
    // -1 marks the act postponed, while the chosen conclusion's text is still written to Result.
    QCOMPARE(row.value(QStringLiteral("ResultVal")).toInt(), -1);
    QCOMPARE(row.value(QStringLiteral("Result")).toString(), QStringLiteral("Состояние опьянения не установлено"));
    // The blank item 14 is stored as an empty string.
    QCOMPARE(row.value(QStringLiteral("BioResult")).toString(), QString());
    // The journal now offers to edit it.
    QVERIFY(j.form->findChild<QAction*>(QStringLiteral("NEdit"))->isEnabled());
}

// A postponed act comes back with items 1 to 12 read-only and is finished.
void TestEditForm::reopenPostponedAndFinish()
{
    // A Journal with default arguments; the rows are added before make() so the journal lists them
    // when it opens.
    Journal j;
    // The third argument is a conclusion text that is not in the conclusion directory.
    const qint64 id = j.addPostponed(41, QStringLiteral("Петрова Анна"), QStringLiteral("Старое заключение"));
    const qint64 other = j.addPostponed(42, QStringLiteral("Другой Акт"));
    // A seeded Reason list shows at the end that finishing a reopened act adds no text of items 1
    // to 12 to their lists.
    HistoryLists::SaveHistoryRewrite(j.settings, QStringLiteral("Reason"), { QStringLiteral("старое") });
    j.make();
    QPointer<TEditForm> act = j.reopen(id);
    QVERIFY(act);
    // The window must be active before focus checks mean anything.
    act->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(act));

    QCOMPARE(act->actId(), id);
    // The act's ID is also exposed as a Qt property named "actId".
    QCOMPARE(act->property("actId").toLongLong(), id);
    QCOMPARE(act->windowTitle(), QStringLiteral("Петрова Анна (№41)"));
    QCOMPARE(j.item(act)->text(), act->windowTitle());
    // A reopened postponed act opens on the second page with the focus on the first later field.
    QCOMPARE(child<QTabWidget>(act, "PageControl")->currentWidget()->objectName(),
             QStringLiteral("SecondPartTabSheet"));
    QVERIFY(child<QWidget>(act, "BioResultComboBox")->hasFocus());
    auto* created = child<QLineEdit>(act, "CreateDateEdit");
    // The creation time is taken from the stored row, not from the clock, and cannot be edited.
    QCOMPARE(created->text(), QStringLiteral("30.03.2024 09:15"));
    QVERIFY(!created->isEnabled());
    QCOMPARE(child<QLineEdit>(act, "FirstResultEdit")->text(), FirstFull);
    QCOMPARE(child<QLineEdit>(act, "SecondResultEdit")->text(), SecondShort);
    // A reopened act cannot be renumbered or tested again.
    for (const char* button : { "NumberSpeedButton", "FirstTestButton", "SecondTestButton" })
        QVERIFY2(!child<QAbstractButton>(act, button)->isEnabled(), button);
    // Items 1 to 12 show their stored texts and are read-only.
    for (const FieldText& f : Findings) {
        QWidget* field = child<QWidget>(act, f.field);
        QCOMPARE(textOf(field), QString::fromUtf8(f.text));
        QVERIFY2(!field->isEnabled(), f.field);
    }
    QVERIFY(!child<QWidget>(act, "PatientEdit")->isEnabled());
    // Only the completion fields of items 14 and 15 stay editable.
    for (const FieldText& f : Completion)
        QVERIFY2(child<QWidget>(act, f.field)->isEnabled(), f.field);
    // The worker of the act is chosen again.
    QCOMPARE(child<QComboBox>(act, "MedicComboBox")->currentText(), QStringLiteral("Петров П. П."));

    // Links of items 1 to 12 are dead; those of items 14 and 15 still work.
    ModalWatchdog watchdog;
    QLabel* deadLink = child<QLabel>(act, "PupilsLabel");
    hover(deadLink, true);
    QVERIFY(!deadLink->font().underline());
    // Clicking a dead link must open no list editor.
    QTest::mouseClick(deadLink, Qt::LeftButton);
    QVERIFY(!watchdog.fired);
    QLabel* liveLink = child<QLabel>(act, "BioResultGroupBoxLink");
    hover(liveLink, true);
    QVERIFY(liveLink->font().underline());
    hover(liveLink, false);
    bool editorOpened = false;
    // The handler runs once the next modal dialog opens; it records whether that dialog is the
    // list editor and cancels it.
    whenModal([&](QWidget* modal) {
        editorOpened = modal->windowTitle() == QStringLiteral("Список автозаполнения");
        child<QPushButton>(modal, "CancelButton")->click();
    });
    QTest::mouseClick(liveLink, Qt::LeftButton);
    QVERIFY(editorOpened);
    QVERIFY(!watchdog.fired);

    // A conclusion no longer among the conclusions is offered first, with the act's own state.
    auto* results = child<QComboBox>(act, "ResultComboBox");
    // The old conclusion is put in front of the three directory conclusions: 3 + 1 = 4 entries,
    // with state -1 and selected.
    QCOMPARE(results->count(), 4);
    QCOMPARE(results->itemText(0), QStringLiteral("Старое заключение"));
    QCOMPARE(results->itemData(0).toInt(), -1);
    QCOMPARE(results->currentIndex(), 0);
    auto* save = child<QPushButton>(act, "SaveButton");
    // With the state -1 conclusion selected the act can only be postponed, and opening it marked
    // nothing as changed.
    QCOMPARE(save->text(), QStringLiteral("Отложить"));
    QVERIFY(save->isEnabled());
    QVERIFY(!act->isModified());
    // Delete takes the conclusion away without making the act changed.
    results->setFocus();
    // Delete leaves no conclusion selected (index -1), yet the act stays unchanged, so the close
    // that follows asks nothing.
    QTest::keyClick(results, Qt::Key_Delete);
    QCOMPARE(results->currentIndex(), -1);
    QVERIFY(!act->isModified());
    QVERIFY(act->close());
    QTRY_VERIFY(act.isNull());

    // The act is reopened from the database, so the Delete above left nothing behind.
    act = j.reopen(id);
    save = child<QPushButton>(act, "SaveButton");
    for (const FieldText& f : Completion)
        type(child<QWidget>(act, f.field), QString::fromUtf8(f.text));
    QCOMPARE(save->text(), QStringLiteral("Сохранить"));
    QVERIFY(act->isFinished());
    // Index 1 is now the directory's first conclusion, since the old one sits at index 0; it is
    // saved with state 0.
    child<QComboBox>(act, "ResultComboBox")->setCurrentIndex(1);
    QCOMPARE(save->text(), QStringLiteral("Сохранить"));

    // Fixes the clock so EndTime can be compared exactly.
    j.clock.set(Finished);
    save->click();
    QTRY_VERIFY(act.isNull());
    const QVariantMap row = actRow(*j.db, id);
    // Creation time, number and patient come from the stored row, untouched by finishing.
    QCOMPARE(row.value(QStringLiteral("CreateDate")).toDateTime(), QDateTime(QDate(2024, 3, 30), QTime(9, 15)));
    QCOMPARE(row.value(QStringLiteral("EndTime")).toDateTime(), Finished);
    QCOMPARE(row.value(QStringLiteral("Number")).toInt(), 41);
    QCOMPARE(row.value(QStringLiteral("Patient")).toString(), QStringLiteral("Петрова Анна"));
    // The Reason text is the one the fixture stored with the postponed act.
    QCOMPARE(row.value(QStringLiteral("Reason")).toString(), QStringLiteral("протокол 77 АА 000001"));
    QCOMPARE(row.value(QStringLiteral("BioTime")).toString(), QStringLiteral("12:50"));
    QCOMPARE(row.value(QStringLiteral("Result")).toString(), QStringLiteral("Состояние опьянения не установлено"));
    QCOMPARE(row.value(QStringLiteral("ResultVal")).toInt(), 0);
    QCOMPARE(row.value(QStringLiteral("DoctorName")).toString(), QStringLiteral("Петров П. П."));
    QCOMPARE(row.value(QStringLiteral("FirstResult")).toString(), FirstFull);
    // Finishing updates the existing row; no row is added, and the other postponed act keeps state
    // -1.
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts")), 2);
    QCOMPARE(actRow(*j.db, other).value(QStringLiteral("ResultVal")).toInt(), -1);
    // The saved act becomes the journal's current row.
    QCOMPARE(j.form->MainADOQuery().fieldValue(QStringLiteral("ID")).toLongLong(), id);
    // Only the texts of items 14 and 15 joined their lists.
    QCOMPARE(HistoryLists::LoadHistory(j.settings, QStringLiteral("Reason")), QStringList{ QStringLiteral("старое") });
    QCOMPARE(HistoryLists::LoadHistory(j.settings, QStringLiteral("BioResult")),
             QStringList{ QStringLiteral("не отбирались") });
}

// One row per combination, with the caption, enabled state and finished flag expected for it.
void TestEditForm::saveButtonTable_data()
{
    QTest::addColumn<QString>("tests"); // none, first, both, refused
    // A field's object name, optionally followed by "=" and the text to put in it.
    QTest::addColumn<QString>("blank"); // a field left blank, or one holding only spaces
    QTest::addColumn<bool>("completion");
    QTest::addColumn<bool>("conclusion");
    QTest::addColumn<bool>("deleteConclusion");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("finished");

    const QString save = QStringLiteral("Сохранить");
    const QString later = QStringLiteral("Отложить");
    // Without a breath test nothing can be saved, however complete the fields are.
    QTest::newRow("no test yet") << "none" << QString() << true << true << false << save << false << false;
    // One accepted test is not enough; the second is needed.
    QTest::newRow("first test only") << "first" << QString() << true << true << false << save << false << false;
    QTest::newRow("a required field blank")
        << "both" << QStringLiteral("SpeechComboBox") << true << true << false << save << false << false;
    // Spaces alone count as blank, so a required field of spaces blocks saving like an empty one.
    QTest::newRow("a required field of spaces")
        << "both" << QStringLiteral("BirthdayEdit=   ") << true << true << false << save << false << false;
    // A blank later field does not block saving; it only turns the save into a postpone.
    QTest::newRow("item 14 blank") << "both" << QStringLiteral("BioTimeEdit") << true << true << false << later << true
                                   << false;
    QTest::newRow("no conclusion") << "both" << QString() << true << false << false << later << true << false;
    // Everything filled, both tests in and a conclusion chosen: the only accepted row that
    // finishes the act.
    QTest::newRow("everything") << "both" << QString() << true << true << false << save << true << true;
    // Taking the conclusion back with Delete returns a finished act to a postpone.
    QTest::newRow("conclusion taken back with Delete")
        << "both" << QString() << true << true << true << later << true << false;
    // A refused first test needs no second one, so the act can be finished after it.
    QTest::newRow("first test refused") << "refused" << QString() << true << true << false << save << true << true;
}

// The Save button follows the act's completeness.
void TestEditForm::saveButtonTable()
{
    QFETCH(QString, tests);
    QFETCH(QString, blank);
    QFETCH(bool, completion);
    QFETCH(bool, conclusion);
    QFETCH(bool, deleteConclusion);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    QFETCH(bool, finished);

    Journal j;
    j.make();
    TEditForm* act = j.newAct();
    fillFindings(act, completion);
    // Splitting "BirthdayEdit=   " gives the name and three spaces; a name with no "=" gives no
    // second part, and value(1) then returns an empty string, so the field is cleared.
    if (!blank.isEmpty()) {
        const QStringList parts = blank.split(QLatin1Char('='));
        type(child<QWidget>(act, qPrintable(parts.at(0))), parts.value(1));
    }
    if (tests != QLatin1String("none")) {
        if (tests == QLatin1String("refused")) {
            act->ApplyTestOutcome(TEditForm::BreathTest::First, BreathTestOutcome::refusal(QStringLiteral("отказ")));
        } else {
            act->ApplyTestOutcome(TEditForm::BreathTest::First,
                                  BreathTestOutcome::accepted(FirstFull, FirstShort, Serial));
            if (tests == QLatin1String("both"))
                act->ApplyTestOutcome(TEditForm::BreathTest::Second,
                                      BreathTestOutcome::accepted(SecondFull, SecondShort, Serial));
        }
    }
    auto* results = child<QComboBox>(act, "ResultComboBox");
    // Index 2 is the third directory conclusion.
    if (conclusion)
        results->setCurrentIndex(2);
    // Checks that the act really was finished before Delete takes the conclusion back.
    if (deleteConclusion) {
        QVERIFY(act->isFinished());
        results->setFocus();
        QTest::keyClick(results, Qt::Key_Delete);
        QCOMPARE(results->currentIndex(), -1);
    }
    auto* save = child<QPushButton>(act, "SaveButton");
    QCOMPARE(save->text(), caption);
    QCOMPARE(save->isEnabled(), enabled);
    QCOMPARE(act->isFinished(), finished);

    // Leaving it: not saved, whichever question comes.
    j.boxes.expect(enabled ? MessageBoxes::No : MessageBoxes::Yes);
    QVERIFY(act->close());
}

// Each row gives what is stored, what the two result boxes show and their tool tips after the
// tests applied.
void TestEditForm::breathTestResults_data()
{
    QTest::addColumn<bool>("firstRefused");
    QTest::addColumn<QString>("secondOutcome"); // same, other, refused, none
    QTest::addColumn<QStringList>("stored"); // FirstResult, SecondResult
    QTest::addColumn<QStringList>("shown"); // the two result boxes
    QTest::addColumn<QStringList>("hints"); // first label and box, second label and box
    QTest::addColumn<bool>("secondButton");
    QTest::addColumn<bool>("waitShown");

    // A full result text from a breathalyzer with a different serial than the first test's.
    const QString otherFull = QStringLiteral("13:01, Lion Alcolmeter SD-400 №099999X, дата поверки: 05.01.2024,"
                                             " погрешность: 0,05 мг/л, результат: 0,10 мг/л");
    // After one accepted test the second result is empty, its button is enabled and the waiting
    // labels are shown.
    QTest::newRow("first accepted") << false << "none" << QStringList{ FirstFull, QString() }
                                    << QStringList{ FirstShort, QString() }
                                    << QStringList{ FirstFull, FirstFull, QString(), QString() } << true << true;
    // With the same serial the second result is stored short, and its full text goes to the tool
    // tips.
    QTest::newRow("second with the same breathalyzer")
        << false << "same" << QStringList{ FirstFull, SecondShort } << QStringList{ FirstShort, SecondShort }
        << QStringList{ FirstFull, FirstFull, SecondFull, SecondFull } << false << false;
    // With a different serial the second result is stored in full, so the device appears in the
    // act.
    QTest::newRow("second with another breathalyzer")
        << false << "other" << QStringList{ FirstFull, otherFull } << QStringList{ FirstShort, SecondShort }
        << QStringList{ FirstFull, FirstFull, otherFull, otherFull } << false << false;
    // A refusal is stored with the "ОТКАЗ: " prefix and shown without it.
    QTest::newRow("second refused") << false << "refused" << QStringList{ FirstFull, QStringLiteral("ОТКАЗ: устал") }
                                    << QStringList{ FirstShort, QStringLiteral("устал") }
                                    << QStringList{ FirstFull, FirstFull, QStringLiteral("ОТКАЗ: устал"),
                                                    QStringLiteral("ОТКАЗ: устал") }
                                    << false << false;
    const QString notDone = QStringLiteral("не проводилось");
    // After a refused first test the second is marked as not done in both places and cannot be
    // run.
    QTest::newRow("first refused") << true << "none" << QStringList{ QStringLiteral("ОТКАЗ: не может дуть"), notDone }
                                   << QStringList{ QStringLiteral("не может дуть"), notDone }
                                   << QStringList{ QStringLiteral("ОТКАЗ: не может дуть"),
                                                   QStringLiteral("ОТКАЗ: не может дуть"), notDone, notDone }
                                   << false << false;
}

// What the act keeps of each breath test, and which test comes next.
void TestEditForm::breathTestResults()
{
    QFETCH(bool, firstRefused);
    QFETCH(QString, secondOutcome);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hints);
    QFETCH(bool, secondButton);
    QFETCH(bool, waitShown);

    Journal j;
    j.make();
    TEditForm* act = j.newAct();
    type(child<QLineEdit>(act, "PatientEdit"), Patient);
    if (firstRefused)
        act->ApplyTestOutcome(TEditForm::BreathTest::First,
                              BreathTestOutcome::refusal(QStringLiteral("не может дуть")));
    else
        act->ApplyTestOutcome(TEditForm::BreathTest::First, BreathTestOutcome::accepted(FirstFull, FirstShort, Serial));
    // A refusal leaves no breathalyzer serial behind.
    QCOMPARE(act->firstSerial(), firstRefused ? QString() : Serial);
    if (secondOutcome == QLatin1String("same"))
        act->ApplyTestOutcome(TEditForm::BreathTest::Second,
                              BreathTestOutcome::accepted(SecondFull, SecondShort, Serial));
    else if (secondOutcome == QLatin1String("other"))
        act->ApplyTestOutcome(TEditForm::BreathTest::Second,
                              BreathTestOutcome::accepted(stored.at(1), SecondShort, QStringLiteral("099999X")));
    else if (secondOutcome == QLatin1String("refused"))
        act->ApplyTestOutcome(TEditForm::BreathTest::Second, BreathTestOutcome::refusal(QStringLiteral("устал")));

    QCOMPARE((QStringList{ act->firstResult(), act->secondResult() }), stored);
    QCOMPARE((QStringList{ child<QLineEdit>(act, "FirstResultEdit")->text(),
                           child<QLineEdit>(act, "SecondResultEdit")->text() }),
             shown);
    QCOMPARE((QStringList{ child<QLabel>(act, "FirstResultLabel")->toolTip(),
                           child<QLineEdit>(act, "FirstResultEdit")->toolTip(),
                           child<QLabel>(act, "SecondResultLabel")->toolTip(),
                           child<QLineEdit>(act, "SecondResultEdit")->toolTip() }),
             hints);
    // Once a first test result is in, the first test button stays disabled.
    QVERIFY(!child<QPushButton>(act, "FirstTestButton")->isEnabled());
    QCOMPARE(child<QPushButton>(act, "SecondTestButton")->isEnabled(), secondButton);
    QCOMPARE(child<QLabel>(act, "WaitLabel")->isVisible(), waitShown);
    QCOMPARE(child<QLabel>(act, "WaitTimeLabel")->isVisible(), waitShown);
    // Applying a test result marks the act changed, so closing asks the cancel-editing question.
    QVERIFY(act->isModified());

    j.boxes.expect(MessageBoxes::Yes);
    act->close();
}

// One row per close path: whether the act was changed, whether it can be saved, the scripted
// answer, whether the window closes and whether a row is written.
void TestEditForm::closeQuestions_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("saveable");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("written");

    // NoButton means no question is expected, so none is scripted.
    QTest::newRow("unchanged: no question") << false << false << int(MessageBoxes::NoButton) << true << false;
    QTest::newRow("cancel editing: yes") << true << false << int(MessageBoxes::Yes) << true << false;
    QTest::newRow("cancel editing: no") << true << false << int(MessageBoxes::No) << false << false;
    // Answering Yes to the save question writes the act and closes the window.
    QTest::newRow("save: yes") << true << true << int(MessageBoxes::Yes) << true << true;
    QTest::newRow("save: no") << true << true << int(MessageBoxes::No) << true << false;
    // Cancel keeps the window open with nothing written.
    QTest::newRow("save: cancel") << true << true << int(MessageBoxes::Cancel) << false << false;
}

// Closing asks according to the act's state; saving through the question writes the act but adds no texts
// to the lists.
void TestEditForm::closeQuestions()
{
    QFETCH(bool, changed);
    QFETCH(bool, saveable);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, written);

    Journal j;
    j.make();
    QPointer<TEditForm> act = j.newAct();
    if (changed)
        type(child<QLineEdit>(act, "PatientEdit"), Patient);
    if (saveable) {
        // false leaves item 14 blank, so a saveable act here is written postponed.
        fillFindings(act, false);
        bothTests(act);
    }
    // The caption is taken before close, since the question quotes it.
    const QString caption = act->windowTitle();
    if (answer != MessageBoxes::NoButton)
        j.boxes.expect(MessageBoxes::Button(answer));
    // close() returns false when the answer keeps the window open.
    QCOMPARE(act->close(), closes);
    // Every scripted answer was used, so a question asked twice or never would fail here.
    QCOMPARE(j.boxes.pending(), 0);
    if (answer != MessageBoxes::NoButton) {
        const MessageBoxes::Request& box = j.boxes.asked().at(0);
        QCOMPARE(box.caption, QStringLiteral("Акт освидетельствования"));
        QCOMPARE(box.icon, MessageBoxes::Icon::Question);
        if (saveable) {
            // The question quotes the act's title on its own line.
            QCOMPARE(box.text, QStringLiteral("Сохранить акт:\n") + caption + QStringLiteral("?"));
            QCOMPARE(box.buttons, MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel);
        } else {
            QCOMPARE(box.text, QStringLiteral("Отменить редактирование акта:\n") + caption + QStringLiteral("?"));
            QCOMPARE(box.buttons, MessageBoxes::Yes | MessageBoxes::No);
        }
    } else {
        QVERIFY(j.boxes.asked().isEmpty());
    }
    if (closes)
        QTRY_VERIFY(act.isNull());
    else
        QVERIFY(act->isVisible());
    // Only the Yes answer to the save question writes a row, and it is postponed, hence
    // ResultVal=-1.
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts WHERE ResultVal=-1")), written ? 1 : 0);
    // Even a save made through the close question leaves the Reason list empty.
    QVERIFY(HistoryLists::LoadHistory(j.settings, QStringLiteral("Reason")).isEmpty());
    // A window that stayed open is closed with the answer that discards it, so no window outlives
    // the test.
    if (!closes) {
        j.boxes.expect(saveable ? MessageBoxes::No : MessageBoxes::Yes);
        QVERIFY(act->close());
        QTRY_VERIFY(act.isNull());
    }
}

// One row per way of leaving the number dialog: the text typed, the "remember" box, OK or Cancel,
// the act's number and the stored counter afterwards.
void TestEditForm::numberDialog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("counter");

    // A remembered 120 moves the counter to 121; without remembering it stays at 58.
    QTest::newRow("typed and remembered") << "120" << true << true << 120 << 121;
    QTest::newRow("typed only") << "120" << false << true << 120 << 58;
    // Empty or zero input is refused with a warning, and the act keeps 57.
    QTest::newRow("empty: refused") << "" << true << true << 57 << 58;
    QTest::newRow("zero: refused") << "0" << true << true << 57 << 58;
    QTest::newRow("cancelled") << "120" << true << false << 57 << 58;
    // The field takes nine digits, as the settings window's counter: the counter after it stays a number.
    QTest::newRow("ten digits: nine kept") << "2147483647" << true << true << 214748364 << 214748365;
}

// "№" lets the user type the number, and the counter follow it.
void TestEditForm::numberDialog()
{
    QFETCH(QString, typed);
    QFETCH(bool, remember);
    QFETCH(bool, ok);
    QFETCH(int, number);
    QFETCH(int, counter);

    Journal j;
    j.make();
    TEditForm* act = j.newAct();
    type(child<QLineEdit>(act, "PatientEdit"), Patient);
    QAction* item = j.item(act);
    // The first keystrokes of the name gave the act number 57.
    const QString caption = Patient + QStringLiteral(" (№57)");
    QCOMPARE(act->windowTitle(), caption);

    QString captionWhileOpen, itemWhileOpen, dialogCaption, prefilled;
    bool checkedAtStart = false;
    // Runs while the dialog is open: records the act's and the menu entry's titles at that moment,
    // then types the number and closes the dialog with the chosen button.
    whenModal([&](QWidget* dialog) {
        captionWhileOpen = act->windowTitle();
        itemWhileOpen = item->text();
        dialogCaption = dialog->windowTitle();
        auto* edit = child<QLineEdit>(dialog, "NumberEdit");
        prefilled = edit->text();
        edit->setText(typed);
        auto* check = child<QCheckBox>(dialog, "SaveForNextCheckBox");
        checkedAtStart = check->isChecked();
        check->setChecked(remember);
        child<QPushButton>(dialog, ok ? "SaveButton" : "CancelButton")->click();
    });
    // Only OK rows that end with 57 were refused; Cancel also keeps 57 but asks nothing.
    const bool refused = ok && number == 57;
    if (refused)
        j.boxes.expect(MessageBoxes::Ok, QStringLiteral("Введите номер акта!"));
    ModalWatchdog watchdog;
    child<QToolButton>(act, "NumberSpeedButton")->click();
    QVERIFY(!watchdog.fired);
    // While the dialog is open, the act and its menu entry show the dialog's caption, and the
    // dialog's title is the patient's name.
    QCOMPARE(captionWhileOpen, QStringLiteral("Запрос номер акта"));
    QCOMPARE(itemWhileOpen, QStringLiteral("Запрос номер акта"));
    QCOMPARE(dialogCaption, Patient);
    // The dialog opens with the act's current number and "remember" already checked.
    QCOMPARE(prefilled, QStringLiteral("57"));
    QVERIFY(checkedAtStart);
    if (refused) {
        QCOMPARE(j.boxes.asked().size(), 1);
        QCOMPARE(j.boxes.asked().at(0).caption, QStringLiteral("Ошибка"));
        QCOMPARE(j.boxes.asked().at(0).icon, MessageBoxes::Icon::Warning);
        QCOMPARE(j.boxes.asked().at(0).text, QStringLiteral("Введите номер акта!"));
    }
    // The new number reaches the field, the title and the menu entry.
    QCOMPARE(act->number(), number);
    QCOMPARE(child<QLineEdit>(act, "NumberEdit")->text(), QString::number(number));
    QCOMPARE(act->windowTitle(), Patient + QStringLiteral(" (№%1)").arg(number));
    QCOMPARE(item->text(), act->windowTitle());
    QCOMPARE(j.setupInt("ActNumber"), counter);
    // Renumbering leaves the creation time as it was.
    QCOMPARE(child<QLineEdit>(act, "CreateDateEdit")->text(), QStringLiteral("31.03.2024 12:34"));

    j.boxes.expect(MessageBoxes::Yes);
    act->close();
}

// A number that cannot be taken is reported and the act stays without one.
void TestEditForm::numberNotTaken()
{
    Journal j;
    j.make();
    TEditForm* act = j.newAct();
    // With no row left in Setup there is no counter to take a number from.
    j.db->exec(QStringLiteral("DELETE FROM Setup"));
    j.boxes.expect(MessageBoxes::Ok);
    // The first keystroke reports the failure under the application's title and gives no number,
    // no creation time and no test button.
    keyClicks(child<QLineEdit>(act, "PatientEdit"), QStringLiteral("И"));
    QCOMPARE(j.boxes.asked().size(), 1);
    QCOMPARE(j.boxes.asked().at(0).caption, applicationTitle());
    QCOMPARE(act->number(), -1);
    QVERIFY(child<QLineEdit>(act, "NumberEdit")->text().isEmpty());
    QVERIFY(child<QLineEdit>(act, "CreateDateEdit")->text().isEmpty());
    QVERIFY(!child<QPushButton>(act, "FirstTestButton")->isEnabled());
    QCOMPARE(act->windowTitle(), QStringLiteral("Новый акт"));
    j.boxes.expect(MessageBoxes::Yes);
    act->close();
}

void TestEditForm::wrongCounterGivesNoNumber_data()
{
    // One row per counter value that no act can carry.
    QTest::addColumn<QVariant>("counter");
    QTest::addColumn<bool>("fileOnly"); // a value the server's integer column cannot hold

    // 2147483648 does not fit a 32-bit int; only the SQLite file can store it, so the server row
    // is skipped.
    QTest::newRow("past the largest number") << QVariant(qlonglong(2147483648LL)) << true;
    // The smallest int, which is what 2147483648 becomes when cut to 32 bits.
    QTest::newRow("the largest number plus one, cut to 32 bits") << QVariant(-2147483647 - 1) << false;
    QTest::newRow("negative") << QVariant(-5) << false;
    QTest::newRow("zero") << QVariant(0) << false;
}

// A stored counter no act can carry is reported at every keystroke of the name and hands out nothing; once
// the counter is put right, the next keystroke takes its number.
void TestEditForm::wrongCounterGivesNoNumber()
{
    QFETCH(QVariant, counter);
    QFETCH(bool, fileOnly);
    Journal j;
    if (fileOnly && j.fresh.engine() != TestDb::Engine::Sqlite)
        QSKIP("the server's integer column cannot hold this counter");
    j.make();
    TEditForm* act = j.newAct();
    // Changed after the act opened, so it is read at the keystroke, not on opening.
    j.db->exec(QStringLiteral("UPDATE Setup SET ActNumber=?"), { counter });
    // Two keystrokes, "И" and "в", each report the counter once.
    j.boxes.expect(MessageBoxes::Ok);
    j.boxes.expect(MessageBoxes::Ok);
    keyClicks(child<QLineEdit>(act, "PatientEdit"), QStringLiteral("Ив"));
    QCOMPARE(j.boxes.asked().size(), 2);
    for (const auto& box : j.boxes.asked()) {
        // Under the database failure's sentence, the counter's own.
        QVERIFY2(box.text.section(QLatin1Char('\n'), 1)
                     .startsWith(QStringLiteral("В таблице Setup неверный номер акта (%1)").arg(counter.toString())),
                 qPrintable(box.text));
        QCOMPARE(box.caption, applicationTitle());
    }
    QCOMPARE(act->number(), -1);
    QVERIFY(child<QLineEdit>(act, "NumberEdit")->text().isEmpty());
    QVERIFY(!child<QPushButton>(act, "FirstTestButton")->isEnabled());
    // The bad counter is left as it was, not moved on.
    QSqlQuery stored = j.db->run(QStringLiteral("SELECT ActNumber FROM Setup"));
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toLongLong(), counter.toLongLong());
    // finish() frees the query before the next statement touches Setup.
    stored.finish();

    // Once the counter is 60, the third keystroke "а" takes 60, stores 61, and the title shows all
    // three letters typed.
    j.db->exec(QStringLiteral("UPDATE Setup SET ActNumber=60"));
    keyClicks(child<QLineEdit>(act, "PatientEdit"), QStringLiteral("а"));
    QCOMPARE(act->number(), 60);
    QCOMPARE(act->windowTitle(), QStringLiteral("Ива (№60)"));
    QCOMPARE(j.setupInt("ActNumber"), 61);
    j.boxes.expect(MessageBoxes::Yes);
    act->close();
}

// The default worker is offered; a pick becomes the default for the acts opened afterwards.
void TestEditForm::medics()
{
    Journal j;
    j.make();
    TEditForm* first = j.newAct();
    auto* medics = child<QComboBox>(first, "MedicComboBox");
    // The worker list in directory order, with the stored default selected.
    QCOMPARE(entries(medics), (QStringList{ QStringLiteral("Петров П. П."), QStringLiteral("Сидорова А. А.") }));
    QCOMPARE(medics->currentText(), QStringLiteral("Сидорова А. А."));
    QCOMPARE(first->medicName(), QStringLiteral("Сидорова А. А."));

    medics->setCurrentIndex(0);
    // setCurrentIndex() alone does not emit activated, which QComboBox sends only for a user's
    // choice, so the test emits it.
    emit medics->activated(0);
    QCOMPARE(first->medicName(), QStringLiteral("Петров П. П."));
    QCOMPARE(first->medicPosition(), QStringLiteral("фельдшер"));
    QCOMPARE(first->medicInfo(), QStringLiteral("наркология, ГБУЗ МНПЦН, 15.01.2020"));
    // Picking a worker reads its position and information but does not mark the act changed.
    QVERIFY(!first->isModified());
    const qint64 petrov = medics->itemData(0).toLongLong();
    // The default is stored as the worker's ID held in the item's data.
    QCOMPARE(j.setupInt("DefaultMedic"), int(petrov));

    TEditForm* second = j.newAct();
    QCOMPARE(child<QComboBox>(second, "MedicComboBox")->currentText(), QStringLiteral("Петров П. П."));

    // The picked worker is gone by the time the next pick is read: the list is built again.
    j.db->exec(QStringLiteral("DELETE FROM Medics WHERE ID=?"), { petrov });
    auto* secondMedics = child<QComboBox>(second, "MedicComboBox");
    emit secondMedics->activated(0);
    QCOMPARE(entries(secondMedics), QStringList{ QStringLiteral("Сидорова А. А.") });
    // With the picked worker gone, the remaining one becomes the act's worker.
    QCOMPARE(second->medicName(), QStringLiteral("Сидорова А. А."));

    // Neither act has changes, so both close without a question.
    first->close();
    second->close();
}

// Without workers or conclusions an act can still be filled in and postponed, with empty doctor columns;
// it cannot be finished until a conclusion exists.
void TestEditForm::emptyDirectories()
{
    // false builds the journal with no workers and no conclusions.
    Journal j(false);
    j.make();
    QPointer<TEditForm> act = j.newAct();
    auto* medics = child<QComboBox>(act, "MedicComboBox");
    QCOMPARE(medics->count(), 0);
    // An empty worker list is disabled.
    QVERIFY(!medics->isEnabled());
    QCOMPARE(child<QComboBox>(act, "ResultComboBox")->count(), 0);
    fillFindings(act, true);
    bothTests(act);
    auto* save = child<QPushButton>(act, "SaveButton");
    QCOMPARE(save->text(), QStringLiteral("Отложить"));
    QVERIFY(save->isEnabled());
    save->click();
    QTRY_VERIFY(act.isNull());
    const QVariantMap row = actRow(*j.db, j.form->MainADOQuery().fieldValue(QStringLiteral("ID")).toLongLong());
    QCOMPARE(row.value(QStringLiteral("ResultVal")).toInt(), -1);
    // No worker and no conclusion leave these four columns empty.
    for (const char* column : { "DoctorName", "DoctorInfo", "DoctorPosition", "Result" })
        QVERIFY2(row.value(QLatin1String(column)).toString().isEmpty(), column);
}

// A new text saved with the Save button goes to the top of its stored list: acts opened afterwards offer
// it first, acts already open do not.
void TestEditForm::savedTextsJoinTheLists()
{
    Journal j;
    HistoryLists::SaveHistoryRewrite(j.settings, QStringLiteral("Reason"),
                                     { QStringLiteral("рапорт"), QStringLiteral("протокол") });
    j.make();
    // Opened before the save, to show that an open window keeps the list it was built with.
    TEditForm* open = j.newAct();
    QPointer<TEditForm> act = j.newAct();
    auto* reason = child<QComboBox>(act, "ReasonComboBox");
    QCOMPARE(entries(reason), (QStringList{ QStringLiteral("рапорт"), QStringLiteral("протокол") }));
    QVERIFY(reason->currentText().isEmpty());
    // Ten entries are visible when the list is dropped down.
    QCOMPARE(reason->maxVisibleItems(), 10);

    // Typing completes from the list, whatever the letter case.
    reason->setFocus();
    // Typing "РАП" completes to "рапорт" whatever the case, and typing adds no entry.
    keyClicks(reason, QStringLiteral("РАП"));
    QCOMPARE(reason->currentText().toLower(), QStringLiteral("рапорт"));
    QCOMPARE(reason->count(), 2);

    fillFindings(act, false);
    bothTests(act);
    type(reason, QStringLiteral("направление"));
    // Appearance starts with an empty list, so its saved text becomes the list's only entry.
    type(child<QWidget>(act, "AppearanceComboBox"), QStringLiteral("неопрятен"));
    child<QPushButton>(act, "SaveButton")->click();
    QTRY_VERIFY(act.isNull());

    // The new Reason text goes in front of the two seeded entries.
    QCOMPARE(HistoryLists::LoadHistory(j.settings, QStringLiteral("Reason")),
             (QStringList{ QStringLiteral("направление"), QStringLiteral("рапорт"), QStringLiteral("протокол") }));
    QCOMPARE(HistoryLists::LoadHistory(j.settings, QStringLiteral("Appearance")),
             QStringList{ QStringLiteral("неопрятен") });
    // The window opened earlier still offers its two entries.
    QCOMPARE(entries(child<QComboBox>(open, "ReasonComboBox")).size(), 2);
    TEditForm* later = j.newAct();
    QCOMPARE(child<QComboBox>(later, "ReasonComboBox")->itemText(0), QStringLiteral("направление"));
    open->close();
    later->close();
}

// "Сведения на основании" joins its list as the document's kind alone: the next act is offered "паспорт",
// never the previous person's series and number, which stay in that person's act only. An entry stored with
// a number before is offered cut and is stored cut at the next save.
void TestEditForm::documentNumbersStayOutOfTheList()
{
    Journal j;
    // Entries are stored under numeric keys; the first holds a document kind followed by its
    // series and number.
    j.settings.setHistoryValues(QStringLiteral("FromInfo"),
                                { { 0, QStringLiteral("в/у 77 УА 654321") }, { 1, QStringLiteral("справка") } });
    j.make();
    QPointer<TEditForm> act = j.newAct();
    auto* fromInfo = child<QComboBox>(act, "FromInfoComboBox");
    // The stored entry is offered cut to its kind.
    QCOMPARE(entries(fromInfo), (QStringList{ QStringLiteral("в/у"), QStringLiteral("справка") }));
    fillFindings(act, false);
    bothTests(act);
    // The fixture's findings put a kind with series and number in this field.
    QCOMPARE(fromInfo->currentText(), QStringLiteral("паспорт 45 01 123456"));
    child<QPushButton>(act, "SaveButton")->click();
    QTRY_VERIFY(act.isNull());

    // The act's row keeps the whole text; only the list is cut.
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts WHERE FromInfo='паспорт 45 01 123456'")), 1);
    const QStringList offered{ QStringLiteral("паспорт"), QStringLiteral("в/у"), QStringLiteral("справка") };
    // The new kind goes first, then the old entries, all cut.
    QCOMPARE(HistoryLists::LoadHistory(j.settings, QStringLiteral("FromInfo")), offered);
    const QMap<int, QString> stored = j.settings.historyValues(QStringLiteral("FromInfo"));
    // The stored values themselves are cut too, not only what is offered.
    QCOMPARE(stored.values(), offered);
    // The other lists keep their texts whole.
    QCOMPARE(HistoryLists::LoadHistory(j.settings, QStringLiteral("Reason")),
             QStringList{ QStringLiteral("протокол 77 АА 000001") });

    TEditForm* next = j.newAct();
    QCOMPARE(entries(child<QComboBox>(next, "FromInfoComboBox")), offered);
    // A new act offers the list but starts with the field empty.
    QVERIFY(child<QComboBox>(next, "FromInfoComboBox")->currentText().isEmpty());
    next->close();
}

// The list editor's result reaches the same field in every open act and the store.
void TestEditForm::listEditorReachesEveryWindow()
{
    Journal j;
    HistoryLists::SaveHistoryRewrite(j.settings, QStringLiteral("Pupils"), { QStringLiteral("узкие") });
    j.make();
    TEditForm* first = j.newAct();
    TEditForm* second = j.newAct();
    type(child<QLineEdit>(first, "PatientEdit"), Patient);
    auto* secondPupils = child<QComboBox>(second, "PupilsComboBox");
    // Text typed into the second act's field, to check that a new list keeps it.
    secondPupils->setEditText(QStringLiteral("набирается"));
    QVERIFY(second->isModified());
    const QString caption = first->windowTitle();

    QString captionWhileOpen, itemWhileOpen, heading, memo;
    whenModal([&](QWidget* editor) {
        captionWhileOpen = first->windowTitle();
        itemWhileOpen = j.item(first)->text();
        heading = child<QLabel>(editor, "CaptionLabel")->text();
        auto* text = child<QPlainTextEdit>(editor, "HistoryMemo");
        memo = text->toPlainText();
        // Writes four lines with one blank; the blank line is dropped, giving three entries.
        text->setPlainText(QStringLiteral("широкие\n\nсредние\nузкие"));
        // Saving the editor is what sends the new list to every open act and the store.
        child<QPushButton>(editor, "SaveButton")->click();
    });
    ModalWatchdog watchdog;
    QTest::mouseClick(child<QLabel>(first, "PupilsLabel"), Qt::LeftButton);
    QVERIFY(!watchdog.fired);
    // While the editor is open, the act and its menu entry show the editor's caption.
    QCOMPARE(captionWhileOpen, QStringLiteral("Список автозаполнения"));
    QCOMPARE(itemWhileOpen, QStringLiteral("Список автозаполнения"));
    // The editor's heading is the link's text.
    QCOMPARE(heading, QStringLiteral("Зрачки:"));
    QCOMPARE(memo, QStringLiteral("узкие"));
    // Closing the editor gives the act its own title back.
    QCOMPARE(first->windowTitle(), caption);
    QCOMPARE(j.item(first)->text(), caption);

    const QStringList expected{ QStringLiteral("широкие"), QStringLiteral("средние"), QStringLiteral("узкие") };
    QCOMPARE(entries(child<QComboBox>(first, "PupilsComboBox")), expected);
    QCOMPARE(entries(secondPupils), expected);
    // The new entries replace the list, but not the text being typed.
    QCOMPARE(secondPupils->currentText(), QStringLiteral("набирается"));
    QCOMPARE(HistoryLists::LoadHistory(j.settings, QStringLiteral("Pupils")), expected);
    // Only that field's list changed.
    QCOMPARE(child<QComboBox>(second, "ScleraComboBox")->count(), 0);

    // Both acts were changed, so each asks the cancel-editing question on close.
    j.boxes.expect(MessageBoxes::Yes);
    j.boxes.expect(MessageBoxes::Yes);
    first->close();
    second->close();
}

// Enter walks the fields and selects their text; the last field of the first page turns the page;
// Enter and Esc add nothing to a drop-down.
void TestEditForm::keyboard()
{
    Journal j;
    // One seeded entry, to show that Esc and Return do not add the typed text to it.
    HistoryLists::SaveHistoryRewrite(j.settings, QStringLiteral("FromInfo"), { QStringLiteral("паспорт") });
    j.make();
    TEditForm* act = j.newAct();
    act->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(act));
    auto* patient = child<QLineEdit>(act, "PatientEdit");
    // A new act opens with the focus on the name field.
    QVERIFY(patient->hasFocus());

    keyClicks(patient, Patient);
    auto* birthday = child<QLineEdit>(act, "BirthdayEdit");
    // Set without focus, so the selection below comes from Return moving the focus.
    birthday->setText(QStringLiteral("1980"));
    // Return moves to the next field and selects all of its text.
    QTest::keyClick(patient, Qt::Key_Return);
    QVERIFY(birthday->hasFocus());
    QCOMPARE(birthday->selectedText(), QStringLiteral("1980"));
    // The keypad's Enter key works as Return.
    QTest::keyClick(birthday, Qt::Key_Enter);
    QVERIFY(child<QWidget>(act, "HomeAddrEdit")->hasFocus());
    // Return moved the focus without changing the name.
    QCOMPARE(patient->text(), Patient);

    auto* fromInfo = child<QComboBox>(act, "FromInfoComboBox");
    fromInfo->setFocus();
    keyClicks(fromInfo, QStringLiteral("справка"));
    QTest::keyClick(fromInfo, Qt::Key_Escape);
    QTest::keyClick(fromInfo, Qt::Key_Return);
    // The typed text stays in the field after Esc and Return.
    QCOMPARE(fromInfo->currentText(), QStringLiteral("справка"));
    QCOMPARE(entries(fromInfo), QStringList{ QStringLiteral("паспорт") });
    // Return left the drop-down for the next field.
    QVERIFY(child<QWidget>(act, "ReasonComboBox")->hasFocus());

    auto* pages = child<QTabWidget>(act, "PageControl");
    auto* motion = child<QComboBox>(act, "MotionComboBox");
    motion->setEditText(QStringLiteral("уверенные"));
    // Return, Tab and Shift+Tab (which Qt delivers as Backtab) are each tried on the last field of
    // the first page.
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } turns[] = { { Qt::Key_Return, Qt::NoModifier },
                  { Qt::Key_Tab, Qt::NoModifier },
                  { Qt::Key_Backtab, Qt::ShiftModifier } };
    for (const auto& turn : turns) {
        // Each turn starts again on the first page.
        pages->setCurrentIndex(0);
        auto* nystagm = child<QComboBox>(act, "NystagmComboBox");
        nystagm->setFocus();
        QVERIFY(nystagm->hasFocus());
        // Sent to the current focus widget, which for an editable drop-down may be its inner line
        // edit.
        QTest::keyClick(QApplication::focusWidget(), turn.key, turn.modifiers);
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("SecondPartTabSheet"));
        QVERIFY(motion->hasFocus());
        // Each key turns to the second page, puts the focus on Motion and selects its text.
        QCOMPARE(motion->lineEdit()->selectedText(), QStringLiteral("уверенные"));
    }
    // Elsewhere Tab moves on as usual.
    QTest::keyClick(motion, Qt::Key_Tab);
    // Away from the page end, Tab takes the usual order, from Motion to Speech.
    QVERIFY(child<QWidget>(act, "SpeechComboBox")->hasFocus());

    // After the last field of the page Enter goes to the conclusion.
    auto* other = child<QComboBox>(act, "OtherResultComboBox");
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Return);
    // Return on the last field of the second page goes to the conclusion.
    QVERIFY(child<QWidget>(act, "ResultComboBox")->hasFocus());

    j.boxes.expect(MessageBoxes::Yes);
    act->close();
}

// A field is tinted while it has the focus; left blank it shows whether it is required or for later.
void TestEditForm::fieldColours()
{
    Journal j;
    j.make();
    TEditForm* act = j.newAct();
    act->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(act));
    auto* pages = child<QTabWidget>(act, "PageControl");
    auto* birthday = child<QLineEdit>(act, "BirthdayEdit");
    auto* address = child<QLineEdit>(act, "HomeAddrEdit");
    // The base colour of a field never visited, taken before any focus change.
    const QColor normal = base(address);

    birthday->setFocus();
    // The field with the focus is tinted light blue.
    QCOMPARE(base(birthday), QColor(236, 249, 253));
    address->setFocus();
    // A required field left blank turns pink once the focus leaves it.
    QCOMPARE(base(birthday), QColor(255, 215, 211));
    QCOMPARE(base(address), QColor(236, 249, 253));
    // Spaces alone count as blank.
    keyClicks(address, QStringLiteral("   "));
    birthday->setFocus();
    QCOMPARE(base(address), QColor(255, 215, 211));
    address->setFocus();
    // Once the field holds text it returns to the normal colour on leaving.
    address->setText(QStringLiteral("Москва"));
    birthday->setFocus();
    QCOMPARE(base(address), normal);

    pages->setCurrentIndex(1);
    auto* bio = child<QComboBox>(act, "BioResultComboBox");
    bio->setFocus();
    QCOMPARE(base(bio), QColor(236, 249, 253));
    child<QWidget>(act, "BioTimeEdit")->setFocus();
    // A later field left blank turns lilac, not pink.
    QCOMPARE(base(bio), QColor(215, 211, 255));
    // A field never visited keeps its colour.
    QCOMPARE(base(child<QWidget>(act, "OtherResultComboBox")), normal);

    j.boxes.expect(MessageBoxes::Yes);
    act->close();
}

// A reopened act whose row another program deleted: the save fails and touches no other row.
void TestEditForm::saveOfVanishedAct()
{
    Journal j;
    // Neighbours on both sides of the act, to prove the failed save touches neither.
    const qint64 before = j.addPostponed(40, QStringLiteral("Раньше"));
    const qint64 id = j.addPostponed(41, QStringLiteral("Удаляемый"));
    const qint64 after = j.addPostponed(42, QStringLiteral("Позже"));
    j.make();
    QPointer<TEditForm> act = j.reopen(id);
    // The row is deleted after the window has loaded it.
    j.db->exec(QStringLiteral("DELETE FROM Acts WHERE ID=?"), { id });
    // Snapshots of the neighbours to compare after the save.
    const QVariantMap beforeRow = actRow(*j.db, before);
    const QVariantMap afterRow = actRow(*j.db, after);

    for (const FieldText& f : Completion)
        type(child<QWidget>(act, f.field), QString::fromUtf8(f.text));
    child<QComboBox>(act, "ResultComboBox")->setCurrentIndex(1);
    // One OK answer is scripted for the save failure box, together with the text the fixture
    // checks that box against.
    j.boxes.expect(MessageBoxes::Ok, QStringLiteral("Ошибка сохранения акта!\n"));
    child<QPushButton>(act, "SaveButton")->click();
    QCOMPARE(j.boxes.asked().size(), 1);
    QCOMPARE(j.boxes.asked().at(0).caption, QStringLiteral("Ошибка"));
    QCOMPARE(j.boxes.asked().at(0).icon, MessageBoxes::Icon::Error);
    QVERIFY(act);
    QVERIFY(act->isVisible());
    // afterSave() is 0: the act stays open with nothing done after the save.
    QCOMPARE(act->afterSave(), 0);
    // The typed completion is kept in the window for another try.
    for (const FieldText& f : Completion)
        QCOMPARE(textOf(child<QWidget>(act, f.field)), QString::fromUtf8(f.text));
    // Two rows remain and both neighbours are unchanged.
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts")), 2);
    QCOMPARE(actRow(*j.db, before), beforeRow);
    QCOMPARE(actRow(*j.db, after), afterRow);
    // The journal is back in browse state and still lists three rows, since it was not read again.
    QCOMPARE(j.form->MainADOQuery().state(), ResultSet::State::Browse);
    QCOMPARE(j.form->MainADOQuery().rowCount(), 3);

    // No to the save question closes the act without another try.
    j.boxes.expect(MessageBoxes::No);
    QVERIFY(act->close());
}

// A postponed act is reopened, then the viewing period changes and the journal, read again, no longer shows
// it: the completion typed in is saved all the same, by the act's ID, into that act's row alone. The journal
// is read again afterwards and shows the act, as its current row, when its period holds it.
void TestEditForm::reopenedActSavedOutsideThePeriod_data()
{
    // Whether the viewing period holds the act again before it is saved.
    QTest::addColumn<bool>("periodBack"); // the period holds the act again by the time it is saved
    QTest::newRow("period still without it") << false;
    QTest::newRow("period holds it again") << true;
}

void TestEditForm::reopenedActSavedOutsideThePeriod()
{
    QFETCH(bool, periodBack);
    Journal j;
    const qint64 id = j.addPostponed(41, QStringLiteral("Петрова Анна"));
    const qint64 other = j.addPostponed(42, QStringLiteral("Другой Акт"));
    // The act is moved into an earlier year.
    const QDateTime created(QDate(2023, 1, 10), QTime(9, 15));
    j.db->exec(QStringLiteral("UPDATE Acts SET CreateDate=? WHERE ID=?"), { created, id });
    // With period 0 the journal still lists the old act, so it can be reopened.
    j.db->exec(QStringLiteral("UPDATE Setup SET ViewingPeriod=0"));
    j.make();
    QPointer<TEditForm> act = j.reopen(id);
    QVERIFY(act);
    const QVariantMap otherRow = actRow(*j.db, other);

    // Since 1 January: the act of 2023 leaves the journal.
    j.db->exec(QStringLiteral("UPDATE Setup SET ViewingPeriod=1"));
    // The journal is read again under the new period: the act is no longer among its rows.
    j.form->OpenJournal(false);
    QCOMPARE(j.form->MainADOQuery().findId(id), -1);
    QCOMPARE(j.form->MainADOQuery().rowCount(), 1);
    // The period is changed in the database only; the journal is not read again until the save.
    if (periodBack)
        j.db->exec(QStringLiteral("UPDATE Setup SET ViewingPeriod=0"));

    for (const FieldText& f : Completion)
        type(child<QWidget>(act, f.field), QString::fromUtf8(f.text));
    child<QComboBox>(act, "ResultComboBox")->setCurrentIndex(1);
    QPushButton* save = child<QPushButton>(act, "SaveButton");
    QCOMPARE(save->text(), QStringLiteral("Сохранить"));
    j.clock.set(Finished);
    save->click();
    QTRY_VERIFY(act.isNull());
    // The save asks nothing even though the journal did not list the act.
    QCOMPARE(j.boxes.asked().size(), 0);

    const QVariantMap row = actRow(*j.db, id);
    for (const FieldText& f : Completion)
        QCOMPARE(row.value(QLatin1String(f.column)).toString(), QString::fromUtf8(f.text));
    QCOMPARE(row.value(QStringLiteral("Result")).toString(), QStringLiteral("Установлено состояние опьянения"));
    QCOMPARE(row.value(QStringLiteral("ResultVal")).toInt(), 1);
    QCOMPARE(row.value(QStringLiteral("Number")).toInt(), 41);
    QCOMPARE(row.value(QStringLiteral("Patient")).toString(), QStringLiteral("Петрова Анна"));
    // The moved creation time is kept.
    QCOMPARE(row.value(QStringLiteral("CreateDate")).toDateTime(), created);
    QCOMPARE(row.value(QStringLiteral("EndTime")).toDateTime(), Finished);
    // The other postponed act's row is unchanged.
    QCOMPARE(actRow(*j.db, other), otherRow);
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts")), 2);

    const ResultSet& journal = j.form->MainADOQuery();
    QCOMPARE(journal.state(), ResultSet::State::Browse);
    // After the save the journal is read again: with the period back it lists both acts and the
    // saved one is current, otherwise only the other act.
    QCOMPARE(journal.rowCount(), periodBack ? 2 : 1);
    if (periodBack) {
        QCOMPARE(journal.fieldValue(QStringLiteral("ID")).toLongLong(), id);
        QCOMPARE(journal.fieldValue(QStringLiteral("ResultVal")).toInt(), 1);
    } else {
        QCOMPARE(journal.fieldValue(QStringLiteral("ID")).toLongLong(), other);
    }
}

// Another program holds the database: the save fails, nothing is lost, and a later try succeeds.
void TestEditForm::saveWhileDatabaseLocked()
{
    Journal j(true, 2);
    j.make();
    QPointer<TEditForm> act = j.newAct();
    fillFindings(act, true);
    bothTests(act);
    child<QComboBox>(act, "ResultComboBox")->setCurrentIndex(0);
    // The journal's row count before the failed save, to compare after it.
    const int rowsBefore = j.form->MainADOQuery().rowCount();

    if (j.fresh.engine() == TestDb::Engine::Sqlite) {
        Database other(QStringLiteral("editform-locker"));
        QVERIFY(j.fresh.open(other));
        // BEGIN IMMEDIATE takes SQLite's write lock on the second connection, so the act's write
        // fails with "database is locked".
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        j.boxes.expect(MessageBoxes::Ok, QStringLiteral("database is locked"));
        child<QPushButton>(act, "SaveButton")->click();
        // Rolling back releases the lock before the second try.
        other.exec(QStringLiteral("ROLLBACK"));
    } else {
        // A server waits for locks instead of refusing; its refusal here is a rule the row breaks.
        Database other(QStringLiteral("editform-refuser"));
        QVERIFY(j.fresh.open(other));
        // NOT VALID applies the check only to new rows; ID < 0 refuses any new positive ID, and
        // the server names the unquoted constraint in lower case in its error.
        other.exec(QStringLiteral("ALTER TABLE Acts ADD CONSTRAINT NoNewActs CHECK (ID < 0) NOT VALID"));
        j.boxes.expect(MessageBoxes::Ok, QStringLiteral("nonewacts"));
        child<QPushButton>(act, "SaveButton")->click();
        // Dropping the constraint lets the second try succeed.
        other.exec(QStringLiteral("ALTER TABLE Acts DROP CONSTRAINT NoNewActs"));
    }
    QCOMPARE(j.boxes.asked().size(), 1);
    // The box starts with the save failure sentence, followed by the database's own message.
    QVERIFY(j.boxes.asked().at(0).text.startsWith(QStringLiteral("Ошибка сохранения акта!\n")));
    QVERIFY(act);
    QVERIFY(act->isVisible());
    // After the failure the window stays open, still changed, and the journal keeps its rows and
    // state.
    QCOMPARE(act->afterSave(), 0);
    QVERIFY(act->isModified());
    QCOMPARE(j.form->MainADOQuery().rowCount(), rowsBefore);
    QCOMPARE(j.form->MainADOQuery().state(), ResultSet::State::Browse);
    // No row was written.
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts")), 0);
    // The typed texts are still in the window.
    QCOMPARE(textOf(child<QWidget>(act, "ReasonComboBox")), QStringLiteral("протокол 77 АА 000001"));
    // Gives a late preview the chance to come, so none is counted by mistake.
    QTest::qWait(20);
    QCOMPARE(j.previews, 0);

    // The same click now succeeds: the window closes and one preview follows.
    child<QPushButton>(act, "SaveButton")->click();
    QTRY_VERIFY(act.isNull());
    QTRY_COMPARE(j.previews, 1);
    // The first conclusion was chosen, so the written row has state 0.
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts WHERE ResultVal=0")), 1);
    QCOMPARE(j.form->MainADOQuery().rowCount(), rowsBefore + 1);
}

// A NUL that comes in with pasted or typed text is dropped where it lands, in line edits and in the
// drop-downs alike; the act saves with the rest of the text as it came.
void TestEditForm::nulNeverReachesTheAct()
{
    Journal j(true, 1);
    j.make();
    QPointer<TEditForm> act = j.newAct();
    fillFindings(act, false);
    bothTests(act);

    auto* address = child<QLineEdit>(act, "HomeAddrEdit");
    address->clear();
    // The literal keeps its embedded NUL character, so insert() receives it.
    address->insert(QStringLiteral("г. Тверь\u0000, ул. Садовая"));
    // The NUL is dropped and the text around it joins up.
    QCOMPARE(address->text(), QStringLiteral("г. Тверь, ул. Садовая"));
    address->setCursorPosition(2);
    // Inserting NUL, "X", NUL at position 2 leaves only the X, and the cursor stops right after
    // it, at 3.
    address->insert(QString(QChar(0)) + QStringLiteral("X") + QChar(0));
    QCOMPARE(address->text(), QStringLiteral("г.X Тверь, ул. Садовая"));
    QCOMPARE(address->cursorPosition(), 3);
    // Backspace at 3 removes the X, giving back the address without it.
    address->backspace();

    auto* reason = child<QComboBox>(act, "ReasonComboBox");
    reason->clearEditText();
    // The drop-down's inner line edit drops the NUL the same way.
    reason->lineEdit()->insert(QStringLiteral("протокол\u0000 77 АА 000002"));
    QCOMPARE(reason->currentText(), QStringLiteral("протокол 77 АА 000002"));

    child<QComboBox>(act, "ResultComboBox")->setCurrentIndex(0);
    child<QPushButton>(act, "SaveButton")->click();
    QTRY_VERIFY(act.isNull());
    const qint64 id = j.form->MainADOQuery().fieldValue(QStringLiteral("ID")).toLongLong();
    const QVariantMap row = actRow(*j.db, id);
    // The saved columns hold the texts without the NUL.
    QCOMPARE(row.value(QStringLiteral("HomeAddress")).toString(), QStringLiteral("г. Тверь, ул. Садовая"));
    QCOMPARE(row.value(QStringLiteral("Reason")).toString(), QStringLiteral("протокол 77 АА 000002"));
}

// QTEST_MAIN creates the application object and runs the test slots; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestEditForm)
#include "tst_editform.moc"
