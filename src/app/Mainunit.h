#pragma once

#include "JournalSearch.h"
#include "db/ResultSet.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

struct AppContext;
class JournalHeader;
class JournalModel;
class QAction;
class QLabel;
class QMenu;
class QModelIndex;
class QTableView;
class QToolButton;

namespace Ui {
class TMainForm;
}

// The journal window: the acts of the viewing period in the grid MainDBGridEh over the journal set
// MainADOQuery, and the program's commands. The database is open and upgraded before it is made.
//
// Act windows. The journal starts them through actWindowFactory(id, item): id is the act's ID (-1 for a
// new act; for an existing act the journal's current row is that act while the window is made) and item
// is the act's entry in the menu "Акты ", which the window may retitle. The factory returns the window
// (nullptr: nothing opens and the entry goes) and the journal shows it. An act window is a top-level
// window without a parent that deletes itself when it closes (Qt::WA_DeleteOnClose). It carries its act's
// ID in the dynamic property "actId" (qint64): the journal sets it when the window has not, and a window
// of a new act changes it to the ID its act got once saved. The journal finds open acts by this property,
// deletes the menu entry when the window is destroyed (a window may delete its entry earlier itself),
// hides "Акты " when no act is open, and brings the window forward when its entry is chosen. Act windows
// reach each other through actWindows().
//
// After a save an act window may queue "Печать" or "Предварительный просмотр" to run once it is gone:
// QMetaObject::invokeMethod(mainForm, &TMainForm::NPrintClick, Qt::QueuedConnection).
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(AppContext& ctx, QWidget* parent = nullptr);
    ~TMainForm() override; // FormDestroy

    // The other windows plug in here (shell/Wiring.cpp sets these); the journal includes none of them. A
    // command whose hook is empty does only its journal side.
    std::function<QWidget*(qint64 id, QAction* item)> actWindowFactory;
    // The settings window, modal; true when it was closed through "Сохранить".
    std::function<bool()> settingsDialog;
    std::function<void()> previewAct; // the current act
    std::function<void()> printAct; // the current act
    std::function<void()> printJournal; // selectedBookmarks(), or every row when none is ticked
    std::function<void()> loadPrintSettings; // at the first show, before the journal opens
    // The About window at the first show, modal: the journal opens once it is gone.
    std::function<void()> aboutAtStart;
    std::function<void()> showAbout; // "О программе"

    // (Re)opens the journal on the statement of the viewing period in Setup, keeping the current act.
    // Unless force, nothing happens when the statement is the one the journal is open with. Throws DbError.
    void OpenJournal(bool force);
    // After an act was saved by its ID while the journal did not show it: the journal is read again and the
    // act becomes its current row when the period holds it. Throws DbError.
    void ShowSavedAct(qint64 id);
    void UpdateJournalCommands();
    // Column widths from the user's settings; saving on destruction happens only after this ran.
    void RestoreJournalLayout();
    void SaveJournalLayout();

    ResultSet& MainADOQuery() { return *m_mainADOQuery; }
    JournalModel& journalModel() { return *m_model; }
    QTableView* MainDBGridEh() const;
    // The rows ticked in the indicator column, in the order shown.
    QVector<Bookmark> selectedBookmarks() const;
    // The open act windows, in the order of "Акты ".
    QList<QWidget*> actWindows() const;
    QMenu* actsMenu() const;
    // Opens an act window through actWindowFactory and lists it in "Акты " (no check of the settings):
    // id -1 for a new act, or the ID of an act (the window reads one the journal does not show by its ID). Returns the
    // window, or nullptr when none opened. Throws what the factory throws.
    QWidget* openActWindow(qint64 id);

    // Commands. Each reports a refused statement in the application's error box and goes on.
    void NNewClick();
    void NEditClick();
    void NPreviewClick();
    void NPrintClick();
    void NJurnalPrintClick();
    void NSetupClick();
    void NExitClick();
    void NSearchClick();
    void NAbautClick();

    // A double click on the grid: cell is the cell under the pointer, invalid on the title row and
    // outside the cells.
    void MainDBGridEhDblClick(const QModelIndex& cell);
    // A click on a column title; ctrl adds the column to the sort columns.
    void MainDBGridEhTitleClick(int journalColumn, bool ctrl);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ActEntry
    {
        QAction* item; // identity, also after it is gone
        QWidget* window;
        QPointer<QAction> liveItem;
        QPointer<QWidget> liveWindow;
    };

    void FormShow();
    bool FormCloseQuery();
    void MainDBGridEhSortMarkingChanged();
    void setupToolBar();
    void setupGrid();

    int readViewingPeriod();
    qint64 currentId() const;
    bool currentIsPostponed() const;
    void journalCurrentChanged();
    void gridCurrentChanged(const QModelIndex& current);
    void updateInfoPanel();
    bool findInJournal(const SearchOptions& options);

    void forgetAct(QObject* gone);
    void updateActsMenu();
    static void bringForward(QWidget* window);

    AppContext& m_ctx;
    std::unique_ptr<Ui::TMainForm> m_ui;
    ResultSet* m_mainADOQuery;
    JournalModel* m_model;
    JournalHeader* m_header;
    QLabel* m_infoPanel;
    std::vector<ActEntry> m_acts;
    SearchOptions m_findOptions;
    bool m_shown = false;
    bool m_layoutRestored = false;
    bool m_movingGrid = false;
    bool m_closing = false;
};
