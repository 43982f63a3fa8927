// zelkavo-admin: the administrator's companion to the program. It makes journal databases: an empty one
// for a new installation and filled ones for demonstrations and benchmarks.

#include "DatabaseCommands.h"

#include "BuildConfig.h"
#include "db/DbError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <limits>

namespace {

const char* const ProgramName = "zelkavo-admin";
constexpr int UsageExit = 2;
constexpr int FailureExit = 1;
constexpr int MaxActs = 10000000;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// A command and its parser. The usage line names the command itself, not the words before it.
struct Command
{
    QString name; // "db demo"
    QString usage; // "[options] PATH"
    QCommandLineParser parser;

    Command(const QString& commandName, const QString& usageTail, const QString& description)
        : name(commandName)
        , usage(usageTail)
    {
        parser.setApplicationDescription(description);
        parser.addHelpOption();
    }

    QString invocation() const
    {
        return name.isEmpty() ? QString::fromLatin1(ProgramName)
                              : QString::fromLatin1(ProgramName) + QLatin1Char(' ') + name;
    }

    QString helpText() const
    {
        QString text = parser.helpText();
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
        text.replace(0, lineEnd, QStringLiteral("Usage: %1 %2").arg(invocation(), usage));
        return text;
    }

    bool wantsHelp() const { return parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")); }

    int showHelp() const
    {
        out() << helpText();
        out().flush();
        return 0;
    }

    int usageError(const QString& message) const
    {
        err() << ProgramName << ": " << message << '\n' << "Try '" << invocation() << " --help'.\n";
        err().flush();
        return UsageExit;
    }

    // Parses args (the words after the command's name); false with the error already reported.
    bool parse(const QStringList& args, int& exitCode)
    {
        if (!parser.parse(QStringList{ QLatin1String(ProgramName) } + args)) {
            exitCode = usageError(parser.errorText());
            return false;
        }
        return true;
    }
};

int fail(const QString& message)
{
    err() << ProgramName << ": " << message << '\n';
    err().flush();
    return FailureExit;
}

// Runs a command body, turning its errors into a message and the failure exit code.
template <typename Body> int guarded(Body body)
{
    try {
        body();
        return 0;
    } catch (const CommandError& e) {
        return fail(e.text());
    } catch (const DbError& e) {
        return fail(QStringLiteral("database error: %1").arg(e.text()));
    } catch (const std::exception& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
}

// The one PATH argument of a database command; empty with the error reported.
QString pathArgument(Command& command, int& exitCode)
{
    const QStringList positional = command.parser.positionalArguments();
    if (positional.isEmpty()) {
        exitCode = command.usageError(QStringLiteral("missing PATH of the database file"));
        return QString();
    }
    if (positional.size() > 1) {
        exitCode = command.usageError(QStringLiteral("unexpected argument '%1'").arg(positional.at(1)));
        return QString();
    }
    if (positional.first().isEmpty()) {
        exitCode = command.usageError(QStringLiteral("PATH is empty"));
        return QString();
    }
    return positional.first();
}

int dbInit(const QStringList& args)
{
    Command command(QStringLiteral("db init"), QStringLiteral("[options] PATH"),
                    QStringLiteral("Creates a new, empty journal database at PATH: the tables in the current layout,\n"
                                   "the settings row with the organisation left empty (the program asks for it\n"
                                   "before the first act), the three standard conclusions and sample acts for\n"
                                   "template previews. An existing file is never overwritten."));
    command.parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("The database file to create."));
    int exitCode = 0;
    if (!command.parse(args, exitCode))
        return exitCode;
    if (command.wantsHelp())
        return command.showHelp();
    const QString path = pathArgument(command, exitCode);
    if (path.isEmpty())
        return exitCode;
    return guarded([&path] {
        DatabaseCommands::init(path);
        out() << "Created " << QDir::toNativeSeparators(path) << '\n';
    });
}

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
    if (!command.parser.isSet(actsOption))
        return command.usageError(QStringLiteral("missing --acts N, the number of acts to create"));
    bool ok = false;
    const QString actsText = command.parser.value(actsOption);
    options.acts = actsText.trimmed().toInt(&ok);
    if (!ok || options.acts < 0 || options.acts > MaxActs) {
        return command.usageError(
            QStringLiteral("--acts takes a whole number from 0 to %1, not '%2'").arg(MaxActs).arg(actsText));
    }
    const QString seedText = command.parser.value(seedOption);
    const qulonglong seed = seedText.trimmed().toULongLong(&ok);
    if (!ok || seedText.trimmed().startsWith(QLatin1Char('-')) || seed > std::numeric_limits<quint32>::max()) {
        return command.usageError(
            QStringLiteral("--seed takes a whole number from 0 to 4294967295, not '%1'").arg(seedText));
    }
    options.seed = quint32(seed);
    options.today = QDate::currentDate();
    if (command.parser.isSet(todayOption)) {
        const QString todayText = command.parser.value(todayOption);
        options.today = QDate::fromString(todayText.trimmed(), Qt::ISODate);
        if (!options.today.isValid())
            return command.usageError(QStringLiteral("--today takes a date as YYYY-MM-DD, not '%1'").arg(todayText));
    }
    // Large journals take some seconds: say how far it got.
    if (options.acts >= 10000) {
        options.progress = [](int written, int total) {
            err() << "  " << written << " of " << total << " acts written\n";
            err().flush();
        };
    }
    return guarded([&path, &options] {
        DatabaseCommands::demo(path, options);
        out() << "Created " << QDir::toNativeSeparators(path) << " with " << options.acts << " acts\n";
    });
}

int db(const QStringList& args)
{
    Command command(QStringLiteral("db"), QStringLiteral("[options] COMMAND [arguments]"),
                    QStringLiteral("Journal database commands:\n"
                                   "  init PATH            create a new, empty journal database\n"
                                   "  demo PATH --acts N   create a journal filled with N demonstration acts\n"
                                   "Run 'zelkavo-admin db COMMAND --help' for a command's options."));
    command.parser.addPositionalArgument(QStringLiteral("COMMAND"), QStringLiteral("init or demo."));
    command.parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    int exitCode = 0;
    if (!command.parse(args, exitCode))
        return exitCode;
    const QStringList positional = command.parser.positionalArguments();
    if (positional.isEmpty()) {
        if (command.wantsHelp())
            return command.showHelp();
        return command.usageError(QStringLiteral("missing command: init or demo"));
    }
    const QString name = positional.first();
    const QStringList rest = positional.mid(1);
    if (name == QLatin1String("init"))
        return dbInit(rest);
    if (name == QLatin1String("demo"))
        return dbDemo(rest);
    return command.usageError(QStringLiteral("unknown command 'db %1'").arg(name));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(ProgramName));
    QCoreApplication::setApplicationVersion(QLatin1String(ZELKAVO_VERSION_TEXT));

