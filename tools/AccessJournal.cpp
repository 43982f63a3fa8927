/*
 * Reads a Jet 3 or Jet 4 Access journal through libmdb, refusing a wrong, encrypted or cut-off
 * file in the constructor before any table is handed out. The constructor checks the signature,
 * version byte and page-aligned size, opens the file, compares the catalog with the file's page
 * count and finally runs checkJournal. That check loads every schema table through table(), and
 * table() also serves callers. Each Table borrows the journal's MdbHandle without owning it, so it
 * is used only while its AccessJournal lives. next() fetches each row, unpacks it again from the
 * page buffer and converts each field by its column type.
 */
#include "AccessJournal.h"

#include "DatabaseCommands.h"

#include "db/Schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mdbtools.h>

#include <cmath>
#include <cstring>

namespace {

// The first 20 bytes of an Access file: a page type and version word, then the engine's name.
constexpr char JetSignature[] = "\x00\x01\x00\x00Standard Jet DB";
constexpr char AceSignature[] = "\x00\x01\x00\x00Standard ACE DB";
// The four leading bytes plus the fifteen letters make 19; the literal's terminating zero is never
// compared.
constexpr int SignatureLength = 19;
// The byte right after the 20-byte head, read as the Jet version.
constexpr int VersionOffset = 0x14;

// Paths in messages use the platform's separators.
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Memo texts are kept as UTF-16 or in Jet's one-byte form; in UTF-8 a byte of either takes at most two.
constexpr size_t MinimumTextRoom = 16384;

// Date/time values are days since 1899-12-30 with the time as the fraction; before that day the whole part
// counts back while the fraction still counts forward. Taken to the second, as Access shows them.
QDateTime jetDate(double days)
{
    // qint64() truncates toward zero: -1.25 gives whole -1, fraction 0.25, 21600 s, so 1899-12-29
    // 06:00; 2.5 gives 1900-01-01 12:00.
    const qint64 whole = qint64(days);
    qint64 seconds = std::llround(std::fabs(days - double(whole)) * 86400.0);
    qint64 day = whole;
    // A fraction that rounds to a full day, such as 0.999999, carries into the next day instead of
    // yielding an invalid time.
    if (seconds >= 86400) {
        seconds -= 86400;
        day += 1;
    }
    return QDateTime(QDate(1899, 12, 30).addDays(day), QTime::fromMSecsSinceStartOfDay(int(seconds * 1000)));
}

} // namespace

// Owns the libmdb handle and closes it once, when the journal goes.
struct AccessJournal::Handle
{
    MdbHandle* mdb = nullptr;
    ~Handle()
    {
        if (mdb)
            mdb_close(mdb);
    }
};

// Owns the table definition but only borrows mdb; fields is a per-row buffer of num_cols entries,
// reused by each next().
struct AccessJournal::Table::Private
{
    MdbHandle* mdb = nullptr;
    MdbTableDef* def = nullptr;
    QVector<MdbField> fields;
    ~Private()
    {
        if (def)
            mdb_free_tabledef(def);
    }
};

// An unopenable file or one shorter than 19 bytes gives false rather than an error.
bool AccessJournal::looksLikeAccess(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(SignatureLength);
    return head.size() == SignatureLength
        && (std::memcmp(head.constData(), JetSignature, SignatureLength) == 0
            || std::memcmp(head.constData(), AceSignature, SignatureLength) == 0);
}

