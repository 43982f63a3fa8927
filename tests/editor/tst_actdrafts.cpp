// Drafts of open acts: the store on its own file (every field back as written, removal, several drafts), the
// act window writing its draft as the user works, and the start-up question reopening the acts as they were,
// keeping or dropping them. A draft never writes the journal.
#include "ActWindowFixture.h"
#include "editor/ActDraftStore.h"
#include "shell/DraftRecovery.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Every member different from its default and from every other.
ActDraft sampleDraft(const QString& id, const QDateTime& opened)
{
    // The quotes and SQL text in ReasonComboBox check that a value is stored as data. The empty
    // BioTimeEdit checks that an empty string survives. The 250 ms in firstTestTime checks that
    // milliseconds survive. The second result is a refusal, so a swapped first and second shows.
    ActDraft d;
    d.id = id;
    d.actId = 4711;
    d.number = 58;
    d.createDate = QStringLiteral("31.03.2024 12:34");
    d.opened = opened;
    d.fields = { { QStringLiteral("PatientEdit"), Patient },
                 { QStringLiteral("BirthdayEdit"), QStringLiteral("12.05.1980") },
                 { QStringLiteral("ReasonComboBox"), QStringLiteral("протокол 'АА' \"1\"; DROP TABLE Drafts") },
                 { QStringLiteral("BioTimeEdit"), QString() } };
    d.firstResult = FirstFull;
    d.firstShown = FirstShort;
    d.firstHint = FirstFull + QStringLiteral(" (подсказка)");
    d.secondResult = QStringLiteral("ОТКАЗ: не может выдохнуть");
    d.secondShown = QStringLiteral("не может выдохнуть");
    d.secondHint = QStringLiteral("ОТКАЗ: не может выдохнуть (подсказка)");
    d.firstSerial = Serial;
    d.firstTestTime = QDateTime(QDate(2024, 3, 31), QTime(12, 40, 5, 250));
    d.floatMinutes = 17;
    d.medicName = QStringLiteral("Петров П. П.");
    d.result = QStringLiteral("Установлено состояние опьянения");
    d.resultVal = 1;
    return d;
}

} // namespace

// Every test uses m_data as the user data folder, so the drafts file belongs to this run only.
class TestActDrafts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TestEnvironment::setUp();
        quietOffscreenPlatform();
    }
    // Deletes the drafts file and its SQLite -wal and -shm companions, so each test starts with no
    // drafts and no leftover journal of writes.
    void init()
    {
        TestEnvironment::clearSettings();
        QVERIFY(m_data.isValid());
        for (const char* suffix : { "", "-wal", "-shm" })
            QFile::remove(draftsPath() + QLatin1String(suffix));
    }

    void storeRoundTrip();
    void storeSeveralAndRemoval();
    void storeOutlivesItsConnection();
    void pathInDataFolder();

    void draftFollowsTheWork();
    void breathTestWrittenAtOnce();
    void closingDropsOrKeeps_data();
    void closingDropsOrKeeps();
    void restoredAsItWas();
    void restoredPostponedAct();
    void restoredActOutsideThePeriod_data();
    void restoredActOutsideThePeriod();
    void keptAndDiscarded_data();
    void keptAndDiscarded();
    void savedActNotOfferedAgain();

private:
    // pathInDataFolder pins this down to <data>/Zelkavo/actDrafts.sqlite.
    QString draftsPath() const { return ActDraftStore::pathIn(folders()); }
    Folders folders() const
    {
        Folders f;
        f.userDataFolder = m_data.path();
        return f;
    }
    // Opens a new store on each call, so it reads what is on disk and not the state of a store a
    // window holds.
    QList<ActDraft> stored() const { return ActDraftStore(draftsPath()).drafts(); }
    // The folders go into ctx before make(), so the act windows and the recovery question use the
    // temporary drafts file.
    void prepare(Journal& j)
    {
        j.ctx.folders = folders();
        j.make();
    }

    QTemporaryDir m_data;
};

