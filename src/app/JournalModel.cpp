/*
 * Presents the journal set as a flat table: model column 0 holds each row's check box, and model
 * column n shows journal column n-1, read from the set column found by that column's field name.
 * The model keeps only a row count, the journal-to-set column map, the sort markers and the ticked
 * bookmarks; every cell value is read from the set when asked for. The set's reset, insert, update
 * and remove signals drive the matching begin/end notifications, so m_rows stays equal to what
 * views were last told. Ticks are stored as bookmarks, not row numbers, so they stay with their
 * records when other rows are inserted or removed.
 */
#include "JournalModel.h"

#include <QLocale>

#include <algorithm>

JournalModel::JournalModel(ResultSet& set, QObject* parent)
    : QAbstractTableModel(parent)
    , m_set(set)
    , m_dateFormat(Journal::dateTimeFormat())
{
    // Until a caller sets markers, the header marks the create-date column as the only sort
    // column, ascending.
    m_markers = { { Journal::CreateDateColumn, false } };
    // Must run before any cell is read: it also finds the result value column that colours every
    // row.
    resolveColumns();
    // A closed set is shown as an empty table.
    m_rows = m_set.isActive() ? m_set.rowCount() : 0;
    // The set is held by reference, so it must outlive the model; from here on the model only
    // follows these signals.
    connect(&m_set, &ResultSet::reset, this, &JournalModel::setReset);
    connect(&m_set, &ResultSet::rowInserted, this, &JournalModel::setRowInserted);
    connect(&m_set, &ResultSet::rowUpdated, this, &JournalModel::setRowUpdated);
    connect(&m_set, &ResultSet::rowRemoved, this, &JournalModel::setRowRemoved);
}

void JournalModel::resolveColumns()
{
    // Filling with a size also resizes the map to ColumnCount, with every journal column
    // unresolved, so a closed set or a missing field gives empty cells and no row colours.
    m_setColumns.fill(-1, Journal::ColumnCount);
    m_resultValColumn = -1;
    if (!m_set.isActive())
        return;
    const auto& defs = Journal::columns();
    // Journal::columns() is indexed by journal column, the same index as m_setColumns.
    for (int c = 0; c < defs.size(); ++c)
        m_setColumns[c] = m_set.columnIndex(defs.at(c).field);
    m_resultValColumn = m_setColumns.at(Journal::ResultValColumn);
}

void JournalModel::setReset()
{
    // Bookmarks of the old order or of the old opening mean nothing now.
    beginResetModel();
    resolveColumns();
    m_rows = m_set.isActive() ? m_set.rowCount() : 0;
    // Selection is only announced after endResetModel, when views already see the new rows, and
    // only if something was ticked before.
    const bool hadSelection = !m_selected.isEmpty();
    m_selected.clear();
    endResetModel();
    if (hadSelection)
        emit selectionChanged();
}

void JournalModel::setRowInserted(int row)
{
    beginInsertRows(QModelIndex(), row, row);
    // The count is reread between begin and end, so rowCount agrees with the views once
    // endInsertRows runs.
    m_rows = m_set.rowCount();
    endInsertRows();
}

void JournalModel::setRowUpdated(int row)
{
    // The whole row is announced, because its colours come from the result value and may change
    // with it.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void JournalModel::setRowRemoved(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    m_rows = m_set.rowCount();
    endRemoveRows();
    const int before = m_selected.size();
    // Every ticked bookmark is checked, not only the removed row's: with bookmarks {7, 9} ticked
    // and bookmark 9's row removed, rowOf(9) is negative, {7} remains and selectionChanged is
    // emitted once.
    for (auto it = m_selected.begin(); it != m_selected.end();) {
        if (m_set.rowOf(*it) < 0)
            it = m_selected.erase(it);
        else
            ++it;
    }
    if (m_selected.size() != before)
        emit selectionChanged();
}

int JournalModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int JournalModel::columnCount(const QModelIndex& parent) const
{
    // One column more than the journal has, for the indicator at column 0.
    return parent.isValid() ? 0 : Journal::ColumnCount + 1;
}

int JournalModel::resultSetColumn(int journalColumn) const
{
    if (journalColumn < 0 || journalColumn >= m_setColumns.size())
        return -1;
    return m_setColumns.at(journalColumn);
}