AccessJournal::AccessJournal(const QString& path)
    : m_path(path)
    , m_handle(std::make_unique<Handle>())
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CommandError(QStringLiteral("cannot read %1: %2").arg(shown(path), file.errorString()));
    // 21 bytes so the version byte is included; the length is checked separately because
    // looksLikeAccess reads the file on its own.
    const QByteArray head = file.read(VersionOffset + 1);
    if (head.size() <= VersionOffset || !looksLikeAccess(path))
        throw CommandError(QStringLiteral("%1 is not an Access database").arg(shown(path)));
    const int version = quint8(head.at(VersionOffset));
    // Either the ACE signature or a version byte at or above the 2007 value is enough to refuse.
    if (std::memcmp(head.constData(), AceSignature, SignatureLength) == 0 || version >= MDB_VER_ACCDB_2007)
        throw CommandError(QStringLiteral("%1 is an Access 2007 or later database (.accdb), not a journal of the "
                                          "previous program; only Access 97-2003 files (Jet 3 or Jet 4 .mdb) are "
                                          "read: save it in Access as an Access 2002-2003 database (.mdb) first")
                               .arg(shown(path)));
    // Jet 3 keeps 2 KiB pages, Jet 4 4 KiB ones; a file cut off anywhere but at a page end shows it here.
    const qint64 pageSize = version == MDB_VER_JET3 ? 2048 : 4096;
    // A Jet 4 file of 10000 bytes fails, since 10000 % 4096 is not 0; fewer than three pages also
    // fails.
    if (file.size() < 3 * pageSize || file.size() % pageSize != 0)
        throw CommandError(QStringLiteral("%1 is cut off or damaged: its size (%2 bytes) is not a whole number of "
                                          "pages; copy the file again from where it was kept")
                               .arg(shown(path))
                               .arg(file.size()));
    // Closed before libmdb opens the same path itself.
    file.close();

    // The previous program's files hold Russian texts; a Jet 3 file does not say its code page.
    if (version == MDB_VER_JET3 && qEnvironmentVariableIsEmpty("MDB_JET3_CHARSET"))
        qputenv("MDB_JET3_CHARSET", "CP1251");
    m_handle->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!m_handle->mdb)
        throw CommandError(QStringLiteral("cannot read %1 as an Access database").arg(shown(path)));
    // A nonzero key means coded pages; a plain database password leaves this at zero and reading
    // goes on.
    if (m_handle->mdb->f->db_key != 0)
        throw CommandError(QStringLiteral("%1 is encrypted (its pages are coded with a key, not only guarded by a "
                                          "password): decode it in Access first (Tools > Security > "
                                          "Encode/Decode Database) and copy the decoded file")
                               .arg(shown(path)));
    MdbHandle* mdb = m_handle->mdb;
    if (!mdb_read_catalog(mdb, MDB_ANY))
        throw CommandError(
            QStringLiteral("cannot read the list of tables of %1: the file is damaged").arg(shown(path)));
    // A file cut off at a page end: the catalog counts more objects than could be read, or names a table
    // whose definition lies past the end.
    const qint64 pages = QFileInfo(path).size() / pageSize;
    // A catalog entry for the system table, built by hand at page 2 and zeroed first, to read its
    // row count independently of the loaded catalog.
    MdbCatalogEntry objects;
    std::memset(&objects, 0, sizeof objects);
    objects.mdb = mdb;
    objects.object_type = MDB_TABLE;
    objects.table_pg = 2;
    std::strcpy(objects.object_name, "MSysObjects");
    MdbTableDef* catalog = mdb_read_table(&objects);
    // If that table cannot be read, counted is 0 and only the page test below can flag the file.
    const guint counted = catalog ? catalog->num_rows : 0;
    if (catalog)
        mdb_free_tabledef(catalog);
    bool beyondEnd = counted > mdb->num_catalog;
    for (guint i = 0; i < mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        beyondEnd = beyondEnd || qint64(e->table_pg) >= pages;
    }
    if (beyondEnd)
        throw CommandError(QStringLiteral("%1 is cut off or damaged: its list of tables refers to pages past its "
                                          "end; copy the file again from where it was kept")
                               .arg(shown(path)));
    // Last, so a file lacking the journal's tables or columns throws before the caller gets the
    // object.
    checkJournal();
}

AccessJournal::~AccessJournal() = default;

