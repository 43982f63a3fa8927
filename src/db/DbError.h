#pragma once

#include <QString>
#include <stdexcept>

// A statement or operation the database refused. Commands let it reach the application's error box;
// only the connection attempts and the act save catch it themselves.
class DbError : public std::runtime_error
{
public:
    // What kind of refusal it was, where the program answers some of them in words of its own.
    enum class Cause {
        Other,
        // Another connection held a lock longer than the engine waits (busy file, server lock timeout).
        Locked,
        // The connection to the server was lost or the server does not answer.
        ConnectionLost,
    };

    explicit DbError(const QString& text, Cause cause = Cause::Other)
        : std::runtime_error(text.toStdString())
        , m_text(text)
        , m_cause(cause)
    {
    }
    QString text() const { return m_text; }
    Cause cause() const { return m_cause; }

private:
    QString m_text;
    Cause m_cause;
};
