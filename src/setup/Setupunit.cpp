/*
 * Settings window: the organisation and print settings row, the staff list and the conclusion list
 * are edited in memory and written together. open() loads the two lists with cached updates and
 * reads the settings row, keeping it as read. Every edit sets m_changed and re-evaluates the save
 * button. SaveAll writes the lists and then the row in one transaction, and refuses when the
 * stored row has moved since it was read. done() asks about unsaved changes, then finishOpening()
 * closes the lists, which drops whatever was not saved.
 */
#include "Setupunit.h"

#include "DirectoryModel.h"
#include "Medicinfounit.h"
#include "Resultsunit.h"
#include "SetupRules.h"
#include "app/CommandGuard.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "db/SetupRow.h"
#include "device/SecondTestInterval.h"
#include "device/SerialLine.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "platform/gui/SystemPrinters.h"
#include "platform/gui/WindowFit.h"
#include "printing/ActDocument.h"
#include "printing/ActTemplates.h"
#include "printing/ResultSetDataSource.h"
#include "reports/Report.h"
#include "reports/view/PreviewWindow.h"
#include "ui_Setupunit.h"

#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QValidator>

#include <algorithm>

namespace {

// The organisation's one-line fields: a line break pasted or typed into them becomes one blank, so that a
// licence copied from a letter in two lines is stored, and printed, as one line. A text already stored with a
// line break is loaded past it (storedText()) and keeps its lines until it is edited.
class OneLineValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override
    {
        QString line;
        line.reserve(input.size());
        // The cursor starts at pos and moves only when a two-character break before it shrinks to
        // one blank.
        int cursor = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const char16_t c = input[i].unicode();
            // Example: "a\r\nb" with pos 4 becomes "a b" with pos 3. The CR at 1 has its LF at 2,
            // and both lie before the cursor, so the cursor steps back by one.
            if (c == u'\r' && i + 1 < input.size() && input[i + 1] == QLatin1Char('\n')) {
                if (i + 1 < pos)
                    --cursor; // CR LF is one break: one blank for the two
                ++i;
                line += QLatin1Char(' ');
            } else if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x0085 || c == 0x2028
                       || c == 0x2029) {
                // Every other break character becomes one blank, one for one, so the cursor keeps
                // its place.
                line += QLatin1Char(' ');
            } else {
                line += input[i];
            }
        }
        input = line;
        pos = cursor;
        // Always Acceptable: the validator only rewrites the text and never refuses it.
        return Acceptable;
    }
};

// Puts a stored text into a one-line field as it is.
void storedText(QLineEdit* edit, const QString& text)
{
    // The same validator object goes back afterwards, so later edits still fold line breaks.
    const QValidator* validator = edit->validator();
    edit->setValidator(nullptr);
    edit->setText(text);
    edit->setValidator(validator);
}

const QString SetupCaption = QStringLiteral("Настройки");
// Opens the box of a database error that kept the settings from being stored.
const QString SaveFailure = QStringLiteral("Не удалось сохранить настройки.");

// The picture buttons' icons, drawn here so they look the same with any icon theme or none.
QIcon drawnIcon(const std::function<void(QPainter&)>& draw)
{
    // A transparent pixmap, so only the drawn strokes show on the button.
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    draw(painter);
    return QIcon(pixmap);
}

QIcon addIcon()
{
    return drawnIcon([](QPainter& p) {
        p.setPen(QPen(QColor(0, 128, 0), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 4), QPointF(10, 16));
        p.drawLine(QPointF(4, 10), QPointF(16, 10));
    });
}

QIcon deleteIcon()
{
    return drawnIcon([](QPainter& p) {
        p.setPen(QPen(QColor(200, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 5), QPointF(15, 15));
        p.drawLine(QPointF(15, 5), QPointF(5, 15));
    });
}

QIcon defaultIcon()
{
    return drawnIcon([](QPainter& p) {
        p.setPen(QPen(QColor(0, 0, 160), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(4, 10);
        tick.lineTo(8, 15);
        tick.lineTo(16, 5);
        p.drawPath(tick);
    });
}

QIcon previewIcon()
{
    return drawnIcon([](QPainter& p) {
        p.setPen(QPen(QColor(60, 60, 60), 2));
        p.setBrush(QColor(220, 235, 255));
        p.drawEllipse(QPointF(8, 8), 5, 5);
        p.setPen(QPen(QColor(60, 60, 60), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 12), QPointF(17, 17));
    });
}

// The conclusion grid's text for ResultVal. A null value shows as an empty cell, and so does any
// code outside 0..2, the -1 of a conclusion with no state included.
QString stateName(const QVariant& value)
{
    if (value.isNull())
        return QString();
    switch (value.toInt()) {
    case 0:
        return QStringLiteral("Трезв");
    case 1:
        return QStringLiteral("Опьянение");
    case 2:
        return QStringLiteral("Отказ");
    default:
        return QString();
    }
}

// The first item whose text matches, exactly or ignoring case when asked; -1 when none does.
int comboIndexOf(const QComboBox* list, const QString& text, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i).compare(text, cs) == 0)
            return i;
    }
    return -1;
}

