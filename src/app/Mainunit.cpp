/*
 * Runs the journal window: it opens the journal set for the viewing period, shows it through a
 * model in a grid, and routes menu and toolbar commands to hooks the program plugs in. The set's
 * current row and the grid's current row follow each other through journalCurrentChanged and
 * gridCurrentChanged, and m_movingGrid keeps one move from echoing back. Sort markers live in the
 * model; a title click computes new markers and then sorts the set itself, keeping the current
 * act. Act windows are tracked in m_acts by raw pointer and QPointer, each paired with an entry of
 * the Acts menu, so either side going removes the pair. Column widths are restored on request and
 * saved on destruction only after a restore.
 */
#include "Mainunit.h"

#include "CommandGuard.h"
#include "FindDialog.h"
#include "JournalColumns.h"
#include "JournalGrid.h"
#include "JournalIcons.h"
#include "JournalModel.h"
#include "JournalPeriod.h"
#include "JournalSort.h"
#include "db/Database.h"
#include "db/SetupRow.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "platform/SettingsStore.h"
#include "ui_Mainunit.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace {

// Settings key under which the grid's column layout is stored; each column's entry is LayoutPrefix
// followed by its field name.
const QString LayoutSubkey = QStringLiteral("MainDBGrid");
const QString LayoutPrefix = QStringLiteral("MainDBGridEh.");
// Fixed width in pixels of the indicator column; RestoreJournalLayout resizes only journal
// columns, so this width stays.
constexpr int IndicatorWidth = 24;

} // namespace

TMainForm::TMainForm(AppContext& ctx, QWidget* parent)
    : QMainWindow(parent)
    , m_ctx(ctx)
    , m_ui(std::make_unique<Ui::TMainForm>())
{
    // The set and its model first: the grid is destroyed before them.
    m_mainADOQuery = new ResultSet(*ctx.db, this);
    m_mainADOQuery->setObjectName(QStringLiteral("MainADOQuery"));
    m_model = new JournalModel(*m_mainADOQuery, this);

    // The toolbar and grid set up below need the widgets setupUi creates, so they come after it.
    m_ui->setupUi(this);
    setWindowTitle(applicationTitle());
    setWindowState(windowState() | Qt::WindowMaximized);
    // The Acts menu stays hidden until openActWindow lists the first act window.
    m_ui->NActs->menuAction()->setVisible(false);

    setupToolBar();
    setupGrid();

    connect(m_ui->NNew, &QAction::triggered, this, &TMainForm::NNewClick);
    connect(m_ui->NEdit, &QAction::triggered, this, &TMainForm::NEditClick);
    connect(m_ui->NPreview, &QAction::triggered, this, &TMainForm::NPreviewClick);
    connect(m_ui->NPrint, &QAction::triggered, this, &TMainForm::NPrintClick);
    connect(m_ui->NJurnalPrint, &QAction::triggered, this, &TMainForm::NJurnalPrintClick);
    connect(m_ui->NSetup, &QAction::triggered, this, &TMainForm::NSetupClick);
    connect(m_ui->NExit, &QAction::triggered, this, &TMainForm::NExitClick);
    connect(m_ui->NSearch, &QAction::triggered, this, &TMainForm::NSearchClick);
    connect(m_ui->NAbaut, &QAction::triggered, this, &TMainForm::NAbautClick);

    // Set row moves drive the grid; after a post the commands are computed again from the current
    // row.
    connect(m_mainADOQuery, &ResultSet::currentRowChanged, this, &TMainForm::journalCurrentChanged);
    connect(m_mainADOQuery, &ResultSet::afterPost, this, &TMainForm::UpdateJournalCommands);
    // Any change in the row count or the ticked rows refreshes the info panel's counts.
    connect(m_mainADOQuery, &ResultSet::reset, this, &TMainForm::updateInfoPanel);
    connect(m_mainADOQuery, &ResultSet::rowInserted, this, &TMainForm::updateInfoPanel);
    connect(m_mainADOQuery, &ResultSet::rowRemoved, this, &TMainForm::updateInfoPanel);
    connect(m_model, &JournalModel::selectionChanged, this, &TMainForm::updateInfoPanel);

    // With the set not yet open these leave only the always-enabled commands on, until OpenJournal
    // runs at the first show.
    UpdateJournalCommands();
    updateInfoPanel();
}