// Each member is compared on its own so a failure names the member; the whole-draft equality then
// covers members added later.
void TestActDrafts::storeRoundTrip()
{
    const ActDraft written = sampleDraft(QStringLiteral("a"), QDateTime(QDate(2024, 3, 31), QTime(12, 30)));
    ActDraftStore store(draftsPath());
    store.save(written);
    const QList<ActDraft> read = store.drafts();
    QCOMPARE(read.size(), 1);
    const ActDraft& d = read.first();
    QCOMPARE(d.id, written.id);
    QCOMPARE(d.actId, written.actId);
    QCOMPARE(d.number, written.number);
    QCOMPARE(d.createDate, written.createDate);
    QCOMPARE(d.opened, written.opened);
    QCOMPARE(d.fields, written.fields);
    QCOMPARE(d.firstResult, written.firstResult);
    QCOMPARE(d.firstShown, written.firstShown);
    QCOMPARE(d.firstHint, written.firstHint);
    QCOMPARE(d.secondResult, written.secondResult);
    QCOMPARE(d.secondShown, written.secondShown);
    QCOMPARE(d.secondHint, written.secondHint);
    QCOMPARE(d.firstSerial, written.firstSerial);
    QCOMPARE(d.firstTestTime, written.firstTestTime);
    QCOMPARE(d.floatMinutes, written.floatMinutes);
    QCOMPARE(d.medicName, written.medicName);
    QCOMPARE(d.result, written.result);
    QCOMPARE(d.resultVal, written.resultVal);
    QVERIFY(d == written);

    // Written again, the draft is replaced whole: a field gone from it is gone from the store.
    ActDraft changed = written;
    // Dropping a key, adding another, nulling the time and setting number to -1 shows that a
    // second save replaces the draft and does not merge with it.
    changed.fields.remove(QStringLiteral("BirthdayEdit"));
    changed.fields.insert(QStringLiteral("PupilsComboBox"), QStringLiteral("средние"));
    changed.firstTestTime = QDateTime();
    changed.number = -1;
    store.save(changed);
    QCOMPARE(store.count(), 1);
    QVERIFY(store.drafts().first() == changed);
    QVERIFY(!store.drafts().first().firstTestTime.isValid());
}

void TestActDrafts::storeSeveralAndRemoval()
{
    // The three opened times differ by 0, 60 and 600 s, and the save order late, early, middle
    // matches neither their order nor their ids' alphabetical order.
    ActDraftStore store(draftsPath());
    // Saved out of order; read back in the order the windows were opened.
    const QDateTime t(QDate(2024, 3, 31), QTime(9, 0));
    store.save(sampleDraft(QStringLiteral("late"), t.addSecs(600)));
    store.save(sampleDraft(QStringLiteral("early"), t));
    store.save(sampleDraft(QStringLiteral("middle"), t.addSecs(60)));
    QStringList ids;
    for (const ActDraft& d : store.drafts())
        ids << d.id;
    QCOMPARE(ids, (QStringList{ QStringLiteral("early"), QStringLiteral("middle"), QStringLiteral("late") }));

    store.remove(QStringLiteral("middle"));
    // Removing an id the store does not hold leaves the other drafts as they were.
    store.remove(QStringLiteral("nobody"));
    ids.clear();
    for (const ActDraft& d : store.drafts()) {
        ids << d.id;
        // The others keep their fields.
        QCOMPARE(d.fields.value(QStringLiteral("PatientEdit")), Patient);
    }
    QCOMPARE(ids, (QStringList{ QStringLiteral("early"), QStringLiteral("late") }));

    store.removeAll();
    QCOMPARE(store.count(), 0);
    QVERIFY(store.drafts().isEmpty());
}

// Two stores on one file: a save through one is counted by the other at once. After both are gone,
// the file and the draft remain.
void TestActDrafts::storeOutlivesItsConnection()
{
    const ActDraft written = sampleDraft(QStringLiteral("k"), QDateTime(QDate(2024, 3, 31), QTime(12, 30)));
    {
        ActDraftStore one(draftsPath());
        ActDraftStore two(draftsPath());
        one.save(written);
        QCOMPARE(two.count(), 1);
    }
    QVERIFY(QFile::exists(draftsPath()));
    const QList<ActDraft> read = stored();
    QCOMPARE(read.size(), 1);
    QVERIFY(read.first() == written);
}

void TestActDrafts::pathInDataFolder()
{
    QCOMPARE(QDir::fromNativeSeparators(draftsPath()), m_data.path() + QStringLiteral("/Zelkavo/actDrafts.sqlite"));
    // Without a user data folder there is no path.
    QVERIFY(ActDraftStore::pathIn(Folders()).isEmpty());
}

