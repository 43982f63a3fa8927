#pragma once

#include "BreathTestOutcome.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>

struct ActDraft;
struct AppContext;
class ActDraftStore;
class QAction;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class ActPagesFit;
class SaveHintLine;
class QScrollArea;
class QTimer;
class TMainForm;

namespace Ui {
class TEditForm;
}

// The window in which one act is filled in, numbered, completed and saved (postponed or finished).
// A top-level window of its own that deletes itself when closed; the journal lists it in "Акты ".
//
// The fields are described by two dynamic properties set in the form: "tag", the role (1 required field,
// 2 completion field of items 14 and 15, 3 and 4 group boxes whose caption becomes a link label, -1 and -2
// link labels, 0 anything else), and "helpKeyword", the Acts column of a field or, for a link, the name
// of the drop-down whose autocomplete list it edits. Loading, saving, the completeness rule and the lists
// walk the controls in creation order and act on these roles only.
class TEditForm : public QWidget
{
    Q_OBJECT
public:
    enum class BreathTest { First, Second };

    // actId: -1 for a new act; otherwise the ID of the act on the journal's current row, which is read
    // now. menuItem: the act's entry in the journal's "Акты ", which follows this window's caption.
    // Throws DbError when the lists or the act cannot be read.
    TEditForm(AppContext& ctx, TMainForm* journal, qint64 actId, QAction* menuItem);
    ~TEditForm() override;

    // A finished breath test: stores and shows its result, sets the hints and the test buttons, then
    // counts as a change of the act. The breath-test dialog hands its outcome here.
    void ApplyTestOutcome(BreathTest test, const BreathTestOutcome& outcome);

    // Once a second from the window's creation until the second test: the time since the first test, and
    // the window brought forward once when the waiting time of the settings is over. Reads the clock.
    void WaitTimeTimerTimer();

    // Decides the Save button (caption "Сохранить" or "Отложить", enabled) and whether the act is finished.
    void CheckActState();
    // The Save button's hint and the line beside it: what the act still lacks. Run by CheckActState().
    void ShowSaveHint();
    // Writes the act through the journal's set; on failure tells the user and abandons the change.
    bool SaveAct();
    void UpdateCaption();

    // Drafts (EditunitDraft.cpp). The window's state as its draft keeps it; and the window put back as a
    // draft kept it, called on a window just made for the draft's act (-1 or its actId): the act's number
    // stays the draft's (no new one is taken), the wait counts from the first test's own time and the
    // Save button is decided again. The draft then stays this window's until the act is saved or dropped.
    ActDraft draftState() const;
    void RestoreDraft(const ActDraft& draft);
    // Writes the draft now (a change writes it within a second by itself). Nothing is kept when the
    // context names no per-user data folder.
    void writeDraft();
    QString draftId() const { return m_draftId; }

    qint64 actId() const { return FActID; }
    int number() const { return FNumber; }
    bool isFinished() const { return FFinished; }
    bool isModified() const { return FModified; }
    int afterSave() const { return FAfterSave; }
    int requiredCount() const { return FRequiredCount; }
    int laterCount() const { return FLaterCount; }
    QString firstResult() const { return FFirstResult; }
    QString secondResult() const { return FSecondResult; }
    QString firstSerial() const { return FFirstSerial; }
    int floatMinutes() const { return FFloatMinutes; }
    int floatCountdown() const { return FFloatCountdown; }
    QString medicName() const { return FMedicName; }
    QString medicPosition() const { return FMedicPosition; }
    QString medicInfo() const { return FMedicInfo; }

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void SaveButtonClick();
    void MedicComboBoxChange();
    void ActDataChange();
    void PatientEditChange();
    void NumberSpeedButtonClick();
    void FirstTestButtonClick();
    void SecondTestButtonClick();
    // Runs one breath test in its dialog and hands what it gives to ApplyTestOutcome().
    void runBreathTest(BreathTest test);
    // Now, as the program's clock tells it.
    QDateTime now() const;
    void showWaitTime(int elapsedSeconds);
    void bringForward();
    // Makes this act the window typed into again once a dialog of it has closed, whichever window the
    // window manager picked meanwhile. The keyboard goes back to focus, the widget that had it when the
    // dialog was asked for, or, when that cannot take it any more (a test button pressed from the
    // keyboard and disabled since), to before, the widget the user was in before it.
    void comeBack(QWidget* focus, QWidget* before);

    void LoadAct();
    void LoadMedics();
    void LoadMedicInfo();
    void SelectMedic(const QString& doctorName);
    void LoadResults();
    void SelectResult(const QString& text, int resultVal);
    void TakeNextNumber();

    // Autocomplete lists.
    void LoadHistories();
    void SaveHistories();
    void LoadHistory(QComboBox* field);
    void EditComboBoxHistory(QLabel* link);
    void SetLinkState(QLabel* link);
    void ResetLinkState(QLabel* link);
    void makeGroupLink(QGroupBox* box, int linkRole);
    void killLink(QLabel* link);

    // Keyboard and colours of the fields.
    bool EditKeyDown(QWidget* field, QKeyEvent* key);
    bool BeepCatch(QKeyEvent* key);
    bool ResultComboBoxKeyDown(QKeyEvent* key);
    void SetBackgroundColor(QWidget* field);
    void RestoryBackgroundColor(QWidget* field);
    void NystagmComboBoxEnter();
    void NystagmComboBoxExit();
    void showSecondPart();
    void focusNextField(QWidget* from);
    QWidget* fieldOf(QObject* watched) const;

    // Drafts: the timer started once the window is built, a change restarting it, a finished breath test
    // writing at once, and the draft removed when the act is saved or the window goes.
    void setUpDraft();
    void scheduleDraft();
    void draftAfterTest(BreathTest test, const BreathTestOutcome& outcome);
    void dropDraft();

    // The caption of the window and of its "Акты " entry.
    void setCaption(const QString& caption);

    AppContext& m_ctx;
    std::unique_ptr<Ui::TEditForm> m_ui;
    QPointer<TMainForm> m_journal;
    QPointer<QAction> FMenuItem;

    qint64 FActID;
    int FNumber = -1;
    bool FFinished = false;
    int FAfterSave = 0;
    bool FModified = false;
    int FRequiredCount = 0;
    int FLaterCount = 0;
    QString FFirstResult;
    QString FSecondResult;
    QString FFirstSerial;
    int FFloatMinutes = 0;
    int FFloatCountdown = 0;
    QDateTime FWaitStart; // where the wait display counts from
    QTimer* WaitTimeTimer = nullptr;
    bool FRaised = false; // the window is brought forward once per act
    QString FMedicName;
    QString FMedicPosition;
    QString FMedicInfo;
    bool FNystagmFocused = false;
    const int FHistoryMax;

    QList<QWidget*> m_fields; // role 1 and 2, in creation order
    QHash<QWidget*, QColor> m_normalBase; // each field's own background
    QSet<QLabel*> m_liveLinks;
    QPointer<QWidget> m_lastFocus; // the last widget of this window with the focus, test buttons aside
    SaveHintLine* m_saveHint = nullptr;
    std::unique_ptr<ActPagesFit> m_pagesFit; // the pages scroll where the designed size does not fit
    bool m_reloadingMedics = false;
    bool m_shown = false;
    bool m_closed = false;

    QString m_draftId;
    QString m_draftPath; // empty: no drafts
    QDateTime m_opened;
    QDateTime m_firstTestTime; // the accepted first test's time, as the wait counts from it
    QTimer* m_draftTimer = nullptr;
    std::unique_ptr<ActDraftStore> m_drafts;
    bool m_draftDropped = false;
};
