#include "Database.h"
#include "DbError.h"
#include "Dialect.h"
#include "Schema.h"
#include "WorkstationRights.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <libpq-fe.h>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <poll.h>
#endif

#include <cstdlib>
#include <memory>

namespace {

const char* const DateFormat = "yyyy-MM-dd HH:mm:ss";

// Type OIDs of the built-in types (pg_type.h); fixed across server versions.
enum : Oid {
    BoolOid = 16,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    TextOid = 25,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    BpcharOid = 1042,
    VarcharOid = 1043,
    DateOid = 1082,
    TimestampOid = 1114,
    TimestamptzOid = 1184,
    NumericOid = 1700,
    ByteaOid = 17,
};

// How long a statement waits for a row or table another connection holds locked (the act number
// counter above all) before it is refused: a workstation is never frozen for as long as another one
// keeps its lock.
const char* const LockTimeout = "5s";
// The server's code of that refusal.
const char* const LockNotAvailable = "55P03";

// The server gives names in lower case; the program uses them as the layout spells them.
QString spelling(const char* name)
{
    return Schema::columnSpelling(QString::fromUtf8(name));
}

ColumnInfo columnFromType(const QString& name, Oid type, int modifier)
{
    ColumnInfo c;
    c.name = name;
    switch (type) {
    case BoolOid:
        c.kind = ColumnKind::Boolean;
        break;
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
        c.kind = ColumnKind::Integer;
        break;
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        c.kind = ColumnKind::Float;
        break;
    case TextOid:
        c.kind = ColumnKind::LongText;
        break;
    case BpcharOid:
    case VarcharOid:
        // The modifier of a character type is its length plus the four bytes of the length word.
        if (modifier > 4) {
            c.kind = ColumnKind::LimitedText;
            c.length = modifier - 4;
        } else {
            c.kind = ColumnKind::LongText;
        }
        break;
    case DateOid:
    case TimestampOid:
    case TimestamptzOid:
        c.kind = ColumnKind::DateTime;
        break;
    default:
        c.kind = ColumnKind::Other;
    }
    return c;
}

QString typeName(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::LimitedText:
    case ColumnKind::LongText:
        return QStringLiteral("text");
    case ColumnKind::Integer:
        return QStringLiteral("integer");
    case ColumnKind::Float:
        return QStringLiteral("double precision");
    case ColumnKind::Boolean:
        return QStringLiteral("boolean");
    case ColumnKind::DateTime:
        return QStringLiteral("timestamp");
    case ColumnKind::Other:
        break;
    }
    return QString();
}

PGconn* handleOf(Database& db)
{
    const QVariant v = db.connection().driver()->handle();
    // The driver names the pointer by the type's C struct name or by its libpq alias.
    if (v.isValid() && (qstrcmp(v.typeName(), "PGconn*") == 0 || qstrcmp(v.typeName(), "pg_conn*") == 0)) {
        PGconn* h = *static_cast<PGconn* const*>(v.constData());
        if (h)
            return h;
    }
    throw DbError(QStringLiteral("Нет соединения с базой данных"));
}