// Typing writes the draft; the number is kept from the first letter; the journal stays as it was.
void TestActDrafts::draftFollowsTheWork()
{
    // QTRY_ because the draft is written after typing, not necessarily within the key event. The
    // number 57 comes from Setup and the counter moves to 58, yet Acts stays empty.
    Journal j;
    prepare(j);
    TEditForm* act = j.newAct();
    fillFindings(act, false);
    QTRY_COMPARE(stored().size(), 1);
    ActDraft d = stored().first();
    QCOMPARE(d.id, act->draftId());
    QCOMPARE(d.actId, qint64(-1));
    QCOMPARE(d.number, 57);
    QCOMPARE(d.fields.value(QStringLiteral("PatientEdit")), Patient);
    QCOMPARE(d.fields.value(QStringLiteral("NumberEdit")), QStringLiteral("57"));
    for (const FieldText& f : Findings)
        QCOMPARE(d.fields.value(QLatin1String(f.field)), QString::fromUtf8(f.text));
    QCOMPARE(d.createDate, child<QLineEdit>(act, "CreateDateEdit")->text());
    QVERIFY(!d.createDate.isEmpty());
    QCOMPARE(d.medicName, QStringLiteral("Сидорова А. А."));
    QVERIFY(d.firstResult.isEmpty());
    QVERIFY(!d.firstTestTime.isValid());

    // A later change replaces it.
    type(child<QWidget>(act, "PupilsComboBox"), QStringLiteral("узкие"));
    QTRY_COMPARE(stored().value(0).fields.value(QStringLiteral("PupilsComboBox")), QStringLiteral("узкие"));
    QCOMPARE(stored().size(), 1);

    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts")), 0);
    QCOMPARE(j.setupInt("ActNumber"), 58);

    // An act without its breath tests cannot be saved, so closing asks whether to cancel editing;
    // Yes closes it and drops the draft.
    j.boxes.expect(MessageBoxes::Yes, QStringLiteral("Отменить редактирование"));
    QVERIFY(act->close());
    QVERIFY(stored().isEmpty());
}

void TestActDrafts::breathTestWrittenAtOnce()
{
    Journal j;
    prepare(j);
    TEditForm* act = j.newAct();
    type(child<QLineEdit>(act, "PatientEdit"), Patient);
    // No wait: the result is in the store when the test hands it over.
    act->ApplyTestOutcome(TEditForm::BreathTest::First, BreathTestOutcome::accepted(FirstFull, FirstShort, Serial));
    QList<ActDraft> drafts = stored();
    QCOMPARE(drafts.size(), 1);
    QCOMPARE(drafts.first().firstResult, FirstFull);
    QCOMPARE(drafts.first().firstShown, FirstShort);
    QCOMPARE(drafts.first().firstSerial, Serial);
    // The fixed clock never moved, so the test time is Started.
    QCOMPARE(drafts.first().firstTestTime, Started);
    QVERIFY(drafts.first().secondResult.isEmpty());

    // A refusal is stored with the "ОТКАЗ: " prefix, while the result edit shows only the reason.
    act->ApplyTestOutcome(TEditForm::BreathTest::Second, BreathTestOutcome::refusal(QStringLiteral("не выдохнул")));
    drafts = stored();
    QCOMPARE(drafts.first().secondResult, QStringLiteral("ОТКАЗ: не выдохнул"));
    QCOMPARE(drafts.first().secondShown, QStringLiteral("не выдохнул"));
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts")), 0);
    j.boxes.expect(MessageBoxes::Yes);
    act->close();
}

// Yes saves the act and drops the draft; No closes without saving and drops it too; Cancel keeps
// the window, its draft and an empty journal.
void TestActDrafts::closingDropsOrKeeps_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("drafts");
    QTest::addColumn<int>("acts");
    QTest::newRow("saved") << int(MessageBoxes::Yes) << true << 0 << 1;
    QTest::newRow("not saved") << int(MessageBoxes::No) << true << 0 << 0;
    QTest::newRow("cancelled") << int(MessageBoxes::Cancel) << false << 1 << 0;
}

