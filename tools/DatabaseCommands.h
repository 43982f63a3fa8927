#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <stdexcept>

// A command that cannot be carried out; the text is for the user.
class CommandError : public std::runtime_error
{
public:
    explicit CommandError(const QString& text)
        : std::runtime_error(text.toStdString())
        , m_text(text)
    {
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The database subcommands. Each makes a new file and fills it in one transaction; on any failure the file
// is removed again, so a half-written database never remains. They throw CommandError or DbError.
namespace DatabaseCommands {

// A new journal: the settings row with the organisation left empty (the program then asks for the settings
// before the first act), the standard conclusions and sample acts for template previews.
void init(const QString& path);

struct DemoOptions
{
    int acts = 0;
    quint32 seed = 1;
    QDate today; // the day after the last act
    std::function<void(int written, int total)> progress;
};

// A journal as a busy examination room would have it: the acts spread over the last years, the
// organisation filled in, medical workers, the standard conclusions and sample acts.
void demo(const QString& path, const DemoOptions& options);

} // namespace DatabaseCommands