// The server's message without what may hold a statement's values: only the first line of its report is
// kept (the DETAIL line of a refused row lists the row), and a value the server quotes as not readable
// ('invalid input syntax for type integer: "..."') is left out.
QString withoutValues(const QString& message)
{
    QString text = message.section(QLatin1Char('\n'), 0, 0).trimmed();
    static const QRegularExpression quotedValue(QStringLiteral("^(.*(?:syntax|value) for type [^:]+):\\s*\".*$"),
                                                QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = quotedValue.match(text);
    if (m.hasMatch())
        text = m.captured(1);
    return text;
}

QString errorText(PGconn* conn, const PGresult* result)
{
    const char* message = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (message && *message) {
        // As the driver reports it: severity, the message, and the server's error code for whoever looks it up.
        const char* severity = PQresultErrorField(result, PG_DIAG_SEVERITY);
        const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        QString text = withoutValues(QString::fromUtf8(message));
        if (severity)
            text.prepend(QString::fromUtf8(severity) + QStringLiteral(":  "));
        if (code && *code)
            text += QStringLiteral(" (%1)").arg(QString::fromLatin1(code));
        return text;
    }
    return withoutValues(QString::fromUtf8(PQerrorMessage(conn)));
}

DbError::Cause causeOfCode(const QByteArray& code)
{
    if (code == LockNotAvailable)
        return DbError::Cause::Locked;
    // Class 08 (connection exception) and the server shutting down or restarting (57P01 to 57P03).
    if (code.startsWith("08") || code == "57P01" || code == "57P02" || code == "57P03")
        return DbError::Cause::ConnectionLost;
    return DbError::Cause::Other;
}

struct ResultDeleter
{
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// "?" placeholders become $1, $2, ... outside quoted text, as the server's own protocol wants them.
QByteArray numberedPlaceholders(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    QChar quote;
    for (const QChar ch : sql) {
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            out.append(ch);
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
            out.append(ch);
        } else if (ch == QLatin1Char('?')) {
            out.append(QLatin1Char('$') + QString::number(++n));
        } else {
            out.append(ch);
        }
    }
    return out.toUtf8();
}

// The values of a statement in the server's text form, each apart from the statement; bytes go as they are.
class BoundValues
{
public:
    BoundValues(const Dialect& dialect, const QVariantList& params)
        : m_texts(size_t(params.size()))
        , m_values(size_t(params.size()), nullptr)
        , m_lengths(size_t(params.size()), 0)
        , m_formats(size_t(params.size()), 0)
    {
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& raw = params.at(i);
            const size_t at = size_t(i);
            if (isNull(raw))
                continue;
            if (raw.typeId() == QMetaType::QByteArray) {
                m_texts[at] = raw.toByteArray();
                m_formats[at] = 1;
            } else {
                const QVariant v = dialect.toDb(raw);
                if (isNull(v))
                    continue;
                m_texts[at] = v.typeId() == QMetaType::Double ? QByteArray::number(v.toDouble(), 'g', 17)
                                                              : v.toString().toUtf8();
            }
            m_values[at] = m_texts[at].constData();
            m_lengths[at] = int(m_texts[at].size());
        }
    }
    int count() const { return int(m_values.size()); }
    const char* const* values() const { return m_values.data(); }
    const int* lengths() const { return m_lengths.data(); }
    const int* formats() const { return m_formats.data(); }

private:
    // As the engines' drivers take it: a null text, date or byte string is NULL, as is a value of no type.
    static bool isNull(const QVariant& v)
    {
        if (!v.isValid() || v.isNull())
            return true;
        switch (v.typeId()) {
        case QMetaType::QString:
            return v.toString().isNull();
        case QMetaType::QByteArray:
            return v.toByteArray().isNull();
        case QMetaType::QDateTime:
            return v.toDateTime().isNull();
        case QMetaType::QDate:
            return v.toDate().isNull();
        default:
            return false;
        }
    }

    std::vector<QByteArray> m_texts;
    std::vector<const char*> m_values;
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
};

// The rows (or the count of changed rows) of a statement run with bound values, read the way the driver's
// own results are read: QSqlQuery::next(), value(), record(), numRowsAffected().
class BoundResult final : public QSqlResult
{
public:
    BoundResult(const QSqlDriver* driver, PGresult* result)
        : QSqlResult(driver)
        , m_result(result)
    {
        setActive(true);
        setSelect(PQresultStatus(result) == PGRES_TUPLES_OK);
        setAt(QSql::BeforeFirstRow);
    }
    ~BoundResult() override { PQclear(m_result); }
    BoundResult(const BoundResult&) = delete;
    BoundResult& operator=(const BoundResult&) = delete;

