/*
 * Holds a query's rows column by column: each column keeps integers, booleans and date keys in
 * qint64 vectors, floats in doubles, and text as indexes into its own StringPool. ResultSetLoader
 * takes the dialect's bulk-read callbacks and writes cells straight into that storage. Visible
 * rows map to storage rows through m_order, and back through m_positions, which is rebuilt after
 * open, sort and remove. Edits collect in m_buffer and m_changed until post(), which writes them
 * to the database at once or, with cached updates, keeps them in m_originals, m_newRows and
 * m_removedLoaded for applyUpdates() and acceptUpdates(). Current-row signals pass through
 * notifyCurrent(), which m_notifiedRow and m_disabled limit.
 */
#include "ResultSet.h"

#include "Database.h"
#include "DbError.h"

#include <QCollator>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// How a column's cells are held; several ColumnKinds share one storage.
enum class Storage { Integer, Float, Date, Text };

// Boolean shares Integer storage as 0 or 1; any kind other than Integer, Boolean, Float or
// DateTime is held as text.
Storage storageFor(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Integer:
    case ColumnKind::Boolean:
        return Storage::Integer;
    case ColumnKind::Float:
        return Storage::Float;
    case ColumnKind::DateTime:
        return Storage::Date;
    default:
        return Storage::Text;
    }
}

// NULL in Integer storage and the NaN sort key; an integer cell holding this value reads back as
// NULL.
constexpr qint64 NullInt = std::numeric_limits<qint64>::min();

// An integer that orders like the double (NaN, our NULL, first).
qint64 floatOrderKey(double d)
{
    // NaN maps to the smallest key, so NULL floats sort before every number ascending and after
    // every number descending.
    if (std::isnan(d))
        return NullInt;
    // memcpy reads the IEEE bits without breaking aliasing rules.
    qint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    // A set sign bit already makes the integer negative, but larger magnitudes would give larger
    // integers; flipping the other 63 bits reverses that. Example: -1.0 becomes 0xC00F..., -2.0
    // becomes 0xBFFF..., so -2.0 orders first. -0.0 becomes -1 and sorts just before 0.0.
    if (bits < 0)
        bits ^= std::numeric_limits<qint64>::max();
    return bits;
}

} // namespace

// Only the vector matching storage is sized by resize(); the other vectors stay empty.
struct ResultSet::Column
{
    ColumnInfo info;
    Storage storage = Storage::Text;
    std::vector<qint64> ints; // Integer and Date storage
    std::vector<double> floats;
    // Indexes into pool; StringPool::Null marks a NULL cell.
    std::vector<quint32> texts;
    // Created by setColumns() only for Text storage; empty for every other column.
    std::unique_ptr<StringPool> pool;
    // Collation ranks of the pool's texts, made when the column is first sorted on.
    std::vector<int> ranks;

    // New cells take that storage's NULL encoding, so a row whose cells are never set reads back
    // as NULL.
    void resize(int n)
    {
        switch (storage) {
        case Storage::Integer:
        case Storage::Date:
            ints.resize(size_t(n), NullInt);
            break;
        case Storage::Float:
            floats.resize(size_t(n), std::nan(""));
            break;
        case Storage::Text:
            texts.resize(size_t(n), StringPool::Null);
            break;
        }
    }

    // Reserves capacity in all three vectors, whatever the storage.
    void reserve(int n)
    {
        ints.reserve(size_t(n));
        floats.reserve(size_t(n));
        texts.reserve(size_t(n));
    }