TMainForm::~TMainForm()
{
    // Act windows work on the journal set: they go first, unsaved.
    const QList<QWidget*> windows = actWindows();
    // Each delete emits destroyed, whose forgetAct erases from m_acts, so the loop walks a list
    // taken beforehand.
    for (QWidget* w : windows)
        delete w;
    m_mainADOQuery->close();
    // Without a prior restore, saving would overwrite the user's stored widths with the defaults
    // set in setupGrid.
    if (m_layoutRestored)
        SaveJournalLayout();
    // The children go after this object's own members: none of them may call back into it then.
    m_mainADOQuery->disconnect(this);
    m_model->disconnect(this);
    m_header->disconnect(this);
    m_ui->MainDBGridEh->selectionModel()->disconnect(this);
}

void TMainForm::setupToolBar()
{
    // One toolbar button per action; separatorAfter puts a separator to its right.
    struct Button
    {
        const char* name;
        QAction* action;
        QIcon icon;
        bool separatorAfter;
    };
    // The order here is the order of the buttons on the toolbar.
    const Button buttons[] = {
        { "NewActToolButton", m_ui->NNew, JournalIcons::newAct(), true },
        { "EditToolButton", m_ui->NEdit, JournalIcons::editAct(), true },
        { "PreviewToolButton", m_ui->NPreview, JournalIcons::previewAct(), false },
        { "PrintToolButton", m_ui->NPrint, JournalIcons::printAct(), true },
        { "SetupToolButton", m_ui->NSetup, JournalIcons::settings(), true },
        { "AbautToolButton", m_ui->NAbaut, JournalIcons::about(), false },
    };
    for (const Button& b : buttons) {
        // The icon goes on the action, so a menu entry for the same action shows it too.
        b.action->setIcon(b.icon);
        auto* button = new QToolButton(m_ui->MainToolBar);
        button->setObjectName(QLatin1String(b.name));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // The button is the action's: same command, same enabled state, the action's tooltip.
        button->setDefaultAction(b.action);
        m_ui->MainToolBar->addWidget(button);
        if (b.separatorAfter)
            m_ui->MainToolBar->addSeparator();
    }
}

void TMainForm::setupGrid()
{
    QTableView* grid = m_ui->MainDBGridEh;
    // The custom header replaces the default one before the model is set, so it gets the model
    // together with the view.
    m_header = new JournalHeader(grid);
    grid->setHorizontalHeader(m_header);
    grid->setModel(m_model);
    grid->setItemDelegate(new JournalDelegate(grid));
    // Sorting is done by the set on title clicks, not by the view.
    grid->setSortingEnabled(false);

    // Rows of one height keep a journal of many thousand acts quick to scroll.
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font's line height plus 6 pixels, e.g. 16 + 6 = 22.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);

    m_header->setMinimumSectionSize(16);
    // On a wide screen the last column takes the room that is left.
    m_header->setStretchLastSection(true);
    // The indicator column keeps a fixed width; every journal column starts at the width of its
    // definition, which RestoreJournalLayout may change later.
    m_header->setSectionResizeMode(JournalModel::IndicatorColumn, QHeaderView::Fixed);
    m_header->resizeSection(JournalModel::IndicatorColumn, IndicatorWidth);
    const auto& defs = Journal::columns();
    for (int c = 0; c < defs.size(); ++c)
        m_header->resizeSection(JournalModel::modelColumn(c), defs.at(c).width);

    m_infoPanel = new QLabel(grid);
    m_infoPanel->setObjectName(QStringLiteral("GridInfoPanel"));
    m_infoPanel->setContentsMargins(6, 0, 6, 0);
    // The info panel sits left of the horizontal scroll bar and is filled by updateInfoPanel.
    grid->addScrollBarWidget(m_infoPanel, Qt::AlignLeft);

    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { gridCurrentChanged(current); });
    // Clicks on the indicator's title do nothing; other titles are mapped back to journal columns,
    // with Ctrl adding to the sort.
    connect(m_header, &JournalHeader::titleClicked, this, [this](int section, Qt::KeyboardModifiers modifiers) {
        if (section != JournalModel::IndicatorColumn)
            MainDBGridEhTitleClick(JournalModel::journalColumn(section), modifiers.testFlag(Qt::ControlModifier));
    });
    // Both viewports are filtered so double clicks on cells and on the title row reach
    // eventFilter.
    grid->viewport()->installEventFilter(this);
    m_header->viewport()->installEventFilter(this);
}

