/*
 * Implements the Dialect interface for SQLite files, partly through Qt's QSQLITE driver and partly
 * through the sqlite3 C API on the same connection, reached via the driver's handle. Column kinds
 * come from each column's declared type (columnFromDecl). These kinds steer value conversion in
 * toDb and fromDb, and the streaming fetch that feeds a RowSink straight from sqlite3 statements.
 * Schema work covers creating the layout from Schema::tables(), adding a text column, and
 * rebuilding a table to widen its text columns. Transactions are tuned for several processes on
 * one file: a busy timeout, immediate write transactions, deferred start and a read-only test per
 * statement.
 */
#include "Database.h"
#include "DbError.h"
#include "Dialect.h"
#include "Schema.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

namespace {

// Dates are stored as zero-padded text to the second, so sorting the text sorts by time.
const char* const DateFormat = "yyyy-MM-dd HH:mm:ss";

// Kind of a column from the type it was declared with. Text with a length ("TEXT(50)", "VARCHAR(255)")
// is the limited text the upgrade widens; SQLite itself never enforces that length.
ColumnInfo columnFromDecl(const QString& name, const QString& declared)
{
    ColumnInfo c;
    c.name = name;
    // Matching is by substring on the upper-cased declaration, and the order of the tests decides.
    // "DATETIME" contains no text word and becomes DateTime. "VARCHAR(255)" hits CHAR first and,
    // having a length, becomes LimitedText with length 255.
    const QString t = declared.trimmed().toUpper();
    static const QRegularExpression lengthRe(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    const auto isAny = [&t](std::initializer_list<const char*> words) {
        for (const char* w : words) {
            if (t.contains(QLatin1String(w)))
                return true;
        }
        return false;
    };
    // A column with no declared type, such as an expression in a SELECT, is Other.
    if (t.isEmpty()) {
        c.kind = ColumnKind::Other;
    } else if (isAny({ "CHAR", "TEXT", "CLOB", "MEMO", "STRING" })) {
        const QRegularExpressionMatch m = lengthRe.match(t);
        if (m.hasMatch()) {
            c.kind = ColumnKind::LimitedText;
            c.length = m.captured(1).toInt();
        } else {
            c.kind = ColumnKind::LongText;
        }
    } else if (isAny({ "DATE", "TIME" })) {
        c.kind = ColumnKind::DateTime;
    } else if (isAny({ "BOOL", "BIT", "YESNO", "LOGICAL" })) {
        c.kind = ColumnKind::Boolean;
    } else if (t.contains(QLatin1String("INT")) || t == QLatin1String("COUNTER")
               || t == QLatin1String("AUTOINCREMENT")) {
        c.kind = ColumnKind::Integer;
    } else if (isAny({ "REAL", "FLOA", "DOUB", "NUMERIC", "DECIMAL", "CURRENCY", "MONEY" })) {
        c.kind = ColumnKind::Float;
    } else {
        c.kind = ColumnKind::Other;
    }
    return c;
}

// Both text kinds are created as plain TEXT, so new tables never have the limited text the upgrade
// looks for. Other gives an empty type name.
QString typeName(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::LimitedText:
    case ColumnKind::LongText:
        return QStringLiteral("TEXT");
    case ColumnKind::Integer:
        return QStringLiteral("INTEGER");
    case ColumnKind::Float:
        return QStringLiteral("REAL");
    case ColumnKind::Boolean:
        return QStringLiteral("BOOLEAN");
    case ColumnKind::DateTime:
        return QStringLiteral("DATETIME");
    case ColumnKind::Other:
        break;
    }
    return QString();
}

sqlite3* handleOf(Database& db)
{
    // The driver's handle holds the sqlite3 pointer only when its type name matches. Any other
    // handle, or a null pointer from a closed connection, ends in the "no connection" error.
    const QVariant v = db.connection().driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) {
        sqlite3* h = *static_cast<sqlite3* const*>(v.constData());
        if (h)
            return h;
    }
    throw DbError(QStringLiteral("Нет соединения с базой данных"));
}