    // The cache is reused while its length equals the pool size; a post that interns a new text
    // grows the pool and forces a rebuild on the next sort.
    const std::vector<int>& textRanks()
    {
        if (int(ranks.size()) == pool->size())
            return ranks;
        const int n = pool->size();
        // One collation key per pool text, so the sort below compares keys rather than collating
        // each pair of strings.
        QCollator collator;
        std::vector<QCollatorSortKey> keys;
        keys.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            keys.push_back(collator.sortKey(pool->at(quint32(i))));
        // Entry 0 is left out of ranking and keeps -1, so cells pointing at it sort first.
        std::vector<int> byText(size_t(n - 1));
        for (int i = 1; i < n; ++i)
            byText[size_t(i - 1)] = i;
        // Equal keys fall back to pool index, making the order deterministic.
        std::sort(byText.begin(), byText.end(), [&keys](int a, int b) {
            const int c = keys[size_t(a)].compare(keys[size_t(b)]);
            return c != 0 ? c < 0 : a < b;
        });
        // Dense ranks; texts that collate equal share one. Example: pool entries 1 "b" and 2 "a"
        // give byText [2,1], so ranks[2]=0 and ranks[1]=1.
        ranks.assign(size_t(n), -1); // NULL first
        int rank = 0;
        for (size_t k = 0; k < byText.size(); ++k) {
            if (k > 0 && keys[size_t(byText[k - 1])].compare(keys[size_t(byText[k])]) != 0)
                ++rank;
            ranks[size_t(byText[k])] = rank;
        }
        return ranks;
    }
};

// Fills a result set from a bulk read, straight into column storage.
class ResultSetLoader final : public RowSink
{
public:
    explicit ResultSetLoader(ResultSet& set)
        : m_set(set)
    {
    }

    // Replaces any existing columns; rows added later are sized against this list.
    void setColumns(const ColumnList& columns) override
    {
        m_set.m_columns.clear();
        for (const ColumnInfo& info : columns) {
            auto c = std::make_unique<ResultSet::Column>();
            c->info = info;
            c->storage = storageFor(info.kind);
            if (c->storage == Storage::Text)
                c->pool = std::make_unique<StringPool>();
            m_set.m_columns.push_back(std::move(c));
        }
    }
    void beginRow() override
    {
        // The storage index of the row being filled is the row count before it is appended.
        m_row = m_set.m_storageRows;
        // The appended row is NULL in every column, so setNull() has nothing to do.
        m_set.appendStorageRow();
    }
    void setNull(int) override { }
    // Converts to the column's storage: Float takes the double, Text interns the decimal text, and
    // Integer or Date storage keeps the integer as is, which in a Date column is taken as a date
    // key.
    void setInteger(int column, qint64 value) override
    {
        ResultSet::Column& c = *m_set.m_columns[size_t(column)];
        if (c.storage == Storage::Float)
            c.floats[size_t(m_row)] = double(value);
        else if (c.storage == Storage::Text)
            c.texts[size_t(m_row)] = c.pool->intern(QString::number(value));
        else
            c.ints[size_t(m_row)] = value;
    }
    // Into Integer or Date storage the qint64 cast truncates toward zero, e.g. 2.9 gives 2.
    void setFloat(int column, double value) override
    {
        ResultSet::Column& c = *m_set.m_columns[size_t(column)];
        if (c.storage == Storage::Float)
            c.floats[size_t(m_row)] = value;
        else if (c.storage == Storage::Text)
            c.texts[size_t(m_row)] = c.pool->intern(QString::number(value));
        else
            c.ints[size_t(m_row)] = qint64(value);
    }
    // Text columns intern the UTF-8 bytes directly; other storages convert via setStored(), where
    // a Date column parses the text as ISO.
    void setUtf8(int column, const char* text, int length) override
    {
        ResultSet::Column& c = *m_set.m_columns[size_t(column)];
        if (c.storage == Storage::Text)
            c.texts[size_t(m_row)] = c.pool->intern(text, length);
        else
            m_set.setStored(m_row, column, QString::fromUtf8(text, length));
    }
    void setText(int column, const QString& text) override { m_set.setStored(m_row, column, text); }
    // A Date column keeps the key; any other column gets the converted QDateTime via setStored().
    void setDateKey(int column, qint64 key) override
    {
        ResultSet::Column& c = *m_set.m_columns[size_t(column)];
        if (c.storage == Storage::Date)
            c.ints[size_t(m_row)] = key;
        else
            m_set.setStored(m_row, column, DateKey::toDateTime(key));
    }
    void endRow() override { }

private:
    ResultSet& m_set;
    int m_row = 0;
};

