/*
 * Builds a set of libpq connection parameters from conninfo text or a connection file, refusing
 * passwords and unknown keys as each one is added. The parameters are used in two ways: applyTo
 * hands them to a Qt PostgreSQL connection as one option string, and tryConnect makes its own
 * non-blocking libpq connection so it can classify a failure by the server's error code. Every
 * value passes through set(), which normalises the key and stores it in a sorted map. fromFile
 * falls back to fromConnInfo for lines that are not INI pairs. Both uses run checkValues first,
 * and both fall back to a 10-second timeout when connect_timeout is missing.
 */
#include "ServerConnection.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStringList>

#include <libpq-fe.h>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <poll.h>
#endif

#include <cerrno>
#include <memory>
#include <vector>

namespace {

// Used both as the option applyTo adds and as tryConnect's deadline when connect_timeout is
// missing or not a positive number.
constexpr int DefaultConnectTimeout = 10; // seconds

// Why a server journal did not open, as the user is told.
const QString NotAnswering = QStringLiteral("сервер не отвечает");
const QString WrongLogin = QStringLiteral("неверное имя пользователя или пароль");
const QString PasswordInFile = QStringLiteral("в файле указан пароль — храните его в pgpass");

// The libpq parameters that say where the server is, who connects and how the line is secured.
const QStringList& connectionKeys()
{
    // set() refuses any key outside this list. password is not in the list; set() refuses it
    // separately, with its own message.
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

// Wraps a value in single quotes for conninfo text. The backslash is escaped first and the quote
// second, so it's becomes 'it\'s'. In the other order, the backslash added for the quote would be
// doubled again.
QString quoted(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    v.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// Strips one matching pair of double or single quotes around an INI value, so "db1" gives db1. A
// lone or mismatched quote is kept, and inner escapes are not undone.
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
    // Keys are trimmed and lower-cased, and the two INI aliases are mapped to libpq names before
    // any check, so "Database" is stored as dbname.
    QString key = rawKey.trimmed().toLower();
    if (key == QLatin1String("database"))
        key = QStringLiteral("dbname");
    else if (key == QLatin1String("username"))
        key = QStringLiteral("user");
    if (key == QLatin1String("password")) {
        // Checked before the list, so a password gets the message that points to pgpass rather
        // than "unknown parameter".
        throw ServerConnectionError(
            QStringLiteral("a password is not taken from connection parameters; put it in "
                           "the libpq password file (~/.pgpass or PGPASSFILE) or a service file"),
            PasswordInFile);
    }
    if (!connectionKeys().contains(key))
        throw ServerConnectionError(QStringLiteral("unknown connection parameter '%1'").arg(rawKey.trimmed()),
                                    QStringLiteral("неизвестный параметр «%1»").arg(rawKey.trimmed()));
    // A key set twice keeps its last value.
    m_values.insert(key, value);
}

ServerConnection ServerConnection::fromConnInfo(const QString& conninfo)
{
    char* error = nullptr;
    // PQconninfoParse returns every keyword libpq knows, with val null for those the text did not
    // give. error is set for bad syntax and stays null when memory ran out.
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        const QString text = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        PQfreemem(error);
        throw ServerConnectionError(QStringLiteral("connection parameters do not read: %1").arg(text),
                                    QStringLiteral("параметры соединения не читаются"));
    }
    ServerConnection c;
    try {
        // Only keywords that carry a value go through set(), so a password or an unsupported key
        // in the text throws. The option array is freed on that path too before the exception goes
        // on.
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
        throw ServerConnectionError(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()),
                                    QStringLiteral("файл не читается"));
    // A connection file is a few lines; anything much larger is not one.
    const QByteArray bytes = f.read(64 * 1024);
    static const QRegularExpression iniLine(QStringLiteral("^\\s*([A-Za-z_]+)\\s*=\\s*(.*)$"));
    static const QRegularExpression anotherKey(QStringLiteral("\\s[A-Za-z_]+\\s*="));
    ServerConnection c;
    for (const QString& rawLine : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        // Blank lines, # and ; comments and [section] headers are skipped, so section names have
        // no effect.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))
            || line.startsWith(QLatin1Char('[')))
            continue;
        const QRegularExpressionMatch m = iniLine.match(line);
        // A line such as host=db1 port=5432 matches iniLine with the value "db1 port=5432".
        // anotherKey finds " port=" in that value, so the line is read as conninfo text rather
        // than as one INI pair.
        if (m.hasMatch() && !m.captured(2).contains(anotherKey)) {
            c.set(m.captured(1), unquoted(m.captured(2)));
            continue;
        }
        // These values already went through set() inside fromConnInfo, so they are merged straight
        // into the map. A key from an earlier line is overwritten.
        const ServerConnection part = fromConnInfo(line);
        for (auto it = part.m_values.cbegin(); it != part.m_values.cend(); ++it)
            c.m_values.insert(it.key(), it.value());
    }
    // A file of only comments and blanks is refused here, rather than connecting with libpq's
    // defaults.
    if (c.isEmpty())
        throw ServerConnectionError(QStringLiteral("%1 holds no connection parameters").arg(path),
                                    QStringLiteral("в файле нет параметров соединения"));
    return c;
}

