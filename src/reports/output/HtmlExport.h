#pragma once

#include "layout/PreparedReport.h"
#include "layout/Progress.h"

#include <QByteArray>
#include <QString>

namespace Reports {

// The report as one self-contained HTML page (UTF-8, styles and pictures inside): the sheets one under
// another, every line of text an absolutely placed block where the printer puts it, lines and shapes drawn
// in SVG under them.
QByteArray htmlDocument(const PreparedReport& report);
// Tells progress of each page (exportReport).
bool exportHtml(const PreparedReport& report, const QString& path, QString* error = nullptr,
                const Progress& progress = Progress());

} // namespace Reports