void AccessJournal::checkJournal()
{
    // Each schema table must exist (table() throws otherwise); ID is required where the schema has
    // one; Sample needs only ID; COMPort2 is never required.
    for (const Schema::TableDef& t : Schema::tables()) {
        // Each table is opened just to read its columns and is freed at the end of the iteration.
        const std::unique_ptr<Table> table = this->table(t.name);
        const QStringList columns = table->columns();
        auto has = [&columns](const QString& name) { return columns.contains(name, Qt::CaseInsensitive); };
        QStringList required;
        if (t.hasId)
            required.append(QStringLiteral("ID"));
        // The template preview's rows carry only the columns the templates read; the second port column
        // came with this program.
        if (t.name != QLatin1String("Sample")) {
            for (const ColumnInfo& c : t.columns) {
                if (c.name.compare(QLatin1String("COMPort2"), Qt::CaseInsensitive) != 0)
                    required.append(c.name);
            }
        }
        for (const QString& name : required) {
            if (!has(name))
                throw CommandError(
                    QStringLiteral("%1 is not a journal of the previous program: its table %2 has no column %3")
                        .arg(shown(m_path), t.name, name));
        }
    }
}

std::unique_ptr<AccessJournal::Table> AccessJournal::table(const QString& name)
{
    MdbHandle* mdb = m_handle->mdb;
    MdbCatalogEntry* entry = nullptr;
    // The loop does not stop at a match, so if names differ only by case, the last matching entry
    // is used.
    for (guint i = 0; i < mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        // Only user tables are matched, so a system table cannot be picked by name.
        if (e->object_type == MDB_TABLE && mdb_is_user_table(e)
            && QString::fromUtf8(e->object_name).compare(name, Qt::CaseInsensitive) == 0)
            entry = e;
    }
    if (!entry)
        throw CommandError(
            QStringLiteral("%1 is not a journal of the previous program: it has no table %2").arg(shown(m_path), name));

    // Made with new because Table's constructor is private to its friend.
    std::unique_ptr<Table> table(new Table);
    table->d = std::make_unique<Table::Private>();
    table->d->mdb = mdb;
    table->d->def = mdb_read_table(entry);
    // def is already owned by Private here, so a throw after a successful read still frees it.
    if (!table->d->def || !mdb_read_columns(table->d->def))
        throw CommandError(
            QStringLiteral("cannot read the table %1 of %2: the file is damaged or cut off").arg(name, shown(m_path)));
    MdbTableDef* def = table->d->def;
    for (guint i = 0; i < def->num_cols; ++i)
        table->m_columns.append(QString::fromUtf8(static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i))->name));
    // The definition's count, later compared with the rows actually read to detect truncation.
    table->m_rowCount = int(def->num_rows);
    table->m_file = m_path;
    // mdb_crack_row writes one MdbField per column into this buffer.
    table->d->fields.resize(int(def->num_cols));
    // Rewound so the first next() returns the first row.
    mdb_rewind_table(def);
    return table;
}

AccessJournal::Table::~Table() = default;

