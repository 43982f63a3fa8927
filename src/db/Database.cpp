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
    m_connectionLost = false;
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
    return m_dialect && m_db.isValid() && (m_db.isOpen() || m_connectionLost);
}

void Database::fail(const QString& what, const QString& detail, DbError::Cause cause) const
{
    QString text = detail.trimmed();
    // Only the statement's first word is named: its text may have been built around values.
    if (text.isEmpty())
        text = QStringLiteral("База данных не выполнила запрос (%1)")
                   .arg(what.trimmed().section(QLatin1Char(' '), 0, 0).toUpper());
    throw DbError(text, cause);
}

QString Database::serverNotAnsweringMessage()
{
    return QStringLiteral("Сервер базы данных не отвечает. Проверьте связь с сервером и повторите попытку.");
}

QString Database::connectionLostMessage()
{
    return QStringLiteral("Сервер базы данных не отвечает: соединение с ним было потеряно и будет восстановлено. "
                          "Повторите попытку.");
}

void Database::connectionGone()
{
    // The transaction went with the connection: the server has rolled it back.
    m_connectionLost = true;
    m_inTransaction = false;
    m_transactionPending = false;
    m_pendingSavepoints.clear();
}

void Database::reconnect()
{
    // The refused statements' handles belong to the old connection.
    m_refusedStatements.clear();
    m_db.close();
    if (!m_dialect->open(m_db, m_path, QString())) {
        m_db.close();
        m_connectionLost = true;
        throw DbError(serverNotAnsweringMessage(), DbError::Cause::ConnectionLost);
    }
    m_connectionLost = false;
}

void Database::ensureConnected()
{
    if (!m_dialect || !m_db.isValid())
        return;
    if (!m_connectionLost && m_db.isOpen() && m_dialect->connectionLost(*this)) {
        const bool transactionGone = m_inTransaction && !m_transactionPending;
        connectionGone();
        if (transactionGone)
            throw DbError(connectionLostMessage(), DbError::Cause::ConnectionLost);
    }
    if (m_connectionLost)
        reconnect();
}

void Database::throwIfConnectionLost(bool engineSaidSo)
{
    if (!m_dialect || !m_db.isValid() || m_connectionLost || (!engineSaidSo && !m_dialect->connectionLost(*this)))
        return;
    connectionGone();
    throw DbError(connectionLostMessage(), DbError::Cause::ConnectionLost);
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
    ensureConnected();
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
                fail(QStringLiteral("COMMIT"), m_dialect->messageOf(m_db.lastError()),
                     m_dialect->causeOf(m_db.lastError()));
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
    try {
        return executeOnce(sql, params, forwardOnly);
    } catch (const DbError& e) {
        if (m_connectionLost || (e.cause() != DbError::Cause::ConnectionLost && !m_dialect->connectionLost(*this)))
            throw;
        const bool inTransaction = m_inTransaction;
        connectionGone();
        // A read lost with its connection is simply read again on a new one. A write may have reached
        // the server before the line broke: the user repeats it, knowing it failed.
        static const QRegularExpression read(QStringLiteral("^\\s*SELECT\\b(?!.*\\bFOR\\s+UPDATE\\b)"),
                                             QRegularExpression::CaseInsensitiveOption
                                                 | QRegularExpression::DotMatchesEverythingOption);
        if (inTransaction || !read.match(sql).hasMatch())
            throw DbError(connectionLostMessage(), DbError::Cause::ConnectionLost);
        reconnect();
        return executeOnce(sql, params, forwardOnly);
    }
}

QSqlQuery Database::executeOnce(const QString& sql, const QVariantList& params, bool forwardOnly)
{
    // On an engine that binds the values itself they never become part of the statement's text.
    if (!params.isEmpty() && m_dialect->bindsValues())
        return m_dialect->runBound(*this, sql, params);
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
    const QSqlError error = query.lastError();
    if (isServer() && m_inTransaction && !m_transactionPending)
        m_refusedStatements.push_back(std::move(query));
    fail(sql, m_dialect->messageOf(error), m_dialect->causeOf(error));
}

QString Dialect::messageOf(const QSqlError& error) const
{
    return error.text();
}

QSqlQuery Dialect::runBound(Database& db, const QString& sql, const QVariantList& params)
{
    Q_UNUSED(db);
    Q_UNUSED(sql);
    Q_UNUSED(params);
    throw DbError(QStringLiteral("%1 does not bind values itself").arg(name()));
}

int Database::exec(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = run(sql, params);
    return q.numRowsAffected();
}

void Database::beginTransaction()
{
    ensureConnected();
    if (!isOpen())
        throw DbError(QStringLiteral("Нет соединения с базой данных"));
    if (m_inTransaction)
        fail(QStringLiteral("BEGIN"), QStringLiteral("Транзакция уже открыта"));
    if (m_dialect->defersTransactions()) {
        m_inTransaction = true;
        m_transactionPending = true;
        return;
    }
    if (!m_db.transaction()) {
        throwIfConnectionLost(m_dialect->causeOf(m_db.lastError()) == DbError::Cause::ConnectionLost);
        fail(QStringLiteral("BEGIN"), m_dialect->messageOf(m_db.lastError()), m_dialect->causeOf(m_db.lastError()));
    }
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
    ensureConnected();
    if (!isOpen())
        throw DbError(QStringLiteral("Нет соединения с базой данных"));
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
    if (!m_inTransaction && m_connectionLost)
        throw DbError(connectionLostMessage(), DbError::Cause::ConnectionLost);
    const bool ok = m_db.commit();
    // A server ends the transaction either way: a refused COMMIT rolls it back.
    m_refusedStatements.clear();
    if (!ok) {
        throwIfConnectionLost(m_dialect->causeOf(m_db.lastError()) == DbError::Cause::ConnectionLost);
        fail(QStringLiteral("COMMIT"), m_dialect->messageOf(m_db.lastError()), m_dialect->causeOf(m_db.lastError()));
    }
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
    // A transaction lost with its connection was rolled back by the server.
    if (!m_inTransaction && m_connectionLost)
        return;
    const bool ok = m_db.rollback();
    m_refusedStatements.clear();
    m_inTransaction = false;
    if (!ok) {
        if (m_dialect && !m_connectionLost && m_dialect->connectionLost(*this)) {
            connectionGone();
            return;
        }
        fail(QStringLiteral("ROLLBACK"), m_dialect ? m_dialect->messageOf(m_db.lastError()) : QString());
    }
}
