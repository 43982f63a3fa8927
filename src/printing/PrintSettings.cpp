#include "PrintSettings.h"

#include "db/Query.h"
#include "platform/Printers.h"

namespace Printing {

PrintSettings PrintSettings::read(Database& db, const Printers& printers)
{
    Query q(db);
    q.setSql(QStringLiteral(
        "SELECT Name,Address,License,ReportName,Copies,PrintProperty,PrinterIndex,AfterExport FROM Setup"));
    q.open();
    PrintSettings s;
    s.name = q.asString(QStringLiteral("Name"));
    s.address = q.asString(QStringLiteral("Address"));
    s.license = q.asString(QStringLiteral("License"));
    s.templateFile = templateFileName(q.asString(QStringLiteral("ReportName")));
    s.copies = q.asInteger(QStringLiteral("Copies"));
    s.showPrintDialog = q.asBoolean(QStringLiteral("PrintProperty"));
    const int index = q.asInteger(QStringLiteral("PrinterIndex"));
    s.openAfterExport = q.asInteger(QStringLiteral("AfterExport")) != 0;
    q.close();
    s.printerName = printerAt(index, printers.names(), printers.defaultName());
    return s;
}

QString PrintSettings::templateFileName(const QString& reportName)
{
    // The extension is what follows the last dot of the last path element.
    const int dot = int(reportName.lastIndexOf(QLatin1Char('.')));
    const int separator
        = int(std::max(reportName.lastIndexOf(QLatin1Char('/')), reportName.lastIndexOf(QLatin1Char('\\'))));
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