// An index column: its item, none when the stored value lies outside the list.
void selectIndex(QComboBox* list, int index)
{
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

// The settings row as the "Общие" tab shows it, in its stored form.
SetupRow typedRow(const Ui::TSetupForm& ui, qint64 defaultMedic)
{
    SetupRow row;
    const QString actNumber = ui.ActNumberEdit->text().trimmed();
    // A blank field leaves the act number unset; otherwise the digits are read as the number.
    if (!actNumber.isEmpty())
        row.actNumber = actNumber.toInt();
    row.name = ui.NameEdit->text();
    row.place = ui.PlaceEdit->text();
    row.address = ui.AddressEdit->text();
    row.license = ui.LicenseEdit->text();
    row.afterSave = ui.AfterSaveComboBox->currentIndex();
    // A non-numeric item reads as 0 minutes; the copies below fall back to 1 instead.
    row.autoFloatTime = SetupRules::itemNumber(ui.AutoFloatComboBox->currentText(), 0);
    row.comPort = ui.COMPortComboBox->currentText();
    row.comPort2 = ui.COMPort2ComboBox->currentText();
    row.reportName = ui.ReportNameComboBox->currentText();
    row.defaultMedic = defaultMedic;
    // No printer selected (-1) is stored as index 0.
    row.printerIndex = std::max(0, ui.PrinterComboBox->currentIndex());
    row.copies = SetupRules::itemNumber(ui.CopiesComboBox->currentText(), 1);
    row.printProperty = ui.PrintPropertyCheckBox->isChecked();
    row.afterExport = ui.AfterExportComboBox->currentIndex();
    row.viewingPeriod = ui.ViewingPeriodComboBox->currentIndex();
    return row;
}

} // namespace

