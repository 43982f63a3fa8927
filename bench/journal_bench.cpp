// journal_bench: how long the journal takes to open, sort and search on a given database file or
// PostgreSQL server database, and how much memory it needs. A plain timing harness: each step runs several times and
// the median is shown. It measures, it never judges: the figures are compared by people, not asserted.

#include "BenchTiming.h"
#include "app/JournalSearch.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "db/ServerConnection.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace {

using BenchTiming::elapsedMs;
using BenchTiming::median;

// The journal's own statement for the viewing period "Все".
const char* const JournalSql = "SELECT * FROM Acts\nORDER BY CreateDate, ID";

using BenchTiming::out;

// Kilobytes of a line of /proc/self/status ("VmHWM:  123456 kB"); nothing where there is no such file.
std::optional<qint64> procStatusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return std::nullopt;
}

// Baseline for a search: rows where any text column contains the pattern, ignoring case. Each distinct
// text of a column is tested once, then the rows are looked up by their text index; this is the least
// any find over all columns has to do.
int scanTextColumns(const ResultSet& set, const QString& pattern)
{
    std::vector<std::vector<bool>> hits(size_t(set.columnCount()));
    for (int c = 0; c < set.columnCount(); ++c) {
        const StringPool* pool = set.column(c).isText() ? set.textPool(c) : nullptr;
        if (!pool)
            continue;
        hits[size_t(c)].resize(size_t(pool->size()));
        for (int i = 1; i < pool->size(); ++i)
            hits[size_t(c)][size_t(i)] = pool->at(quint32(i)).contains(pattern, Qt::CaseInsensitive);
    }
    int found = 0;
    for (int row = 0; row < set.rowCount(); ++row) {
        for (int c = 0; c < set.columnCount(); ++c) {
            if (!hits[size_t(c)].empty() && hits[size_t(c)][set.textIndex(row, c)]) {
                ++found;
                break;
            }
        }
    }
    return found;
}

// The journal's find over all its columns, as the "Поиск" dialog starts it (any part of a cell, the text
// the grid shows, ignoring case, from the first row down). A pattern that no act holds makes it test every
// cell: the longest a search can take. Gives the row found, -1 for none.
int journalFind(const ResultSet& set, const QString& pattern)
{
    SearchOptions options;
    options.pattern = pattern;
    options.column = -1;
    options.match = SearchOptions::Match::AnyPart;
    options.direction = SearchOptions::Direction::Down;
    options.caseSensitive = false;
    options.displayedText = true;
    return JournalSearch(set).find(options, -1).row;
}

QString ms(double v)
{
    return QString::number(v, 'f', v < 10 ? 2 : 1);
}