    Command command(QString(), QStringLiteral("[options] COMMAND [arguments]"),
                    QStringLiteral("Administers the journal databases of Zelkavo.\n\n"
                                   "Commands:\n"
                                   "  db init PATH            create a new, empty journal database\n"
                                   "  db demo PATH --acts N   create a journal filled with N demonstration acts\n\n"
                                   "Run 'zelkavo-admin COMMAND --help' (for example 'zelkavo-admin db demo --help')\n"
                                   "for a command's options."));
    const QCommandLineOption version = command.parser.addVersionOption();
    command.parser.addPositionalArgument(QStringLiteral("COMMAND"), QStringLiteral("A command from the list above."));
    command.parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    int exitCode = 0;
    if (!command.parse(QCoreApplication::arguments().mid(1), exitCode))
        return exitCode;
    const QStringList positional = command.parser.positionalArguments();
    if (positional.isEmpty()) {
        if (command.wantsHelp())
            return command.showHelp();
        if (command.parser.isSet(version)) {
            out() << ProgramName << ' ' << ZELKAVO_VERSION_TEXT << '\n';
            return 0;
        }
        return command.usageError(QStringLiteral("missing command"));
    }
    if (positional.first() == QLatin1String("db"))
        return db(positional.mid(1));
    return command.usageError(QStringLiteral("unknown command '%1'").arg(positional.first()));
}
