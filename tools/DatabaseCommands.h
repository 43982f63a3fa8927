#pragma once

#include <QDate>
#include <QString>

#include <QList>
#include <QPair>

#include <functional>
#include <stdexcept>

class Database;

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
// The same journal on a PostgreSQL server (libpq key=value parameters, no password), in a database that
// holds no tables yet; all in one transaction, so a failure leaves the database as it was. With grantTo, that
// role of the server gets the workstations' rights on the tables (WorkstationRights).
void initServer(const QString& conninfo, const QString& grantTo = QString());

// True when a copy argument names a server (libpq key=value text) rather than a database file.
bool isServerArgument(const QString& argument);

// How messages name the journal an argument gives: the file's path, or "the server" and its connection
// parameters ("the server dbname=zelkavo host=db1"), which never hold a password.
QString journalName(const QString& argument);

// Opens the journal an argument names: an existing database file, or a server database (libpq key=value
// text). Throws CommandError naming the file or the server.
void openJournal(Database& db, const QString& argument);

// Connects to the server database conninfo names, whatever tables it holds. Throws CommandError.
void openServerOnly(Database& db, const QString& conninfo);

// Rows of a table copied so far, told before its first row and after each one. It may throw to stop the
// copy, which then leaves the target as it was.
using CopyProgress = std::function<void(const QString& table, int done, int total)>;

// Copies a whole journal, every table with every ID, from one database to another of either engine. The
// target is a new file, or a server database without the journal's tables or with all five empty; anything
// else is refused and left as it is. Gives the rows copied per table, in the layout's order.
QList<QPair<QString, int>> copy(const QString& from, const QString& to, const CopyProgress& progress = {});

struct DemoOptions
{
    int acts = 0;
    quint32 seed = 1;
    QDate today; // the day after the last act
    // Told before the first act and after each one; it may throw to stop, and the file is removed again.
    std::function<void(int written, int total)> progress;
};

// A journal as a busy examination room would have it: the acts spread over the last years, the
// organisation filled in, medical workers, the standard conclusions and sample acts.
void demo(const QString& path, const DemoOptions& options);

} // namespace DatabaseCommands