ResultSet::ResultSet(Database& db, QObject* parent)
    : QObject(parent)
    , m_db(db)
{
}

// Defaulted here because std::unique_ptr<Column> needs the complete Column type to destroy it.
ResultSet::~ResultSet() = default;

void ResultSet::open(const QString& sql, const QVariantList& params, const QString& updateTable)
{
    // Drops the previous rows and emits reset() if the set was active.
    close();
    m_sql = sql;
    m_params = params;
    m_updateTable = updateTable;
    try {
        ResultSetLoader loader(*this);
        m_db.dialect().fetch(m_db, sql, params, loader);
    } catch (...) {
        m_columns.clear();
        m_storageRows = 0;
        m_sql.clear();
        m_params.clear();
        emit reset();
        throw;
    }
    // Every row read here counts as loaded from the database for cached updates.
    m_loadedRows = m_storageRows;
    // Identity order: visible row i is storage row i, the statement's order. Sort keys were
    // cleared by close() and are not reapplied.
    m_order.resize(size_t(m_storageRows));
    for (int i = 0; i < m_storageRows; ++i)
        m_order[size_t(i)] = i;
    rebuildPositions();
    m_state = State::Browse;
    m_current = m_order.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_order.empty();
    // -2 never equals a current row (-1 or above), so notifyCurrent() emits even when the current
    // row is again 0 or -1.
    m_notifiedRow = -2;
    emit reset();
    notifyCurrent();
}

void ResultSet::close()
{
    // Read before the state changes, so closing an inactive set emits nothing.
    const bool wasActive = isActive();
    m_state = State::Inactive;
    m_columns.clear();
    m_storageRows = 0;
    m_order.clear();
    m_positions.clear();
    m_current = -1;
    m_bof = m_eof = true;
    m_sortKeys.clear();
    m_buffer.clear();
    m_changed.clear();
    m_loadedRows = 0;
    m_nextProvisionalId = -2;
    m_originals.clear();
    m_removedLoaded.clear();
    m_newRows.clear();
    if (wasActive)
        emit reset();
}

const ColumnInfo& ResultSet::column(int index) const
{
    // at() throws std::out_of_range on a bad index.
    return m_columns.at(size_t(index))->info;
}

// Linear scan; the first name that matches regardless of case wins.
int ResultSet::columnIndex(const QString& name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i]->info.name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// The column named ID in any case; post(), remove(), findId() and the cached writes all key rows
// by it.
int ResultSet::idColumn() const
{
    return columnIndex(QStringLiteral("ID"));
}

void ResultSet::appendStorageRow()
{
    // The count grows first so resize() gets the new size.
    ++m_storageRows;
    for (auto& c : m_columns)
        c->resize(m_storageRows);
}

// Turns a QVariant into the column's encoding; an invalid or null QVariant becomes that storage's
// NULL. Integer storage uses toLongLong(), so true stores 1.
void ResultSet::setStored(int storage, int column, const QVariant& value)
{
    Column& c = *m_columns[size_t(column)];
    const bool null = !value.isValid() || value.isNull();
    switch (c.storage) {
    case Storage::Integer:
        c.ints[size_t(storage)] = null ? NullInt : value.toLongLong();
        break;
    case Storage::Date:
        if (null)
            c.ints[size_t(storage)] = DateKey::Null;
        else if (value.typeId() == QMetaType::QString) {
            // A string is taken as ISO date text, read as Latin-1 bytes by DateKey.
            const QByteArray t = value.toString().toLatin1();
            c.ints[size_t(storage)] = DateKey::fromIsoText(t.constData(), int(t.size()));
        } else
            c.ints[size_t(storage)] = DateKey::fromDateTime(value.toDateTime());
        break;
    case Storage::Float:
        c.floats[size_t(storage)] = null ? std::nan("") : value.toDouble();
        break;
    case Storage::Text:
        c.texts[size_t(storage)] = null ? StringPool::Null : c.pool->intern(value.toString());
        break;
    }
}