struct Figures
{
    int rows = 0;
    int columns = 0;
    std::vector<double> open, sortText, sortTextAgain, sortDate, scan, find;
    int scanHits = 0;
    int findRow = -1;
    qint64 openRssKb = -1; // resident memory with the journal just opened
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("journal_bench"));
    // Sorting compares texts as a Russian user's system would.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times opening the journal (every act), sorting it by a text and by a date column, a scan of every\n"
        "text column and the journal's find, on a journal database file. Prints medians and the peak\n"
        "memory (VmHWM)."));
    parser.addHelpOption();
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("The journal database: a file, or libpq key=value text naming a server database."));
    const QCommandLineOption repeatOption(QStringLiteral("repeat"), QStringLiteral("Runs of each step (default 5)."),
                                          QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption findOption(QStringLiteral("find"),
                                        QStringLiteral("Text to search for (default: a common surname)."),
                                        QStringLiteral("TEXT"), QString::fromUtf8("Кузнецов"));
    const QCommandLineOption missingOption(
        QStringLiteral("find-missing"),
        QStringLiteral("Text no act holds, for timing the journal's find through every row."), QStringLiteral("TEXT"),
        QString::fromUtf8("Нет такого текста"));
    const QCommandLineOption tsvOption(
        QStringLiteral("tsv"),
        QStringLiteral("Print one tab-separated line: rows, open, sort text, sort text again, sort date, scan, "
                       "find (ms), peak memory (MB)."));
    parser.addOptions({ repeatOption, findOption, missingOption, tsvOption });
    parser.process(app);

    if (parser.positionalArguments().size() != 1) {
        QTextStream(stderr) << "journal_bench: give one database file\n";
        return 2;
    }
    const QString file = parser.positionalArguments().first();
    bool ok = false;
    const int repeat = parser.value(repeatOption).toInt(&ok);
    if (!ok || repeat < 1) {
        QTextStream(stderr) << "journal_bench: --repeat takes a positive number\n";
        return 2;
    }
    const QString pattern = parser.value(findOption);
    const QString missing = parser.value(missingOption);

    Database db(QStringLiteral("bench"));
    bool opened = false;
    try {
        opened = file.contains(QLatin1Char('=')) ? db.openServer(ServerConnection::fromConnInfo(file)) : db.open(file);
    } catch (const DbError& e) {
        QTextStream(stderr) << "journal_bench: " << e.text() << '\n';
        return 1;
    }
    if (!opened) {
        QTextStream(stderr) << "journal_bench: cannot open " << file << ": " << db.lastError() << '\n';
        return 1;
    }

    Figures f;
    try {
        for (int run = 0; run < repeat; ++run) {
            ResultSet set(db);
            f.open.push_back(elapsedMs([&] { set.open(QLatin1String(JournalSql), {}, QStringLiteral("Acts")); }));
            f.rows = set.rowCount();
            if (run == 0)
                f.openRssKb = procStatusKb("VmRSS").value_or(-1);
            f.columns = set.columnCount();
            const int patient = set.columnIndex(QStringLiteral("Patient"));
            const int created = set.columnIndex(QStringLiteral("CreateDate"));
            // The first sort on a text column builds its collation order; a second one reuses it.
            f.sortText.push_back(elapsedMs([&] { set.sort({ SortKey{ patient, false } }); }));
            f.sortTextAgain.push_back(elapsedMs([&] { set.sort({ SortKey{ patient, true } }); }));
            f.sortDate.push_back(elapsedMs([&] { set.sort({ SortKey{ created, true } }); }));
            f.scan.push_back(elapsedMs([&] { f.scanHits = scanTextColumns(set, pattern); }));
            f.find.push_back(elapsedMs([&] { f.findRow = journalFind(set, missing); }));
        }
    } catch (const DbError& e) {
        QTextStream(stderr) << "journal_bench: " << e.text() << '\n';
        return 1;
    }
    const std::optional<qint64> peakKb = procStatusKb("VmHWM");
    const double peakMb = peakKb ? double(*peakKb) / 1024.0 : -1;

    if (parser.isSet(tsvOption)) {
        out() << f.rows << '\t' << ms(median(f.open)) << '\t' << ms(median(f.sortText)) << '\t'
              << ms(median(f.sortTextAgain)) << '\t' << ms(median(f.sortDate)) << '\t' << ms(median(f.scan)) << '\t'
              << ms(median(f.find)) << '\t' << QString::number(double(f.openRssKb) / 1024.0, 'f', 1) << '\t'
              << QString::number(peakMb, 'f', 1) << '\n';
        return 0;
    }
    const auto line = [](const QString& what, const QString& value) {
        out() << "  " << what.leftJustified(70, QLatin1Char(' ')) << ' ' << value << '\n';
    };
    out() << "journal_bench: " << (db.isServer() ? db.dialect().name() : QFileInfo(file).fileName()) << ", " << f.rows
          << " acts, " << f.columns << " columns, median of " << repeat << " runs\n";
    line(QStringLiteral("open the journal (every act, every column)"), ms(median(f.open)) + QStringLiteral(" ms"));
    line(QStringLiteral("sort by Patient, first time (builds the collation order)"),
         ms(median(f.sortText)) + QStringLiteral(" ms"));
    line(QStringLiteral("sort by Patient again, descending"), ms(median(f.sortTextAgain)) + QStringLiteral(" ms"));
    line(QStringLiteral("sort by CreateDate descending"), ms(median(f.sortDate)) + QStringLiteral(" ms"));
    line(QStringLiteral("scan every text column for \"%1\" (%2 rows; baseline)").arg(pattern).arg(f.scanHits),
         ms(median(f.scan)) + QStringLiteral(" ms"));
    line(QStringLiteral("journal find over all columns, \"%1\" (%2)")
             .arg(missing, f.findRow < 0 ? QStringLiteral("no match: every row") : QStringLiteral("found")),
         ms(median(f.find)) + QStringLiteral(" ms"));
    line(QStringLiteral("memory with the journal open (VmRSS)"),
         QString::number(double(f.openRssKb) / 1024.0, 'f', 1) + QStringLiteral(" MB"));
    line(QStringLiteral("peak memory (VmHWM)"),
         peakKb ? QString::number(peakMb, 'f', 1) + QStringLiteral(" MB") : QStringLiteral("unknown"));
    return 0;
}
