/*
 * Presents a ResultSet as a flat read-only table, reading each cell from the set on demand through
 * the column's field. Inserts, removals and resets of the set reset the whole model; row updates
 * only repaint. A change of the set's current row repaints just the vertical header, where the
 * current row carries its mark. Display text goes through the column's display function when it
 * has one; every other role goes to the owner's rowLook.
 */
#include "DirectoryModel.h"

#include "db/ResultSet.h"

// Only a reference to the set is kept, so the set must outlive the model.
DirectoryModel::DirectoryModel(ResultSet& set, const QVector<Column>& columns, QObject* parent)
    : QAbstractTableModel(parent)
    , m_set(set)
    , m_columns(columns)
{
    // The lists are small: every change lays the table out afresh.
    connect(&m_set, &ResultSet::reset, this, &DirectoryModel::refresh);
    connect(&m_set, &ResultSet::rowInserted, this, &DirectoryModel::refresh);
    connect(&m_set, &ResultSet::rowRemoved, this, &DirectoryModel::refresh);
    connect(&m_set, &ResultSet::rowUpdated, this, &DirectoryModel::redraw);
    // The indicator column marks the current row.
    connect(&m_set, &ResultSet::currentRowChanged, this, [this] {
        // With no rows the range 0..-1 would be invalid, so nothing is emitted.
        if (rowCount() > 0)
            emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    });
}

void DirectoryModel::refresh()
{
    // The model copies no rows, so an empty reset is enough to make the views ask again for
    // everything.
    beginResetModel();
    endResetModel();
}

void DirectoryModel::redraw()
{
    // Every cell is marked changed. The guard skips an empty table, where index(-1, …) would be
    // invalid.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int DirectoryModel::rowCount(const QModelIndex& parent) const
{
    // A set that is not active shows as an empty table.
    return parent.isValid() || !m_set.isActive() ? 0 : m_set.rowCount();
}

int DirectoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DirectoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const Column& column = m_columns.at(index.column());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const QVariant value = m_set.value(index.row(), column.field);
        if (column.display)
            return column.display(value);
        // A date-time is shown as its date alone, in the locale's short format.
        if (value.typeId() == QMetaType::QDateTime)
            return QLocale().toString(value.toDate(), QLocale::ShortFormat);
        return value.toString();
    }
    // The same answer goes to every cell of the row, because rowLook gets only the row and the
    // role.
    if (rowLook)
        return rowLook(index.row(), role);
    return QVariant();
}

QVariant DirectoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_columns.size() ? m_columns.at(section).title : QVariant();
    // The row indicator column carries no numbers, only the mark of the current row.
    return section == m_set.currentRow() ? QStringLiteral("\u25B6") : QString();
}