// The inverse of setStored(): Boolean kind comes back as bool (any nonzero is true), a NaN float
// comes back as NULL.
QVariant ResultSet::stored(int storage, int column) const
{
    const Column& c = *m_columns[size_t(column)];
    switch (c.storage) {
    case Storage::Integer: {
        const qint64 v = c.ints[size_t(storage)];
        if (v == NullInt)
            return QVariant();
        if (c.info.kind == ColumnKind::Boolean)
            return QVariant(v != 0);
        return QVariant(qlonglong(v));
    }
    case Storage::Date: {
        const qint64 v = c.ints[size_t(storage)];
        return v == DateKey::Null ? QVariant() : QVariant(DateKey::toDateTime(v));
    }
    case Storage::Float: {
        const double v = c.floats[size_t(storage)];
        return std::isnan(v) ? QVariant() : QVariant(v);
    }
    case Storage::Text: {
        const quint32 i = c.texts[size_t(storage)];
        return i == StringPool::Null ? QVariant() : QVariant(c.pool->at(i));
    }
    }
    // Reached only if storage holds a value outside the four enumerators.
    return QVariant();
}

// Sized by storage rows, so a row removed from m_order keeps -1. Example: m_order [2,0] of three
// storage rows gives positions [1,-1,0].
void ResultSet::rebuildPositions()
{
    m_positions.assign(size_t(m_storageRows), -1);
    for (size_t row = 0; row < m_order.size(); ++row)
        m_positions[size_t(m_order[row])] = int(row);
}

void ResultSet::notifyCurrent()
{
    // Disabled controls suppress the signal; enableControls() catches up.
    if (m_disabled > 0)
        return;
    if (m_notifiedRow == m_current)
        return;
    m_notifiedRow = m_current;
    emit currentRowChanged(m_current);
}

// Clearing m_notifiedRow makes the next notification emit even on an unchanged row; while disabled
// nothing changes.
void ResultSet::forceNotify()
{
    if (m_disabled > 0)
        return;
    m_notifiedRow = -2;
    notifyCurrent();
}

void ResultSet::setCurrentRow(int row)
{
    if (!isActive())
        return;
    // A pending edit or insert is discarded, not posted.
    if (m_state != State::Browse)
        cancel();
    m_bof = m_eof = false;
    if (m_order.empty()) {
        m_current = -1;
        m_bof = m_eof = true;
    } else if (row < 0) {
        m_current = 0;
        m_bof = true;
    } else if (row >= rowCount()) {
        m_current = rowCount() - 1;
        m_eof = true;
    } else {
        m_current = row;
    }
    // A move to the same row notifies again: the views re-read the current act after every move.
    forceNotify();
}

void ResultSet::next()
{
    setCurrentRow(m_current + 1);
}

void ResultSet::prior()
{
    setCurrentRow(m_current - 1);
}

// row is a visible row; m_order turns it into the storage row.
QVariant ResultSet::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return QVariant();
    return stored(m_order[size_t(row)], column);
}

QVariant ResultSet::value(int row, const QString& name) const
{
    return value(row, columnIndex(name));
}

QVariant ResultSet::fieldValue(const QString& name) const
{
    const int column = columnIndex(name);
    if (column < 0)
        return QVariant();
    // While inserting, unset fields read as NULL, since append() starts the buffer with invalid
    // values.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.at(column);
    return value(m_current, column);
}

// The raw key; DateKey::Null for a non-date column or a row out of range, while a bad column
// throws from at().
qint64 ResultSet::dateKey(int row, int column) const
{
    const Column& c = *m_columns.at(size_t(column));
    if (c.storage != Storage::Date || row < 0 || row >= rowCount())
        return DateKey::Null;
    return c.ints[size_t(m_order[size_t(row)])];
}

// nullptr for a non-text column, whose pool pointer is empty.
const StringPool* ResultSet::textPool(int column) const
{
    if (column < 0 || column >= columnCount())
        return nullptr;
    return m_columns[size_t(column)]->pool.get();
}

