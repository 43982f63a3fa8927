#include "Database.h"

#include "DbError.h"
#include "ServerConnection.h"

#include "platform/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <utility>

Database::Database(const QString& connectionName)
    : m_connectionName(connectionName)
{
}

Database::~Database()
{
    close();
}

bool Database::isSqliteFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray magic("SQLite format 3\0", 16);
    return f.read(16) == magic;
}

namespace {

// Why the engine cannot read the database file at path, in its own words ("database disk image is
// malformed", "file is not a database").
QString sqliteFileProblem(const QString& path)
{
    sqlite3* db = nullptr;
    QString why;
    const QByteArray name = QFile::encodeName(path);
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close(db);
    return why.isEmpty() ? QStringLiteral("the database engine cannot read the file") : why;
}

} // namespace

bool Database::open(const QString& path, const QString& password)
{
    close();
    m_lastError.clear();
    m_failureReason.clear();
    // Only a file the engine can read is tried; anything else (missing, an Access file, garbage)
    // is passed over like a missing file, and the engine is never allowed to create one.
    if (!isSqliteFile(path)) {
        m_lastError = QFileInfo::exists(path) ? QStringLiteral("not a database file") : QStringLiteral("no such file");
        return false;
    }
    m_dialect = makeSqliteDialect();
    m_db = QSqlDatabase::addDatabase(m_dialect->driverName(), m_connectionName);
    if (!m_dialect->open(m_db, path, password)) {
        m_lastError = m_db.lastError().text().trimmed();
        close();
        // A file that opens but cannot be read (cut short, a damaged header) leaves the driver with no
        // words of its own: the engine is asked directly.
        if (m_lastError.isEmpty())
            m_lastError = sqliteFileProblem(path);
        return false;
    }
    m_path = path;
    return true;
}

bool Database::openServer(const ServerConnection& server)
{
    close();
    m_lastError.clear();
    m_failureReason.clear();
    // The driver says only that it could not connect; the program's own try tells why.
    ServerConnection::Attempt attempt;
    try {
        attempt = server.tryConnect();
    } catch (const ServerConnectionError& e) {
        attempt.detail = e.text();
        attempt.reason = e.reason();
    }
    if (!attempt.connected) {
        m_lastError = attempt.detail;
        m_failureReason = attempt.reason;
        return false;
    }
    m_dialect = makePostgresDialect();
    m_db = QSqlDatabase::addDatabase(m_dialect->driverName(), m_connectionName);
    server.applyTo(m_db);
    if (!m_dialect->open(m_db, QString(), QString())) {
        // Reached a moment ago: it went away since.
        m_lastError = m_db.lastError().text();
        m_failureReason = QStringLiteral("сервер не отвечает");
        close();
        return false;
    }
    m_path = server.describe();
    return true;
}

bool Database::isServer() const
{
    return m_dialect && m_dialect->driverName() == QLatin1String("QPSQL");
}

void Database::createSchema()
{
    beginWriteTransaction();
    try {
        m_dialect->createSchema(*this);
        commit();
    } catch (const DbError&) {
        try {
            rollback();
        } catch (const DbError&) {
            // The first error is the one worth reporting.
        }
        throw;
    }
}

void Database::createSqlite(const QString& path)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("Файл '%1' уже существует").arg(path));
    // The file is made for its owner before the engine writes a byte to it; the engine gives its logs
    // (-wal, -shm, -journal) the rights of the file they belong to.
    QString why;
    if (!PrivateFiles::createEmpty(path, &why))
        throw DbError(QStringLiteral("Не удалось создать файл '%1': %2").arg(path, why));
    close();
    m_dialect = makeSqliteDialect();
    m_db = QSqlDatabase::addDatabase(m_dialect->driverName(), m_connectionName);
    m_db.setDatabaseName(path);
    if (!m_db.open()) {
        const QString error = m_db.lastError().text();
        close();
        QFile::remove(path);
        throw DbError(error);
    }
    m_path = path;
    try {
        beginTransaction();
        m_dialect->createSchema(*this);
        commit();
    } catch (const DbError&) {
        close();
        QFile::remove(path);
        throw;
    }
}

void Database::close()
{
    m_refusedStatements.clear();
    if (m_db.isValid()) {
        if (m_db.isOpen())
            m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_dialect.reset();
    m_path.clear();
    m_inTransaction = false;
    m_transactionPending = false;
    m_pendingSavepoints.clear();
}

bool Database::isOpen() const
{
    return m_dialect && m_db.isValid() && m_db.isOpen();
}

void Database::fail(const QString& what, const QString& detail) const
{
    QString text = detail.trimmed();
    if (text.isEmpty())
        text = what;
    throw DbError(text);
}

QString Database::nulInTextMessage()
{
    return QStringLiteral("Текст содержит нулевой символ (NUL), который не может храниться в базе данных; "
                          "ничего не записано. Удалите этот символ из текста и повторите попытку.");
}

int Database::textWithNul(const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values.at(i);
        if (v.typeId() == QMetaType::QString && v.toString().contains(QChar(0)))
            return i;
    }
    return -1;
}

QSqlQuery Database::run(const QString& sql, const QVariantList& params, bool forwardOnly)
{
    if (!isOpen())
        throw DbError(QStringLiteral("Нет соединения с базой данных"));
    // One engine would keep such a text and hand it on to everything that reads the journal, the other
    // refuses it with words of its own: neither gets it, and the statement does not start.
    if (textWithNul(params) >= 0)
        throw DbError(nulInTextMessage());
    if (m_transactionPending) {
        startPendingTransaction(sql);
    } else if (!m_inTransaction && m_dialect->defersTransactions() && m_dialect->writes(*this, sql)) {
        // A lone write first reads, then asks for the write lock; while another program is committing,
        // the engine refuses that at once rather than wait (the two would wait for each other). Taking
        // the write lock up front makes it wait its turn like any writer.
        m_dialect->beginWriteTransaction(*this);
        try {
            QSqlQuery q = execute(sql, params, forwardOnly);
            if (!m_db.commit())
                fail(QStringLiteral("COMMIT"), m_db.lastError().text());
            return q;
        } catch (const DbError&) {
            m_db.rollback();
            throw;
        }
    }
    return execute(sql, params, forwardOnly);
}

