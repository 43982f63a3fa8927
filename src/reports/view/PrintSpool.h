#pragma once

#include <QString>

namespace Reports {

// What the print system answered when the job just finished on this thread was handed to it: empty when
// it took the job, otherwise why it did not, in words for the user (the printer as named). The job goes
// to the print system when the painter on a native printer ends; on a system whose printers report
// refusals through the painter itself this is always empty.
QString spoolRefusal(const QString& printer);

} // namespace Reports
