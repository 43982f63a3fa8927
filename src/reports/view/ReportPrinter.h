#pragma once

#include "layout/PreparedReport.h"
#include "output/PrintOptions.h"

#include <QString>

class QPrinter;
class QWidget;

namespace Reports {

// What became of a print command, with the sentence that tells the user.
struct PrintOutcome
{
    enum class Status {
        Sent, // the print system took the job (or the print dialog sent it to a file)
        Cancelled, // the print dialog was cancelled: nothing to tell
        NoPrinter, // the system has no printer to print on
        Refused, // the printer or the print system did not take the job
    };
    Status status = Status::Cancelled;
    QString printer; // the printer the job was for; empty without one
    QString file; // the file the print dialog chose instead of a printer
    QString message;

    bool sent() const { return status == Status::Sent; }
};

// Paints every page of the report on a printer that is not yet printing, each page on its own sheet
// from the paper's corner. copies sets of pages follow one another (collated). False when the printer
// does not start.
bool paintOnPrinter(QPrinter& printer, const PreparedReport& report, int copies = 1);

// Prints the report on the named printer with the report's title as the job name, after the print dialog
// when options ask for it. printer, when given, carries what the page set-up chose; the sheet is always the
// report's own. A printer name the system does not know prints on the default printer.
PrintOutcome printReport(const PreparedReport& report, const PrintOptions& options, QWidget* parent = nullptr,
                         QPrinter* printer = nullptr);

} // namespace Reports
