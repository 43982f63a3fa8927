// zelkavo-admin: the administrator's companion to the program. It makes journal databases: an empty one
// for a new installation and filled ones for demonstrations and benchmarks; and it checks the
// breathalyzer's line: listening to a port as the breath-test dialog does, or playing the instrument; and it
// renders an act or the journal to a file, or checks a report template as the program's report engine reads it.

#include "BackupCommand.h"
#include "CommandProgress.h"
#include "DatabaseCommands.h"
#include "DeviceCommands.h"
#include "JournalCheck.h"
#include "ReportCommands.h"

#include "BuildConfig.h"
#include "db/Database.h"
#include "db/DbError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextStream>
#include <QTime>

#include <initializer_list>
#include <limits>
#include <memory>

namespace {

const char* const ProgramName = "zelkavo-admin";
constexpr int UsageExit = 2;
constexpr int FailureExit = 1;
constexpr int MaxActs = 10000000;

// One stream on standard output shared by every command, built on the first call. Callers flush it
// where its lines must appear before those of standard error or before the process ends.
QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// One stream on standard error, built on first use like out(). usageError and fail flush it right
// after each message, so a message is never held back behind output still waiting.
QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// A command and its parser. The usage line names the command itself, not the words before it.
struct Command
{
    // The words after the program's name. They are empty for the top level, where invocation()
    // gives the program's name alone.
    QString name; // "db demo"
    // The part of the usage line after the invocation, put into helpText in place of the first
    // line Qt builds.
    QString usage; // "[options] PATH"
    // Each command has its own parser. The options and positional arguments it knows are added to
    // it by the function that builds the command, before parse is called.
    QCommandLineParser parser;

    // Every command gets the help option here, so wantsHelp can be asked of any command, including
    // the group and top-level ones.
    Command(const QString& commandName, const QString& usageTail, const QString& description)
        : name(commandName)
        , usage(usageTail)
    {
        parser.setApplicationDescription(description);
        parser.addHelpOption();
    }

    // For example "zelkavo-admin db demo" for the command named "db demo". It is used in the usage
    // line of the help and in the "Try ... --help" hint.
    QString invocation() const
    {
        return name.isEmpty() ? QString::fromLatin1(ProgramName)
                              : QString::fromLatin1(ProgramName) + QLatin1Char(' ') + name;
    }

    // Replaces the text up to the first newline with a usage line naming the whole command. For
    // "db demo" the help then begins "Usage: zelkavo-admin db demo [options] PATH --acts N", and
    // the option and argument lists Qt wrote stay below it.
    QString helpText() const
    {
        QString text = parser.helpText();
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
        text.replace(0, lineEnd, QStringLiteral("Usage: %1 %2").arg(invocation(), usage));
        return text;
    }