QTableView* TMainForm::MainDBGridEh() const
{
    return m_ui->MainDBGridEh;
}

QMenu* TMainForm::actsMenu() const
{
    return m_ui->NActs;
}

QVector<Bookmark> TMainForm::selectedBookmarks() const
{
    return m_model->selectedBookmarks();
}

// ---- first show, closing --------------------------------------------------------------------------

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show loads the journal; later shows, such as after restoring from minimized,
    // return here.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TMainForm::FormShow()
{
    // About, print settings and the journal each run in their own runCommand call, in that order.
    if (aboutAtStart)
        runCommand(*m_ctx.boxes, this, aboutAtStart);
    if (loadPrintSettings)
        runCommand(*m_ctx.boxes, this, loadPrintSettings);
    runCommand(*m_ctx.boxes, this, [this] { OpenJournal(true); });
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TMainForm::FormCloseQuery()
{
    // With no act window open the program closes without asking.
    const QList<QWidget*> windows = actWindows();
    if (windows.isEmpty())
        return true;
    // The open acts are raised first so the user sees what would be lost.
    for (QWidget* w : windows)
        bringForward(w);
    MessageBoxes::Request question;
    question.parent = this;
    question.icon = MessageBoxes::Icon::Warning;
    question.caption = QStringLiteral("Внимание!");
    question.text = QStringLiteral("Остались открытыми акты!\nЗакрыть программу без сохранения данных актов?");
    question.buttons = MessageBoxes::Yes | MessageBoxes::No;
    question.applicationModal = true;
    // Any answer but Yes, including closing the box, keeps the program open.
    if (m_ctx.boxes->show(question) != MessageBoxes::Yes) {
        // The question came up over the journal, and the window manager lifted the journal with it: the
        // acts the user goes back to come in front again, the last one opened to be typed into.
        for (QWidget* w : actWindows())
            bringForward(w);
        return false;
    }
    // The acts end with the program, unsaved and without their own questions.
    const QList<QWidget*> left = actWindows();
    // Each delete emits destroyed and forgetAct erases from m_acts, so the loop walks the list
    // taken before.
    for (QWidget* w : left)
        delete w;
    return true;
}

void TMainForm::NExitClick()
{
    close();
}

// ---- the journal set --------------------------------------------------------------------------------

int TMainForm::readViewingPeriod()
{
    return SetupRow::read(*m_ctx.db).viewingPeriod;
}

void TMainForm::OpenJournal(bool force)
{
    // The context's clock, when set, supplies today's date; otherwise the system date is used.
    const QDate today = m_ctx.clock ? m_ctx.clock->today() : QDate::currentDate();
    const JournalPeriod::Statement statement = JournalPeriod::statement(readViewingPeriod(), today);
    ResultSet& set = *m_mainADOQuery;
    // Unforced, an open set whose statement and parameters equal the new ones is left as it is,
    // with its row and sort.
    if (!force && set.isActive() && set.sql() == statement.sql && set.params() == statement.params)
        return;
    // Reading a journal of many thousand acts takes a moment: the busy cursor says so until the grid shows it.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor also when opening throws.
    const auto cursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });

    // The current act's ID is taken before the set closes, so it can be found again among the new
    // rows.
    const bool remembered = set.isActive() && set.currentRow() >= 0;
    const qint64 id = remembered ? currentId() : 0;

    // Reopening resets the sort markers to the creation date, ascending.
    m_model->setSortMarkers({ { Journal::CreateDateColumn, false } });

    // The grid is told once, when the new set stands on its current row (or when opening failed).
    set.disableControls();
    // Declared after the cursor guard, this one runs first on leaving: controls come back and the
    // grid follows the row before the cursor returns.
    const auto done = qScopeGuard([this, &set] {
        set.enableControls();
        journalCurrentChanged();
    });
    set.close();
    set.open(statement.sql, statement.params, QStringLiteral("Acts"));
    // With no act remembered, or one outside the new period, the last row becomes current.
    if (!remembered || !set.locateId(id))
        set.last();
}

