#pragma once

#include "layout/PreparedReport.h"
#include "layout/Progress.h"

#include <QByteArray>
#include <QString>

namespace Reports {

// The report as one self-contained HTML page (UTF-8, styles and pictures inside) that a browser shows and
// prints like the printed sheets and a word processor reads in order: each page rebuilt as tables, row by
// row in reading order, with the cells' widths, fonts, alignment and frames (as the RTF export), the space
// between rows kept as empty rows; the sheet's size and the content's margins as the page's style; each page
// after the first begins a new sheet. Lines and shapes other than the cells' frames are left out.
QByteArray htmlDocument(const PreparedReport& report);
// Tells progress of each page (exportReport).
bool exportHtml(const PreparedReport& report, const QString& path, QString* error = nullptr,
                const Progress& progress = Progress());

} // namespace Reports
