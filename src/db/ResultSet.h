#pragma once

#include "Column.h"
#include "StringPool.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

class Database;

struct SortKey
{
    int column = -1;
    bool descending = false;
    bool operator==(const SortKey& o) const { return column == o.column && descending == o.descending; }
};

// A row's identity inside one opening of a result set; survives sorting. Compare with compareBookmarks().
using Bookmark = int;

// The rows of a query held in memory with a current row: the journal, and the lists of the settings window.
// Sorting works on the loaded rows; appended and edited rows are written to the database when posted and
// stay in the set. Columns are found by name without regard to case.
//
// With cached updates, post() and remove() change the rows in memory only and keep the change, so a window
// can gather a user's edits without holding the database; applyUpdates() writes them later in one go.
class ResultSet : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit ResultSet(Database& db, QObject* parent = nullptr);
    ~ResultSet() override;

    // Reads every row of the statement. updateTable names the table posts write to (with an ID column).
    // Throws DbError; the set is then closed.
    void open(const QString& sql, const QVariantList& params = {}, const QString& updateTable = QString());
    void close();
    bool isActive() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    QString sql() const { return m_sql; }
    QVariantList params() const { return m_params; }

    int columnCount() const { return int(m_columns.size()); }
    const ColumnInfo& column(int index) const;
    int columnIndex(const QString& name) const;

    int rowCount() const { return int(m_order.size()); }
    bool isEmpty() const { return m_order.empty(); }
    int currentRow() const { return m_current; } // -1 when there are no rows
    void setCurrentRow(int row);
    void first() { setCurrentRow(0); }
    void last() { setCurrentRow(rowCount() - 1); }
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }

    // Values of posted rows; an invalid QVariant is NULL. Integers come as qlonglong, dates as QDateTime.
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& name) const;
    // The current row's value; while editing, the value being edited.
    QVariant fieldValue(const QString& name) const;
    qint64 dateKey(int row, int column) const;

    // Text columns: the row's index into the column's pool, for searches that test each distinct text once.
    const StringPool* textPool(int column) const;
    quint32 textIndex(int row, int column) const;

    // Makes the row with this ID current; false when there is none (the current row then stays).
    bool locateId(qint64 id);
    int findId(qint64 id) const;

    // Orders the loaded rows by the keys, the first deciding most; ties keep the statement's order.
    void sort(const QVector<SortKey>& keys);
    QVector<SortKey> sortKeys() const { return m_sortKeys; }

    Bookmark bookmark(int row) const;
    int rowOf(Bookmark bookmark) const; // -1 when the row is gone
    int compareBookmarks(Bookmark a, Bookmark b) const;
    bool gotoBookmark(Bookmark bookmark);

    // Cached updates, chosen before open(). A new row carries a provisional ID (negative, never -1) until its
    // change is written.
    void setCachedUpdates(bool cached) { m_cached = cached; }
    bool cachedUpdates() const { return m_cached; }
    bool hasPendingUpdates() const;
    // Thrown by applyUpdates() when a row it is to change or delete is no longer in the database as this
    // set read it: another connection changed or deleted it meanwhile.
    class Conflict : public std::runtime_error
    {
    public:
        Conflict()
            : std::runtime_error("row changed meanwhile")
        {
        }
    };
    // Writes the kept changes inside the caller's transaction: removed rows, edited rows, then new rows. A
    // removed or edited row is first read back (locked against other writers where the engine locks rows)
    // and must hold the values this set read; otherwise throws Conflict before writing it. Gives each new
    // row's provisional ID -> the ID the database gave it. The set itself is unchanged until
    // acceptUpdates(), so a transaction the caller rolls back can be written again. Throws DbError.
    QHash<qint64, qint64> applyUpdates();
    // After the caller's commit: new rows take their IDs and the written changes are forgotten.
    void acceptUpdates(const QHash<qint64, qint64>& ids);

    // Changes. post() writes to the database and throws DbError when it is refused (the change is kept
    // for cancel()).
    void append();
    void edit();
    void setValue(const QString& name, const QVariant& value);
    void post();
    void cancel();
    void remove();

    // While controls are disabled the current row moves without notifying; enabling notifies once
    // when it moved.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

signals:
    void reset(); // opened, closed or re-sorted: everything may have moved
    void rowInserted(int row); // a posted new row
    void rowUpdated(int row); // a posted edit
    void rowRemoved(int row);
    void currentRowChanged(int row);
    void afterPost();

private:
    struct Column;

    void appendStorageRow();
    int showInsertedRow();
    void setStored(int storage, int column, const QVariant& value);
    QVariant stored(int storage, int column) const;
    void rebuildPositions();
    void notifyCurrent();
    void forceNotify();
    int idColumn() const;
    void keepOriginal(int storage);
    void postCached(int idCol);

    friend class ResultSetLoader;

    Database& m_db;
    QString m_sql;
    QVariantList m_params;
    QString m_updateTable;
    State m_state = State::Inactive;
    std::vector<std::unique_ptr<Column>> m_columns;
    int m_storageRows = 0;
    std::vector<int> m_order; // row -> storage row
    std::vector<int> m_positions; // storage row -> row, -1 when removed
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    QVector<SortKey> m_sortKeys;
    QVector<QVariant> m_buffer; // edited values while State::Edit or Insert
    QVector<bool> m_changed;
    int m_disabled = 0;
    int m_notifiedRow = -2;

    // Cached updates. Storage rows below m_loadedRows came from the database.
    bool m_cached = false;
    int m_loadedRows = 0;
    qint64 m_nextProvisionalId = -2;
    std::map<int, QVector<QVariant>> m_originals; // loaded rows edited or removed: their values as read
    std::vector<int> m_removedLoaded; // loaded rows removed, by storage row
    std::map<int, QVector<bool>> m_newRows; // new rows by storage row: the columns given a value
};