void TMainForm::ShowSavedAct(qint64 id)
{
    // Forced, because the statement may be unchanged while the saved act's row is new or changed.
    OpenJournal(true);
    m_mainADOQuery->locateId(id);
}

qint64 TMainForm::currentId() const
{
    // 0 stands for no act when the set is closed or has no current row.
    if (!m_mainADOQuery->isActive() || m_mainADOQuery->currentRow() < 0)
        return 0;
    return m_mainADOQuery->fieldValue(QStringLiteral("ID")).toLongLong();
}

bool TMainForm::currentIsPostponed() const
{
    if (!m_mainADOQuery->isActive() || m_mainADOQuery->currentRow() < 0)
        return false;
    // A negative ResultVal marks the act as postponed; zero or more does not.
    return m_mainADOQuery->fieldValue(QStringLiteral("ResultVal")).toLongLong() < 0;
}

void TMainForm::UpdateJournalCommands()
{
    // Only a postponed act can be edited and only one not postponed previewed or printed; printing
    // the journal and searching need just a current row.
    const bool rows = m_mainADOQuery->isActive() && !m_mainADOQuery->isEmpty() && m_mainADOQuery->currentRow() >= 0;
    const bool postponed = rows && currentIsPostponed();
    m_ui->NEdit->setEnabled(rows && postponed);
    m_ui->NPreview->setEnabled(rows && !postponed);
    m_ui->NPrint->setEnabled(rows && !postponed);
    m_ui->NJurnalPrint->setEnabled(rows);
    m_ui->NSearch->setEnabled(rows);
    for (QAction* always : { m_ui->NNew, m_ui->NSetup, m_ui->NExit, m_ui->NAbaut })
        always->setEnabled(true);
}

void TMainForm::journalCurrentChanged()
{
    const int row = m_mainADOQuery->isActive() ? m_mainADOQuery->currentRow() : -1;
    // m_movingGrid is set while the grid is moved, so gridCurrentChanged, fired by that move, does
    // not set the set's row back.
    if (!m_movingGrid) {
        QTableView* grid = m_ui->MainDBGridEh;
        m_movingGrid = true;
        // A row the model does not have, or no current row at all, clears the grid's selection
        // instead.
        if (row >= 0 && row < m_model->rowCount()) {
            const QModelIndex was = grid->currentIndex();
            // The grid keeps the column the user was in; with no current cell it takes the first
            // journal column.
            const int column = was.isValid() ? was.column() : JournalModel::modelColumn(0);
            const QModelIndex cell = m_model->index(row, column);
            grid->selectionModel()->setCurrentIndex(cell,
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            grid->scrollTo(cell);
        } else {
            grid->selectionModel()->clear();
        }
        m_movingGrid = false;
    }
    // Commands and panel are refreshed even when the grid was already moving, as the set's row did
    // change.
    UpdateJournalCommands();
    updateInfoPanel();
}

void TMainForm::gridCurrentChanged(const QModelIndex& current)
{
    // Skips moves this form made itself and moves to the row the set already stands on, so each
    // user move sets the set's row once.
    if (m_movingGrid || !current.isValid() || current.row() == m_mainADOQuery->currentRow())
        return;
    // The flag stops journalCurrentChanged, fired by setCurrentRow, from moving the grid the move
    // came from.
    m_movingGrid = true;
    m_mainADOQuery->setCurrentRow(current.row());
    m_movingGrid = false;
}

void TMainForm::updateInfoPanel()
{
    const int rows = m_mainADOQuery->isActive() ? m_mainADOQuery->rowCount() : 0;
    // The position is 1-based: current row 0 of 120 reads 1 / 120; with no rows, or a current row
    // of -1, it reads 0.
    const int position = rows > 0 ? m_mainADOQuery->currentRow() + 1 : 0;
    m_infoPanel->setText(
        QStringLiteral("%1 / %2   Выделено: %3").arg(position).arg(rows).arg(m_model->selectedCount()));
}

// ---- grid -------------------------------------------------------------------------------------------

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // A double click on the title row passes an invalid index, which MainDBGridEhDblClick
            // ignores, and is not consumed.
            if (watched == m_header->viewport()) {
                MainDBGridEhDblClick(QModelIndex());
            } else if (watched == m_ui->MainDBGridEh->viewport()) {
                const QModelIndex cell = m_ui->MainDBGridEh->indexAt(mouse->position().toPoint());
                MainDBGridEhDblClick(cell);
                // The indicator's check box takes its own double clicks.
                return cell.isValid() && cell.column() != JournalModel::IndicatorColumn;
            }
        }
    }
    // Other events, and double clicks on the title row, go on to the watched widget.
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::MainDBGridEhDblClick(const QModelIndex& cell)
{
    if (!cell.isValid() || cell.column() == JournalModel::IndicatorColumn || !m_mainADOQuery->isActive()
        || m_mainADOQuery->isEmpty())
        return;
    // The press before a double click has made the row current already; a call from elsewhere may not have.
    if (cell.row() != m_mainADOQuery->currentRow())
        m_mainADOQuery->setCurrentRow(cell.row());
    // A postponed act opens for editing; any other is previewed.
    if (currentIsPostponed())
        NEditClick();
    else
        NPreviewClick();
}