quint32 ResultSet::textIndex(int row, int column) const
{
    const Column& c = *m_columns.at(size_t(column));
    if (c.storage != Storage::Text || row < 0 || row >= rowCount())
        return StringPool::Null;
    return c.texts[size_t(m_order[size_t(row)])];
}

// Scans storage rows, skipping removed ones (position -1), and gives the visible row of the first
// match; provisional negative IDs match too. Only an ID column in Integer storage is searched.
int ResultSet::findId(qint64 id) const
{
    const int column = idColumn();
    if (column < 0)
        return -1;
    const Column& c = *m_columns[size_t(column)];
    if (c.storage != Storage::Integer)
        return -1;
    for (int s = 0; s < m_storageRows; ++s) {
        if (c.ints[size_t(s)] == id && m_positions[size_t(s)] >= 0)
            return m_positions[size_t(s)];
    }
    return -1;
}

bool ResultSet::locateId(qint64 id)
{
    const int row = findId(id);
    if (row < 0)
        return false;
    setCurrentRow(row);
    return true;
}

void ResultSet::sort(const QVector<SortKey>& keys)
{
    if (!isActive())
        return;
    if (m_state != State::Browse)
        cancel();
    // The bookmark is the storage row, which sorting never moves, so the current row can be found
    // again afterwards.
    const Bookmark current = bookmark(m_current);

    // One comparable integer per row and key.
    std::vector<const qint64*> keyData;
    // Float and text keys are converted into vectors owned here; moving a vector into owned keeps
    // its buffer, so the saved data() pointers stay valid.
    std::vector<std::vector<qint64>> owned;
    owned.reserve(size_t(keys.size()));
    std::vector<bool> descending;
    for (const SortKey& k : keys) {
        // Out-of-range keys are skipped; descending is pushed only for kept keys so it stays
        // aligned with keyData.
        if (k.column < 0 || k.column >= columnCount())
            continue;
        Column& c = *m_columns[size_t(k.column)];
        descending.push_back(k.descending);
        switch (c.storage) {
        case Storage::Integer:
        case Storage::Date:
            // Used in place: NullInt is the smallest value, so NULL integers come first ascending.
            keyData.push_back(c.ints.data());
            break;
        case Storage::Float: {
            std::vector<qint64> v(static_cast<size_t>(m_storageRows));
            for (int s = 0; s < m_storageRows; ++s)
                v[size_t(s)] = floatOrderKey(c.floats[size_t(s)]);
            owned.push_back(std::move(v));
            keyData.push_back(owned.back().data());
            break;
        }
        case Storage::Text: {
            // Text sorts by collation rank; NULL cells rank -1 and come first ascending.
            const std::vector<int>& ranks = c.textRanks();
            std::vector<qint64> v(static_cast<size_t>(m_storageRows));
            for (int s = 0; s < m_storageRows; ++s)
                v[size_t(s)] = ranks[c.texts[size_t(s)]];
            owned.push_back(std::move(v));
            keyData.push_back(owned.back().data());
            break;
        }
        }
    }
    // Statement order first, so ties come out in it whatever was sorted before.
    std::sort(m_order.begin(), m_order.end());
    // Comparator reads keyData by storage row, since m_order holds storage rows; the first
    // differing key decides.
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        for (size_t k = 0; k < keyData.size(); ++k) {
            const qint64 x = keyData[k][a];
            const qint64 y = keyData[k][b];
            if (x != y)
                return descending[k] ? y < x : x < y;
        }
        return false;
    });
    // Kept as given, skipped keys included.
    m_sortKeys = keys;
    rebuildPositions();
    emit reset();
    const int row = rowOf(current);
    // With no current row before, the bookmark is -1 and the first row becomes current.
    m_current = row >= 0 ? row : (m_order.empty() ? -1 : 0);
    forceNotify();
}

Bookmark ResultSet::bookmark(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    // Bookmarks are storage rows: they survive sorting, and a removed row's bookmark maps to -1
    // through m_positions.
    return m_order[size_t(row)];
}

