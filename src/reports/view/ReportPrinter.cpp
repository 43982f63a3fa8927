#include "ReportPrinter.h"

#include "output/ReportPainter.h"
#include "view/PrintSpool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <cstdio>

#include <memory>

namespace Reports {

namespace {

// True when the file at path ends as every complete PDF does. Qt's PDF printer writes straight to its file
// and does not tell when the disk refused some of it (a full disk leaves an empty or a cut-off file).
bool isCompletePdf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 8)
        return false;
    file.seek(file.size() - 8);
    return file.read(8).contains("%%EOF");
}

} // namespace

bool paintOnPrinter(QPrinter& printer, const PreparedReport& report, int copies)
{
    PageStore blank;
    if (report.pages.empty())
        blank.emplace_back();
    const PageStore& pages = report.pages.empty() ? blank : report.pages;

    // The pages carry their own sheet and margins: the printer's margins would shift them.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutOf(pages.front()));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const qreal scale = printer.resolution() / 96.0;
    bool first = true;
    for (int copy = 0; copy < std::max(1, copies); ++copy) {
        for (const PreparedPage& page : pages) {
            if (!first) {
                printer.setPageLayout(pageLayoutOf(page));
                printer.newPage();
            }
            first = false;
            paintPage(painter, page, scale);
        }
    }
    return painter.end();
}

PrintOutcome printReport(const PreparedReport& report, const PrintOptions& options, QWidget* parent, QPrinter* given)
{
    std::unique_ptr<QPrinter> own;
    if (!given)
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter& printer = given ? *given : *own;
    if (!options.printerName.isEmpty() && options.printerName != QLatin1String("По умолчанию"))
        printer.setPrinterName(options.printerName);
    printer.setDocName(report.title);
    printer.setCopyCount(std::max(1, options.copies));
    if (options.showDialog) {
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted)
            return {};
    }

    PrintOutcome outcome;
    outcome.printer = printer.printerName();
    const bool toFile = !printer.outputFileName().isEmpty();
    // Without any printer Qt falls back on writing a PDF file, and there is no file to write to.
    if (!toFile && (printer.outputFormat() != QPrinter::NativeFormat || outcome.printer.isEmpty())) {
        outcome.status = PrintOutcome::Status::NoPrinter;
        outcome.printer.clear();
        outcome.message = QStringLiteral("Печать не выполнена: в вашей системе не установлено принтеров.");
        return outcome;
    }
    if (toFile)
        outcome.file = printer.outputFileName();

    // The copies go into the job itself, so that every printer, with or without copies of its own,
    // delivers the same sets.
    const int copies = std::max(1, printer.copyCount());
    printer.setCopyCount(1);
    bool painted = false;
    if (toFile) {
        // The document goes to a passing file beside the chosen one and takes its name only once it is
        // complete: a failed print never leaves a broken file, nor spoils one of that name already there.
        const QFileInfo target(outcome.file);
        QTemporaryFile passing(
            target.absoluteDir().filePath(QLatin1Char('.') + target.fileName() + QStringLiteral("-XXXXXX.pdf")));
        if (passing.open()) {
            passing.close();
            printer.setOutputFileName(passing.fileName());
            painted = paintOnPrinter(printer, report, copies) && isCompletePdf(passing.fileName())
                && std::rename(QFile::encodeName(passing.fileName()).constData(),
                               QFile::encodeName(target.absoluteFilePath()).constData())
                    == 0;
            printer.setOutputFileName(outcome.file);
        }
    } else {
        painted = paintOnPrinter(printer, report, copies);
    }
    const QString refusal = painted && !toFile ? spoolRefusal(outcome.printer) : QString();
    if (!painted || !refusal.isEmpty()) {
        outcome.status = PrintOutcome::Status::Refused;
        if (!refusal.isEmpty())
            outcome.message = QStringLiteral("Печать не выполнена: ") + refusal + QStringLiteral(".");
        else if (toFile)
            outcome.message = QStringLiteral("Печать не выполнена: файл «%1» не записан.").arg(outcome.file);
        else
            outcome.message
                = QStringLiteral("Печать не выполнена: принтер «%1» не принял задание.").arg(outcome.printer);
        return outcome;
    }

    outcome.status = PrintOutcome::Status::Sent;
    if (toFile) {
        outcome.message = QStringLiteral("Документ записан в файл «%1».").arg(QDir::toNativeSeparators(outcome.file));
    } else {
        outcome.message = QStringLiteral("Задание отправлено на принтер «%1».").arg(outcome.printer);
        // A stopped queue still takes the job and keeps it until the printer is started again.
        if (QPrinterInfo::printerInfo(outcome.printer).state() == QPrinter::Error)
            outcome.message += QStringLiteral(" Принтер остановлен: задание ждёт в очереди.");
    }
    return outcome;
}

} // namespace Reports
