// export_bench: the journal report of the first N acts of a journal written to PDF, XLS, RTF and HTML: the
// time to lay the pages out, the time to write the file, its size, and the peak memory of the whole run.
// Each case runs in a child process of its own so that its peak resident size is its own (getrusage). It
// measures, it never judges: the figures are compared by people, not asserted.

#include "BenchTiming.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "printing/ResultSetDataSource.h"
#include "reports/Report.h"
#include "reports/output/ReportExport.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

#include <vector>

#ifndef ZELKAVO_SOURCE_TEMPLATES
// This fallback lets the file build without the build's definition. The default of --template is
// then this value followed by /Jurnal.frx.
#define ZELKAVO_SOURCE_TEMPLATES ""
#endif

namespace {

using BenchTiming::elapsedMs;
using BenchTiming::median;

using BenchTiming::err;
using BenchTiming::out;

// The position of a name in this list is cast straight to ExportFormat, so the list order has to
// follow the enum's order. For example, "html" is at index 2 and becomes ExportFormat(2). The
// lookup is case-sensitive, so "PDF" is not found: the function returns false and leaves *format
// unchanged.
bool formatOf(const QString& name, Reports::ExportFormat* format)
{
    const QStringList names{ QStringLiteral("pdf"), QStringLiteral("rtf"), QStringLiteral("html"),
                             QStringLiteral("xls") };
    const int i = int(names.indexOf(name));
    if (i < 0)
        return false;
    *format = Reports::ExportFormat(i);
    return true;
}

// One case, in this process: prints "prepare-ms export-ms pages bytes peak-kB".
int runCase(const QString& database, const QString& templatePath, int rows, const QString& formatName,
            const QString& output)
{
    // format is only assigned when formatOf succeeds, and the early return covers the case where
    // it fails.
    Reports::ExportFormat format;
    if (!formatOf(formatName, &format)) {
        err() << "export_bench: unknown format " << formatName << '\n';
        // Exit code 2 marks a bad argument and 1 a failed run. The parent treats any nonzero code
        // the same way.
        return 2;
    }
    Database db(QStringLiteral("export-bench"));
    if (!db.open(database)) {
        err() << "export_bench: cannot open " << database << ": " << db.lastError() << '\n';
        return 1;
    }
    try {
        ResultSet acts(db);
        // The limit is bound as a parameter. Ordering by CreateDate and then ID makes the first N
        // acts the same set on every run, even when dates are equal.
        acts.open(QStringLiteral("SELECT * FROM Acts ORDER BY CreateDate, ID LIMIT ?"), { rows });
        Reports::Report report;
        if (!report.loadFromFile(templatePath)) {
            err() << "export_bench: " << report.errorString() << '\n';
            return 1;
        }
        // AllRows lets the data band walk every act the statement fetched, not only the current
        // one.
        Printing::ResultSetDataSource source(QStringLiteral("frxMainDBDataset"), &acts,
                                             Printing::ResultSetDataSource::Range::AllRows);
        report.addDataSource(&source);
        report.bindDataBand(QStringLiteral("JurnalMasterData"), source.name());
        report.setTitle(QStringLiteral("Журнал актов медицинского освидетельствования"));
        Reports::PreparedReport prepared;
        // prepared is assigned inside the timed step, so the export below writes exactly these
        // pages and its time leaves out layout.
        const double prepareMs = elapsedMs([&] { prepared = report.prepare(); });
        QString error;
        bool written = false;
        // Export time covers building the output and writing the file to disk, because output is a
        // real path.
        const double exportMs = elapsedMs([&] {
            written = Reports::exportReport(format, prepared, output, &error, &report.reportTemplate(),
                                            QStringLiteral("JurnalMasterData"));
        });
        if (!written) {
            err() << "export_bench: " << error << '\n';
            return 1;
        }
        // getrusage reports the peak of this child process only. That peak covers opening the
        // database, reading the acts, layout and export together, and ru_maxrss is in kilobytes on
        // Linux.
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        out() << prepareMs << ' ' << exportMs << ' ' << prepared.pages.size() << ' ' << QFileInfo(output).size() << ' '
              << usage.ru_maxrss << '\n';
        // The flush puts the line in the pipe before the process exits, so the parent's
        // readAllStandardOutput sees it.
        out().flush();
    } catch (const DbError& e) {
        err() << "export_bench: " << e.text() << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // The platform is chosen when the application object is built, so it is set first. Children
    // started below inherit the environment and also run offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("export_bench"));
    // The Russian default locale is set for the report's own locale-aware formatting. The figures
    // printed here go through QTextStream, which keeps its own locale.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times the journal report (Jurnal.frx) over the first rows of a journal database written to\n"
                       "each format, and the peak memory of each run. Prints medians."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The journal database."));
    const QCommandLineOption repeatOption(QStringLiteral("repeat"), QStringLiteral("Runs of each case (default 3)."),
                                          QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption templateOption(
        QStringLiteral("template"), QStringLiteral("The journal template (default: the source tree's)."),
        QStringLiteral("FILE"), QString::fromUtf8(ZELKAVO_SOURCE_TEMPLATES) + QStringLiteral("/Jurnal.frx"));
    const QCommandLineOption rowsOption(QStringLiteral("rows"),
                                        QStringLiteral("Journal sizes, comma-separated (default 1000,10000)."),
                                        QStringLiteral("N,N"), QStringLiteral("1000,10000"));
    const QCommandLineOption formatsOption(QStringLiteral("formats"),
                                           QStringLiteral("Formats, comma-separated (default pdf,xls,rtf,html)."),
                                           QStringLiteral("LIST"), QStringLiteral("pdf,xls,rtf,html"));
    // Internal: one case in this process.
    const QCommandLineOption caseOption(QStringLiteral("case"), QStringLiteral("Run one case: FORMAT,ROWS,OUTPUT."),
                                        QStringLiteral("SPEC"));
    parser.addOptions({ repeatOption, templateOption, rowsOption, formatsOption, caseOption });
    parser.process(app);
    // The child gets the same database as its one positional argument, so this check holds in both
    // modes.
    if (parser.positionalArguments().size() != 1) {
        err() << "export_bench: give one database file\n";
        return 2;
    }
    const QString database = parser.positionalArguments().first();
    const QString templatePath = parser.value(templateOption);

    // Child mode: the spec is FORMAT,ROWS,OUTPUT. A spec with more or fewer than three parts exits
    // with 2 and prints nothing. A row count that is not a number becomes 0 through toInt.
    if (parser.isSet(caseOption)) {
        const QStringList spec = parser.value(caseOption).split(QLatin1Char(','));
        if (spec.size() != 3)
            return 2;
        return runCase(database, templatePath, spec[1].toInt(), spec[0], spec[2]);
    }

    bool ok = false;
    const int repeat = parser.value(repeatOption).toInt(&ok);
    if (!ok || repeat < 1) {
        err() << "export_bench: --repeat takes a positive number\n";
        return 2;
    }
    // The scratch folder and every journal.<format> written into it are removed when main returns.
    // Each run overwrites the previous file of its format.
    QTemporaryDir scratch;
    out() << "rows\tformat\tpages\tlayout ms\texport ms\tfile kB\tpeak MB\n";
    for (const QString& size : parser.value(rowsOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        for (const QString& format : parser.value(formatsOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            std::vector<double> layout, exporting, peak;
            QString pages, bytes;
            // Each run is a fresh child process, so its peak resident size belongs to that run and
            // is not carried over from earlier cases.
            for (int i = 0; i < repeat; ++i) {
                QProcess child;
                const QString output = QDir(scratch.path()).filePath(QStringLiteral("journal.") + format);
                // The same executable is started with --case and the same template. The size is
                // trimmed so " 10000" from the list still parses.
                child.start(QCoreApplication::applicationFilePath(),
                            { database, QStringLiteral("--template"), templatePath, QStringLiteral("--case"),
                              format + QLatin1Char(',') + size.trimmed() + QLatin1Char(',') + output });
                // There is no timeout. A child that fails to finish or exits nonzero stops the
                // whole table, and its error output is passed on.
                if (!child.waitForFinished(-1) || child.exitCode() != 0) {
                    err() << QString::fromUtf8(child.readAllStandardError());
                    return 1;
                }
                const QStringList f = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char(' '));
                if (f.size() != 5)
                    return 1;
                layout.push_back(f[0].toDouble());
                exporting.push_back(f[1].toDouble());
                // Page count and file size are taken from the last run, while the timings and the
                // peak are medians.
                pages = f[2];
                bytes = f[3];
                // Kilobytes are turned into megabytes here, so the median is taken in MB. For
                // example, 204800 kB becomes 200.
                peak.push_back(f[4].trimmed().toDouble() / 1024);
            }
            // The file size is cut to whole kilobytes by integer division. For example, 1536000
            // bytes prints 1500.
            out() << size.trimmed() << '\t' << format << '\t' << pages << '\t' << qRound(median(layout)) << '\t'
                  << qRound(median(exporting)) << '\t' << bytes.toLongLong() / 1024 << '\t' << qRound(median(peak))
                  << '\n';
            out().flush();
        }
    }
    return 0;
}