void TMainForm::MainDBGridEhTitleClick(int journalColumn, bool ctrl)
{
    if (journalColumn < 0 || journalColumn >= Journal::ColumnCount)
        return;
    // Each column kind has its own first direction, which clickSortMarker uses for a column it
    // adds.
    const bool descendingFirst = Journal::sortsDescendingFirst(Journal::columns().at(journalColumn).kind);
    const SortMarkers markers = clickSortMarker(m_model->sortMarkers(), journalColumn, descendingFirst, ctrl);
    // Unchanged markers skip the re-sort.
    if (markers == m_model->sortMarkers())
        return;
    m_model->setSortMarkers(markers);
    // The markers are already in the model when the sort runs, also when the sort fails.
    runCommand(*m_ctx.boxes, this, [this] { MainDBGridEhSortMarkingChanged(); });
}

void TMainForm::MainDBGridEhSortMarkingChanged()
{
    ResultSet& set = *m_mainADOQuery;
    // The current act's ID is read before sorting, as the sort moves rows.
    const qint64 id = currentId();
    // Ticks are dropped on every re-sort, also when the set is closed.
    m_model->clearSelection();
    if (!set.isActive())
        return;
    QVector<SortKey> keys;
    for (const SortMarker& m : m_model->sortMarkers()) {
        // Markers on columns the set lacks map to -1 and are left out of the sort keys.
        const int column = m_model->resultSetColumn(m.column);
        if (column >= 0)
            keys.append({ column, m.descending });
    }
    set.sort(keys);
    // ID 0 means no current act, so nothing is located.
    if (id != 0)
        set.locateId(id);
}

// ---- layout -----------------------------------------------------------------------------------------

void TMainForm::RestoreJournalLayout()
{
    // Each saved value is a comma list whose second item is the width; the other items are not
    // read here.
    const QMap<QString, QString> saved = m_ctx.settings->gridLayout(LayoutSubkey);
    const auto& defs = Journal::columns();
    for (int c = 0; c < defs.size(); ++c) {
        const auto it = saved.constFind(LayoutPrefix + defs.at(c).field);
        if (it == saved.constEnd())
            continue;
        const QStringList parts = it->split(QLatin1Char(','));
        // Entries with fewer than two items, a non-numeric width or a width of zero or less are
        // skipped, leaving the default width.
        if (parts.size() < 2)
            continue;
        bool ok = false;
        const int width = parts.at(1).trimmed().toInt(&ok);
        if (ok && width > 0)
            m_header->resizeSection(JournalModel::modelColumn(c), width);
    }
    // Only from now on does the destructor save the layout.
    m_layoutRestored = true;
}

