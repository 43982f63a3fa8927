#pragma once

#include "reports/output/ReportExport.h"

class MessageBoxes;
class QWidget;

namespace Printing {

// An export command's writing: asks before replacing a file of that name, writes the report, and says so
// when the file could not be written. False when nothing was written.
bool exportToFile(MessageBoxes& boxes, QWidget* parent, Reports::ExportFormat format,
                  const Reports::PreparedReport& report, const QString& path,
                  const Reports::Template* reportTemplate = nullptr, const QString& dataBand = QString());

} // namespace Printing
