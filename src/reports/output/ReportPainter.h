#pragma once

#include "layout/PreparedReport.h"
#include "layout/Progress.h"

#include <QPageLayout>
#include <QString>

#include <memory>

class QPainter;

namespace Reports {
class PageWriter;
}

namespace Reports {

// Paints one prepared page. scale is device pixels per report pixel (1/96 inch): the screen at 100 % is 1,
// a 600 dpi printer or PDF is 6.25. The one routine behind the preview, printing and PDF.
void paintPage(QPainter& painter, const PreparedPage& page, qreal scale);

// The sheet of a prepared page with no margins: the page's items are placed from its corner.
QPageLayout pageLayoutOf(const PreparedPage& page);

// Writes the report as PDF with its fonts embedded and its title as the document title, telling progress
// of each page (exportReport). False with a message when the file cannot be written or progress said stop.
bool exportPdf(const PreparedReport& report, const QString& path, QString* error = nullptr,
               const Progress& progress = Progress());
// The same PDF written as the pages are laid out (pageWriter): the same bytes but for the moment of making.
std::unique_ptr<PageWriter> pdfPageWriter(const QString& path, const QString& title);

} // namespace Reports
