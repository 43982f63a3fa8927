#pragma once

#include <QString>

namespace Reports {

// How a report goes to the printer: the printer's name (empty or "По умолчанию": the system default),
// the number of copies and whether the print dialog comes first.
struct PrintOptions
{
    QString printerName;
    int copies = 1;
    bool showDialog = false;
};

} // namespace Reports
