#pragma once

#include "DbError.h"

#include <QMap>
#include <QString>

class QSqlDatabase;

// Connection parameters that cannot be used. text() is for the administrator; reason() says the same to
// the user at start-up, in a few Russian words, about the connection file.
class ServerConnectionError : public DbError
{
public:
    ServerConnectionError(const QString& text, const QString& reason)
        : DbError(text)
        , m_reason(reason)
    {
    }
    QString reason() const { return m_reason; }

private:
    QString m_reason;
};

// Connection parameters of a journal kept on a PostgreSQL server, in libpq's own terms (host, port,
// dbname, user, ...). Only parameters that say where and how to connect are taken; a password is never
// taken: it belongs in the libpq password file (~/.pgpass, PGPASSFILE) or a service file, so that
// nothing in the program's folders or on its command line holds it in the clear.
class ServerConnection
{
public:
    // Parses libpq key=value text ("host=db1 port=5432 dbname=zelkavo user=medic"). Throws
    // ServerConnectionError when a key is unknown, a password is given or the text does not read.
    static ServerConnection fromConnInfo(const QString& conninfo);
    // Reads a connection file: INI lines "key = value" (sections and comments allowed) or libpq
    // key=value text. "database" is taken for dbname and "username" for user. Throws ServerConnectionError.
    static ServerConnection fromFile(const QString& path);

    // One try at the server, made by the program itself so that the server's refusal can be told apart:
    // the server's error code says why, which its words (in the server's language) would not.
    struct Attempt
    {
        bool connected = false;
        QString reason; // for the user, in Russian; names no password
        QString detail; // the server's or the client library's own words, for whoever set the server up
    };
    // Connects and disconnects again. Throws ServerConnectionError for parameters that cannot be used.
    Attempt tryConnect() const;

    QString value(const QString& key) const { return m_values.value(key); }
    bool isEmpty() const { return m_values.isEmpty(); }

    // Sets the parameters on a QPSQL connection. Throws ServerConnectionError.
    void applyTo(QSqlDatabase& db) const;
    // For messages: the parameters, which hold nothing secret.
    QString describe() const;

private:
    void set(const QString& key, const QString& value);
    void checkValues() const;
    int connectTimeout() const;

    QMap<QString, QString> m_values;
};