QSqlQuery Database::execute(const QString& sql, const QVariantList& params, bool forwardOnly)
{
    QSqlQuery q(m_db);
    // A forward-only query of the server driver keeps the connection busy until its last row is read,
    // and a query object left open would then stop every other statement: its rows are read at once.
    q.setForwardOnly(forwardOnly && !isServer());
    // A statement without values runs as it is: a server cannot prepare schema changes.
    if (params.isEmpty()) {
        if (!q.exec(sql))
            refused(q, sql);
        return q;
    }
    if (!q.prepare(sql))
        refused(q, sql);
    for (const QVariant& p : params)
        q.addBindValue(m_dialect->toDb(p));
    if (!q.exec())
        refused(q, sql);
    return q;
}

void Database::refused(QSqlQuery& query, const QString& sql)
{
    const QString detail = query.lastError().text();
    if (isServer() && m_inTransaction && !m_transactionPending)
        m_refusedStatements.push_back(std::move(query));
    fail(sql, detail);
}

int Database::exec(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = run(sql, params);
    return q.numRowsAffected();
}

void Database::beginTransaction()
{
    if (!isOpen())
        fail(QStringLiteral("BEGIN"), QString());
    if (m_inTransaction)
        fail(QStringLiteral("BEGIN"), QStringLiteral("Транзакция уже открыта"));
    if (m_dialect->defersTransactions()) {
        m_inTransaction = true;
        m_transactionPending = true;
        return;
    }
    if (!m_db.transaction())
        fail(QStringLiteral("BEGIN"), m_db.lastError().text());
    m_inTransaction = true;
}

void Database::startPendingTransaction(const QString& sql)
{
    if (!m_dialect->writes(*this, sql))
        return;
    m_transactionPending = false;
    try {
        m_dialect->beginWriteTransaction(*this);
    } catch (const DbError&) {
        m_transactionPending = true;
        throw;
    }
    // The savepoints taken so far are all at the transaction's start: nothing was written before.
    const QStringList savepoints = std::exchange(m_pendingSavepoints, {});
    for (const QString& name : savepoints)
        execute(QStringLiteral("SAVEPOINT ") + name, {}, true);
}

void Database::beginWriteTransaction()
{
    if (!isOpen())
        fail(QStringLiteral("BEGIN"), QString());
    if (m_inTransaction)
        fail(QStringLiteral("BEGIN"), QStringLiteral("Транзакция уже открыта"));
    m_dialect->beginWriteTransaction(*this);
    m_inTransaction = true;
}

void Database::checkSavepoint(const QString& name) const
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch())
        fail(QStringLiteral("SAVEPOINT"), QStringLiteral("Недопустимое имя точки сохранения: %1").arg(name));
    if (!m_inTransaction)
        fail(QStringLiteral("SAVEPOINT"), QStringLiteral("Транзакция не открыта"));
}

void Database::savepoint(const QString& name)
{
    checkSavepoint(name);
    if (m_transactionPending) {
        m_pendingSavepoints.append(name);
        return;
    }
    exec(QStringLiteral("SAVEPOINT ") + name);
}

void Database::releaseSavepoint(const QString& name)
{
    checkSavepoint(name);
    if (m_transactionPending) {
        // Like the engine: the latest savepoint of that name goes, with every one taken after it.
        const qsizetype at = m_pendingSavepoints.lastIndexOf(name);
        if (at < 0)
            fail(QStringLiteral("RELEASE"), QStringLiteral("Нет точки сохранения %1").arg(name));
        m_pendingSavepoints.erase(m_pendingSavepoints.begin() + at, m_pendingSavepoints.end());
        return;
    }
    exec(QStringLiteral("RELEASE SAVEPOINT ") + name);
}

void Database::rollbackToSavepoint(const QString& name)
{
    checkSavepoint(name);
    if (m_transactionPending) {
        // Nothing was written since: only the savepoints taken after it go.
        const qsizetype at = m_pendingSavepoints.lastIndexOf(name);
        if (at < 0)
            fail(QStringLiteral("ROLLBACK"), QStringLiteral("Нет точки сохранения %1").arg(name));
        m_pendingSavepoints.erase(m_pendingSavepoints.begin() + at + 1, m_pendingSavepoints.end());
        return;
    }
    exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
    m_refusedStatements.clear();
}

void Database::commit()
{
    if (m_transactionPending) {
        // Nothing was written: there is nothing on the engine to end.
        m_transactionPending = false;
        m_pendingSavepoints.clear();
        m_inTransaction = false;
        return;
    }
    const bool ok = m_db.commit();
    // A server ends the transaction either way: a refused COMMIT rolls it back.
    m_refusedStatements.clear();
    if (!ok)
        fail(QStringLiteral("COMMIT"), m_db.lastError().text());
    m_inTransaction = false;
}

void Database::rollback()
{
    m_pendingSavepoints.clear();
    if (m_transactionPending) {
        m_transactionPending = false;
        m_inTransaction = false;
        return;
    }
    const bool ok = m_db.rollback();
    m_refusedStatements.clear();
    m_inTransaction = false;
    if (!ok)
        fail(QStringLiteral("ROLLBACK"), m_db.lastError().text());
}
