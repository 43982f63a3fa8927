/*
 * Fills the find dialog, converts between its controls and a SearchOptions value in both
 * directions, and runs each search through the onFind callback set by the owner. The column box
 * keeps the column number as item data, -1 for all columns, so options() and setOptions() look it
 * up by data, not by row. The match and direction boxes are read by row, so the MatchRow and
 * DirectionRow enums must follow the .ui order. Any edit to the pattern or change in a box clears
 * the status line, so an old "not found" never stays on screen.
 */
#include "FindDialog.h"

#include "ui_FindDialog.h"

#include "platform/gui/WindowFit.h"

namespace {
// Combo box rows in the order of the .ui.
enum MatchRow { AnyPartRow, WholeCellRow, BeginningRow };
enum DirectionRow { UpRow, DownRow, AllRow };
} // namespace

FindDialog::FindDialog(const QStringList& columnTitles, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::FindDialog>())
{
    m_ui->setupUi(this);
    WindowFit::fitOnShow(this);
    // The data -1 stands for every column. Each title is added with its own index as data, so row
    // 1 holds column 0.
    m_ui->ColumnComboBox->addItem(QStringLiteral("Все столбцы"), -1);
    for (int c = 0; c < columnTitles.size(); ++c)
        m_ui->ColumnComboBox->addItem(columnTitles.at(c), c);
    m_ui->DirectionComboBox->setCurrentIndex(DownRow);
    m_ui->StatusLabel->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0);"));

    connect(m_ui->FindButton, &QPushButton::clicked, this, &FindDialog::FindButtonClick);
    connect(m_ui->CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->PatternEdit, &QLineEdit::textChanged, this, &FindDialog::updateFindButton);
    // A change in any box makes the last result out of date, so its status text is cleared.
    for (QComboBox* box : { m_ui->ColumnComboBox, m_ui->MatchComboBox, m_ui->DirectionComboBox })
        connect(box, &QComboBox::currentIndexChanged, m_ui->StatusLabel, &QLabel::clear);
    updateFindButton();
}

FindDialog::~FindDialog() = default;

SearchOptions FindDialog::options() const
{
    SearchOptions o;
    o.pattern = m_ui->PatternEdit->text();
    o.column = m_ui->ColumnComboBox->currentData().toInt();
    switch (m_ui->MatchComboBox->currentIndex()) {
    case WholeCellRow:
        o.match = SearchOptions::Match::WholeCell;
        break;
    case BeginningRow:
        o.match = SearchOptions::Match::Beginning;
        break;
    // Any other row, including -1 when nothing is selected, falls back to AnyPart.
    default:
        o.match = SearchOptions::Match::AnyPart;
    }
    switch (m_ui->DirectionComboBox->currentIndex()) {
    case UpRow:
        o.direction = SearchOptions::Direction::Up;
        break;
    case AllRow:
        o.direction = SearchOptions::Direction::All;
        break;
    // Any row but Up and All, including no selection, searches down.
    default:
        o.direction = SearchOptions::Direction::Down;
    }
    o.caseSensitive = m_ui->CaseCheckBox->isChecked();
    o.displayedText = m_ui->DisplayedTextCheckBox->isChecked();
    return o;
}

void FindDialog::setOptions(const SearchOptions& o)
{
    m_ui->PatternEdit->setText(o.pattern);
    const int columnRow = m_ui->ColumnComboBox->findData(o.column);
    // A column not among the items (findData gives -1) falls back to row 0, all columns.
    m_ui->ColumnComboBox->setCurrentIndex(columnRow >= 0 ? columnRow : 0);
    m_ui->MatchComboBox->setCurrentIndex(o.match == SearchOptions::Match::WholeCell       ? WholeCellRow
                                             : o.match == SearchOptions::Match::Beginning ? BeginningRow
                                                                                          : AnyPartRow);
    m_ui->DirectionComboBox->setCurrentIndex(o.direction == SearchOptions::Direction::Up        ? UpRow
                                                 : o.direction == SearchOptions::Direction::All ? AllRow
                                                                                                : DownRow);
    m_ui->CaseCheckBox->setChecked(o.caseSensitive);
    m_ui->DisplayedTextCheckBox->setChecked(o.displayedText);
}

void FindDialog::updateFindButton()
{
    m_ui->FindButton->setEnabled(!m_ui->PatternEdit->text().isEmpty());
    m_ui->StatusLabel->clear();
}

void FindDialog::FindButtonClick()
{
    // Nothing happens with an empty pattern or while onFind is unset.
    if (m_ui->PatternEdit->text().isEmpty() || !onFind)
        return;
    const bool found = onFind(options());
    // On success the empty text also clears an earlier "not found".
    m_ui->StatusLabel->setText(found ? QString() : notFoundText());
}
