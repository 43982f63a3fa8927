#pragma once

#include "DbError.h"
#include "Dialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

class QSqlQuery;
class ServerConnection;

// The program's one connection to its journal database.
class Database
{
public:
    explicit Database(const QString& connectionName = QStringLiteral("zelkavo"));
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the database at path (the engine is told by the file's first bytes). Any failure gives false
    // and leaves the connection closed; the reason is kept in lastError() for tools, never shown.
    bool open(const QString& path, const QString& password = QString());
    // Connects to a journal on a PostgreSQL server. Like open(): false with the server's own words in
    // lastError() and why, for the user, in failureReason().
    bool openServer(const ServerConnection& server);
    // Creates a new SQLite file in the current layout; refuses an existing file. Throws DbError.
    void createSqlite(const QString& path);
    // Creates the tables of the current layout on the open connection, in one transaction. Throws DbError.
    void createSchema();
    bool isServer() const;
    void close();
    // True also while a lost server connection waits to be opened again at the next statement.
    bool isOpen() const;
    QString path() const { return m_path; }
    QString lastError() const { return m_lastError; }
    // Why the last openServer() failed, in Russian for the user; it names no password.
    QString failureReason() const { return m_failureReason; }

    Dialect& dialect() const { return *m_dialect; }
    QSqlDatabase& connection() { return m_db; }

    // A statement without rows; gives the number of rows it changed. Throws DbError.
    int exec(const QString& sql, const QVariantList& params = {});
    // Prepares and runs a statement, handing back the executed query. Throws DbError.
    QSqlQuery run(const QString& sql, const QVariantList& params = {}, bool forwardOnly = true);

    // A transaction of the settings window. On an engine whose readers lock out writers (SQLite) it
    // starts for real only at its first write, so its reads do not hold other programs back meanwhile.
    void beginTransaction();
    // A transaction that reads a value and writes it back with no other writer in between. Refused with
    // DbError while a transaction is already open on the connection.
    void beginWriteTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // A point inside the open transaction that a failed step can go back to, leaving the rest of the
    // transaction usable (a server refuses every later statement of a transaction once one has failed).
    // name: an identifier of the program's own. Throw DbError.
    void savepoint(const QString& name);
    void releaseSavepoint(const QString& name);
    void rollbackToSavepoint(const QString& name);

    static bool isSqliteFile(const QString& path);

    // A server connection that was lost (the server restarted or went away) is opened again before the next
    // statement: run(), exec(), the transactions and the dialect's reads call this first. Outside a
    // transaction nothing else is noticed; inside one the transaction is gone with the connection, the
    // program's transaction ends and DbError (Cause::ConnectionLost) asks the user to try again. While
    // the server cannot be reached, DbError with serverNotAnsweringMessage().
    void ensureConnected();
    // After a statement failed: when the connection turned out to be lost (or the engine's error said so:
    // engineSaidSo), the transaction (if any) is given up and DbError with connectionLostMessage() is
    // thrown; otherwise returns.
    void throwIfConnectionLost(bool engineSaidSo = false);
    static QString serverNotAnsweringMessage();
    static QString connectionLostMessage();

    // A text holding NUL is never written: run() and exec() refuse a statement with one among its values
    // before it reaches the engine, with this message. textWithNul() gives the place of the first such
    // value, -1 when there is none; bytes (pictures) are not text and may hold any byte.
    static int textWithNul(const QVariantList& values);
    static QString nulInTextMessage();

private:
    [[noreturn]] void fail(const QString& what, const QString& detail,
                           DbError::Cause cause = DbError::Cause::Other) const;
    void connectionGone();
    void reconnect();
    QSqlQuery executeOnce(const QString& sql, const QVariantList& params, bool forwardOnly);
    [[noreturn]] void refused(QSqlQuery& query, const QString& sql);
    void startPendingTransaction(const QString& sql);
    void checkSavepoint(const QString& name) const;
    QSqlQuery execute(const QString& sql, const QVariantList& params, bool forwardOnly);

    QString m_connectionName;
    QSqlDatabase m_db;
    std::unique_ptr<Dialect> m_dialect;
    QString m_path;
    QString m_lastError;
    QString m_failureReason;
    bool m_inTransaction = false;
    bool m_transactionPending = false; // begun by the program, not yet on the engine
    bool m_connectionLost = false; // the server's connection is gone; reopened before the next statement
    QStringList m_pendingSavepoints; // taken while the transaction was pending, set with its start
    // Statements the server refused inside a transaction: the driver frees each on the server as it goes,
    // which the server refuses too until the transaction is rolled back (to a savepoint or whole).
    std::vector<QSqlQuery> m_refusedStatements;
};