void TestActDrafts::closingDropsOrKeeps()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(int, drafts);
    QFETCH(int, acts);
    Journal j;
    prepare(j);
    TEditForm* act = j.newAct();
    fillFindings(act, false);
    bothTests(act); // written at once
    QCOMPARE(stored().size(), 1);
    QVERIFY(child<QPushButton>(act, "SaveButton")->isEnabled());
    j.boxes.expect(MessageBoxes::Button(answer), QStringLiteral("Сохранить акт"));
    QCOMPARE(act->close(), closed);
    QCOMPARE(int(stored().size()), drafts);
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts")), acts);
    if (!closed) {
        // Closes the kept window with No so no draft is left for the next test.
        j.boxes.expect(MessageBoxes::No);
        QVERIFY(act->close());
        QVERIFY(stored().isEmpty());
    }
}

// What a killed program leaves comes back in a window that equals the one lost, and saves under its number.
void TestActDrafts::restoredAsItWas()
{
    // The draft is captured, the window closed unsaved, and the draft written back. This leaves
    // the file as a program killed with the window open would leave it.
    ActDraft left;
    QString numberShown, caption, saveText;
    {
        Journal j;
        prepare(j);
        TEditForm* act = j.newAct();
        fillFindings(act, false);
        act->ApplyTestOutcome(TEditForm::BreathTest::First, BreathTestOutcome::accepted(FirstFull, FirstShort, Serial));
        act->writeDraft();
        left = stored().value(0);
        caption = act->windowTitle();
        // The user goes on after a crash: the journal of this test stays, the window goes unsaved.
        j.boxes.expect(MessageBoxes::Yes);
        QVERIFY(act->close());
        QVERIFY(stored().isEmpty());
        ActDraftStore(draftsPath()).save(left); // as the crash left it
        QCOMPARE(j.setupInt("ActNumber"), 58);

        // The next start, ten minutes after the first test.
        j.clock.set(Started.addSecs(600));
        j.boxes.expect(MessageBoxes::Yes, QStringLiteral("Найдены несохранённые акты (1). Восстановить?"));
        // The question counts the drafts and offers Yes, No and Discard, with Yes as default and
        // labelled "Восстановить".
        QCOMPARE(DraftRecovery::offer(j.ctx, *j.form), DraftRecovery::Answer::Restored);
        const MessageBoxes::Request& asked = j.boxes.asked().last();
        QCOMPARE(asked.defaultButton, MessageBoxes::Yes);
        QCOMPARE(asked.buttons, MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Discard);
        QCOMPARE(asked.buttonTexts.value(MessageBoxes::Yes), QStringLiteral("Восстановить"));

        TEditForm* back = j.lastAct();
        QVERIFY(back);
        QVERIFY(QTest::qWaitForWindowExposed(back));
        // The restored window gives back exactly the draft it was built from, which covers every
        // field and both results.
        QVERIFY(back->draftState() == left);
        QCOMPARE(back->draftId(), left.id);
        QCOMPARE(back->number(), 57);
        QCOMPARE(back->windowTitle(), caption);
        QCOMPARE(j.item(back)->text(), caption);
        for (const FieldText& f : Findings)
            QCOMPARE(textOf(child<QWidget>(back, f.field)), QString::fromUtf8(f.text));
        QCOMPARE(child<QLineEdit>(back, "PatientEdit")->text(), Patient);
        QCOMPARE(child<QLineEdit>(back, "NumberEdit")->text(), QStringLiteral("57"));
        QCOMPARE(child<QLineEdit>(back, "FirstResultEdit")->text(), FirstShort);
        QCOMPARE(child<QLineEdit>(back, "FirstResultEdit")->toolTip(), FirstFull);
        QCOMPARE(back->firstResult(), FirstFull);
        QCOMPARE(back->firstSerial(), Serial);
        // The first test is done, so only the second can be run. Saving stays off until the second
        // result is in, and the window counts as changed.
        QVERIFY(!child<QPushButton>(back, "FirstTestButton")->isEnabled());
        QVERIFY(child<QPushButton>(back, "SecondTestButton")->isEnabled());
        QVERIFY(child<QLabel>(back, "WaitTimeLabel")->isVisible());
        QCOMPARE(child<QLabel>(back, "WaitTimeLabel")->text(), QStringLiteral("00:10:00"));
        QVERIFY(!child<QPushButton>(back, "SaveButton")->isEnabled());
        QVERIFY(back->isModified());
        // Neither the counter nor the journal moved.
        QCOMPARE(j.setupInt("ActNumber"), 58);
        QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts")), 0);

        // Typing the name again takes no number.
        type(child<QLineEdit>(back, "PatientEdit"), Patient);
        QCOMPARE(j.setupInt("ActNumber"), 58);

        back->ApplyTestOutcome(TEditForm::BreathTest::Second,
                               BreathTestOutcome::accepted(SecondFull, SecondShort, Serial));
        QPushButton* save = child<QPushButton>(back, "SaveButton");
        // The second result is what enables saving. Clicking posts the act under the restored
        // number 57.
        QVERIFY(save->isEnabled());
        saveText = save->text();
        QCOMPARE(saveText, QStringLiteral("Отложить"));
        save->click();
        // QTRY_ because the window leaves the journal's list after the click, not during it.
        QTRY_VERIFY(j.form->actWindows().isEmpty());
        QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts")), 1);
        QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts WHERE Number=57")), 1);
        QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts WHERE FirstResult LIKE '12:40, Lion%'")), 1);
        QVERIFY(stored().isEmpty());
        QCOMPARE(j.boxes.pending(), 0);
    }
    // The Journal's destruction leaves no draft behind.
    QVERIFY(stored().isEmpty());
}