void TMainForm::SaveJournalLayout()
{
    QMap<QString, QString> values;
    const auto& defs = Journal::columns();
    // Positions are stored relative to the first journal column: with the indicator leftmost each
    // drops by 1, so visual position 3 is saved as 2.
    const int firstVisual = m_header->visualIndex(JournalModel::IndicatorColumn) == 0 ? 1 : 0;
    for (int c = 0; c < defs.size(); ++c) {
        const int section = JournalModel::modelColumn(c);
        // Nine comma-separated numbers go out per column: position, own width, sort marker, 1 when
        // shown, sort place, then four zeros; restoring reads only the width.
        const int marker = m_model->headerData(section, Qt::Horizontal, JournalModel::SortMarkerRole).toInt();
        const int place = m_model->headerData(section, Qt::Horizontal, JournalModel::SortPlaceRole).toInt();
        // The last column's own width, not the room it fills: with a short journal that room includes the
        // place of the vertical scroll bar, and the column would come back too wide for a long one.
        values.insert(LayoutPrefix + defs.at(c).field,
                      QString::asprintf("%d,%d,%d,%d,%d,%d,%d,%d,%d", m_header->visualIndex(section) - firstVisual,
                                        m_header->ownSectionSize(section), marker,
                                        m_header->isSectionHidden(section) ? 0 : 1, place, 0, 0, 0, 0));
    }
    // All columns are written in one call under LayoutSubkey.
    m_ctx.settings->setGridLayout(LayoutSubkey, values);
}

// ---- commands ---------------------------------------------------------------------------------------

void TMainForm::NNewClick()
{
    runCommand(*m_ctx.boxes, this, [this] {
        // Setup is read at each click, so a change saved in settings counts at once; incomplete
        // settings warn and open the settings instead of an act.
        if (SetupRow::read(*m_ctx.db).isComplete()) {
            openActWindow(-1);
            return;
        }
        m_ctx.boxes->warning(this, QStringLiteral("Новый акт"),
                             QStringLiteral("Для создания новых актов настройте параметры программы!"));
        NSetupClick();
    });
}

void TMainForm::NEditClick()
{
    runCommand(*m_ctx.boxes, this, [this] {
        if (!m_mainADOQuery->isActive() || m_mainADOQuery->currentRow() < 0)
            return;
        const qint64 id = currentId();
        const QList<QWidget*> windows = actWindows();
        // An act already open is brought forward rather than opened twice; windows are matched by
        // their actId property.
        for (QWidget* w : windows) {
            if (w->property("actId").toLongLong() == id) {
                bringForward(w);
                return;
            }
        }
        openActWindow(id);
    });
}

void TMainForm::NPreviewClick()
{
    runCommand(*m_ctx.boxes, this, [this] {
        if (previewAct)
            previewAct();
    });
}

void TMainForm::NPrintClick()
{
    runCommand(*m_ctx.boxes, this, [this] {
        if (printAct)
            printAct();
    });
}

void TMainForm::NJurnalPrintClick()
{
    runCommand(*m_ctx.boxes, this, [this] {
        if (printJournal)
            printJournal();
    });
}

void TMainForm::NSetupClick()
{
    runCommand(*m_ctx.boxes, this, [this] {
        // Only a save in the settings window reopens the journal, and only when the viewing period
        // gives a different statement.
        if (settingsDialog && settingsDialog())
            OpenJournal(false);
    });
}

void TMainForm::NAbautClick()
{
    if (showAbout)
        runCommand(*m_ctx.boxes, this, showAbout);
}

void TMainForm::NSearchClick()
{
    runCommand(*m_ctx.boxes, this, [this] {
        QStringList titles;
        for (const Journal::ColumnDef& c : Journal::columns())
            titles.append(c.title);
        FindDialog dialog(titles, this);
        // Each search starts with an empty pattern over all columns; the ways of matching are kept.
        SearchOptions options = m_findOptions;
        options.pattern.clear();
        options.column = -1;
        dialog.setOptions(options);
        // Each find in the dialog searches from the current row and moves it when a row matches;
        // the dialog learns whether one did.
        dialog.onFind = [this](const SearchOptions& o) { return findInJournal(o); };
        dialog.exec();
        // Options are kept however the dialog was closed, as the exec result is not checked.
        m_findOptions = dialog.options();
    });
}

