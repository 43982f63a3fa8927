#include "Database.h"

#include "DbError.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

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

bool Database::open(const QString& path, const QString& password)
{
    close();
    m_lastError.clear();
    // Only a file the engine can read is tried; anything else (missing, an Access file, garbage)
    // is passed over like a missing file, and the engine is never allowed to create one.
    if (!isSqliteFile(path)) {
        m_lastError = QFileInfo::exists(path) ? QStringLiteral("not a database file") : QStringLiteral("no such file");
        return false;
    }
    m_dialect = makeSqliteDialect();
    m_db = QSqlDatabase::addDatabase(m_dialect->driverName(), m_connectionName);
    if (!m_dialect->open(m_db, path, password)) {
        m_lastError = m_db.lastError().text();
        close();
        return false;
    }
    m_path = path;
    return true;
}

void Database::createSqlite(const QString& path)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("Файл '%1' уже существует").arg(path));
    close();
    m_dialect = makeSqliteDialect();
    m_db = QSqlDatabase::addDatabase(m_dialect->driverName(), m_connectionName);
    m_db.setDatabaseName(path);
    if (!m_db.open()) {
        const QString error = m_db.lastError().text();
        close();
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
    if (m_db.isValid()) {
        if (m_db.isOpen())
            m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_dialect.reset();
    m_path.clear();
    m_inTransaction = false;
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

QSqlQuery Database::run(const QString& sql, const QVariantList& params, bool forwardOnly)
{
    if (!isOpen())
        throw DbError(QStringLiteral("Нет соединения с базой данных"));
    QSqlQuery q(m_db);
    q.setForwardOnly(forwardOnly);
    if (!q.prepare(sql))
        fail(sql, q.lastError().text());
    for (const QVariant& p : params)
        q.addBindValue(m_dialect->toDb(p));
    if (!q.exec())
        fail(sql, q.lastError().text());
    return q;
}

int Database::exec(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = run(sql, params);
    return q.numRowsAffected();
}

void Database::beginTransaction()
{
    if (!isOpen() || !m_db.transaction())
        fail(QStringLiteral("BEGIN"), m_db.lastError().text());
    m_inTransaction = true;
}

void Database::beginWriteTransaction()
{
    if (!isOpen())
        fail(QStringLiteral("BEGIN"), QString());
    m_dialect->beginWriteTransaction(*this);
    m_inTransaction = true;
}

void Database::commit()
{
    if (!m_db.commit())
        fail(QStringLiteral("COMMIT"), m_db.lastError().text());
    m_inTransaction = false;
}

void Database::rollback()
{
    const bool ok = m_db.rollback();
    m_inTransaction = false;
    if (!ok)
        fail(QStringLiteral("ROLLBACK"), m_db.lastError().text());
}