void TestActDrafts::restoredPostponedAct()
{
    Journal j;
    // Added before prepare so the journal window shows the postponed act when it opens.
    const qint64 id = j.addPostponed(41, QStringLiteral("Смирнов С. С."));
    prepare(j);
    TEditForm* act = j.reopen(id);
    type(child<QWidget>(act, "BioResultComboBox"), QStringLiteral("отобрана моча"));
    act->writeDraft();
    const ActDraft left = stored().value(0);
    QCOMPARE(left.actId, id);
    QCOMPARE(left.number, 41);
    j.boxes.expect(MessageBoxes::No, QStringLiteral("Сохранить акт"));
    QVERIFY(act->close());
    ActDraftStore(draftsPath()).save(left);

    j.boxes.expect(MessageBoxes::Yes, QStringLiteral("(1)"));
    QCOMPARE(DraftRecovery::offer(j.ctx, *j.form), DraftRecovery::Answer::Restored);
    TEditForm* back = j.lastAct();
    QVERIFY(back);
    QCOMPARE(back->actId(), id);
    QCOMPARE(back->property("actId").toLongLong(), id);
    QCOMPARE(textOf(child<QWidget>(back, "BioResultComboBox")), QStringLiteral("отобрана моча"));
    // In a reopened postponed act the findings are locked, while completion fields such as
    // BioResultComboBox stay editable.
    QVERIFY(!child<QWidget>(back, "PupilsComboBox")->isEnabled());
    QVERIFY(back->draftState() == left);
    // The draft did not touch the act.
    QCOMPARE(actRow(*j.db, id).value(QStringLiteral("BioResult")).toString(), QString());

    QPushButton* save = child<QPushButton>(back, "SaveButton");
    QCOMPARE(save->text(), QStringLiteral("Отложить"));
    save->click();
    QTRY_VERIFY(j.form->actWindows().isEmpty());
    QCOMPARE(actRow(*j.db, id).value(QStringLiteral("BioResult")).toString(), QStringLiteral("отобрана моча"));
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts")), 1);
    QVERIFY(stored().isEmpty());
}

// The draft of a postponed act the journal's period no longer shows is restored and saved by the act's ID;
// the draft of an act gone from the database is kept, with a message, and nothing is written.
void TestActDrafts::restoredActOutsideThePeriod_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("outside the period") << false;
    QTest::newRow("gone from the database") << true;
}