QString JournalModel::displayText(int row, int journalColumn) const
{
    const int c = resultSetColumn(journalColumn);
    if (c < 0)
        return QString();
    const QVariant v = m_set.value(row, c);
    // Dates use the locale with the format read once at construction, and a null date shows as
    // empty text; states go through stateWord; numbers and texts use QVariant's own string.
    switch (Journal::columns().at(journalColumn).kind) {
    case Journal::Kind::DateTime:
        return v.isNull() ? QString() : QLocale().toString(v.toDateTime(), m_dateFormat);
    case Journal::Kind::State:
        return Journal::stateWord(v);
    case Journal::Kind::Number:
    case Journal::Kind::Text:
        break;
    }
    return v.toString();
}

QVariant JournalModel::data(const QModelIndex& index, int role) const
{
    // The row check keeps views from reading past the rows they have been told about.
    if (!index.isValid() || index.row() >= m_rows || !m_set.isActive())
        return QVariant();
    const int row = index.row();
    // Indicator cells give only their check state: no text, alignment or colours.
    if (index.column() == IndicatorColumn) {
        if (role == Qt::CheckStateRole)
            return isSelected(row) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    }
    const int jc = journalColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return displayText(row, jc);
    case Qt::EditRole:
        return m_set.value(row, resultSetColumn(jc));
    case Qt::TextAlignmentRole:
        if (Journal::columns().at(jc).kind == Journal::Kind::Number)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole: {
        // Both colours come from the row's result value; an invalid colour becomes a null
        // QVariant, so the view's default is used.
        const QColor c = Journal::rowForeground(m_set.value(row, m_resultValColumn));
        return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::BackgroundRole: {
        const QColor c = Journal::rowBackground(m_set.value(row, m_resultValColumn));
        return c.isValid() ? QVariant(c) : QVariant();
    }
    default:
        return QVariant();
    }
}

bool JournalModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the indicator's check state can be written; any other edit is refused.
    if (!index.isValid() || index.column() != IndicatorColumn || role != Qt::CheckStateRole || index.row() >= m_rows)
        return false;
    // Only Qt::Checked ticks the row; any other value, partially checked included, clears it.
    setSelected(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == IndicatorColumn)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    const int jc = journalColumn(section);
    switch (role) {
    case Qt::DisplayRole:
        return Journal::columns().at(jc).title;
    case SortMarkerRole:
    case SortPlaceRole:
        // The place is the marker's position plus one. With markers (Date ascending, Name
        // descending), the Name section gets place 2 and marker 1, the Date section place 1 and
        // marker 2.
        for (int i = 0; i < m_markers.size(); ++i) {
            if (m_markers.at(i).column == jc)
                return role == SortPlaceRole ? i + 1 : (m_markers.at(i).descending ? 1 : 2);
        }
        return 0;
    default:
        return QVariant();
    }
}

Qt::ItemFlags JournalModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == IndicatorColumn)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void JournalModel::setSortMarkers(const SortMarkers& markers)
{
    // Every section is announced, since a change can move a marker to any column and renumber all
    // the places.
    if (markers == m_markers)
        return;
    m_markers = markers;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

bool JournalModel::isSelected(int row) const
{
    // A negative bookmark means the set has none for the row; such a row is never ticked.
    const Bookmark b = m_set.bookmark(row);
    return b >= 0 && m_selected.contains(b);
}

void JournalModel::setSelected(int row, bool selected)
{
    const Bookmark b = m_set.bookmark(row);
    // Nothing is emitted when the row already has the requested state.
    if (b < 0 || m_selected.contains(b) == selected)
        return;
    if (selected)
        m_selected.insert(b);
    else
        m_selected.remove(b);
    const QModelIndex cell = index(row, IndicatorColumn);
    emit dataChanged(cell, cell, { Qt::CheckStateRole });
    emit selectionChanged();
}

void JournalModel::clearSelection()
{
    if (m_selected.isEmpty())
        return;
    m_selected.clear();
    // With no rows, index(m_rows - 1, ...) would be an invalid index, so only selectionChanged is
    // sent.
    if (m_rows > 0)
        emit dataChanged(index(0, IndicatorColumn), index(m_rows - 1, IndicatorColumn), { Qt::CheckStateRole });
    emit selectionChanged();
}

QVector<Bookmark> JournalModel::selectedBookmarks() const
{
    // QSet has no order; the set's bookmark comparison puts the result in the order the rows are
    // shown.
    QVector<Bookmark> result(m_selected.cbegin(), m_selected.cend());
    std::sort(result.begin(), result.end(),
              [this](Bookmark a, Bookmark b) { return m_set.compareBookmarks(a, b) < 0; });
    return result;
}
