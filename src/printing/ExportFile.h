#pragma once

#include "reports/output/ReportExport.h"

class MessageBoxes;
class QWidget;

namespace Printing {

// An export command's writing: asks before replacing a file of that name, writes the report, and says so
// when the file could not be written. progress hears of the writing; when it stops it, nothing is written
// (a file of that name stays as it was) and nothing more is said. False when nothing was written.
bool exportToFile(MessageBoxes& boxes, QWidget* parent, Reports::ExportFormat format,
                  const Reports::PreparedReport& report, const QString& path,
                  const Reports::Template* reportTemplate = nullptr, const QString& dataBand = QString(),
                  const Reports::Progress& progress = Reports::Progress());

} // namespace Printing