    const PGresult* result() const { return m_result; }

protected:
    QVariant data(int field) override
    {
        if (!inRange(field))
            return QVariant();
        const int row = at();
        const Oid type = PQftype(m_result, field);
        if (PQgetisnull(m_result, row, field))
            return QVariant(QMetaType(metaTypeOf(type)));
        const char* t = PQgetvalue(m_result, row, field);
        const int length = PQgetlength(m_result, row, field);
        switch (type) {
        case BoolOid:
            return t[0] == 't';
        case Int2Oid:
        case Int4Oid:
            return int(std::strtol(t, nullptr, 10));
        case Int8Oid:
            return qlonglong(std::strtoll(t, nullptr, 10));
        case OidOid:
            return uint(std::strtoul(t, nullptr, 10));
        case Float4Oid:
        case Float8Oid:
        case NumericOid:
            return QByteArray::fromRawData(t, length).toDouble();
        case DateOid:
            return QDate::fromString(QString::fromLatin1(t, length), Qt::ISODate);
        case TimestampOid:
        case TimestamptzOid:
            return DateKey::toDateTime(DateKey::fromIsoText(t, length));
        case ByteaOid: {
            size_t size = 0;
            unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(t), &size);
            const QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(size));
            PQfreemem(bytes);
            return out;
        }
        default:
            return QString::fromUtf8(t, length);
        }
    }
    bool isNull(int field) override { return !inRange(field) || PQgetisnull(m_result, at(), field); }
    bool reset(const QString&) override { return false; }
    bool fetch(int row) override
    {
        if (row < 0 || row >= PQntuples(m_result))
            return false;
        setAt(row);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override { return fetch(PQntuples(m_result) - 1); }
    int size() override { return isSelect() ? PQntuples(m_result) : -1; }
    int numRowsAffected() override { return std::atoi(PQcmdTuples(m_result)); }
    QSqlRecord record() const override
    {
        QSqlRecord rec;
        for (int i = 0; i < PQnfields(m_result); ++i)
            rec.append(QSqlField(QString::fromUtf8(PQfname(m_result, i)), QMetaType(metaTypeOf(PQftype(m_result, i)))));
        return rec;
    }

private:
    bool inRange(int field) const
    {
        return at() >= 0 && at() < PQntuples(m_result) && field >= 0 && field < PQnfields(m_result);
    }
    static int metaTypeOf(Oid type)
    {
        switch (type) {
        case BoolOid:
            return QMetaType::Bool;
        case Int2Oid:
        case Int4Oid:
            return QMetaType::Int;
        case Int8Oid:
            return QMetaType::LongLong;
        case OidOid:
            return QMetaType::UInt;
        case Float4Oid:
        case Float8Oid:
        case NumericOid:
            return QMetaType::Double;
        case DateOid:
            return QMetaType::QDate;
        case TimestampOid:
        case TimestamptzOid:
            return QMetaType::QDateTime;
        case ByteaOid:
            return QMetaType::QByteArray;
        default:
            return QMetaType::QString;
        }
    }

    PGresult* m_result;
};

// Whether the socket has something to read (a message or the end of the stream), without waiting.
int pollSocket(int socket)
{
#ifdef Q_OS_WIN
    WSAPOLLFD p{};
    p.fd = SOCKET(socket);
    p.events = POLLRDNORM;
    return WSAPoll(&p, 1, 0);
#else
    pollfd p{ socket, POLLIN, 0 };
    return ::poll(&p, 1, 0);
#endif
}

class PostgresDialect final : public Dialect
{
public:
    QString name() const override { return QStringLiteral("PostgreSQL"); }
    QString driverName() const override { return QStringLiteral("QPSQL"); }

