#pragma once

#include "layout/PreparedReport.h"
#include "layout/Progress.h"

#include <QByteArray>
#include <QString>

namespace Reports {

// The report as an RTF document for word processors: each page's objects rebuilt as table rows in reading
// order (top to bottom, left to right) with their column widths, fonts, alignment and frames; the space
// between rows kept; the pages one after another without page breaks and without pictures. Without sheets
// there are no running headers and footers: the first sheet's header is written once at the top, sheet
// footers not at all.
QByteArray rtfDocument(const PreparedReport& report);
// Tells progress of each page twice: once as its objects are gathered, once as its rows are written
// (exportReport).
bool exportRtf(const PreparedReport& report, const QString& path, QString* error = nullptr,
               const Progress& progress = Progress());

} // namespace Reports
