#include "ReportPrinter.h"

#include "output/ReportPainter.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

namespace Reports {

bool paintOnPrinter(QPrinter& printer, const PreparedReport& report, int copies)
{
    const std::vector<PreparedPage> blank(1);
    const std::vector<PreparedPage>& pages = report.pages.empty() ? blank : report.pages;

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

bool printReport(const PreparedReport& report, const PrintOptions& options, QWidget* parent, QPrinter* given)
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
            return false;
    }
    // The copies go into the job itself, so that every printer, with or without copies of its own,
    // delivers the same sets.
    const int copies = std::max(1, printer.copyCount());
    printer.setCopyCount(1);
    return paintOnPrinter(printer, report, copies);
}

} // namespace Reports