void ServerConnection::checkValues() const
{
    // The driver passes the options on separated by blanks, after turning every ';' into one: a value with
    // ';' would reach the server as other parameters than the ones written.
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        if (it.value().contains(QLatin1Char(';')))
            throw ServerConnectionError(QStringLiteral("connection parameter '%1' may not contain ';'").arg(it.key()),
                                        QStringLiteral("в параметре «%1» недопустим знак «;»").arg(it.key()));
    }
}

int ServerConnection::connectTimeout() const
{
    bool ok = false;
    // connect_timeout is stored as text. "30" gives 30, while "", "abc", "0" or "-5" give the
    // 10-second default.
    const int seconds = m_values.value(QStringLiteral("connect_timeout")).trimmed().toInt(&ok);
    return ok && seconds > 0 ? seconds : DefaultConnectTimeout;
}

void ServerConnection::applyTo(QSqlDatabase& db) const
{
    checkValues();
    QStringList options;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        options.append(it.key() + QLatin1Char('=') + quoted(it.value()));
    // A server that does not answer would otherwise hold start-up for as long as the network gives up.
    if (!m_values.contains(QStringLiteral("connect_timeout")))
        options.append(QStringLiteral("connect_timeout='%1'").arg(DefaultConnectTimeout));
    // The options are joined by blanks, which is why each value was quoted: a value that contains
    // a blank stays one option.
    db.setConnectOptions(options.join(QLatin1Char(' ')));
}

namespace {

struct ConnectionDeleter
{
    // Lets unique_ptr close the libpq connection on every return from tryConnect, including the
    // early ones.
    void operator()(PGconn* c) const { PQfinish(c); }
};

// Waits until the connection's socket can be read or written. False when the time ran out or the socket
// failed; the library is asked to go on only once the socket is ready.
bool waitForSocket(PGconn* conn, bool reading, const QDeadlineTimer& deadline)
{
    // A negative socket means libpq has no connection to wait on.
    const int socket = PQsocket(conn);
    if (socket < 0)
        return false;
    while (!deadline.hasExpired()) {
        // Each poll waits between 0 and 1000 ms. With 2500 ms left, the waits are 1000, 1000 and
        // 500 ms, and the deadline is checked again after each wait.
        const int timeout = int(qBound(qint64(0), deadline.remainingTime(), qint64(1000)));
#ifdef Q_OS_WIN
        WSAPOLLFD p{};
        p.fd = SOCKET(socket);
        p.events = reading ? POLLRDNORM : POLLWRNORM;
        const int ready = WSAPoll(&p, 1, timeout);
#else
        pollfd p{ socket, short(reading ? POLLIN : POLLOUT), 0 };
        const int ready = ::poll(&p, 1, timeout);
        // A poll interrupted by a signal is simply retried.
        if (ready < 0 && errno == EINTR)
            continue;
#endif
        if (ready < 0)
            return false;
        // ready 0 means the slice passed with the socket not ready, so the loop polls again until
        // the deadline.
        if (ready > 0)
            return true;
    }
    return false;
}

// The client library's text of a failed connection, in its verbose form: a refusal from the server carries
// its error code after the severity ("FATAL:  28P01: password authentication failed ...") and a LOCATION
// line. Gives the code and the text without both.
QString splitErrorCode(const QString& verbose, QString* code)
{
    // coded finds "SEVERITY:  CODE: " with a five-character SQLSTATE. location matches a line of
    // the form "LOCATION:  function, file:line", which is then dropped.
    static const QRegularExpression coded(QStringLiteral("(\\S+:  )([0-9A-Z]{5}): "));
    static const QRegularExpression location(QStringLiteral("^\\S+:  \\S+, \\S+:\\d+$"));
    QStringList lines;
    for (const QString& line : verbose.split(QLatin1Char('\n'))) {
        if (location.match(line.trimmed()).hasMatch())
            continue;
        lines.append(line);
    }
    QString text = lines.join(QLatin1Char('\n')).trimmed();
    QRegularExpressionMatch last;
    // The last coded match wins, so when libpq reports several messages, the final one decides the
    // code.
    for (QRegularExpressionMatchIterator it = coded.globalMatch(text); it.hasNext();)
        last = it.next();
    if (last.hasMatch()) {
        *code = last.captured(2);
        // Removes the code and the ": " after it, so "FATAL:  28P01: password ..." becomes "FATAL:
        // password ...".
        text.remove(last.capturedStart(2), last.capturedLength(2) + 2);
    }
    return text;
}

} // namespace