void TestActDrafts::restoredActOutsideThePeriod()
{
    QFETCH(bool, deleted);
    Journal j;
    // The act is dated 2023. With ViewingPeriod=0 the journal shows it and reopen finds it. After
    // the switch to 1 and OpenJournal(true), findId gives -1, so the act is outside the journal.
    const qint64 id = j.addPostponed(41, QStringLiteral("Смирнов С. С."));
    // An act of 2023: shown with all acts, outside "since 1 January".
    j.db->exec(QStringLiteral("UPDATE Acts SET CreateDate=? WHERE ID=?"),
               { QDateTime(QDate(2023, 1, 10), QTime(9, 15)), id });
    j.db->exec(QStringLiteral("UPDATE Setup SET ViewingPeriod=0"));
    prepare(j);
    TEditForm* act = j.reopen(id);
    type(child<QWidget>(act, "BioResultComboBox"), QStringLiteral("отобрана моча"));
    act->writeDraft();
    const ActDraft left = stored().value(0);
    j.boxes.expect(MessageBoxes::No, QStringLiteral("Сохранить акт"));
    QVERIFY(act->close());
    ActDraftStore(draftsPath()).save(left);
    j.db->exec(QStringLiteral("UPDATE Setup SET ViewingPeriod=1"));
    if (deleted)
        j.db->exec(QStringLiteral("DELETE FROM Acts WHERE ID=?"), { id });
    j.form->OpenJournal(true);
    QCOMPARE(j.form->MainADOQuery().findId(id), -1);

    j.boxes.expect(MessageBoxes::Yes, QStringLiteral("(1)"));
    // For a deleted act, a message names the act's number. offer still returns Restored, no window
    // opens, the draft stays and nothing is written.
    if (deleted)
        j.boxes.expect(MessageBoxes::Ok, QStringLiteral("Акт № 41 не найден в базе данных"));
    QCOMPARE(DraftRecovery::offer(j.ctx, *j.form), DraftRecovery::Answer::Restored);
    QCOMPARE(j.boxes.pending(), 0);
    if (deleted) {
        QVERIFY(j.form->actWindows().isEmpty());
        QCOMPARE(stored().size(), 1);
        QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts")), 0);
        return;
    }
    TEditForm* back = j.lastAct();
    QVERIFY(back);
    QCOMPARE(back->actId(), id);
    QCOMPARE(back->number(), 41);
    QCOMPARE(textOf(child<QWidget>(back, "BioResultComboBox")), QStringLiteral("отобрана моча"));
    QVERIFY(!child<QWidget>(back, "PupilsComboBox")->isEnabled());
    child<QPushButton>(back, "SaveButton")->click();
    QTRY_VERIFY(j.form->actWindows().isEmpty());
    // The save updates the row by ID: the patient and the 2023 creation date stay, and no second
    // row appears. The act is still outside the journal afterwards.
    QCOMPARE(actRow(*j.db, id).value(QStringLiteral("BioResult")).toString(), QStringLiteral("отобрана моча"));
    QCOMPARE(actRow(*j.db, id).value(QStringLiteral("Patient")).toString(), QStringLiteral("Смирнов С. С."));
    QCOMPARE(actRow(*j.db, id).value(QStringLiteral("CreateDate")).toDateTime(),
             QDateTime(QDate(2023, 1, 10), QTime(9, 15)));
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts")), 1);
    QVERIFY(stored().isEmpty());
    QCOMPARE(j.form->MainADOQuery().findId(id), -1);
}

void TestActDrafts::keptAndDiscarded_data()
{
    // answers are the scripted buttons in order: first to the restore question, then to the
    // confirm question after Discard. When the confirm question is refused, the restore question
    // comes again and takes the third answer. left is the number of drafts on file after offer.
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("left");
    QTest::newRow("not now") << QList<int>{ MessageBoxes::No } << int(DraftRecovery::Answer::Kept) << 2;
    QTest::newRow("closed by Esc") << QList<int>{ MessageBoxes::Cancel } << int(DraftRecovery::Answer::Kept) << 2;
    QTest::newRow("discarded") << QList<int>{ MessageBoxes::Discard, MessageBoxes::Yes }
                               << int(DraftRecovery::Answer::Discarded) << 0;
    QTest::newRow("discard refused, then not now")
        << QList<int>{ MessageBoxes::Discard, MessageBoxes::No, MessageBoxes::No } << int(DraftRecovery::Answer::Kept)
        << 2;
    QTest::newRow("discard refused, then restored")
        << QList<int>{ MessageBoxes::Discard, MessageBoxes::No, MessageBoxes::Yes }
        << int(DraftRecovery::Answer::Restored) << 2;
}

