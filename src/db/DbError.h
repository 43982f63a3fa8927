#pragma once

#include <QString>
#include <stdexcept>

// A statement or operation the database refused. Commands let it reach the application's error box;
// only the connection attempts and the act save catch it themselves.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString& text)
        : std::runtime_error(text.toStdString())
        , m_text(text)
    {
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};
