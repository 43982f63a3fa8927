#include "ServerConnection.h"

#include "DbError.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStringList>

#include <libpq-fe.h>

namespace {

constexpr int DefaultConnectTimeout = 10; // seconds

// The libpq parameters that say where the server is, who connects and how the line is secured.
const QStringList& connectionKeys()
{
    static const QStringList keys = {
        QStringLiteral("host"),
        QStringLiteral("hostaddr"),
        QStringLiteral("port"),
        QStringLiteral("dbname"),
        QStringLiteral("user"),
        QStringLiteral("passfile"),
        QStringLiteral("service"),
        QStringLiteral("connect_timeout"),
        QStringLiteral("application_name"),
        QStringLiteral("sslmode"),
        QStringLiteral("sslrootcert"),
        QStringLiteral("sslcert"),
        QStringLiteral("sslkey"),
        QStringLiteral("sslcrl"),
        QStringLiteral("target_session_attrs"),
        QStringLiteral("gssencmode"),
        QStringLiteral("krbsrvname"),
        QStringLiteral("channel_binding"),
    };
    return keys;
}

QString quoted(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    v.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString unquoted(const QString& value)
{
    const QString v = value.trimmed();
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

} // namespace

void ServerConnection::set(const QString& rawKey, const QString& value)
{
    QString key = rawKey.trimmed().toLower();
    if (key == QLatin1String("database"))
        key = QStringLiteral("dbname");
    else if (key == QLatin1String("username"))
        key = QStringLiteral("user");
    if (key == QLatin1String("password")) {
        throw DbError(QStringLiteral("a password is not taken from connection parameters; put it in the "
                                     "libpq password file (~/.pgpass or PGPASSFILE) or a service file"));
    }
    if (!connectionKeys().contains(key))
        throw DbError(QStringLiteral("unknown connection parameter '%1'").arg(rawKey.trimmed()));
    m_values.insert(key, value);
}

ServerConnection ServerConnection::fromConnInfo(const QString& conninfo)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        const QString text = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        PQfreemem(error);
        throw DbError(QStringLiteral("connection parameters do not read: %1").arg(text));
    }
    ServerConnection c;
    try {
        for (const PQconninfoOption* o = options; o->keyword; ++o) {
            if (o->val)
                c.set(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
        }
    } catch (...) {
        PQconninfoFree(options);
        throw;
    }
    PQconninfoFree(options);
    return c;
}

ServerConnection ServerConnection::fromFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw DbError(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    // A connection file is a few lines; anything much larger is not one.
    const QByteArray bytes = f.read(64 * 1024);
    static const QRegularExpression iniLine(QStringLiteral("^\\s*([A-Za-z_]+)\\s*=\\s*(.*)$"));
    static const QRegularExpression anotherKey(QStringLiteral("\\s[A-Za-z_]+\\s*="));
    ServerConnection c;
    for (const QString& rawLine : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))
            || line.startsWith(QLatin1Char('[')))
            continue;
        const QRegularExpressionMatch m = iniLine.match(line);
        if (m.hasMatch() && !m.captured(2).contains(anotherKey)) {
            c.set(m.captured(1), unquoted(m.captured(2)));
            continue;
        }
        const ServerConnection part = fromConnInfo(line);
        for (auto it = part.m_values.cbegin(); it != part.m_values.cend(); ++it)
            c.m_values.insert(it.key(), it.value());
    }
    if (c.isEmpty())
        throw DbError(QStringLiteral("%1 holds no connection parameters").arg(path));
    return c;
}

void ServerConnection::applyTo(QSqlDatabase& db) const
{
    // The driver passes the options on separated by blanks, after turning every ';' into one.
    QStringList options;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        if (it.value().contains(QLatin1Char(';')))
            throw DbError(QStringLiteral("connection parameter '%1' may not contain ';'").arg(it.key()));
        options.append(it.key() + QLatin1Char('=') + quoted(it.value()));
    }
    // A server that does not answer would otherwise hold start-up for as long as the network gives up.
    if (!m_values.contains(QStringLiteral("connect_timeout")))
        options.append(QStringLiteral("connect_timeout='%1'").arg(DefaultConnectTimeout));
    db.setConnectOptions(options.join(QLatin1Char(' ')));
}

QString ServerConnection::describe() const
{
    QStringList parts;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        parts.append(it.key() + QLatin1Char('=') + it.value());
    return parts.join(QLatin1Char(' '));
}
