#pragma once

#include <QMap>
#include <QString>

class QSqlDatabase;

// Connection parameters of a journal kept on a PostgreSQL server, in libpq's own terms (host, port,
// dbname, user, ...). Only parameters that say where and how to connect are taken; a password is never
// taken: it belongs in the libpq password file (~/.pgpass, PGPASSFILE) or a service file, so that
// nothing in the program's folders or on its command line holds it in the clear.
class ServerConnection
{
public:
    // Parses libpq key=value text ("host=db1 port=5432 dbname=zelkavo user=medic"). Throws DbError
    // with a text for the administrator when a key is unknown, a password is given or the text does not read.
    static ServerConnection fromConnInfo(const QString& conninfo);
    // Reads a connection file: INI lines "key = value" (sections and comments allowed) or libpq
    // key=value text. "database" is taken for dbname and "username" for user. Throws DbError.
    static ServerConnection fromFile(const QString& path);

    QString value(const QString& key) const { return m_values.value(key); }
    bool isEmpty() const { return m_values.isEmpty(); }

    // Sets the parameters on a QPSQL connection.
    void applyTo(QSqlDatabase& db) const;
    // For messages: the parameters, which hold nothing secret.
    QString describe() const;

private:
    void set(const QString& key, const QString& value);

    QMap<QString, QString> m_values;
};