TSetupForm::TSetupForm(AppContext& ctx, QWidget* parent, const Printers* printers)
    : QDialog(parent)
    , m_ctx(ctx)
    , m_ui(std::make_unique<Ui::TSetupForm>())
    , m_printers(printers)
    , m_medics(new ResultSet(*ctx.db, this))
    , m_results(new ResultSet(*ctx.db, this))
    , m_sample(new ResultSet(*ctx.db, this))
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // After "Нет", every waiting time from the earliest second test any order allows to the latest.
    int earliest = SecondTestInterval::longestLatestMinutes();
    for (const SecondTestInterval& rule : SecondTestInterval::table())
        earliest = std::min(earliest, rule.earliestMinutes);
    for (int minutes = earliest; minutes <= SecondTestInterval::longestLatestMinutes(); ++minutes)
        m_ui->AutoFloatComboBox->addItem(QString::number(minutes));
    // The designed size where the screen has room for it; on a smaller screen the pages scroll above the
    // buttons.
    const QSize designed(std::max(sizeHint().width(), 760), sizeHint().height());
    WindowFit::scrollWhenShort(m_ui->PageControl);
    setFixedSize(designed);
    WindowFit::fitOnShow(this);
    // A caller may pass its own printer list; otherwise the window owns a SystemPrinters and
    // points m_printers at it.
    if (!m_printers) {
        m_systemPrinters = std::make_unique<SystemPrinters>();
        m_printers = m_systemPrinters.get();
    }
    // The two record dialogs are built once, with this window as their parent, and reused for
    // every add and edit.
    m_medicInfo = new TMedicInfoForm(*ctx.boxes, this);
    m_resultsInfo = new TResultsForm(*ctx.boxes, this);

    // Digits only, and blank is allowed: a blank number is how the counter is left as it stands
    // (see StoreSetup).
    m_ui->ActNumberEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_ui->ActNumberEdit));
    for (QLineEdit* edit : { m_ui->NameEdit, m_ui->PlaceEdit, m_ui->AddressEdit, m_ui->LicenseEdit })
        edit->setValidator(new OneLineValidator(edit));
    m_ui->ReportViewSpeedButton->setIcon(previewIcon());
    m_ui->NewMedicSpeedButton->setIcon(addIcon());
    m_ui->DeleteMedicSpeedButton->setIcon(deleteIcon());
    m_ui->DefaultMedicSpeedButton->setIcon(defaultIcon());
    m_ui->NewResultSpeedButton->setIcon(addIcon());
    m_ui->DeleteResultSpeedButton->setIcon(deleteIcon());

    // The staff grid: the default worker in bold.
    m_medicsModel
        = new DirectoryModel(*m_medics,
                             { { QStringLiteral("Name"), QStringLiteral("Фамилия, имя, очество"), {} },
                               { QStringLiteral("Position"), QStringLiteral("Должность"), {} },
                               { QStringLiteral("Speciality"), QStringLiteral("Специальность"), {} },
                               { QStringLiteral("OutDocument"), QStringLiteral("Организация, выдавшая документ"), {} },
                               { QStringLiteral("OutDocumentDate"), QStringLiteral("Дата выдачи"), {} } },
                             this);
    // Only the row whose ID equals m_defaultMedic gets a bold font. Every other role and row keeps
    // the model's defaults.
    m_medicsModel->rowLook = [this](int row, int role) -> QVariant { // MedicsDBGridEhGetCellParams
        if (role != Qt::FontRole)
            return QVariant();
        const QVariant id = m_medics->value(row, QStringLiteral("ID"));
        if (id.isNull() || id.toLongLong() != m_defaultMedic)
            return QVariant();
        QFont font = m_ui->MedicsDBGridEh->font();
        font.setBold(true);
        return font;
    };
    setupGrid(m_ui->MedicsDBGridEh, m_medicsModel, m_medics);

    // The conclusion grid: the state by name, coloured by state.
    m_resultsModel
        = new DirectoryModel(*m_results,
                             { { QStringLiteral("ResultText"), QStringLiteral("Медицинское заключение"), {} },
                               { QStringLiteral("ResultVal"), QStringLiteral("Состояние"), stateName } },
                             this);
    m_resultsModel->rowLook = [this](int row, int role) -> QVariant { // ResultsDBGridEhGetCellParams
        const QVariant value = m_results->value(row, QStringLiteral("ResultVal"));
        if (value.isNull())
            return QVariant();
        const int state = value.toInt();
        // -1 marks a conclusion stored with no state: a yellow background flags it, and no text
        // colour applies.
        if (role == Qt::BackgroundRole && state == -1)
            return QColor(255, 255, 0);
        // States 0..2 colour the text the way the conclusion dialog colours their squares.
        if (role == Qt::ForegroundRole && resultStateColor(state).isValid())
            return resultStateColor(state);
        return QVariant();
    };
    setupGrid(m_ui->ResultsDBGridEh, m_resultsModel, m_results);

    // ChangeSetupValue: every edit and list of the "Общие" tab and the check box.
    for (QLineEdit* edit :
         { m_ui->NameEdit, m_ui->PlaceEdit, m_ui->AddressEdit, m_ui->LicenseEdit, m_ui->ActNumberEdit })
        connect(edit, &QLineEdit::textChanged, this, &TSetupForm::ChangeSetupValue);
    for (QComboBox* list : { m_ui->PrinterComboBox, m_ui->ReportNameComboBox, m_ui->CopiesComboBox,
                             m_ui->ViewingPeriodComboBox, m_ui->AfterExportComboBox, m_ui->AfterSaveComboBox,
                             m_ui->AutoFloatComboBox, m_ui->COMPortComboBox, m_ui->COMPort2ComboBox })
        connect(list, &QComboBox::currentIndexChanged, this, &TSetupForm::ChangeSetupValue);
    // clicked, not toggled: setChecked in LoadSetup does not emit it, so loading never marks a
    // change through the box.
    connect(m_ui->PrintPropertyCheckBox, &QCheckBox::clicked, this, &TSetupForm::ChangeSetupValue);
    // NameEditKeyPress: Enter moves on like Tab.
    for (QLineEdit* edit :
         { m_ui->NameEdit, m_ui->PlaceEdit, m_ui->AddressEdit, m_ui->LicenseEdit, m_ui->ActNumberEdit })
        edit->installEventFilter(this);

    // Switching tabs moves the focus into the new tab: the first field on the common tab, the grid
    // on the staff tab.
    connect(m_ui->PageControl, &QTabWidget::currentChanged, this, [this](int) {
        if (m_ui->PageControl->currentWidget() == m_ui->CommonTabSheet) // CommonTabSheetShow
            m_ui->NameEdit->setFocus();
        else if (m_ui->PageControl->currentWidget() == m_ui->MedicsTabSheet) // MedicsTabSheetShow
            m_ui->MedicsDBGridEh->setFocus();
    });

    connect(m_ui->ReportViewSpeedButton, &QToolButton::clicked, this, &TSetupForm::ReportViewSpeedButtonClick);
    connect(m_ui->NewMedicSpeedButton, &QToolButton::clicked, this, &TSetupForm::NewMedicSpeedButtonClick);
    connect(m_ui->DeleteMedicSpeedButton, &QToolButton::clicked, this, &TSetupForm::DeleteMedicSpeedButtonClick);
    connect(m_ui->DefaultMedicSpeedButton, &QToolButton::clicked, this, &TSetupForm::DefaultMedicSpeedButtonClick);
    connect(m_ui->NewResultSpeedButton, &QToolButton::clicked, this, &TSetupForm::NewResultSpeedButtonClick);
    connect(m_ui->DeleteResultSpeedButton, &QToolButton::clicked, this, &TSetupForm::DeleteResultSpeedButtonClick);
    // A double click counts on a data cell only: the view reports no other.
    connect(m_ui->MedicsDBGridEh, &QTableView::doubleClicked, this, [this](const QModelIndex&) { EditMedic(); });
    connect(m_ui->ResultsDBGridEh, &QTableView::doubleClicked, this, [this](const QModelIndex&) { EditResult(); });
    connect(m_ui->SaveButton, &QPushButton::clicked, this, &TSetupForm::SaveButtonClick);
    connect(m_ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject); // CancelButtonClick
}

