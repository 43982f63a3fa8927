/*
 * Builds the print settings from the settings row, with helpers that turn stored values into a
 * template file name, a printer name and an export tag.
 */
#include "PrintSettings.h"

#include "db/SetupRow.h"
#include "platform/Printers.h"

namespace Printing {

PrintSettings PrintSettings::read(Database& db, const Printers& printers)
{
    const SetupRow row = SetupRow::read(db);
    PrintSettings s;
    s.name = row.name;
    s.address = row.address;
    s.license = row.license;
    s.templateFile = templateFileName(row.reportName);
    s.copies = row.copies;
    s.showPrintDialog = row.printProperty;
    s.openAfterExport = row.afterExport != 0;
    s.printerName = printerAt(row.printerIndex, printers.names(), printers.defaultName());
    return s;
}

QString PrintSettings::templateFileName(const QString& reportName)
{
    // The extension is what follows the last dot of the last path element.
    const int dot = int(reportName.lastIndexOf(QLatin1Char('.')));
    const int separator
        = int(std::max(reportName.lastIndexOf(QLatin1Char('/')), reportName.lastIndexOf(QLatin1Char('\\'))));
    // Only a dot after the last separator counts: act.v2.frf gives act.v2.fr3, while dir.x/act
    // gives dir.x/act.fr3.
    const QString base = dot > separator ? reportName.left(dot) : reportName;
    return base + QStringLiteral(".fr3");
}

QString PrintSettings::printerAt(int index, const QStringList& names, const QString& defaultName)
{
    if (names.isEmpty())
        return QString();
    if (index < 0 || index >= names.size())
        index = std::max(0, int(names.indexOf(defaultName)));
    return names.at(index);
}

int exportTagOfCaption(const QString& caption)
{
    // The tests run in this order on the upper-cased caption, so a caption holding both PDF and
    // WORD gets 1.
    const QString upper = caption.toUpper();
    if (upper.contains(QLatin1String("PDF")))
        return 1;
    if (upper.contains(QLatin1String("WORD")))
        return 2;
    if (upper.contains(QLatin1String("HTML")))
        return 3;
    return 0;
}

} // namespace Printing