int ResultSet::rowOf(Bookmark bookmark) const
{
    if (bookmark < 0 || bookmark >= int(m_positions.size()))
        return -1;
    return m_positions[size_t(bookmark)];
}

int ResultSet::compareBookmarks(Bookmark a, Bookmark b) const
{
    const int x = rowOf(a);
    const int y = rowOf(b);
    // A row that is gone (-1) orders before every live row.
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool ResultSet::gotoBookmark(Bookmark bookmark)
{
    const int row = rowOf(bookmark);
    if (row < 0)
        return false;
    setCurrentRow(row);
    return true;
}

void ResultSet::append()
{
    if (!isActive())
        throw DbError(QStringLiteral("Набор данных не открыт"));
    if (m_state != State::Browse)
        cancel();
    // Every field starts NULL and unchanged; the current row does not move until post().
    m_buffer = QVector<QVariant>(columnCount());
    m_changed = QVector<bool>(columnCount(), false);
    m_state = State::Insert;
}

void ResultSet::edit()
{
    if (!isActive() || m_current < 0)
        throw DbError(QStringLiteral("Нет текущей записи"));
    // Repeated edit() keeps the values already set.
    if (m_state == State::Edit)
        return;
    if (m_state == State::Insert)
        cancel();
    // A snapshot of the current row; the storage stays untouched until post().
    m_buffer.resize(columnCount());
    for (int c = 0; c < columnCount(); ++c)
        m_buffer[c] = value(m_current, c);
    m_changed = QVector<bool>(columnCount(), false);
    m_state = State::Edit;
}

void ResultSet::setValue(const QString& name, const QVariant& value)
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw DbError(QStringLiteral("Набор данных не в режиме правки"));
    const int column = columnIndex(name);
    if (column < 0)
        throw DbError(QStringLiteral("Поле '%1' не найдено").arg(name));
    // The ID is never set by hand; it comes from the database or a provisional ID.
    if (column == idColumn())
        throw DbError(QStringLiteral("Поле '%1' назначает база данных").arg(name));
    m_buffer[column] = value;
    // Marked changed even when the value equals the old one.
    m_changed[column] = true;
}

// The row being inserted, from the edit buffer, as the last row of the set and its current one. Gives its
// place in the storage.
int ResultSet::showInsertedRow()
{
    appendStorageRow();
    const int storage = m_storageRows - 1;
    // The whole buffer is stored, unset fields as NULL and the ID as the buffer holds it.
    for (int c = 0; c < columnCount(); ++c)
        setStored(storage, c, m_buffer[c]);
    m_order.push_back(storage);
    // Placed at the end whatever the sort keys; one position added instead of a full rebuild.
    // Callers emit the current-row notification.
    m_positions.push_back(int(m_order.size()) - 1);
    m_state = State::Browse;
    m_current = rowCount() - 1;
    m_bof = m_eof = false;
    emit rowInserted(m_current);
    return storage;
}