void TestActDrafts::keptAndDiscarded()
{
    QFETCH(QList<int>, answers);
    QFETCH(int, result);
    QFETCH(int, left);
    Journal j;
    prepare(j);
    // Two new-act drafts numbered 58 and 59, opened 5 s apart, so restored windows must come in
    // that order.
    ActDraft one = sampleDraft(QStringLiteral("one"), Started);
    one.actId = -1;
    ActDraft two = sampleDraft(QStringLiteral("two"), Started.addSecs(5));
    two.actId = -1;
    two.number = 59;
    {
        ActDraftStore store(draftsPath());
        store.save(one);
        store.save(two);
    }
    for (int answer : answers)
        j.boxes.expect(MessageBoxes::Button(answer));
    QCOMPARE(int(DraftRecovery::offer(j.ctx, *j.form)), result);
    QCOMPARE(j.boxes.pending(), 0);
    QCOMPARE(j.boxes.asked().first().text, QStringLiteral("Найдены несохранённые акты (2). Восстановить?"));
    // The confirm question is checked only in rows where Discard came first and a second answer is
    // scripted. Its default button is No.
    if (answers.value(1) && answers.first() == MessageBoxes::Discard) {
        QVERIFY(j.boxes.asked().at(1).text.startsWith(QStringLiteral("Удалить несохранённые акты (2)?")));
        QCOMPARE(j.boxes.asked().at(1).defaultButton, MessageBoxes::No);
    }
    // Counted before any restored window is closed, so even the restored rows leave both drafts on
    // file.
    QCOMPARE(int(stored().size()), left);
    const bool restored = result == int(DraftRecovery::Answer::Restored);
    QCOMPARE(j.form->actWindows().size(), restored ? 2 : 0);
    if (restored) {
        QCOMPARE(qobject_cast<TEditForm*>(j.form->actWindows().at(0))->number(), 58);
        QCOMPARE(qobject_cast<TEditForm*>(j.form->actWindows().at(1))->number(), 59);
        for (QWidget* w : j.form->actWindows()) {
            // Each restored window is closed with Yes and is not saved, so the journal stays empty
            // in every row.
            j.boxes.expect(MessageBoxes::Yes);
            QVERIFY(w->close());
        }
    }
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts")), 0);
}

// Stopped between the save and the draft's removal: the act is in the journal, its draft must not bring it
// back for a second save; a draft of another act is still offered.
void TestActDrafts::savedActNotOfferedAgain()
{
    Journal j;
    prepare(j);
    ActDraft saved = sampleDraft(QStringLiteral("saved"), Started);
    saved.actId = -1;
    ActDraft open = sampleDraft(QStringLiteral("open"), Started.addSecs(5));
    open.actId = -1;
    open.number = 59;
    {
        ActDraftStore store(draftsPath());
        store.save(saved);
        store.save(open);
    }
    // Act 58 in the journal matches the "saved" draft (number 58, no act ID). offer drops that
    // draft and asks only about the other, hence "(1)".
    j.db->run(QStringLiteral("INSERT INTO Acts (Number, Patient) VALUES (?, ?)"), { 58, Patient });

    j.boxes.expect(MessageBoxes::No, QStringLiteral("Найдены несохранённые акты (1). Восстановить?"));
    QCOMPARE(DraftRecovery::offer(j.ctx, *j.form), DraftRecovery::Answer::Kept);
    QCOMPARE(j.boxes.pending(), 0);
    const QList<ActDraft> left = stored();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().id, QStringLiteral("open"));
    QCOMPARE(j.count(QStringLiteral("SELECT COUNT(*) FROM Acts")), 1);

    // Once 59 is in the journal too, the last draft is dropped without a question: offer returns
    // None and asked still holds one request.
    j.db->run(QStringLiteral("INSERT INTO Acts (Number, Patient) VALUES (?, ?)"), { 59, Patient });
    QCOMPARE(DraftRecovery::offer(j.ctx, *j.form), DraftRecovery::Answer::None);
    QVERIFY(stored().isEmpty());
    QCOMPARE(j.boxes.asked().size(), 1);
}

QTEST_MAIN(TestActDrafts)
#include "tst_actdrafts.moc"
