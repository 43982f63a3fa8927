#pragma once

#include "layout/PreparedReport.h"
#include "layout/Progress.h"
#include "output/ReportExport.h"
#include "output/XlsWriter.h"

#include <QString>

#include <memory>

namespace Reports {

struct Template;

// The report as a table: one row per printing of the data band, one column per memo of the band (left to
// right) under a title row made of the column titles printed above them. Texts that read as whole dates,
// dates with a time, or numbers become date and number cells. Beyond one sheet's rows the table goes on in
// the next sheet, titles repeated. Without the band every text of the report is a row of its own.
XlsWorkbook xlsWorkbook(const PreparedReport& report, const Template* reportTemplate, const QString& dataBand);
// Tells progress of each page as its rows are gathered, and as much again while the rows are written into
// the workbook (exportReport).
bool exportXls(const PreparedReport& report, const Template* reportTemplate, const QString& dataBand,
               const QString& path, QString* error = nullptr, const Progress& progress = Progress());
// The same table written as the pages are laid out (pageWriter).
std::unique_ptr<PageWriter> xlsPageWriter(const QString& path, const Template* reportTemplate, const QString& dataBand);

} // namespace Reports