void ResultSet::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // Checked before caching too, so a cached set also needs an update table.
    if (m_updateTable.isEmpty())
        throw DbError(QStringLiteral("Набор данных только для чтения"));
    const int idCol = idColumn();
    QStringList names;
    QVariantList values;
    for (int c = 0; c < columnCount(); ++c) {
        // The ID is never written; it identifies the row.
        if (!m_changed[c] || c == idCol)
            continue;
        names.append(m_columns[size_t(c)]->info.name);
        values.append(m_buffer[c]);
    }
    if (m_cached) {
        postCached(idCol);
        return;
    }
    if (m_state == State::Insert) {
        // insertRow() gives the database's ID, stored with the row. A throw here leaves the Insert
        // state and buffer for cancel().
        const qint64 id = m_db.dialect().insertRow(m_db, m_updateTable, names, values);
        if (idCol >= 0)
            m_buffer[idCol] = qlonglong(id);
        showInsertedRow();
    } else {
        // An edit that changed nothing skips the database but still returns to Browse.
        if (!names.isEmpty()) {
            if (idCol < 0)
                throw DbError(QStringLiteral("Набор данных без поля ID"));
            QStringList sets;
            for (const QString& n : names)
                sets.append(n + QStringLiteral("=?"));
            // The ID goes last to match the final placeholder in WHERE ID=?.
            values.append(m_buffer[idCol]);
            const int changed = m_db.exec(
                QStringLiteral("UPDATE %1 SET %2 WHERE ID=?").arg(m_updateTable, sets.join(QLatin1Char(','))), values);
            // Any count but one throws and leaves the Edit state and buffer in place.
            if (changed != 1)
                throw DbError(QStringLiteral("Запись не найдена в базе данных: возможно, она удалена"));
        }
        // Storage changes only after the database accepted the update.
        const int storage = m_order[size_t(m_current)];
        for (int c = 0; c < columnCount(); ++c) {
            if (m_changed[c])
                setStored(storage, c, m_buffer[c]);
        }
        m_state = State::Browse;
        emit rowUpdated(m_current);
    }
    m_buffer.clear();
    m_changed.clear();
    emit afterPost();
    // Re-notifies so views re-read the row, whose index has not changed.
    forceNotify();
}

void ResultSet::cancel()
{
    // Nothing posted reaches storage until post(), so dropping the buffer is enough.
    if (m_state == State::Edit || m_state == State::Insert)
        m_state = State::Browse;
    m_buffer.clear();
    m_changed.clear();
}

void ResultSet::remove()
{
    if (!isActive() || m_current < 0)
        throw DbError(QStringLiteral("Нет текущей записи"));
    if (m_state != State::Browse)
        cancel();
    const int idCol = idColumn();
    if (m_updateTable.isEmpty() || idCol < 0)
        throw DbError(QStringLiteral("Набор данных только для чтения"));
    const int storage = m_order[size_t(m_current)];
    // Without caching the row is deleted at once; the DELETE's row count is not checked.
    if (!m_cached) {
        m_db.exec(QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(m_updateTable), { value(m_current, idCol) });
    } else if (storage < m_loadedRows) {
        // A loaded row keeps its read values, needed for the conflict check and its ID in
        // applyUpdates().
        keepOriginal(storage);
        m_removedLoaded.push_back(storage);
    } else {
        // A row inserted since the last accept drops its pending insert; its storage row stays but
        // is no longer reachable.
        m_newRows.erase(storage);
    }
    const int row = m_current;
    m_order.erase(m_order.begin() + row);
    rebuildPositions();
    emit rowRemoved(row);
    if (m_order.empty()) {
        m_current = -1;
        m_bof = m_eof = true;
    } else {
        // The next row moves into the place; removing the last row makes the new last current.
        // Example: 3 rows, remove row 2, current becomes 1.
        m_current = std::min(row, rowCount() - 1);
    }
    forceNotify();
}

void ResultSet::keepOriginal(int storage)
{
    // Only the first call records, so later cached edits never overwrite the values as read.
    if (m_originals.count(storage) > 0)
        return;
    QVector<QVariant> values(columnCount());
    for (int c = 0; c < columnCount(); ++c)
        values[c] = stored(storage, c);
    m_originals.emplace(storage, std::move(values));
}

void ResultSet::postCached(int idCol)
{
    if (m_state == State::Insert) {
        if (idCol >= 0)
            m_buffer[idCol] = qlonglong(m_nextProvisionalId--);
        // The changed flags choose which columns the later INSERT names.
        m_newRows.emplace(showInsertedRow(), m_changed);
    } else {
        const int storage = m_order[size_t(m_current)];
        if (storage < m_loadedRows)
            keepOriginal(storage);
        const auto fresh = m_newRows.find(storage);
        for (int c = 0; c < columnCount(); ++c) {
            if (!m_changed[c])
                continue;
            setStored(storage, c, m_buffer[c]);
            // A new row edited again gains the newly set columns in its INSERT.
            if (fresh != m_newRows.end())
                fresh->second[c] = true;
        }
        m_state = State::Browse;
        emit rowUpdated(m_current);
    }
    m_buffer.clear();
    m_changed.clear();
    emit afterPost();
    forceNotify();
}