    // Checks both help names the parser may have registered through addHelpOption.
    bool wantsHelp() const { return parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")); }

    // Help goes to standard output and counts as success (0), unlike a usage error.
    int showHelp() const
    {
        out() << helpText();
        out().flush();
        return 0;
    }

    // Prints two lines to standard error, for example "zelkavo-admin: missing PORT" and then "Try
    // 'zelkavo-admin device listen --help'.". It returns UsageExit (2), which every caller passes
    // on as the process's status.
    int usageError(const QString& message) const
    {
        err() << ProgramName << ": " << message << '\n' << "Try '" << invocation() << " --help'.\n";
        err().flush();
        return UsageExit;
    }

    // Parses args (the words after the command's name); false with the error already reported.
    bool parse(const QStringList& args, int& exitCode)
    {
        // QCommandLineParser::parse treats the first element of its list as the program's name and
        // skips it. ProgramName is put in front so that the first word of args is parsed and not
        // dropped. A parse failure is reported with Qt's error text and UsageExit.
        if (!parser.parse(QStringList{ QLatin1String(ProgramName) } + args)) {
            exitCode = usageError(parser.errorText());
            return false;
        }
        return true;
    }

    // For a command of options alone, once parsed: a usage error for a stray argument or a missing
    // required option; 0 when all is there.
    int checkOptions(std::initializer_list<const QCommandLineOption*> required) const
    {
        // Every command that calls this takes no positional arguments, so any positional argument
        // is refused, naming the first one.
        if (!parser.positionalArguments().isEmpty())
            return usageError(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
        // A required option counts as missing when its value is empty, so "--out ''" is refused
        // just as a missing --out is. The first one missing is named, for example "missing --db".
        for (const QCommandLineOption* option : required) {
            if (parser.value(*option).isEmpty())
                return usageError(QStringLiteral("missing --%1").arg(option->names().first()));
        }
        // Zero lets callers write "if (const int usage = checkOptions(...)) return usage;".
        return 0;
    }
};

// For a command that ran and failed, as opposed to one called wrongly. It returns FailureExit (1).
int fail(const QString& message)
{
    err() << ProgramName << ": " << message << '\n';
    err().flush();
    return FailureExit;
}

// Runs a command body, turning its errors into a message and the failure exit code. A database error is told
// with what it concerns: the journal's file or server (DatabaseCommands::journalName), or both of a copy.
template <typename Body> int guarded(const QString& concerns, Body body)
{
    // Every command body runs inside this, and a body that returns normally gives status 0.
    // Catches are tried in order: CommandError with its own text, then DbError with the thing it
    // concerns, then any other std::exception. Output the body printed before throwing stays
    // printed.
    try {
        body();
        return 0;
    } catch (const CommandError& e) {
        return fail(e.text());
    } catch (const DbError& e) {
        // The DbError message names the journal the command was working on, so the same text reads
        // sensibly for a file or for a server.
        return fail(QStringLiteral("database error in %1: %2").arg(concerns, e.text()));
    } catch (const std::exception& e) {
        // For other exceptions only the concerned name and what() are printed. what() is read as
        // local 8-bit text.
        return fail(QStringLiteral("%1: %2").arg(concerns, QString::fromLocal8Bit(e.what())));
    }
}

// The one positional argument of a command (PATH, PORT, FILE); empty with the error reported.
QString singleArgument(Command& command, int& exitCode, const QString& name, const QString& missing)
{
    // Fails in three ways, each with a usage error and an empty result: no argument, more than one
    // (the second is named), or one that is itself empty.
    const QStringList positional = command.parser.positionalArguments();
    if (positional.isEmpty()) {
        exitCode = command.usageError(missing);
        return QString();
    }
    if (positional.size() > 1) {
        exitCode = command.usageError(QStringLiteral("unexpected argument '%1'").arg(positional.at(1)));
        return QString();
    }
    // An empty argument is refused here because an empty return is how callers learn of a failure.
    // Letting "" through would make a given-but-empty PATH look like a reported error with
    // exitCode still 0.
    if (positional.first().isEmpty()) {
        exitCode = command.usageError(name + QStringLiteral(" is empty"));
        return QString();
    }
    return positional.first();
}

// The single PATH of the db commands that make a file.
QString pathArgument(Command& command, int& exitCode)
{
    // The name is used only when the argument itself is empty, giving "PATH is empty".
    return singleArgument(command, exitCode, QStringLiteral("PATH"),
                          QStringLiteral("missing PATH of the database file"));
}

// db init works in one of two ways: a file at PATH, or with --postgres a server database. Each way
// refuses the other's arguments before anything is created.
int dbInit(const QStringList& args)
{
    Command command(QStringLiteral("db init"), QStringLiteral("[options] PATH | --postgres CONNINFO"),
                    QStringLiteral("Creates a new, empty journal database at PATH: the tables in the current layout,\n"
                                   "the settings row with the organisation left empty (the program asks for it\n"
                                   "before the first act), the three standard conclusions and sample acts for\n"
                                   "template previews. An existing file is never overwritten.\n"
                                   "With --postgres the journal is made in a database on a PostgreSQL server\n"
                                   "that holds no tables yet. CONNINFO is libpq key=value text, for example\n"
                                   "\"host=db1 port=5432 dbname=zelkavo user=zelkavo\"; a password is never taken\n"
                                   "from it: put it in the libpq password file (~/.pgpass or PGPASSFILE).\n"
                                   "--grant-to gives a role of the server the rights the workstations need, in\n"
                                   "the same transaction: reading every table, adding and changing acts (never\n"
                                   "deleting them), changing the settings row and the staff and conclusion lists."));
    // PATH is declared positional but optional in practice: the --postgres way takes no PATH at
    // all.
    command.parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("The database file to create."));
    const QCommandLineOption postgresOption(QStringLiteral("postgres"),
                                            QStringLiteral("Make the journal on a PostgreSQL server instead."),
                                            QStringLiteral("CONNINFO"));
    command.parser.addOption(postgresOption);
    const QCommandLineOption grantOption(QStringLiteral("grant-to"),
                                         QStringLiteral("With --postgres: the workstations' role, given their rights."),
                                         QStringLiteral("ROLE"));
    command.parser.addOption(grantOption);
    int exitCode = 0;
    if (!command.parse(args, exitCode))
        return exitCode;
    if (command.wantsHelp())
        return command.showHelp();
    // Checked before PATH is read, since the server way must have no positional argument.
    if (command.parser.isSet(postgresOption)) {
        const QString conninfo = command.parser.value(postgresOption);
        if (!command.parser.positionalArguments().isEmpty())
            return command.usageError(QStringLiteral("give either PATH or --postgres CONNINFO, not both"));
        // A CONNINFO of spaces alone counts as empty.
        if (conninfo.trimmed().isEmpty())
            return command.usageError(QStringLiteral("CONNINFO is empty"));
        // An absent --grant-to gives an empty role, which initServer receives as is. Only a
        // --grant-to given with a blank value is refused.
        const QString role = command.parser.value(grantOption);
        if (command.parser.isSet(grantOption) && role.trimmed().isEmpty())
            return command.usageError(QStringLiteral("ROLE is empty"));
        // The lambda captures by reference because guarded runs it at once, while conninfo and
        // role are still alive.
        return guarded(DatabaseCommands::journalName(conninfo), [&conninfo, &role] {
            DatabaseCommands::initServer(conninfo, role);
            out() << "Created the journal on the server\n";
            // Reports the grant only when a role was given, matching the empty role passed to
            // initServer above.
            if (!role.isEmpty())
                out() << "Gave the role " << role << " the workstations' rights\n";
        });
    }
    // Refused before PATH is checked, so "db init --grant-to r" names the misplaced option rather
    // than the missing PATH.
    if (command.parser.isSet(grantOption))
        return command.usageError(QStringLiteral("--grant-to goes with --postgres only"));
    // An empty path means the error was already printed and exitCode set.
    const QString path = pathArgument(command, exitCode);
    if (path.isEmpty())
        return exitCode;
    return guarded(DatabaseCommands::journalName(path), [&path] {
        DatabaseCommands::init(path);
        out() << "Created " << QDir::toNativeSeparators(path) << '\n';
    });
}

// db copy takes two positional arguments. The file or server nature of each end is left to
// DatabaseCommands.
int dbCopy(const QStringList& args)
{
    Command command(QStringLiteral("db copy"), QStringLiteral("[options] FROM TO"),
                    QStringLiteral("Copies a whole journal, every table with every ID, from FROM to TO: an SQLite\n"
                                   "file to a PostgreSQL server, back, or between two of either. Each of FROM and\n"
                                   "TO is a database file or libpq key=value text naming a server database (told\n"
                                   "apart by its '='; no password: use ~/.pgpass or PGPASSFILE). TO must be a new\n"
                                   "file, or a server database without the journal's tables or with all of them\n"
                                   "empty; anything else is refused and left as it is. A failed copy leaves TO as\n"
                                   "it was.\n"
                                   "FROM may also be the journal file of the previous program (actsDB.mdb made\n"
                                   "by Microsoft Access 97-2003, Jet 3 or Jet 4): every table comes over with its\n"
                                   "IDs and is brought to the current layout; its database password needs no\n"
                                   "giving. An Access 2007 or later file (.accdb), a file encrypted in Access\n"
                                   "(decode it there first), a cut-off file and a file without the journal's\n"
                                   "tables and columns are refused, saying which, and nothing is written."));
    command.parser.addPositionalArgument(QStringLiteral("FROM"),
                                         QStringLiteral("The journal to copy, or the previous program's Access file."));
    command.parser.addPositionalArgument(QStringLiteral("TO"), QStringLiteral("Where to copy it."));
    int exitCode = 0;
    if (!command.parse(args, exitCode))
        return exitCode;
    if (command.wantsHelp())
        return command.showHelp();
    const QStringList positional = command.parser.positionalArguments();
    // Exactly two positional arguments are accepted. One gives "missing FROM and TO", and a third
    // is named as unexpected.
    if (positional.size() < 2)
        return command.usageError(QStringLiteral("missing FROM and TO"));
    if (positional.size() > 2)
        return command.usageError(QStringLiteral("unexpected argument '%1'").arg(positional.at(2)));
    // A given-but-empty FROM or TO is refused here, before any database is opened.
    if (positional.at(0).isEmpty() || positional.at(1).isEmpty())
        return command.usageError(QStringLiteral("FROM or TO is empty"));
    // Naming both ends means a database error from either side of the copy is reported as, for
    // example, "database error in the copy of A to B: ...".
    const QString copying
        = QStringLiteral("the copy of %1 to %2")
              .arg(DatabaseCommands::journalName(positional.at(0)), DatabaseCommands::journalName(positional.at(1)));
    return guarded(copying, [&positional] {
        // The progress shows which table is being copied. When update returns false the callback
        // throws, which ends copy early, and guarded turns the throw into the "interrupted"
        // message and status 1.
        CommandProgress progress;
        const QList<QPair<QString, int>> copied = DatabaseCommands::copy(
            positional.at(0), positional.at(1), [&progress](const QString& table, int done, int total) {
                if (!progress.update(QStringLiteral("copying ") + table, done, total))
                    throw CommandError(QStringLiteral("interrupted; the target is left as it was"));
            });
        // Ends the progress line so the summary starts on a line of its own.
        progress.endLine();
        out() << "Copied";
        // One pair per table in the order copy returned them, for example "Copied T 120 U 1".
        for (const auto& [table, rows] : copied)
            out() << ' ' << table << ' ' << rows;
        out() << '\n';
    });
}

// db demo needs PATH and --acts. --seed and --today default to 1 and the current date.
int dbDemo(const QStringList& args)
{
    Command command(
        QStringLiteral("db demo"), QStringLiteral("[options] PATH --acts N"),
        QStringLiteral("Creates a journal database at PATH filled with N made-up but realistic acts spread over\n"
                       "the last years up to today, with the organisation, medical workers, standard\n"
                       "conclusions and sample acts. The same seed and day give the same journal.\n"
                       "An existing file is never overwritten."));
    command.parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("The database file to create."));
    const QCommandLineOption actsOption(QStringLiteral("acts"),
                                        QStringLiteral("Number of acts, 0 to %1 (required).").arg(MaxActs),
                                        QStringLiteral("N"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
                                        QStringLiteral("Seed of the generator, 0 to 4294967295 (default 1)."),
                                        QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption todayOption(QStringLiteral("today"),
                                         QStringLiteral("The day after the last act, YYYY-MM-DD (default: today)."),
                                         QStringLiteral("DATE"));
    command.parser.addOptions({ actsOption, seedOption, todayOption });
    int exitCode = 0;
    if (!command.parse(args, exitCode))
        return exitCode;
    if (command.wantsHelp())
        return command.showHelp();
    const QString path = pathArgument(command, exitCode);
    if (path.isEmpty())
        return exitCode;

    DatabaseCommands::DemoOptions options;
    // --acts has no default value, so it is checked with isSet before its value is read.
    if (!command.parser.isSet(actsOption))
        return command.usageError(QStringLiteral("missing --acts N, the number of acts to create"));
    bool ok = false;
    const QString actsText = command.parser.value(actsOption);
    // Leading and trailing spaces are allowed. Text that is not a whole int, such as "1.5" or
    // "ten", leaves ok false.
    options.acts = actsText.trimmed().toInt(&ok);
    // Both ends are inclusive: 0 makes a journal with no generated acts, and MaxActs is the
    // largest allowed.
    if (!ok || options.acts < 0 || options.acts > MaxActs) {
        return command.usageError(
            QStringLiteral("--acts takes a whole number from 0 to %1, not '%2'").arg(MaxActs).arg(actsText));
    }
    const QString seedText = command.parser.value(seedOption);
    // Converted as unsigned 64-bit so that values just above the 32-bit range are still seen and
    // refused, not wrapped.
    const qulonglong seed = seedText.trimmed().toULongLong(&ok);
    // Refused: text that does not convert, text that begins with a minus, and values above
    // 4294967295. This way the cast to quint32 below keeps the whole value.
    if (!ok || seedText.trimmed().startsWith(QLatin1Char('-')) || seed > std::numeric_limits<quint32>::max()) {
        return command.usageError(
            QStringLiteral("--seed takes a whole number from 0 to 4294967295, not '%1'").arg(seedText));
    }
    options.seed = quint32(seed);
    // Today is the default. When --today is given, a blank or impossible day such as a
    // thirty-first of a short month parses as invalid and is refused.
    options.today = QDate::currentDate();
    if (command.parser.isSet(todayOption)) {
        const QString todayText = command.parser.value(todayOption);
        options.today = QDate::fromString(todayText.trimmed(), Qt::ISODate);
        if (!options.today.isValid())
            return command.usageError(QStringLiteral("--today takes a date as YYYY-MM-DD, not '%1'").arg(todayText));
    }
    // path and options are captured by reference, and options.progress is filled inside the body
    // because its callback refers to progress, which lives only there.
    return guarded(DatabaseCommands::journalName(path), [&path, &options] {
        // Large journals take some seconds: a terminal is shown how far it got.
        CommandProgress progress;
        // Throwing from the callback is how an interruption ends demo part-way. guarded prints the
        // message and returns status 1.
        options.progress = [&progress, &path](int written, int total) {
            if (!progress.update(QStringLiteral("writing acts"), written, total))
                throw CommandError(QStringLiteral("interrupted; %1 is not made").arg(QDir::toNativeSeparators(path)));
        };
        DatabaseCommands::demo(path, options);
        progress.endLine();
        // options.acts is the count checked above, so the summary repeats the request.
        out() << "Created " << QDir::toNativeSeparators(path) << " with " << options.acts << " acts\n";
    });
}

// The single PORT of the device commands, refused when missing, repeated or empty.
QString portArgument(Command& command, int& exitCode)
{
    return singleArgument(command, exitCode, QStringLiteral("PORT"), QStringLiteral("missing PORT"));
}

// Shared by listen and simulate as the help text of their PORT argument.
const QString PortHelp = QStringLiteral("The serial port: COM1, COM2, ... (on Linux /dev/ttyS0, /dev/ttyS1, ...) "
                                        "or a device path such as /dev/ttyUSB0.");

// A whole number from min to max given to option, or -1 with the error reported.
int wholeNumber(Command& command, const QCommandLineOption& option, int min, int max, int& exitCode)
{
    // Leading and trailing spaces are allowed, as for --acts.
    const QString text = command.parser.value(option);
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // Both bounds are inclusive. For example "--keep 0" against 1 to 100000 gives "--keep takes a
    // whole number from 1 to 100000, not '0'".
    if (!ok || n < min || n > max) {
        exitCode = command.usageError(QStringLiteral("--%1 takes a whole number from %2 to %3, not '%4'")
                                          .arg(option.names().first())
                                          .arg(min)
                                          .arg(max)
                                          .arg(text));
        // -1 works as the failure mark only because every caller's min is 0 or more, so no
        // accepted value can be -1.
        return -1;
    }
    return n;
}

// db backup takes JOURNAL and FOLDER, with --keep defaulting to BackupCommand::DefaultKeep.
int dbBackup(const QStringList& args)
{
    Command command(
        QStringLiteral("db backup"), QStringLiteral("[options] JOURNAL FOLDER"),
        QStringLiteral("Writes a copy of the journal file JOURNAL into FOLDER (made when missing), named by the\n"
                       "date and time: actsDB.mdb gives actsDB-YYYY-MM-DD_HH-MM-SS.mdb. The copy is the\n"
                       "journal as it stood at one moment, taken while the program goes on writing acts;\n"
                       "it passes SQLite's integrity check before it is given its name (a copy that\n"
                       "fails it is removed, and the command ends with status 1). The journal's own\n"
                       "checks of 'db check' run on the copy too: each problem they find is a warning\n"
                       "on standard error, and the copy is kept. Then the oldest copies of that journal\n"
                       "in FOLDER beyond the newest N are removed; no other file there is touched.\n"
                       "A journal on a PostgreSQL server (key=value text or an\n"
                       "actsDB.pg connection file) is backed up with the server's own tools (pg_dump)."));
    command.parser.addPositionalArgument(QStringLiteral("JOURNAL"), QStringLiteral("The journal file to copy."));
    command.parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("Where the copies go."));
    const QCommandLineOption keepOption(
        QStringLiteral("keep"),
        QStringLiteral("Keep the newest N copies, 1 to 100000 (default %1).").arg(BackupCommand::DefaultKeep),
        QStringLiteral("N"), QString::number(BackupCommand::DefaultKeep));
    command.parser.addOption(keepOption);
    int exitCode = 0;
    if (!command.parse(args, exitCode))
        return exitCode;
    if (command.wantsHelp())
        return command.showHelp();
    const QStringList positional = command.parser.positionalArguments();
    // The message names what is missing: both when none was given, FOLDER when only one was.
    if (positional.size() < 2)
        return command.usageError(positional.isEmpty() ? QStringLiteral("missing JOURNAL and FOLDER")
                                                       : QStringLiteral("missing FOLDER"));
    if (positional.size() > 2)
        return command.usageError(QStringLiteral("unexpected argument '%1'").arg(positional.at(2)));
    if (positional.at(0).isEmpty() || positional.at(1).isEmpty())
        return command.usageError(QStringLiteral("JOURNAL or FOLDER is empty"));
    // Also parses the default, which comes from DefaultKeep as text.
    const int keep = wholeNumber(command, keepOption, 1, 100000, exitCode);
    if (keep < 0)
        return exitCode;
    const QString journal = positional.at(0);
    const QString folder = positional.at(1);
    // keep is captured by value and the strings by reference; all of them outlive the call.
    return guarded(DatabaseCommands::journalName(journal), [&journal, &folder, keep] {
        // The copy is one step with no stages to show; Ctrl+C is still taken after it, leaving no copy.
        CommandProgress progress;
        const BackupCommand::Result result
            = BackupCommand::backup(journal, folder, keep, [&progress] { return progress.interrupted(); });
        // For example "Wrote F with 1 act (4096 bytes)". The written path and each removed path
        // are given with native separators.
        out() << "Wrote " << QDir::toNativeSeparators(result.written) << " with " << result.acts
              << (result.acts == 1 ? " act" : " acts") << " (" << result.bytes << " bytes)\n";
        for (const QString& removed : result.removed)
            out() << "Removed " << QDir::toNativeSeparators(removed) << '\n';
        // Flushed before the warnings so the written and removed lines come out ahead of them.
        out().flush();
        // Problems are warnings only: the body returns normally, so the status stays 0 and the
        // copy is kept.
        for (const QString& problem : result.problems)
            err() << ProgramName << ": warning: " << problem << '\n';
        err().flush();
    });
}

// Unlike the other commands, guarded covers only opening and checking. Problems found come back as
// a list, not as a throw, so they are printed and decide the status afterwards.
int dbCheck(const QStringList& args)
{
    Command command(QStringLiteral("db check"), QStringLiteral("[options] JOURNAL"),
                    QStringLiteral("Checks a journal: a database file with SQLite's integrity check of every page, a\n"
                                   "server database (libpq key=value text) by reading every table of the journal;\n"
                                   "then, on either, the journal's own rules: the tables are all there, the act\n"
                                   "number counter (Setup.ActNumber) is 1 or more and above the highest act number\n"
                                   "in use, no act number is held by two acts, and every act and conclusion has a\n"
                                   "known state (ResultVal -1, 0, 1 or 2). Prints one line per problem found and\n"
                                   "ends with status 1 when there is any, 0 when there is none. Nothing is written."));
    command.parser.addPositionalArgument(QStringLiteral("JOURNAL"),
                                         QStringLiteral("The journal file, or a server database."));
    int exitCode = 0;
    if (!command.parse(args, exitCode))
        return exitCode;
    if (command.wantsHelp())
        return command.showHelp();
    // The argument's own texts name JOURNAL in the missing and empty messages.
    const QString journal = singleArgument(command, exitCode, QStringLiteral("JOURNAL"),
                                           QStringLiteral("missing JOURNAL, a database file or a server database"));
    if (journal.isEmpty())
        return exitCode;
    // Worked out once and used both for database errors and for the final lines.
    const QString name = DatabaseCommands::journalName(journal);
    QStringList problems;
    // problems is filled inside the body and read after it, so it is declared outside and captured
    // by reference.
    const int opened = guarded(name, [&journal, &problems] {
        // A server argument is opened on this connection and checked through it; anything else
        // goes to checkFile as a path.
        if (DatabaseCommands::isServerArgument(journal)) {
            Database db(QStringLiteral("zelkavo-admin-check"));
            // Opened as the server is: a database without the journal's tables is one of the findings.
            DatabaseCommands::openServerOnly(db, journal);
            problems = JournalCheck::checkServer(db);
        } else {
            problems = JournalCheck::checkFile(journal);
        }
    });
    // Could not open or read: guarded has already printed the error and given status 1.
    if (opened != 0)
        return opened;
    // No problems gives status 0 with a line on standard output naming the journal.
    if (problems.isEmpty()) {
        out() << "No problems found in " << name << '\n';
        out().flush();
        return 0;
    }
    // Each problem on its own line of standard output. The count then goes to standard error
    // through fail, so the status is 1. For example two problems end with "NAME: 2 problems
    // found".
    for (const QString& problem : problems)
        out() << problem << '\n';
    out().flush();
    return fail(QStringLiteral("%1: %2 %3 found")
                    .arg(name)
                    .arg(problems.size())
                    .arg(problems.size() == 1 ? QStringLiteral("problem") : QStringLiteral("problems")));
}

// device listen takes one PORT. --count is optional, and without it the count stays whatever
// ListenOptions sets.
int deviceListen(const QStringList& args)
{
    Command command(
        QStringLiteral("device listen"), QStringLiteral("[options] PORT"),
        QStringLiteral(
            "Opens PORT as the breath-test dialog does (1200 baud, 8N1, DTR raised, RTS\n"
            "lowered, no flow control, read only) and prints one line of JSON for every\n"
            "printout it decodes, until Ctrl+C, SIGTERM or --count printouts:\n"
            "  {\"event\":\"record\",\"serial\":...,\"time\":...,\"resultText\":...,\"value\":...,\n"
            "   \"unit\":\"mg/L\"|\"permille\",\"calibrationStamp\":...,\"calibrationDate\":\"YYYY-MM-DD\",\n"
            "   \"display\":...,\"accuracy\":...}\n"
            "  {\"event\":\"rejected\"}  for a printout the program would not take.\n"
            "display and accuracy are the texts the dialog shows."));
    command.parser.addPositionalArgument(QStringLiteral("PORT"), PortHelp);
    const QCommandLineOption countOption(QStringLiteral("count"),
                                         QStringLiteral("End after N printouts, records and rejected ones alike."),
                                         QStringLiteral("N"));
    const QCommandLineOption rawOption(
        QStringLiteral("raw"),
        QStringLiteral("Print every arrival of bytes as well: {\"event\":\"arrival\",\"bytes\":N,\"hex\":...}."));
    command.parser.addOptions({ countOption, rawOption });
    int exitCode = 0;
    if (!command.parse(args, exitCode))
        return exitCode;
    if (command.wantsHelp())
        return command.showHelp();
    DeviceCommands::ListenOptions options;
    options.port = portArgument(command, exitCode);
    if (options.port.isEmpty())
        return exitCode;
    // When given, --count must be from 1 to 1000000.
    if (command.parser.isSet(countOption)) {
        options.count = wholeNumber(command, countOption, 1, 1000000, exitCode);
        if (options.count < 0)
            return exitCode;
    }
    // --raw is a switch: set or not, with no value.
    options.raw = command.parser.isSet(rawOption);
    // Errors are reported under the port's name. listen writes its JSON lines to out() and its own
    // messages to err().
    return guarded(options.port, [&options] { DeviceCommands::listen(options, out(), err()); });
}

// device simulate checks every option in turn and returns at the first bad one, building the
// printout as it goes. Only after all of them pass are the options handed to simulate.
int deviceSimulate(const QStringList& args)
{
    Command command(QStringLiteral("device simulate"), QStringLiteral("[options] PORT"),
                    QStringLiteral("Plays the breathalyzer: writes one printout that the program accepts to PORT\n"
                                   "at 1200 baud, 8N1. In the plain layout a seventh character of the serial\n"
                                   "number other than D is not read; the marked layout is always read as mg/L."));
    command.parser.addPositionalArgument(QStringLiteral("PORT"), PortHelp);
    const QCommandLineOption resultOption(QStringLiteral("result"),
                                          QStringLiteral("The measured value, 0 to 9.99 (default 0.35)."),
                                          QStringLiteral("VALUE"), QStringLiteral("0.35"));
    const QCommandLineOption unitOption(QStringLiteral("unit"), QStringLiteral("mg/L or permille (default mg/L)."),
                                        QStringLiteral("UNIT"), QStringLiteral("mg/L"));
    const QCommandLineOption serialOption(QStringLiteral("serial"),
                                          QStringLiteral("The instrument's serial number, 6 or 7 letters and digits "
                                                         "(default 123456D)."),
                                          QStringLiteral("SERIAL"), QStringLiteral("123456D"));
    const QCommandLineOption layoutOption(QStringLiteral("layout"), QStringLiteral("plain or marked (default plain)."),
                                          QStringLiteral("LAYOUT"), QStringLiteral("plain"));
    const QCommandLineOption timeOption(
        QStringLiteral("time"), QStringLiteral("The time of the test, HH:MM (default: now)."), QStringLiteral("HH:MM"));
    const QCommandLineOption calibrationOption(
        QStringLiteral("calibration"),
        QStringLiteral("The calibration stamp as printed, up to 17 characters (default \"09:41  14/03/16  \")."),
        QStringLiteral("STAMP"), QStringLiteral("09:41  14/03/16  "));
    const QCommandLineOption chunkOption(QStringLiteral("chunk"),
                                         QStringLiteral("Write N bytes at a time (default: all at once)."),
                                         QStringLiteral("N"));
    const QCommandLineOption delayOption(QStringLiteral("delay-ms"),
                                         QStringLiteral("Pause D milliseconds between writes (default 0)."),
                                         QStringLiteral("D"), QStringLiteral("0"));
    command.parser.addOptions({ resultOption, unitOption, serialOption, layoutOption, timeOption, calibrationOption,
                                chunkOption, delayOption });
    int exitCode = 0;
    if (!command.parse(args, exitCode))
        return exitCode;
    if (command.wantsHelp())
        return command.showHelp();
    DeviceCommands::SimulateOptions options;
    options.port = portArgument(command, exitCode);
    if (options.port.isEmpty())
        return exitCode;

    // The layout is checked first because the unit check below depends on whether it is marked.
    const QString layout = command.parser.value(layoutOption);
    if (layout != QLatin1String("plain") && layout != QLatin1String("marked"))
        return command.usageError(QStringLiteral("--layout takes plain or marked, not '%1'").arg(layout));
    const bool marked = layout == QLatin1String("marked");
    BreathPrintout printout(marked ? BreathPrintout::Layout::Marked : BreathPrintout::Layout::Plain);

    const QString resultText = command.parser.value(resultOption);
    bool ok = false;
    const double result = resultText.trimmed().toDouble(&ok);
    // "!(result >= 0)" also refuses NaN, which fails every comparison. Anything below 9.995 is at
    // most "9.99" when written with two decimals: 0.35 gives "0.35" and 1 gives "1.00".
    if (!ok || !(result >= 0) || result >= 9.995)
        return command.usageError(QStringLiteral("--result takes a number from 0 to 9.99, not '%1'").arg(resultText));
    printout.setResult(QByteArray::number(result, 'f', 2));

    const QString unit = command.parser.value(unitOption);
    if (unit != QLatin1String("mg/L") && unit != QLatin1String("permille"))
        return command.usageError(QStringLiteral("--unit takes mg/L or permille, not '%1'").arg(unit));
    // Only the plain layout can carry permille, so that pair is refused rather than sent as
    // something the program would read as mg/L.
    if (unit == QLatin1String("permille") && marked)
        return command.usageError(QStringLiteral("the marked layout is always read as mg/L: use --layout plain"));
    printout.setPerMille(unit == QLatin1String("permille"));

    // Six or seven ASCII letters and digits, anchored at both ends. Because only ASCII can match,
    // toLatin1 keeps every character.
    const QString serial = command.parser.value(serialOption);
    static const QRegularExpression serialPattern(QStringLiteral("^[0-9A-Za-z]{6,7}$"));
    if (!serialPattern.match(serial).hasMatch())
        return command.usageError(QStringLiteral("--serial takes 6 or 7 letters and digits, not '%1'").arg(serial));
    printout.setSerial(serial.toLatin1());

    // Now is the default. A given --time must match HH:mm exactly, with no trimming.
    QTime time = QTime::currentTime();
    if (command.parser.isSet(timeOption)) {
        const QString timeText = command.parser.value(timeOption);
        time = QTime::fromString(timeText, QStringLiteral("HH:mm"));
        if (!time.isValid())
            return command.usageError(QStringLiteral("--time takes HH:MM, not '%1'").arg(timeText));
    }
    // Written back as HH:mm, so the printout always gets five characters with leading zeros, for
    // example "07:05".
    printout.setTestTime(time.toString(QStringLiteral("HH:mm")).toLatin1());

    const QString stamp = command.parser.value(calibrationOption);
    // From 1 to 17 characters, each one from space to tilde (0x20 to 0x7E). Toward the
    // 17-character limit the default stamp's trailing spaces count.
    bool printable = !stamp.isEmpty() && stamp.size() <= 17;
    for (const QChar c : stamp)
        printable = printable && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (!printable)
        return command.usageError(
            QStringLiteral("--calibration takes up to 17 printable ASCII characters, not '%1'").arg(stamp));
    printout.setCalibrationStamp(stamp.toLatin1());

    // Without --chunk, the chunk stays whatever SimulateOptions sets; the help calls this "all at
    // once".
    if (command.parser.isSet(chunkOption)) {
        options.chunk = wholeNumber(command, chunkOption, 1, 65536, exitCode);
        if (options.chunk < 0)
            return exitCode;
    }
    // Always parsed: it has the default "0". It ranges from 0 to 60000 milliseconds.
    options.delayMs = wholeNumber(command, delayOption, 0, 60000, exitCode);
    if (options.delayMs < 0)
        return exitCode;
    // Copied into the options only once every field of the printout is set.
    options.printout = printout;

    return guarded(options.port, [&options] {
        // The number of bytes simulate reports as sent.
        const qsizetype sent = DeviceCommands::simulate(options);
        out() << "Sent a printout of " << sent << " bytes to " << options.port << '\n';
        out().flush();
    });
}

// The --db option of the report commands: a journal file or a server database.
QCommandLineOption journalOption()
{
    // Shared by report act and report journal, which both call this, so both describe --db the
    // same way.
    return QCommandLineOption(QStringLiteral("db"),
                              QStringLiteral("The journal: a database file, or libpq key=value text naming a "
                                             "server database (\"host=db1 dbname=zelkavo\"; no password: "
                                             "use ~/.pgpass or PGPASSFILE)."),
                              QStringLiteral("JOURNAL"));
}

// report act needs --db and --out, and exactly one of --id and --number.
int reportAct(const QStringList& args)
{
    Command command(
        QStringLiteral("report act"), QStringLiteral("[options] --db JOURNAL (--id N | --number N) --out FILE"),
        QStringLiteral("Renders one act as the program prints it, picked by its ID or by its number as the\n"
                       "journal shows it: the settings row gives the organisation's name, address and\n"
                       "licence and the template (ReportName with the extension \".fr3\" in any letter\n"
                       "case, from the program's folder). JOURNAL is a database file or a server\n"
                       "database, as for 'db copy'. The output's extension picks the format: .pdf\n"
                       "(fonts embedded), .rtf or .html."));
    const QCommandLineOption dbOption = journalOption();
    const QCommandLineOption idOption(QStringLiteral("id"), QStringLiteral("The act's ID."), QStringLiteral("N"));
    const QCommandLineOption numberOption(
        QStringLiteral("number"), QStringLiteral("The act's number (\"Акт № N\"); refused when several acts carry it."),
        QStringLiteral("N"));
    const QCommandLineOption templateOption(QStringLiteral("template"),
                                            QStringLiteral("This template instead of the one the settings name."),
                                            QStringLiteral("FILE"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("The file to write: .pdf, .rtf or .html."),
                                       QStringLiteral("FILE"));
    command.parser.addOptions({ dbOption, idOption, numberOption, templateOption, outOption });
    int exitCode = 0;
    if (!command.parse(args, exitCode))
        return exitCode;
    if (command.wantsHelp())
        return command.showHelp();
    // Refuses any positional argument and a missing or empty --db or --out.
    if (const int usage = command.checkOptions({ &dbOption, &outOption }))
        return usage;
    const bool byId = command.parser.isSet(idOption);
    // Equal means both given or neither. byId tells the two apart: it is true only when both were
    // given.
    if (byId == command.parser.isSet(numberOption))
        return command.usageError(byId ? QStringLiteral("give --id or --number, not both")
                                       : QStringLiteral("missing --id N or --number N"));
    ReportCommands::ActOptions options;
    options.database = command.parser.value(dbOption);
    // An ID may be 0 to the int maximum and a number 1 to the int maximum. Both minimums are 0 or
    // more, so -1 still marks an error.
    const int n
        = wholeNumber(command, byId ? idOption : numberOption, byId ? 0 : 1, std::numeric_limits<int>::max(), exitCode);
    if (n < 0)
        return exitCode;
    (byId ? options.id : options.number) = n;
    options.templatePath = command.parser.value(templateOption);
    // The extension of this path picks the format inside act.
    options.output = command.parser.value(outOption);
    return guarded(DatabaseCommands::journalName(options.database), [&options] {
        // act returns the template it used, which may be one the settings named rather than
        // --template.
        const QString used = ReportCommands::act(options);
        out() << "Wrote " << QDir::toNativeSeparators(options.output) << " from " << QDir::toNativeSeparators(used)
              << '\n';
        out().flush();
    });
}

// report journal needs --db and --out. --from and --to are optional and each is checked as a date.
int reportJournal(const QStringList& args)
{
    Command command(QStringLiteral("report journal"), QStringLiteral("[options] --db JOURNAL --out FILE"),
                    QStringLiteral("Renders the journal as the program prints it, on the template Jurnal.frx from\n"
                                   "the program's folder: every act of the period, by date. JOURNAL is a database\n"
                                   "file or a server database, as for 'db copy'. The output's extension picks\n"
                                   "the format: .pdf, .rtf, .html or .xls (a table with one row per act)."));
    const QCommandLineOption dbOption = journalOption();
    const QCommandLineOption fromOption(QStringLiteral("from"),
                                        QStringLiteral("The first day of the period (default: the first act)."),
                                        QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption toOption(QStringLiteral("to"),
                                      QStringLiteral("The last day of the period (default: the last act)."),
                                      QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption templateOption(
        QStringLiteral("template"), QStringLiteral("This template instead of Jurnal.frx."), QStringLiteral("FILE"));
    const QCommandLineOption outOption(
        QStringLiteral("out"), QStringLiteral("The file to write: .pdf, .rtf, .html or .xls."), QStringLiteral("FILE"));
    command.parser.addOptions({ dbOption, fromOption, toOption, templateOption, outOption });
    int exitCode = 0;
    if (!command.parse(args, exitCode))
        return exitCode;
    if (command.wantsHelp())
        return command.showHelp();
    if (const int usage = command.checkOptions({ &dbOption, &outOption }))
        return usage;
    ReportCommands::JournalOptions options;
    // One loop for both dates: each pair holds the option and the field it fills. An unset option
    // leaves its QDate default-constructed.
    for (const auto& [option, date] :
         { std::pair{ &fromOption, &options.from }, std::pair{ &toOption, &options.to } }) {
        // Unset means the period is open on that side.
        if (!command.parser.isSet(*option))
            continue;
        const QString text = command.parser.value(*option);
        *date = QDate::fromString(text.trimmed(), Qt::ISODate);
        // The message names the option that failed, for example "--to takes a date as YYYY-MM-DD,
        // not 'x'".
        if (!date->isValid())
            return command.usageError(
                QStringLiteral("--%1 takes a date as YYYY-MM-DD, not '%2'").arg(option->names().first(), text));
    }
    options.database = command.parser.value(dbOption);
    options.templatePath = command.parser.value(templateOption);
    options.output = command.parser.value(outOption);
    return guarded(DatabaseCommands::journalName(options.database), [&options] {
        CommandProgress progress;
        // Here the callback only passes update's answer on. journal itself ends on false, where db
        // copy and db demo throw from their callbacks.
        options.progress
            = [&progress](const QString& stage, int done, int total) { return progress.update(stage, done, total); };
        // Filled by journal through the pointer with the template it used.
        QString used;
        const int count = ReportCommands::journal(options, &used);
        // Ends the progress line before the summary, as in db copy.
        progress.endLine();
        out() << "Wrote " << QDir::toNativeSeparators(options.output) << " with " << count
              << (count == 1 ? " act" : " acts") << " from " << QDir::toNativeSeparators(used) << '\n';
        out().flush();
    });
}

// report check takes one FILE and needs no database.
int reportCheck(const QStringList& args)
{
    Command command(QStringLiteral("report check"), QStringLiteral("[options] FILE"),
                    QStringLiteral("Loads a report template and prints what the report engine understood: pages\n"
                                   "with paper and margins, bands, objects by kind, variables, data sets, and\n"
                                   "everything it passes over. Ends with an error when the file cannot be read."));
    command.parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The template (*.fr3, *.frx)."));
    int exitCode = 0;
    if (!command.parse(args, exitCode))
        return exitCode;
    if (command.wantsHelp())
        return command.showHelp();
    const QString path = singleArgument(command, exitCode, QStringLiteral("FILE"), QStringLiteral("missing FILE"));
    if (path.isEmpty())
        return exitCode;
    // Errors are reported under the template's path in native form. check writes straight to
    // standard output.
    return guarded(QDir::toNativeSeparators(path), [&path] { ReportCommands::check(path, out()); });
}

// A group of commands ("db", "device", "report"): the second word picks one of them.
struct Subcommand
{
    // The word after the group's name that picks this command, for example "demo".
    const char* name;
    // The command's function, handed the words after its own name.
    int (*run)(const QStringList& args);
};

// Parses only the group level. The first positional word picks the command, and the words after it
// go to that command untouched.
int dispatchGroup(const QString& group, const QString& description, std::initializer_list<Subcommand> commands,
                  const QStringList& args)
{
    // Joined into "init or demo or copy or backup or check" for the COMMAND help and for the
    // missing-command error.
    QStringList names;
    for (const Subcommand& c : commands)
        names.append(QLatin1String(c.name));
    const QString choice = names.join(QStringLiteral(" or "));
    Command command(
        group, QStringLiteral("[options] COMMAND [arguments]"),
        description + QStringLiteral("\nRun 'zelkavo-admin %1 COMMAND --help' for a command's options.").arg(group));
    command.parser.addPositionalArgument(QStringLiteral("COMMAND"), choice + QLatin1Char('.'));
    // Once COMMAND is seen, everything after it is kept as positional. That way "db demo PATH
    // --acts 5" hands "--acts 5" to demo's own parser instead of failing here as an unknown
    // option.
    command.parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    int exitCode = 0;
    // Options before COMMAND are still parsed here, so an unknown one is refused at the group
    // level.
    if (!command.parse(args, exitCode))
        return exitCode;
    const QStringList positional = command.parser.positionalArguments();
    // Group help is shown only when no command follows. In "db demo --help" the --help comes after
    // the command and so reaches demo's parser.
    if (positional.isEmpty()) {
        if (command.wantsHelp())
            return command.showHelp();
        return command.usageError(QStringLiteral("missing command: ") + choice);
    }
    const QString name = positional.first();
    for (const Subcommand& c : commands) {
        // The command's name is dropped, so its parser sees only its own words.
        if (name == QLatin1String(c.name))
            return c.run(positional.mid(1));
    }
    // For example "unknown command 'db clone'".
    return command.usageError(QStringLiteral("unknown command '%1 %2'").arg(group, name));
}

// The db group: five commands, matched by their exact names.
int db(const QStringList& args)
{
    return dispatchGroup(
        QStringLiteral("db"),
        QStringLiteral("Journal database commands:\n"
                       "  init PATH            create a new, empty journal database\n"
                       "  init --postgres CONNINFO  the same on a PostgreSQL server\n"
                       "  demo PATH --acts N   create a journal filled with N demonstration acts\n"
                       "  copy FROM TO         copy a whole journal between a file and a server,\n"
                       "                       or from the previous program's Access file\n"
                       "  backup JOURNAL FOLDER  write a dated copy of a journal file, keep the newest\n"
                       "  check JOURNAL        check a journal file or server database for damage"),
        { { "init", dbInit }, { "demo", dbDemo }, { "copy", dbCopy }, { "backup", dbBackup }, { "check", dbCheck } },
        args);
}

// The breathalyzer group: listen and simulate.
int device(const QStringList& args)
{
    return dispatchGroup(QStringLiteral("device"),
                         QStringLiteral("Breathalyzer line commands:\n"
                                        "  listen PORT     print every printout that arrives on PORT as JSON\n"
                                        "  simulate PORT   play the breathalyzer: send one printout to PORT"),
                         { { "listen", deviceListen }, { "simulate", deviceSimulate } }, args);
}

// The report group. Only these commands are run under QGuiApplication, which main picks by the
// word "report".
int report(const QStringList& args)
{
    return dispatchGroup(
        QStringLiteral("report"),
        QStringLiteral("Report commands:\n"
                       "  act --db JOURNAL --id N --out FILE   render an act to PDF, RTF or HTML\n"
                       "      (or --number N, the act's number)\n"
                       "  journal --db JOURNAL --out FILE      render the journal to PDF, RTF, HTML or XLS\n"
                       "  check FILE                           show what the engine reads in a template"),
        { { "act", reportAct }, { "journal", reportJournal }, { "check", reportCheck } }, args);
}

} // namespace

int main(int argc, char* argv[])
{
    // Laying out a report measures text, which needs the GUI platform; a server without a display has
    // the offscreen one.
    const bool reportCommand = argc > 1 && qstrcmp(argv[1], "report") == 0;
    // Only the first word is looked at, before any parsing, so only "zelkavo-admin report ..."
    // gets the GUI application. A platform already set in the environment is kept.
    if (reportCommand && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Held through the base class so both kinds of application live to the end of main.
    std::unique_ptr<QCoreApplication> app;
    if (reportCommand)
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    // The name and version Qt gives out, for example through QCoreApplication::applicationName.
    QCoreApplication::setApplicationName(QLatin1String(ProgramName));
    QCoreApplication::setApplicationVersion(QLatin1String(ZELKAVO_VERSION_TEXT));

    // The top-level command has an empty name, so its usage line and hint name only
    // "zelkavo-admin".
    Command command(QString(), QStringLiteral("[options] COMMAND [arguments]"),
                    QStringLiteral("Administers the journal databases of Zelkavo, checks its breathalyzer line and\n"
                                   "renders its reports.\n\n"
                                   "Commands:\n"
                                   "  db init PATH            create a new, empty journal database\n"
                                   "  db init --postgres CONNINFO\n"
                                   "                          the same on a PostgreSQL server\n"
                                   "  db demo PATH --acts N   create a journal filled with N demonstration acts\n"
                                   "  db copy FROM TO         copy a whole journal between a file and a server,\n"
                                   "                          or from the previous program's Access file\n"
                                   "  db backup JOURNAL FOLDER [--keep N]\n"
                                   "                          write a dated copy of a journal file into FOLDER\n"
                                   "  db check JOURNAL        check a journal file or server database for damage\n"
                                   "  device listen PORT      print the breathalyzer's printouts arriving on PORT\n"
                                   "  device simulate PORT    play the breathalyzer: send one printout to PORT\n"
                                   "  report act --db JOURNAL (--id N | --number N) --out FILE\n"
                                   "                          render an act to PDF, RTF or HTML as the program does\n"
                                   "  report journal --db JOURNAL --out FILE [--from DATE] [--to DATE]\n"
                                   "                          render the journal to PDF, RTF, HTML or XLS\n"
                                   "  report check FILE       show what the report engine reads in a template\n\n"
                                   "Run 'zelkavo-admin COMMAND --help' (for example 'zelkavo-admin db demo --help')\n"
                                   "for a command's options."));
    // Kept so that isSet can test for --version below.
    const QCommandLineOption version = command.parser.addVersionOption();
    command.parser.addPositionalArgument(QStringLiteral("COMMAND"), QStringLiteral("A command from the list above."));
    // Same as in dispatchGroup: the group name and everything after it are passed on as positional
    // words.
    command.parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    int exitCode = 0;
    // arguments().mid(1) drops the program's own path, and parse puts ProgramName back in front.
    if (!command.parse(QCoreApplication::arguments().mid(1), exitCode))
        return exitCode;
    const QStringList positional = command.parser.positionalArguments();
    // --help and --version are honoured only when no command follows. After a command they are
    // passed on as its words.
    if (positional.isEmpty()) {
        if (command.wantsHelp())
            return command.showHelp();
        if (command.parser.isSet(version)) {
            // Printed to standard output with success, without a usage line.
            out() << ProgramName << ' ' << ZELKAVO_VERSION_TEXT << '\n';
            return 0;
        }
        return command.usageError(QStringLiteral("missing command"));
    }
    // The group name is matched exactly, and the words after it go to that group's dispatch.
    if (positional.first() == QLatin1String("db"))
        return db(positional.mid(1));
    if (positional.first() == QLatin1String("device"))
        return device(positional.mid(1));
    if (positional.first() == QLatin1String("report"))
        return report(positional.mid(1));
    // For example "unknown command 'dbs'", with the hint to run --help.
    return command.usageError(QStringLiteral("unknown command '%1'").arg(positional.first()));
}