bool AccessJournal::Table::next(QVector<QVariant>& values)
{
    MdbTableDef* def = d->def;
    MdbHandle* mdb = d->mdb;
    if (!mdb_fetch_row(def)) {
        // For example, a table counting 120 rows that yields 97 before fetching stops throws
        // instead of ending quietly.
        if (m_read < m_rowCount)
            throw CommandError(
                QStringLiteral(
                    "%1 is cut off or damaged: its table %2 counts %3 rows, %4 of them "
                    "could be read; copy the file again from where it was kept, or let Access repair it (Compact and "
                    "Repair Database) on a copy")
                    .arg(shown(m_file), QString::fromUtf8(def->name))
                    .arg(m_rowCount)
                    .arg(m_read));
        return false;
    }
    ++m_read;
    // The row just read is still on the current page: take it apart again for each field's null flag,
    // which tells an empty text from a missing one, and for where its bytes lie.
    int start = 0;
    size_t length = 0;
    // mdb_fetch_row has already advanced cur_row past the row just read, hence the minus one.
    if (mdb_find_row(mdb, int(def->cur_row) - 1, &start, &length) != 0)
        throw CommandError(QStringLiteral("%1 is damaged: a row of %2 cannot be read")
                               .arg(shown(m_file), QString::fromUtf8(def->name)));
    MdbField* fields = d->fields.data();
    const int count = mdb_crack_row(def, start & 0x1fff, length, fields);
    // Fewer fields than columns means the row did not unpack completely.
    if (count < int(def->num_cols))
        throw CommandError(QStringLiteral("%1 is damaged: a row of %2 cannot be read")
                               .arg(shown(m_file), QString::fromUtf8(def->name)));

    // Resets every slot to an invalid QVariant, so a NULL field simply stays unset.
    values.fill(QVariant(), int(def->num_cols));
    for (int i = 0; i < int(def->num_cols); ++i) {
        const MdbField& field = fields[i];
        // Fields are placed by colnum, not loop order, so values follow columns() order.
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, field.colnum));
        const int at = field.colnum;
        // A yes/no value is kept in the null flag itself.
        if (column->col_type == MDB_BOOL) {
            values[at] = !field.is_null;
            continue;
        }
        if (field.is_null)
            continue;
        // Start of the field in the current page buffer; the memo branch reads the memo's length
        // from here.
        const unsigned char* bytes = mdb->pg_buf + field.start;
        switch (column->col_type) {
        case MDB_BYTE:
            values[at] = qlonglong(mdb_get_byte(mdb->pg_buf, field.start));
            break;
        case MDB_INT:
            // Cast to qint16 so a stored value such as 0xFFFF becomes -1, not 65535.
            values[at] = qlonglong(qint16(mdb_get_int16(mdb->pg_buf, field.start)));
            break;
        case MDB_LONGINT:
            values[at] = qlonglong(qint32(mdb_get_int32(mdb->pg_buf, field.start)));
            break;
        case MDB_DATETIME:
            values[at] = jetDate(mdb_get_double(mdb->pg_buf, field.start));
            break;
        case MDB_FLOAT:
            values[at] = double(mdb_get_single(mdb->pg_buf, field.start));
            break;
        case MDB_DOUBLE:
            values[at] = mdb_get_double(mdb->pg_buf, field.start);
            break;
        case MDB_TEXT:
        case MDB_MEMO: {
            // A 100-byte text gets max(16384, 216) = 16384; a 20000-byte memo gets 40016.
            size_t room = MinimumTextRoom;
            if (column->col_type == MDB_MEMO && field.siz >= MDB_MEMO_OVERHEAD) {
                // The memo's own length (without its flag bits) decides the room its text needs.
                const quint32 memoBytes = quint32(mdb_get_int32(const_cast<unsigned char*>(bytes), 0)) & 0x3fffffffu;
                room = std::max(room, size_t(memoBytes) * 2 + 16);
            } else {
                room = std::max(room, size_t(field.siz) * 2 + 16);
            }
            // The converted string's buffer size is set before each text conversion.
            mdb_set_bind_size(mdb, room);
            char* text = mdb_col_to_string(mdb, mdb->pg_buf, field.start, column->col_type, field.siz);
            // NULL was skipped above, so a null or empty result here is a present but empty text
            // and becomes an empty string.
            values[at] = text && *text ? QString::fromUtf8(text) : QStringLiteral("");
            g_free(text);
            break;
        }
        default: {
            // Other types use libmdb's string form; a null result becomes an empty string.
            char* text = mdb_col_to_string(mdb, mdb->pg_buf, field.start, column->col_type, field.siz);
            values[at] = QString::fromUtf8(text ? text : "");
            g_free(text);
            break;
        }
        }
    }
    return true;
}
