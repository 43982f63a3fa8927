#pragma once

#include "JournalColumns.h"
#include "JournalSort.h"
#include "db/ResultSet.h"

#include <QAbstractTableModel>
#include <QSet>

// The journal grid's model over the journal set: an indicator column with a check box per row for
// selecting rows, then the journal columns (Journal::Column) in display order. Rows are the set's rows
// in its current order. The model never changes the set; it follows its signals.
class JournalModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int IndicatorColumn = 0;
    // The header's sort marker of a section: 0 none, 1 descending, 2 ascending; and its place among
    // the sort columns, from 1 (0 when not sorted).
    enum Role { SortMarkerRole = Qt::UserRole + 1, SortPlaceRole };

    explicit JournalModel(ResultSet& set, QObject* parent = nullptr);

    static int modelColumn(int journalColumn) { return journalColumn + 1; }
    static int journalColumn(int modelColumn) { return modelColumn - 1; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The set's column of a journal column; -1 when the set is closed or lacks it.
    int resultSetColumn(int journalColumn) const;
    // The text a cell shows.
    QString displayText(int row, int journalColumn) const;

    SortMarkers sortMarkers() const { return m_markers; }
    void setSortMarkers(const SortMarkers& markers);

    // Rows ticked in the indicator column, kept as bookmarks of the set. Reopening or re-sorting the set
    // clears them.
    bool isSelected(int row) const;
    void setSelected(int row, bool selected);
    void clearSelection();
    int selectedCount() const { return m_selected.size(); }
    // In the order the rows are shown.
    QVector<Bookmark> selectedBookmarks() const;

signals:
    void selectionChanged();

private:
    void setReset();
    void setRowInserted(int row);
    void setRowUpdated(int row);
    void setRowRemoved(int row);
    void resolveColumns();

    ResultSet& m_set;
    int m_rows = 0;
    QVector<int> m_setColumns; // journal column -> set column
    int m_resultValColumn = -1;
    QString m_dateFormat;
    SortMarkers m_markers;
    QSet<Bookmark> m_selected;
};