    // The connection parameters are already set on db (ServerConnection). The program's database password
    // setting is not used: a server's password comes from the libpq password or service file.
    bool open(QSqlDatabase& db, const QString&, const QString&) override
    {
        if (!db.open())
            return false;
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT 1")) || !probe.next()) {
            db.close();
            return false;
        }
        QSqlQuery settings(db);
        if (!settings.exec(QStringLiteral("SET lock_timeout = '%1'").arg(QLatin1String(LockTimeout)))) {
            db.close();
            return false;
        }
        return true;
    }

    QVariant toDb(const QVariant& value) const override
    {
        switch (value.typeId()) {
        // Times are the wall-clock times of the workstation, as in the journal file: timestamps
        // without a zone, written out as text so the driver does not move them to UTC.
        case QMetaType::QDateTime:
            return value.toDateTime().isValid() ? QVariant(value.toDateTime().toString(QLatin1String(DateFormat)))
                                                : QVariant(QMetaType(QMetaType::QString));
        case QMetaType::QDate:
            return value.toDate().isValid() ? QVariant(value.toDate().startOfDay().toString(QLatin1String(DateFormat)))
                                            : QVariant(QMetaType(QMetaType::QString));
        // Numbers and truth values go as text of no declared type: the server reads it as whatever the
        // column is, so 1 fits a yes/no column as well as a number column (as it does in the file).
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return value.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(value.toString());
        case QMetaType::Double:
        case QMetaType::Float:
            return value.isNull() ? QVariant(QMetaType(QMetaType::QString))
                                  : QVariant(QString::number(value.toDouble(), 'g', 17));
        default:
            return value;
        }
    }

    QVariant fromDb(const QVariant& value, ColumnKind kind) const override
    {
        if (value.isNull())
            return value;
        switch (kind) {
        case ColumnKind::DateTime: {
            // The driver reads a timestamp without zone as local time, which is how it was written.
            if (value.typeId() == QMetaType::QDateTime) {
                const QDateTime dt = value.toDateTime();
                return dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
            }
            const QByteArray text = value.toString().toLatin1();
            return DateKey::toDateTime(DateKey::fromIsoText(text.constData(), int(text.size())));
        }
        case ColumnKind::Integer:
            return value.toLongLong();
        case ColumnKind::Boolean:
            if (value.typeId() == QMetaType::QString)
                return value.toString().startsWith(QLatin1Char('t')) || value.toString() == QLatin1String("1");
            return value.toBool();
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
        const PGresult* result = nullptr;
        if (const auto* bound = dynamic_cast<const BoundResult*>(query.result())) {
            result = bound->result();
        } else if (const QSqlResult* r = query.result()) {
            const QVariant h = r->handle();
            if (h.isValid() && (qstrcmp(h.typeName(), "PGresult*") == 0 || qstrcmp(h.typeName(), "pg_result*") == 0))
                result = *static_cast<PGresult* const*>(h.constData());
        }
        for (int i = 0; i < rec.count(); ++i) {
            const QString name = Schema::columnSpelling(rec.fieldName(i));
            if (result && i < PQnfields(result))
                columns.append(columnFromType(name, PQftype(result, i), PQfmod(result, i)));
            else
                columns.append(ColumnInfo{ name, ColumnKind::Other, 0 });
        }
        return columns;
    }

    // Rows come one at a time from the server, so a journal of 200,000 acts is never held twice.
    void fetch(Database& db, const QString& sql, const QVariantList& params, RowSink& sink) override
    {
        db.ensureConnected();
        PGconn* conn = handleOf(db);
        const QByteArray statement = numberedPlaceholders(sql);
        const BoundValues values(*this, params);
        if (!PQsendQueryParams(conn, statement.constData(), values.count(), nullptr, values.values(), values.lengths(),
                               values.formats(), 0)) {
            db.throwIfConnectionLost();
            throw DbError(errorText(conn, nullptr));
        }
        PQsetSingleRowMode(conn);

        QString error;
        DbError::Cause cause = DbError::Cause::Other;
        bool described = false;
        ColumnList columns;
        while (Result r{ PQgetResult(conn) }) {
            const ExecStatusType status = PQresultStatus(r.get());
            if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE) {
                if (error.isEmpty()) {
                    error = errorText(conn, r.get());
                    cause = causeOfCode(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE));
                }
                continue; // the rest of the results must still be read off the connection
            }
            if (!error.isEmpty())
                continue;
            if (!described && (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK)) {
                const int n = PQnfields(r.get());
                for (int i = 0; i < n; ++i)
                    columns.append(
                        columnFromType(spelling(PQfname(r.get(), i)), PQftype(r.get(), i), PQfmod(r.get(), i)));
                sink.setColumns(columns);
                described = true;
            }
            if (status != PGRES_SINGLE_TUPLE)
                continue;
            try {
                readRow(r.get(), columns, sink);
            } catch (const DbError& e) {
                error = e.text();
            }
        }
        if (!error.isEmpty()) {
            db.throwIfConnectionLost(cause == DbError::Cause::ConnectionLost);
            throw DbError(error, cause);
        }
        if (!described)
            throw DbError(QStringLiteral("Запрос не вернул строк: %1").arg(sql));
    }

    bool bindsValues() const override { return true; }

    // The driver would spell the values into the statement's text (PREPARE ... EXECUTE with literals),
    // and from there into the server's log and its error messages: they go apart from it instead.
    QSqlQuery runBound(Database& db, const QString& sql, const QVariantList& params) override
    {
        PGconn* conn = handleOf(db);
        const QByteArray statement = numberedPlaceholders(sql);
        const BoundValues values(*this, params);
        Result r{ PQexecParams(conn, statement.constData(), values.count(), nullptr, values.values(), values.lengths(),
                               values.formats(), 0) };
        const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const QString text = errorText(conn, r.get());
            const DbError::Cause cause
                = r ? causeOfCode(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE)) : DbError::Cause::Other;
            throw DbError(text, cause);
        }
        return QSqlQuery(new BoundResult(db.connection().driver(), r.release()));
    }

    bool connectionLost(Database& db) override
    {
        const QVariant v = db.connection().driver()->handle();
        if (!v.isValid() || (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
            return false;
        PGconn* conn = *static_cast<PGconn* const*>(v.constData());
        if (!conn || PQstatus(conn) == CONNECTION_BAD)
            return true;
        // An idle connection gets nothing from the server unless it is going away: a server that shuts
        // down or restarts says so and closes the socket. What came is read; libpq then knows.
        const int socket = PQsocket(conn);
        if (socket < 0)
            return true;
        int ready = pollSocket(socket);
        // The server's farewell and the end of the stream may come in two reads.
        for (int reads = 0; ready > 0 && reads < 8; ++reads) {
            if (!PQconsumeInput(conn) || PQstatus(conn) == CONNECTION_BAD)
                return true;
            ready = pollSocket(socket);
        }
        return PQstatus(conn) == CONNECTION_BAD;
    }

    QString messageOf(const QSqlError& error) const override
    {
        const QString text = withoutValues(error.databaseText());
        if (text.isEmpty())
            return error.driverText();
        return error.nativeErrorCode().isEmpty() ? text : text + QStringLiteral(" (%1)").arg(error.nativeErrorCode());
    }

    DbError::Cause causeOf(const QSqlError& error) const override
    {
        return causeOfCode(error.nativeErrorCode().toLatin1());
    }

    qint64 insertRow(Database& db, const QString& table, const QStringList& columns,
                     const QVariantList& values) override
    {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks.append(QStringLiteral("?"));
        const QString sql = columns.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING ID").arg(table)
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING ID")
                  .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        QSqlQuery q = db.run(sql, values);
        if (!q.next())
            throw DbError(QStringLiteral("Новая строка таблицы %1 не получила ID").arg(table));
        return q.value(0).toLongLong();
    }

    void addTextColumn(Database& db, const QString& table, const QString& column, int length) override
    {
        db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 varchar(%3)").arg(table, column).arg(length));
    }

    // The server changes a column's type in place, keeping rows, IDs and indexes.
    void widenToLongText(Database& db, const QString& table, const QStringList& columns) override
    {
        QStringList changes;
        for (const QString& c : columns)
            changes.append(QStringLiteral("ALTER COLUMN %1 TYPE text").arg(c));
        db.exec(QStringLiteral("ALTER TABLE %1 %2").arg(table, changes.join(QStringLiteral(", "))));
    }

    void beginWriteTransaction(Database& db) override
    {
        // Other connections keep reading; the writer's own row locks (see lockForUpdate) keep two
        // writers of one value apart.
        db.exec(QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED"));
    }

    QString lockForUpdate(const QString& select) const override { return select + QStringLiteral(" FOR UPDATE"); }

    void createSchema(Database& db) override
    {
        for (const Schema::TableDef& t : Schema::tables()) {
            QStringList defs;
            if (t.hasId)
                defs.append(QStringLiteral("ID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
            for (const ColumnInfo& c : t.columns)
                defs.append(c.name + QLatin1Char(' ') + typeName(c.kind));
            db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(t.name, defs.join(QStringLiteral(", "))));
        }
        db.exec(QStringLiteral("CREATE INDEX ActsCreateDate ON Acts (CreateDate, ID)"));
    }

    void moveIdentityPastRows(Database& db, const QString& table) override
    {
        // The next ID the server hands out follows the highest one already there. The sequence is set to
        // that ID as used rather than to the one after it, so a table whose highest ID is the largest
        // 32-bit number is still taken (only a new row there is refused).
        db.run(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, 'id'), GREATEST(COALESCE(MAX(ID), 0), 1), "
                              "COALESCE(MAX(ID), 0) >= 1) FROM %1")
                   .arg(table),
               { table.toLower() });
    }

    QString tableWithoutRights(Database& db, bool* missing) override
    {
        *missing = false;
        for (const WorkstationRights::TableRights& t : WorkstationRights::tables()) {
            // The table as the program's statements name it (search path, case folded).
            QStringList held;
            for (const QString& privilege : t.privileges)
                held.append(QStringLiteral("has_table_privilege(r, '%1')").arg(privilege));
            QSqlQuery q = db.run(QStringLiteral("SELECT r IS NOT NULL, %1 FROM (SELECT to_regclass(?) AS r) AS t")
                                     .arg(held.join(QStringLiteral(", "))),
                                 { t.table });
            if (!q.next())
                throw DbError(QStringLiteral("Нет ответа о правах на таблицу %1").arg(t.table));
            if (!q.value(0).toBool()) {
                *missing = true;
                return t.table;
            }
            for (int i = 1; i <= t.privileges.size(); ++i) {
                if (!q.value(i).toBool())
                    return t.table;
            }
        }
        return QString();
    }

    void grantWorkstationRights(Database& db, const QString& role) override
    {
        if (role.trimmed().isEmpty() || role.contains(QChar(0)))
            throw DbError(QStringLiteral("the role name is empty or holds a NUL character"));
        // The server reads the name public, quoted or not, as every role there is.
        if (role == QLatin1String("public"))
            throw DbError(QStringLiteral("'public' stands for every role of the server; name the workstations' role"));
        PGconn* conn = handleOf(db);
        const QByteArray name = role.toUtf8();
        char* escaped = PQescapeIdentifier(conn, name.constData(), size_t(name.size()));
        if (!escaped)
            throw DbError(errorText(conn, nullptr));
        const QString grantee = QString::fromUtf8(escaped);
        PQfreemem(escaped);
        for (const WorkstationRights::TableRights& t : WorkstationRights::tables())
            db.exec(
                QStringLiteral("GRANT %1 ON %2 TO %3").arg(t.privileges.join(QStringLiteral(", ")), t.table, grantee));
    }

    QStringList tableNames(Database& db) override
    {
        QStringList names;
        QSqlQuery q
            = db.run(QStringLiteral("SELECT tablename FROM pg_catalog.pg_tables WHERE schemaname = current_schema()"));
        while (q.next())
            names.append(q.value(0).toString());
        return names;
    }

private:
    static void readRow(const PGresult* r, const ColumnList& columns, RowSink& sink)
    {
        sink.beginRow();
        for (int i = 0; i < columns.size(); ++i) {
            if (PQgetisnull(r, 0, i)) {
                sink.setNull(i);
                continue;
            }
            const char* t = PQgetvalue(r, 0, i);
            const int length = PQgetlength(r, 0, i);
            switch (columns.at(i).kind) {
            case ColumnKind::Integer:
                sink.setInteger(i, std::strtoll(t, nullptr, 10));
                break;
            case ColumnKind::Boolean:
                sink.setInteger(i, t[0] == 't' ? 1 : 0);
                break;
            case ColumnKind::Float:
                sink.setFloat(i, QByteArray::fromRawData(t, length).toDouble());
                break;
            case ColumnKind::DateTime:
                sink.setDateKey(i, DateKey::fromIsoText(t, length));
                break;
            default:
                sink.setUtf8(i, t, length);
            }
        }
        sink.endRow();
    }
};

} // namespace

std::unique_ptr<Dialect> makePostgresDialect()
{
    return std::make_unique<PostgresDialect>();
}
