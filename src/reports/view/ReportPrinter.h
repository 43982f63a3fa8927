#pragma once

#include "layout/PreparedReport.h"
#include "output/PrintOptions.h"

class QPrinter;
class QWidget;

namespace Reports {

// Paints every page of the report on a printer that is not yet printing, each page on its own sheet
// from the paper's corner. copies sets of pages follow one another (collated). False when the printer
// does not start.
bool paintOnPrinter(QPrinter& printer, const PreparedReport& report, int copies = 1);

// Prints the report on the named printer with the report's title as the job name, after the print dialog
// when options ask for it. printer, when given, carries what the page set-up chose; the sheet is always the
// report's own. False when the dialog was cancelled or the printer did not start.
bool printReport(const PreparedReport& report, const PrintOptions& options, QWidget* parent = nullptr,
                 QPrinter* printer = nullptr);

} // namespace Reports