TSetupForm::~TSetupForm() = default;

void TSetupForm::setupGrid(QTableView* grid, DirectoryModel* model, ResultSet* set)
{
    grid->setModel(model);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setStretchLastSection(true);
    // The header does not react to clicks.
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is one font line plus 6 pixels high and cannot be resized.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->setMinimumWidth(12);
    // The grid's Enter key goes through eventFilter, which opens the current row's editor.
    grid->installEventFilter(this);
    // The grid's current row is the list's current row.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, set, [set](const QModelIndex& current) {
        // Only a different row is passed on. This ends the round trip with showCurrent, which sets
        // the grid's index from the list's row.
        if (current.isValid() && current.row() != set->currentRow())
            set->setCurrentRow(current.row());
    });
    // After a model reset, the grid selects the list's current row again.
    connect(model, &QAbstractItemModel::modelReset, grid, [grid, set] { showCurrent(grid, *set); });
    connect(set, &ResultSet::currentRowChanged, grid, [grid, set] { showCurrent(grid, *set); });
}

// Columns as wide as their texts, within reason; the user may widen them further.
void TSetupForm::fitColumns(QTableView* grid)
{
    grid->resizeColumnsToContents();
    // Each column gets 8 pixels of padding, capped at 320. A 100-pixel text gives 108; a 400-pixel
    // one gives 320.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        grid->setColumnWidth(c, std::min(grid->columnWidth(c) + 8, 320));
}