// Owns one prepared sqlite3 statement for a scope and finalises it on destruction. Copying is
// deleted, so the statement is finalised only once. Prepare, bind and step errors throw DbError
// with the engine's message.
class Statement
{
public:
    Statement(sqlite3* db, const QString& sql)
        : m_db(db)
    {
        const QByteArray utf8 = sql.toUtf8();
        // On failure the constructor throws, so the destructor never runs for this object.
        if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const QVariant& v)
    {
        int rc;
        // Indexes are 1-based, as in sqlite3. Null or invalid variants bind NULL; integers and
        // booleans bind as 64-bit integers (true gives 1); floats bind as doubles; everything else
        // binds as UTF-8 text.
        if (v.isNull() || !v.isValid()) {
            rc = sqlite3_bind_null(m_stmt, index);
        } else {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(m_stmt, index, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_stmt, index, v.toDouble());
                break;
            default: {
                const QByteArray utf8 = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because utf8 is
                // destroyed at the end of this block.
                rc = sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    }

    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        // Returns true for each row and false once the statement is done. Any other result code
        // throws.
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    }

    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

class SqliteDialect final : public Dialect
{
public:
    QString name() const override { return QStringLiteral("SQLite"); }
    QString driverName() const override { return QStringLiteral("QSQLITE"); }

    bool open(QSqlDatabase& db, const QString& target, const QString&) override
    {
        // SQLite takes no password; the setting is simply not used here.
        db.setDatabaseName(target);
        // Another workstation process may hold a write lock for a moment: wait rather than fail.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            return false;
        // A larger page cache keeps the journal's walk along its date index from reading pages twice.
        QSqlQuery pragma(db);
        // A negative cache_size is in kibibytes, so -16384 asks for 16 MiB of page cache.
        pragma.exec(QStringLiteral("PRAGMA cache_size=-16384"));
        // Write-ahead logging: readers (a journal being reopened, the settings window reading) never hold
        // up a writer, and a commit costs one flush to disk instead of several. It needs every program on
        // one computer (several workstations share a server database instead); where the folder cannot
        // take the log file the engine stays in its rollback journal.
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        // A damaged file opens but cannot be read; treat it as not opened.
        QSqlQuery probe(db);
        // If this first read of the file fails, the connection is closed so that it is not left
        // open on a file that cannot be read.
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !probe.next()) {
            db.close();
            return false;
        }
        return true;
    }

    QVariant toDb(const QVariant& value) const override
    {
        switch (value.typeId()) {
        case QMetaType::QDateTime:
            // An invalid date becomes a null string rather than an empty one, so it binds as NULL.
            // A QDate is stored as its midnight in the same text form.
            return value.toDateTime().isValid() ? QVariant(value.toDateTime().toString(QLatin1String(DateFormat)))
                                                : QVariant(QMetaType(QMetaType::QString));
        case QMetaType::QDate:
            return value.toDate().isValid() ? QVariant(value.toDate().startOfDay().toString(QLatin1String(DateFormat)))
                                            : QVariant(QMetaType(QMetaType::QString));
        case QMetaType::Bool:
            // Booleans are stored as 1 or 0.
            return value.toBool() ? 1 : 0;
        default:
            return value;
        }
    }

    QVariant fromDb(const QVariant& value, ColumnKind kind) const override
    {
        // NULL passes through unchanged for every kind.
        if (value.isNull())
            return value;
        switch (kind) {
        case ColumnKind::DateTime: {
            // A value the driver already gives as a QDateTime passes through. Text is converted
            // through DateKey::fromIsoText.
            if (value.typeId() == QMetaType::QDateTime)
                return value;
            const QByteArray text = value.toString().toLatin1();
            return DateKey::toDateTime(DateKey::fromIsoText(text.constData(), int(text.size())));
        }
        case ColumnKind::Integer:
            return value.toLongLong();
        case ColumnKind::Boolean:
            return value.toLongLong() != 0;
        case ColumnKind::Float:
            return value.toDouble();
        case ColumnKind::LimitedText:
        case ColumnKind::LongText:
            return value.toString();
        case ColumnKind::Other:
            break;
        }
        return value;
    }

    ColumnList describe(const QSqlQuery& query) const override
    {
        ColumnList columns;
        const QSqlRecord rec = query.record();
        sqlite3_stmt* stmt = nullptr;
        // The statement handle is used only for the declared types. When it is missing or of
        // another type, or a field lies past the statement's columns, decl stays empty and the
        // column becomes Other.
        if (const QSqlResult* r = query.result()) {
            const QVariant h = r->handle();
            if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
                stmt = *static_cast<sqlite3_stmt* const*>(h.constData());
        }
        for (int i = 0; i < rec.count(); ++i) {
            QString decl;
            if (stmt && i < sqlite3_column_count(stmt)) {
                if (const char* d = sqlite3_column_decltype(stmt, i))
                    decl = QString::fromUtf8(d);
            }
            columns.append(columnFromDecl(rec.fieldName(i), decl));
        }
        return columns;
    }

    void fetch(Database& db, const QString& sql, const QVariantList& params, RowSink& sink) override
    {
        // Bypasses QSqlQuery: the statement is prepared and stepped through the C API, and each
        // cell goes to the sink by its kind without a QVariant per cell.
        Statement st(handleOf(db), sql);
        for (int i = 0; i < params.size(); ++i)
            st.bind(i + 1, toDb(params.at(i)));
        sqlite3_stmt* s = st.get();
        const int n = sqlite3_column_count(s);
        ColumnList columns;
        columns.reserve(n);
        for (int i = 0; i < n; ++i) {
            const char* decl = sqlite3_column_decltype(s, i);
            columns.append(columnFromDecl(QString::fromUtf8(sqlite3_column_name(s, i)),
                                          decl ? QString::fromUtf8(decl) : QString()));
        }
        // The columns are given once, before any row, and their kinds decide which sink call each
        // cell gets.
        sink.setColumns(columns);
        while (st.step()) {
            sink.beginRow();
            for (int i = 0; i < n; ++i) {
                const int type = sqlite3_column_type(s, i);
                // A NULL cell is reported as null whatever its column's kind.
                if (type == SQLITE_NULL) {
                    sink.setNull(i);
                    continue;
                }
                switch (columns.at(i).kind) {
                case ColumnKind::Integer:
                case ColumnKind::Boolean:
                    sink.setInteger(i, sqlite3_column_int64(s, i));
                    break;
                case ColumnKind::Float:
                    sink.setFloat(i, sqlite3_column_double(s, i));
                    break;
                case ColumnKind::DateTime: {
                    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
                    // Date cells go to the sink as a DateKey parsed from the text bytes. Text and
                    // all other kinds go as raw UTF-8 with their byte length.
                    sink.setDateKey(i, DateKey::fromIsoText(t, sqlite3_column_bytes(s, i)));
                    break;
                }
                default: {
                    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
                    sink.setUtf8(i, t, sqlite3_column_bytes(s, i));
                }
                }
            }
            sink.endRow();
        }
    }

    qint64 insertRow(Database& db, const QString& table, const QStringList& columns,
                     const QVariantList& values) override
    {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks.append(QStringLiteral("?"));
        // With no columns, the statement inserts a row of defaults, which still takes a new ID.
        const QString sql = columns.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        QSqlQuery q = db.run(sql, values);
        return q.lastInsertId().toLongLong();
    }

    void addTextColumn(Database& db, const QString& table, const QString& column, int length) override
    {
        // The length is only declared; SQLite does not enforce it. columnFromDecl reads it back as
        // LimitedText.
        db.exec(QStringLiteral("ALTER TABLE %1 ADD %2 TEXT(%3)").arg(table, column).arg(length));
    }

    // SQLite cannot change a column's type in place: the table is rebuilt under the new declaration
    // in one transaction, with every row, every ID and the ID counter kept, and its indexes made again.
    void widenToLongText(Database& db, const QString& table, const QStringList& columns) override
    {
        struct Col
        {
            QString name, type, defaultValue;
            bool notNull = false;
            int pk = 0;
        };
        QVector<Col> cols;
        {
            // Each table_info row gives cid, name, declared type, notnull, default and primary-key
            // position, read here at indexes 1 to 5.
            QSqlQuery q = db.run(QStringLiteral("PRAGMA table_info(%1)").arg(table));
            while (q.next()) {
                Col c;
                c.name = q.value(1).toString();
                c.type = q.value(2).toString();
                c.notNull = q.value(3).toInt() != 0;
                // A missing default stays a null string, so no DEFAULT clause is written.
                // Otherwise the default is copied as the SQL text the table declared.
                c.defaultValue = q.value(4).isNull() ? QString() : q.value(4).toString();
                c.pk = q.value(5).toInt();
                cols.append(c);
            }
        }
        QString createSql;
        QStringList indexSql;
        {
            // The table's CREATE statement is kept only to see whether its key used AUTOINCREMENT.
            // The index statements are kept to be run again after the rebuild. Automatic indexes
            // have no sql and are left out.
            QSqlQuery q = db.run(
                QStringLiteral("SELECT type, sql FROM sqlite_master WHERE tbl_name=? AND sql IS NOT NULL"), { table });
            while (q.next()) {
                if (q.value(0).toString() == QLatin1String("table"))
                    createSql = q.value(1).toString();
                else if (q.value(0).toString() == QLatin1String("index"))
                    indexSql.append(q.value(1).toString());
            }
        }
        const bool autoIncrement = createSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);

        QStringList defs, names;
        for (const Col& c : cols) {
            QString type = c.type;
            if (columns.contains(c.name, Qt::CaseInsensitive))
                type = QStringLiteral("TEXT");
            QString def = c.name + QLatin1Char(' ') + type;
            // The column in the first primary-key position gets its key clause back, with
            // AUTOINCREMENT when the old table had it, so new rows keep being numbered the same
            // way.
            if (c.pk == 1 && cols.size() > 0)
                def += autoIncrement ? QStringLiteral(" PRIMARY KEY AUTOINCREMENT") : QStringLiteral(" PRIMARY KEY");
            if (c.notNull)
                def += QStringLiteral(" NOT NULL");
            if (!c.defaultValue.isNull())
                def += QStringLiteral(" DEFAULT ") + c.defaultValue;
            defs.append(def);
            names.append(c.name);
        }
        const QString temp = table + QStringLiteral("_widened");
        const QString nameList = names.join(QLatin1Char(','));

        // Joins a transaction the caller already has open. Only a transaction begun here is
        // committed or rolled back here.
        const bool ownTransaction = !db.inTransaction();
        if (ownTransaction)
            db.beginTransaction();
        try {
            QVariant sequence;
            // The ID counter is read before the old table is dropped, because dropping an
            // AUTOINCREMENT table removes its sqlite_sequence row.
            if (autoIncrement) {
                QSqlQuery q = db.run(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name=?"), { table });
                if (q.next())
                    sequence = q.value(0);
            }
            db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(temp, defs.join(QStringLiteral(", "))));
            // Rows are copied with their ID values, so every ID is kept, and the new counter is at
            // least the largest copied ID.
            db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(temp, nameList, table));
            db.exec(QStringLiteral("DROP TABLE %1").arg(table));
            db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(temp, table));
            // The counter is only ever raised back. An old counter of 120 with a largest remaining
            // ID of 100 gives 120 again, so IDs of deleted rows are not handed out twice.
            if (sequence.isValid())
                db.exec(QStringLiteral("UPDATE sqlite_sequence SET seq=? WHERE name=? AND seq<?"),
                        { sequence, table, sequence });
            // The old index statements run again under their old names; dropping the old table
            // removed the indexes.
            for (const QString& sql : indexSql)
                db.exec(sql);
            if (ownTransaction)
                db.commit();
        } catch (...) {
            if (ownTransaction)
                db.rollback();
            throw;
        }
    }

    // SQLITE_BUSY and SQLITE_LOCKED: another connection kept the file locked past the busy timeout.
    DbError::Cause causeOf(const QSqlError& error) const override
    {
        const QString code = error.nativeErrorCode();
        return code == QLatin1String("5") || code == QLatin1String("6") ? DbError::Cause::Locked
                                                                        : DbError::Cause::Other;
    }

    void beginWriteTransaction(Database& db) override
    {
        // BEGIN IMMEDIATE takes the write lock at once (waiting for the busy timeout), instead of failing
        // later when a reading transaction tries to become a writing one.
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    }

    // In a transaction a reader keeps its shared lock until the end, and no other program can commit a
    // write meanwhile: the settings window's transaction, open for as long as the window is, would stop
    // every act save on the other workstations. So it starts only when it first writes.
    bool defersTransactions() const override { return true; }

    bool writes(Database& db, const QString& sql) override
    {
        // Transaction control is no write of its own (BEGIN IMMEDIATE counts as one to the engine).
        static const QRegularExpression control(QStringLiteral("^\\s*(BEGIN|COMMIT|END|ROLLBACK|SAVEPOINT|RELEASE)\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
        // For any other SQL, the statement is prepared only to ask SQLite whether it is read-only.
        // It is finalised at the end of the scope without being run.
        if (control.match(sql).hasMatch())
            return false;
        Statement st(handleOf(db), sql);
        return !sqlite3_stmt_readonly(st.get());
    }

    void createSchema(Database& db) override
    {
        for (const Schema::TableDef& t : Schema::tables()) {
            QStringList defs;
            // Tables with hasId get an AUTOINCREMENT ID as their first column, so IDs of deleted
            // rows are not reused.
            if (t.hasId)
                defs.append(QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT"));
            for (const ColumnInfo& c : t.columns)
                defs.append(c.name + QLatin1Char(' ') + typeName(c.kind));
            db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(t.name, defs.join(QStringLiteral(", "))));
        }
        // Orders Acts by date and then ID, the order the journal walks along CreateDate.
        db.exec(QStringLiteral("CREATE INDEX ActsCreateDate ON Acts (CreateDate, ID)"));
    }

    QStringList tableNames(Database& db) override
    {
        QStringList names;
        // SQLite's internal tables, whose names begin with sqlite_, are left out.
        QSqlQuery q
            = db.run(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"));
        while (q.next())
            names.append(q.value(0).toString());
        return names;
    }
};

} // namespace

std::unique_ptr<Dialect> makeSqliteDialect()
{
    // The class lives in an unnamed namespace, so this factory is the only way other files obtain
    // the dialect.
    return std::make_unique<SqliteDialect>();
}