bool TMainForm::findInJournal(const SearchOptions& options)
{
    // Starting from the current row makes repeated finds walk on to the next match; a current row
    // of -1 starts at the first row.
    const SearchHit hit = JournalSearch(*m_mainADOQuery).find(options, m_mainADOQuery->currentRow());
    if (!hit.found())
        return false;
    // This moves the grid through journalCurrentChanged to the remembered column; the lines below
    // then put it on the column that matched.
    m_mainADOQuery->setCurrentRow(hit.row);
    // Put the grid's current cell on the column that matched.
    QTableView* grid = m_ui->MainDBGridEh;
    const QModelIndex cell = m_model->index(hit.row, JournalModel::modelColumn(hit.column));
    // The flag keeps this move of the grid from reaching the set again.
    m_movingGrid = true;
    grid->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_movingGrid = false;
    grid->scrollTo(cell);
    return true;
}

// ---- act windows ------------------------------------------------------------------------------------

QList<QWidget*> TMainForm::actWindows() const
{
    QList<QWidget*> windows;
    for (const ActEntry& e : m_acts) {
        // Entries whose window is gone are left out.
        if (e.liveWindow)
            windows.append(e.liveWindow.data());
    }
    return windows;
}

QWidget* TMainForm::openActWindow(qint64 id)
{
    // Without a factory nothing opens and no menu entry is made.
    if (!actWindowFactory)
        return nullptr;
    QString caption = QStringLiteral("Новый акт");
    if (id >= 0) {
        // The caption takes the act's Number from the set; an act not among the loaded rows gets
        // an empty number.
        const int row = m_mainADOQuery->isActive() ? m_mainADOQuery->findId(id) : -1;
        caption = QStringLiteral("Акт № %1")
                      .arg(row >= 0 ? m_mainADOQuery->value(row, QStringLiteral("Number")).toString() : QString());
    }
    // The menu entry is made before the window, since the factory gets it and may retitle it.
    auto* item = new QAction(caption, m_ui->NActs);
    m_ui->NActs->addAction(item);
    m_ui->NActs->menuAction()->setVisible(true);

    QWidget* window = nullptr;
    {
        // If the factory returns nullptr or throws, the guard deletes the entry and hides the menu
        // again when no act is listed.
        auto dropItem = qScopeGuard([this, item] {
            delete item;
            updateActsMenu();
        });
        window = actWindowFactory(id, item);
        if (!window)
            return nullptr;
        dropItem.dismiss();
    }
    // A window that set its own actId keeps it; otherwise it gets the requested id, -1 for a new
    // act.
    if (!window->property("actId").isValid())
        window->setProperty("actId", id);
    // The raw pointers identify the pair after destruction; the QPointers tell whether each side
    // still lives.
    m_acts.push_back({ item, window, item, window });
    connect(item, &QAction::triggered, this, [this, item] {
        for (const ActEntry& e : m_acts) {
            if (e.item == item && e.liveWindow)
                bringForward(e.liveWindow);
        }
    });
    // Whichever of window and entry is destroyed first removes the pair from m_acts.
    connect(window, &QObject::destroyed, this, &TMainForm::forgetAct);
    connect(item, &QObject::destroyed, this, &TMainForm::forgetAct);
    window->show();
    updateActsMenu();
    return window;
}

void TMainForm::forgetAct(QObject* gone)
{
    for (auto it = m_acts.begin(); it != m_acts.end(); ++it) {
        if (it->item != gone && it->window != gone)
            continue;
        // When the window went its entry is deleted too; that delete fires destroyed again, and
        // the second forgetAct finds nothing because the pair was erased first.
        const bool windowGone = it->window == gone;
        const QPointer<QAction> item = it->liveItem;
        m_acts.erase(it);
        if (windowGone && item)
            delete item.data();
        // Iterators are invalid after erase, so the loop stops at the first pair found.
        break;
    }
    updateActsMenu();
}

void TMainForm::updateActsMenu()
{
    m_ui->NActs->menuAction()->setVisible(!m_acts.empty());
}

void TMainForm::bringForward(QWidget* window)
{
    // Clearing only the minimized flag keeps a maximized window maximized when it comes back.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}