void TSetupForm::showCurrent(QTableView* grid, const ResultSet& set)
{
    const int row = set.currentRow();
    // With no current row, or a row the model does not have, the grid's current index is cleared
    // rather than left pointing past the end.
    if (row < 0 || row >= grid->model()->rowCount()) {
        grid->selectionModel()->clearCurrentIndex();
        return;
    }
    // Keeps the column the user was in, or column 0 when there was none, and selects the whole
    // row.
    const int column = std::max(0, grid->currentIndex().column());
    grid->selectionModel()->setCurrentIndex(grid->model()->index(row, column),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid->scrollTo(grid->model()->index(row, column));
}

// ---- opening and closing ------------------------------------------------------------------------

bool TSetupForm::execute()
{
    // open() may throw; then exec() never runs and the exception reaches the caller.
    open();
    return exec() == Accepted;
}

void TSetupForm::open()
{
    // Set before anything can fail, so that the catch's finishOpening() closes whichever sets did
    // open.
    m_opened = true;
    try {
        m_ui->PageControl->setCurrentWidget(m_ui->CommonTabSheet);
        // The lists keep the user's changes until the save writes them.
        m_medics->setCachedUpdates(true);
        m_results->setCachedUpdates(true);
        m_medics->open(QStringLiteral("SELECT * FROM Medics"), {}, QStringLiteral("Medics"));
        m_results->open(QStringLiteral("SELECT * FROM Results"), {}, QStringLiteral("Results"));
        // Both lists start at their first row, which CheckDefaultMedic relies on when it replaces
        // a missing default.
        m_medics->first();
        m_results->first();
        fitColumns(m_ui->MedicsDBGridEh);
        fitColumns(m_ui->ResultsDBGridEh);
        // LoadSetup takes m_defaultMedic from the stored row, and CheckDefaultMedic then checks it
        // against the loaded staff, so this order is required.
        LoadSetup();
        CheckDefaultMedic();
        // Cleared after loading, so the window starts unchanged and the save button starts
        // disabled.
        m_changed = false;
        UpdateSaveButton();
        UpdateMedicButtons();
        UpdateResultButtons();
        m_ui->NameEdit->setFocus();
    } catch (...) {
        // Closes the sets before the exception goes on to the caller.
        finishOpening();
        throw;
    }
}

void TSetupForm::closeSets()
{
    m_medics->close();
    m_results->close();
    m_sample->close();
}

// Ends the opening: changes not saved by now are dropped with the lists that kept them.
void TSetupForm::finishOpening()
{
    // A second call does nothing, so done() can run it after a failed open() has already closed
    // the sets.
    if (!m_opened)
        return;
    m_opened = false;
    closeSets();
}

// Everything the window gathered, written in one short transaction: the lists' deleted, edited and new rows,
// then the settings row. The window holds no lock while the user edits, so other workstations go on
// numbering acts meanwhile; the save writes only over what the window read. A worker, conclusion or
// setting that another workstation changed in between stops the save whole, and nothing is written.
void TSetupForm::SaveAll()
{
    Database& db = *m_ctx.db;
    const QString changedElsewhere = QStringLiteral(
        "Пока окно было открыто, настройки изменили на другом рабочем месте. Изменения этого окна не "
        "сохранены: закройте окно без сохранения и откройте его снова, чтобы увидеть настройки такими, как они "
        "есть сейчас.");
    // Every step up to the commit runs inside this transaction; a throw anywhere below rolls it
    // back.
    db.beginWriteTransaction();
    QHash<qint64, qint64> medicIds;
    QHash<qint64, qint64> resultIds;
    qint64 defaultMedic = m_defaultMedic;
    try {
        // The row as stored now is compared with the row read at opening or at the last save.
        // sameSettings leaves out the act counter and the default worker, so act numbering on
        // other workstations does not stop the save.
        if (!SetupRules::sameSettings(SetupRow::read(db), m_loadedRow))
            throw ResultSet::Conflict();
        // The maps returned here are read below from the ID a new row had in the list to the ID it
        // was stored under.
        medicIds = m_medics->applyUpdates();
        resultIds = m_results->applyUpdates();
        // A default chosen among the new workers is stored by the ID the new row was given.
        defaultMedic = medicIds.value(defaultMedic, defaultMedic);
        // A default of -1 means none and is not checked. Otherwise the worker must still exist
        // after the updates, or the save counts as a conflict.
        if (defaultMedic >= 0) {
            QSqlQuery q = db.run(QStringLiteral("SELECT COUNT(*) FROM Medics WHERE ID=?"), { defaultMedic });
            if (!q.next() || q.value(0).toLongLong() == 0)
                throw ResultSet::Conflict();
        }
        StoreSetup(defaultMedic);
        db.commit();
    } catch (const ResultSet::Conflict&) {
        // A conflict is rolled back and turns into a DbError carrying the explanation above; any
        // other error is rolled back and rethrown as it is.
        rollbackSave();
        throw DbError(changedElsewhere);
    } catch (...) {
        rollbackSave();
        throw;
    }
    // Only a committed save gets here. The lists receive the ID maps only after the database has
    // the rows; a failed save leaves their edits pending for another try.
    m_medics->acceptUpdates(medicIds);
    m_results->acceptUpdates(resultIds);
    m_defaultMedic = int(defaultMedic);
    // Read again, so that a second save in the same opening compares against what this save wrote,
    // the act counter included.
    m_loadedRow = SetupRow::read(db);
}

void TSetupForm::rollbackSave()
{
    try {
        // Rolls back only while a transaction is still open; an error from the rollback itself is
        // swallowed by the catch below.
        if (m_ctx.db->inTransaction())
            m_ctx.db->rollback();
    } catch (const DbError&) {
        // The save's own error is the one worth reporting.
    }
}

// Posts a row of a directory into the window's list; the database receives it at the save.
void TSetupForm::postStep(ResultSet& rows)
{
    try {
        rows.post();
    } catch (...) {
        // A failed post is cancelled before the error goes on, so the half-filled append or edit
        // does not stay in the list.
        rows.cancel();
        throw;
    }
}

// The worker from the dialog into the row being added or edited.
void TSetupForm::postMedic(const MedicInfo& medic)
{
    // The row must already be appended or in edit: the callers run append() or edit() before this.
    m_medics->setValue(QStringLiteral("Name"), medic.name);
    m_medics->setValue(QStringLiteral("Position"), medic.position);
    m_medics->setValue(QStringLiteral("Speciality"), medic.speciality);
    m_medics->setValue(QStringLiteral("OutDocument"), medic.outDocument);
    m_medics->setValue(QStringLiteral("OutDocumentDate"), medic.outDocumentDate);
    postStep(*m_medics);
}

// The conclusion from the dialog into the row being added or edited.
void TSetupForm::postResult()
{
    m_results->setValue(QStringLiteral("ResultText"), m_resultsInfo->resultText());
    m_results->setValue(QStringLiteral("ResultVal"), m_resultsInfo->resultState());
    postStep(*m_results);
}

void TSetupForm::done(int result)
{
    // A window that is not opened closes without any question: open() failed, or the closing
    // already ran.
    if (!m_opened) {
        QDialog::done(result);
        return;
    }
    if (m_changed) {
        // Incomplete settings are dropped without asking.
        if (m_ui->SaveButton->isEnabled()) {
            switch (m_ctx.boxes->question(this, SetupCaption, QStringLiteral("Сохранить изменения?"),
                                          MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel)) {
            case MessageBoxes::Yes:
                // Stored; the result stays as it was, so the journal is not re-read.
                if (!runCommand(
                        *m_ctx.boxes, this, [this] { SaveAll(); }, SaveFailure))
                    return;
                break;
            case MessageBoxes::No:
                break;
            // Any other answer keeps the window open.
            default:
                return;
            }
        }
    }
    // The lists are closed here, so unsaved edits are dropped whichever way the window closes.
    finishOpening();
    m_changed = false;
    QDialog::done(result);
}

void TSetupForm::SaveButtonClick()
{
    // Cleared before saving, so that accept() below, which passes through done(), does not ask
    // about the changes just stored.
    m_changed = false;
    if (!runCommand(
            *m_ctx.boxes, this, [this] { SaveAll(); }, SaveFailure)) {
        // Nothing was stored: the window stays open with its edits, to be saved again or dropped.
        m_changed = true;
        UpdateSaveButton();
        return;
    }
    accept();
}

// ---- the settings row ---------------------------------------------------------------------------

void TSetupForm::LoadSetup()
{
    // An empty table reads as empty texts and zeros.
    const SetupRow stored = SetupRow::read(*m_ctx.db);
    // The row as read is what SaveAll checks the stored row against.
    m_loadedRow = stored;
    m_loading = true;
    // The guard clears m_loading even when a step below throws.
    const auto loaded = qScopeGuard([this] { m_loading = false; });

    // Filled before the template is chosen below, because the choice looks the stored name up in
    // this list.
    FillReportNames();
    m_ui->ActNumberEdit->setText(stored.actNumber ? QString::number(*stored.actNumber) : QString());
    // The counter text as loaded; StoreSetup writes the counter only when the field differs from
    // it.
    m_loadedActNumber = m_ui->ActNumberEdit->text().trimmed();
    storedText(m_ui->NameEdit, stored.name);
    storedText(m_ui->PlaceEdit, stored.place);
    storedText(m_ui->AddressEdit, stored.address);
    storedText(m_ui->LicenseEdit, stored.license);
    selectIndex(m_ui->AfterSaveComboBox, stored.afterSave);
    // The stored minutes, or the first item when that number is not in the list.
    m_ui->AutoFloatComboBox->setCurrentIndex(
        std::max(0, comboIndexOf(m_ui->AutoFloatComboBox, QString::number(stored.autoFloatTime))));
    const int report = comboIndexOf(m_ui->ReportNameComboBox, stored.reportName, Qt::CaseInsensitive);
    // The template name is matched ignoring case. A name not in the list falls back to the first
    // template, and an empty list to no selection.
    m_ui->ReportNameComboBox->setCurrentIndex(report >= 0 ? report : (m_ui->ReportNameComboBox->count() > 0 ? 0 : -1));
    m_ui->CopiesComboBox->setCurrentIndex(
        std::max(0, comboIndexOf(m_ui->CopiesComboBox, QString::number(stored.copies))));
    m_ui->PrintPropertyCheckBox->setChecked(stored.printProperty);
    selectIndex(m_ui->AfterExportComboBox, stored.afterExport);
    selectIndex(m_ui->ViewingPeriodComboBox, stored.viewingPeriod);
    m_defaultMedic = int(stored.defaultMedic);
    FillPrinters(stored.printerIndex);
    FillComPorts(m_ui->COMPortComboBox, stored.comPort);
    FillComPorts(m_ui->COMPort2ComboBox, stored.comPort2);
}

void TSetupForm::FillReportNames()
{
    m_ui->ReportNameComboBox->clear();
    m_ui->ReportNameComboBox->addItems(SetupRules::reportNames(m_ctx.folders.actTemplateFolders()));
}

void TSetupForm::FillPrinters(int storedIndex)
{
    QComboBox* list = m_ui->PrinterComboBox;
    list->clear();
    const QStringList names = m_printers->names();
    list->addItems(names);
    // A stored index is used only while it lies within the current printer list.
    if (storedIndex >= 0 && storedIndex < names.size()) {
        list->setCurrentIndex(storedIndex);
        return;
    }
    // With no printers at all the list stays empty and the user is told.
    if (names.isEmpty()) {
        list->setCurrentIndex(-1);
        m_ctx.boxes->error(this, QStringLiteral("Ошибка"), QStringLiteral("В вашей системе не установлено принтеров"));
        return;
    }
    // A print system may name no default printer; the first one stands in for it, as when printing.
    list->setCurrentIndex(std::max(0, int(names.indexOf(m_printers->defaultName()))));
}

void TSetupForm::FillComPorts(QComboBox* list, const QString& stored)
{
    list->clear();
    QStringList ports = systemSerialPortNames();
    // With no port found, COM1 is offered, so the list is never empty.
    if (ports.isEmpty())
        ports.append(QStringLiteral("COM1"));
    list->addItems(ports);
    // A stored port that is not listed selects the first one.
    list->setCurrentIndex(std::max(0, SetupRules::findPortName(ports, stored)));
}

void TSetupForm::StoreSetup(qint64 defaultMedic)
{
    // Other workstations keep numbering acts while the window is open: the counter is written only when
    // the user typed a number, never the stale one loaded at the opening.
    const QString actNumber = m_ui->ActNumberEdit->text().trimmed();
    // Example: the window opened with 120, and meanwhile another workstation reached 125. Leaving
    // 120 keeps 125; typing 200 stores 200. Typing exactly 120 again also counts as untouched.
    const bool typedNumber = !actNumber.isEmpty() && actNumber != m_loadedActNumber;
    typedRow(*m_ui, defaultMedic)
        .write(*m_ctx.db, typedNumber ? SetupRow::ActNumber::Store : SetupRow::ActNumber::Keep);
    if (actNumber.isEmpty()) {
        // A blank number leaves the counter alone and shows it as it stands now.
        const std::optional<qint64> counter = SetupRow::read(*m_ctx.db).actNumber;
        // m_loading keeps this refresh from marking the window changed again.
        m_loading = true;
        m_ui->ActNumberEdit->setText(counter ? QString::number(*counter) : QString());
        m_loading = false;
    }
    // The shown text becomes the reference for the next save in this opening.
    m_loadedActNumber = m_ui->ActNumberEdit->text().trimmed();
}

void TSetupForm::ChangeSetupValue()
{
    // Fields filled by LoadSetup or StoreSetup do not count as the user's changes.
    if (m_loading)
        return;
    m_changed = true;
    UpdateSaveButton();
}

void TSetupForm::UpdateSaveButton()
{
    // The row is built with the current default worker, as SaveAll would store it.
    const bool filled = typedRow(*m_ui, m_defaultMedic).isComplete();
    // Save is offered only with at least one worker and one conclusion, a row that
    // SetupRow::isComplete accepts, and something changed.
    m_ui->SaveButton->setEnabled(m_medics->rowCount() > 0 && m_results->rowCount() > 0 && filled && m_changed);
}

bool TSetupForm::eventFilter(QObject* watched, QEvent* event)
{
    // Enter is swallowed (true) in the line edits and in both grids; other keys and events pass
    // on.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Any watched line edit: the constructor gives this filter only to the five fields of the
        // common tab.
        if (enter && qobject_cast<QLineEdit*>(watched)) { // NameEditKeyPress
            focusNextChild();
            return true;
        }
        if (enter && watched == m_ui->MedicsDBGridEh) { // MedicsDBGridEhKeyPress
            EditMedic();
            return true;
        }
        if (enter && watched == m_ui->ResultsDBGridEh) { // ResultsDBGridEhKeyPress
            EditResult();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TSetupForm::directoryChanged()
{
    // Every add, edit or delete in a list, and every change of the default worker, marks the
    // window changed.
    m_changed = true;
    UpdateSaveButton();
}

// ---- medical staff ------------------------------------------------------------------------------

void TSetupForm::UpdateMedicButtons()
{
    m_ui->DeleteMedicSpeedButton->setEnabled(m_medics->rowCount() > 0);
}

void TSetupForm::CheckDefaultMedic()
{
    // -1 means no default worker and is left as it is.
    if (m_defaultMedic < 0)
        return;
    // A stored default that is found among the loaded staff stays.
    if (m_medics->locateId(m_defaultMedic))
        return;
    // A default that names no worker gives way to the first one (the list is at its first row here).
    m_defaultMedic = m_medics->isEmpty() ? -1 : int(m_medics->fieldValue(QStringLiteral("ID")).toLongLong());
}

void TSetupForm::NewMedicSpeedButtonClick()
{
    runCommand(*m_ctx.boxes, this, [this] {
        // A new worker starts blank, with a document date one year before today's date from the
        // clock.
        m_medicInfo->setMedic({ QString(), QString(), QString(), QString(), m_ctx.clock->today().addYears(-1) });
        if (m_medicInfo->exec() != Accepted)
            return;
        // Added only after the dialog is accepted; a cancelled dialog leaves the list untouched.
        m_medics->append();
        postMedic(m_medicInfo->medic());
        showCurrent(m_ui->MedicsDBGridEh, *m_medics);
        // With no default, the added worker becomes it. The ID is the one the unsaved row has in
        // the list, which SaveAll maps to the stored ID.
        if (m_defaultMedic == -1) {
            m_defaultMedic = int(m_medics->fieldValue(QStringLiteral("ID")).toLongLong());
            // Redrawn so that the bold row follows the new default.
            m_medicsModel->redraw();
        }
        directoryChanged();
        UpdateMedicButtons();
    });
}

void TSetupForm::EditMedic()
{
    runCommand(*m_ctx.boxes, this, [this] {
        // Nothing to edit with the list closed, empty or without a current row, as on an Enter or
        // a double click in an empty grid.
        if (!m_medics->isActive() || m_medics->isEmpty() || m_medics->currentRow() < 0)
            return;
        m_medicInfo->setMedic({ m_medics->fieldValue(QStringLiteral("Name")).toString(),
                                m_medics->fieldValue(QStringLiteral("Position")).toString(),
                                m_medics->fieldValue(QStringLiteral("Speciality")).toString(),
                                m_medics->fieldValue(QStringLiteral("OutDocument")).toString(),
                                m_medics->fieldValue(QStringLiteral("OutDocumentDate")).toDate() });
        if (m_medicInfo->exec() != Accepted)
            return;
        // The list's row changes only after the dialog is accepted.
        m_medics->edit();
        postMedic(m_medicInfo->medic());
        directoryChanged();
        UpdateMedicButtons();
    });
}

void TSetupForm::DeleteMedicSpeedButtonClick()
{
    runCommand(*m_ctx.boxes, this, [this] {
        if (m_ctx.boxes->question(this, QStringLiteral("Удаление"), QStringLiteral("Удалить медицинского работника?"),
                                  MessageBoxes::Yes | MessageBoxes::No)
            != MessageBoxes::Yes)
            return;
        if (m_medics->isEmpty() || m_medics->currentRow() < 0)
            return;
        // Read before the removal, while the current row is still the one being deleted.
        const bool wasDefault = m_medics->fieldValue(QStringLiteral("ID")).toLongLong() == m_defaultMedic;
        m_medics->remove();
        if (wasDefault) {
            // The default passes to the row the list is at after the removal, or to none when the
            // list is empty.
            m_defaultMedic = m_medics->isEmpty() ? -1 : int(m_medics->fieldValue(QStringLiteral("ID")).toLongLong());
            m_medicsModel->redraw();
        }
        directoryChanged();
        UpdateMedicButtons();
    });
}

void TSetupForm::DefaultMedicSpeedButtonClick()
{
    if (m_medics->isEmpty() || m_medics->currentRow() < 0)
        return;
    const qint64 id = m_medics->fieldValue(QStringLiteral("ID")).toLongLong();
    // Choosing the current default again changes nothing and does not mark the window changed.
    if (id == m_defaultMedic)
        return;
    m_defaultMedic = int(id);
    m_medicsModel->redraw();
    directoryChanged();
}

// ---- conclusions --------------------------------------------------------------------------------

void TSetupForm::UpdateResultButtons()
{
    m_ui->DeleteResultSpeedButton->setEnabled(m_results->rowCount() > 0);
}

void TSetupForm::NewResultSpeedButtonClick()
{
    runCommand(*m_ctx.boxes, this, [this] {
        // A new conclusion starts with empty text and state 0 selected.
        m_resultsInfo->setResult(QString(), 0);
        if (m_resultsInfo->exec() != Accepted)
            return;
        // Appended only after the dialog is accepted.
        m_results->append();
        postResult();
        showCurrent(m_ui->ResultsDBGridEh, *m_results);
        directoryChanged();
        UpdateResultButtons();
    });
}

void TSetupForm::EditResult()
{
    runCommand(*m_ctx.boxes, this, [this] {
        if (!m_results->isActive() || m_results->isEmpty() || m_results->currentRow() < 0)
            return;
        const QVariant state = m_results->fieldValue(QStringLiteral("ResultVal"));
        m_resultsInfo->setResult(m_results->fieldValue(QStringLiteral("ResultText")).toString(),
                                 state.isNull() ? -1 : state.toInt());
        if (m_resultsInfo->exec() != Accepted)
            return;
        m_results->edit();
        postResult();
        directoryChanged();
        UpdateResultButtons();
    });
}

void TSetupForm::DeleteResultSpeedButtonClick()
{
    runCommand(*m_ctx.boxes, this, [this] {
        if (m_ctx.boxes->question(this, QStringLiteral("Удаление"),
                                  QStringLiteral("Удалить результат медицинского освидетельствования?"),
                                  MessageBoxes::Yes | MessageBoxes::No)
            != MessageBoxes::Yes)
            return;
        if (m_results->isEmpty() || m_results->currentRow() < 0)
            return;
        // A deleted conclusion leaves the database only when the window is saved.
        m_results->remove();
        directoryChanged();
        UpdateResultButtons();
    });
}

// ---- template preview ---------------------------------------------------------------------------

// The chosen template on the sample acts, with the organisation as typed in the window, saved or not.
void TSetupForm::ReportViewSpeedButtonClick()
{
    runCommand(*m_ctx.boxes, this, [this] {
        // The sample acts are opened on first use and stay open until closeSets at closing.
        if (!m_sample->isActive())
            m_sample->open(QStringLiteral("SELECT * FROM Sample"));
        // Only the first sample act is shown, since the data source covers just the current row.
        m_sample->first();
        Printing::ResultSetDataSource source(Printing::ActDataSet, m_sample,
                                             Printing::ResultSetDataSource::Range::CurrentRow);
        // The file name only labels the error message; the template itself is found through
        // findActTemplate in the template folders.
        const QString file = m_ui->ReportNameComboBox->currentText() + QStringLiteral(".fr3");
        Reports::Report report;
        const Printing::Organisation organisation{ m_ui->NameEdit->text(), m_ui->AddressEdit->text(),
                                                   m_ui->LicenseEdit->text() };
        const QString path
            = Printing::findActTemplate(m_ctx.folders.actTemplateFolders(), m_ui->ReportNameComboBox->currentText());
        // When the template cannot be prepared, the error is shown and no preview opens.
        if (!Printing::prepareActDocument(report, path, source, organisation)) {
            m_ctx.boxes->error(this, QStringLiteral("Ошибка"), QStringLiteral("Ошибка загрузки формы акта!\n") + file);
            return;
        }
        Reports::PrintOptions options;
        // With no printer selected, the fixed text is passed as the printer name.
        options.printerName = m_ui->PrinterComboBox->currentIndex() >= 0 ? m_ui->PrinterComboBox->currentText()
                                                                         : QStringLiteral("По умолчанию");
        // Copies and the print dialog follow the window's current choices, saved or not.
        options.copies = SetupRules::itemNumber(m_ui->CopiesComboBox->currentText(), 1);
        options.showDialog = m_ui->PrintPropertyCheckBox->isChecked();
        Reports::PreviewWindow window(report.prepare(), options, {}, this);
        WindowFit::fitOnShow(&window);
        // The modal preview gets no minimise button.
        window.setWindowFlag(Qt::WindowMinimizeButtonHint, false);
        window.exec();
    });
}