ServerConnection::Attempt ServerConnection::tryConnect() const
{
    checkValues();
    // The byte arrays stay alive in these vectors for the whole call, because libpq reads the char
    // pointers taken from them. Both pointer arrays end in null, as PQconnectStartParams requires.
    std::vector<QByteArray> keys;
    std::vector<QByteArray> values;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        keys.push_back(it.key().toUtf8());
        values.push_back(it.value().toUtf8());
    }
    std::vector<const char*> keyPointers;
    std::vector<const char*> valuePointers;
    for (size_t i = 0; i < keys.size(); ++i) {
        keyPointers.push_back(keys[i].constData());
        valuePointers.push_back(values[i].constData());
    }
    keyPointers.push_back(nullptr);
    valuePointers.push_back(nullptr);

    Attempt attempt;
    // The database name is taken as a name, never as more parameters.
    const std::unique_ptr<PGconn, ConnectionDeleter> conn(
        PQconnectStartParams(keyPointers.data(), valuePointers.data(), 0));
    if (!conn) {
        attempt.reason = NotAnswering;
        attempt.detail = QStringLiteral("out of memory");
        return attempt;
    }
    // Set before the server has said anything, so its refusal comes with its error code.
    PQsetErrorVerbosity(conn.get(), PQERRORS_VERBOSE);
    // One deadline covers the whole handshake, not each step. With connect_timeout 10, the attempt
    // ends at most 10 seconds after this point.
    const QDeadlineTimer deadline(qint64(connectTimeout()) * 1000);
    PostgresPollingStatusType status
        = PQstatus(conn.get()) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
        // The wait is for reading only when the last poll asked for it, and for writing otherwise.
        if (!waitForSocket(conn.get(), status == PGRES_POLLING_READING, deadline)) {
            attempt.reason = NotAnswering;
            attempt.detail = QStringLiteral("timeout expired");
            return attempt;
        }
        status = PQconnectPoll(conn.get());
    }
    if (status == PGRES_POLLING_OK && PQstatus(conn.get()) == CONNECTION_OK) {
        attempt.connected = true;
        return attempt;
    }

    QString code;
    attempt.detail = splitErrorCode(QString::fromUtf8(PQerrorMessage(conn.get())), &code);
    const QString database = QString::fromUtf8(PQdb(conn.get()));
    // 28P01 and 28000 are PostgreSQL's invalid-password and invalid-authorization codes, 3D000 is
    // a missing database and 42501 is missing privilege. PQconnectionNeedsPassword covers a server
    // that asked for a password the client could not supply.
    if (PQconnectionNeedsPassword(conn.get()) || code == QLatin1String("28P01") || code == QLatin1String("28000"))
        attempt.reason = WrongLogin;
    else if (code == QLatin1String("3D000"))
        attempt.reason = QStringLiteral("на сервере нет базы данных %1").arg(database);
    else if (code == QLatin1String("42501"))
        attempt.reason = QStringLiteral("нет прав на базу данных %1").arg(database);
    else if (code.isEmpty())
        // Nothing came from the server itself: it was not reached.
        attempt.reason = NotAnswering;
    else
        attempt.reason = QStringLiteral("сервер отказал в соединении (код %1)").arg(code);
    return attempt;
}

QString ServerConnection::describe() const
{
    // The values are joined unquoted, so this text suits messages but cannot be handed back to
    // libpq as conninfo.
    QStringList parts;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        parts.append(it.key() + QLatin1Char('=') + it.value());
    return parts.join(QLatin1Char(' '));
}