bool ResultSet::hasPendingUpdates() const
{
    // A removed loaded row sits in m_originals; a removed new row was erased from m_newRows.
    return !m_originals.empty() || !m_newRows.empty();
}

QHash<qint64, qint64> ResultSet::applyUpdates()
{
    QHash<qint64, qint64> ids;
    if (!hasPendingUpdates())
        return ids;
    const int idCol = idColumn();
    if (m_updateTable.isEmpty() || idCol < 0)
        throw DbError(QStringLiteral("Набор данных только для чтения"));

    // A row is changed only as this set read it: what another connection wrote meanwhile is not overwritten.
    const QString readBack
        = m_db.dialect().lockForUpdate(QStringLiteral("SELECT * FROM %1 WHERE ID=?").arg(m_updateTable));
    // Every row is checked before any write, so a Conflict leaves this call with nothing written.
    for (const auto& [storage, original] : m_originals) {
        ResultSet current(m_db);
        current.open(readBack, { original[idCol] });
        if (current.rowCount() != 1 || current.columnCount() != columnCount())
            throw Conflict();
        for (int c = 0; c < columnCount(); ++c) {
            // QVariant comparison column by column against the values as read.
            if (current.value(0, c) != original[c])
                throw Conflict();
        }
    }
    for (int storage : m_removedLoaded)
        m_db.exec(QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(m_updateTable), { m_originals.at(storage)[idCol] });
    for (const auto& [storage, original] : m_originals) {
        if (std::find(m_removedLoaded.begin(), m_removedLoaded.end(), storage) != m_removedLoaded.end())
            continue;
        QStringList sets;
        QVariantList values;
        for (int c = 0; c < columnCount(); ++c) {
            const QVariant now = stored(storage, c);
            // Only columns differing from the values as read are written; an edit set back to its
            // old value writes nothing.
            if (c == idCol || now == original[c])
                continue;
            sets.append(m_columns[size_t(c)]->info.name + QStringLiteral("=?"));
            values.append(now);
        }
        if (sets.isEmpty())
            continue;
        values.append(original[idCol]);
        m_db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE ID=?").arg(m_updateTable, sets.join(QLatin1Char(','))),
                  values);
    }
    for (const auto& [storage, given] : m_newRows) {
        QStringList names;
        QVariantList values;
        for (int c = 0; c < columnCount(); ++c) {
            if (!given[c] || c == idCol)
                continue;
            names.append(m_columns[size_t(c)]->info.name);
            values.append(stored(storage, c));
        }
        // Maps the row's provisional ID to the one the database gave.
        ids.insert(stored(storage, idCol).toLongLong(), m_db.dialect().insertRow(m_db, m_updateTable, names, values));
    }
    return ids;
}

void ResultSet::acceptUpdates(const QHash<qint64, qint64>& ids)
{
    const int idCol = idColumn();
    if (idCol >= 0) {
        for (const auto& [storage, given] : m_newRows) {
            const qint64 provisional = stored(storage, idCol).toLongLong();
            // A provisional ID missing from ids is kept.
            setStored(storage, idCol, qlonglong(ids.value(provisional, provisional)));
        }
    }
    m_originals.clear();
    m_removedLoaded.clear();
    m_newRows.clear();
    // Every storage row now counts as loaded, so later edits to new rows go through m_originals.
    m_loadedRows = m_storageRows;
    if (!m_order.empty())
        emit reset();
    forceNotify();
}

void ResultSet::disableControls()
{
    // A counter for nested calls; the first records the current row so enabling notifies only
    // after a move.
    if (m_disabled++ == 0)
        m_notifiedRow = m_current;
}

void ResultSet::enableControls()
{
    if (m_disabled == 0)
        return;
    // Extra enables are ignored; the last one notifies if the current row differs from the
    // recorded one.
    if (--m_disabled == 0)
        notifyCurrent();
}
