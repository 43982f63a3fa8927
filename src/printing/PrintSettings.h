#pragma once

#include "ActDocument.h"
#include "reports/output/PrintOptions.h"

#include <QString>
#include <QStringList>

class Database;
class Printers;

namespace Printing {

// The organisation and print settings of the settings row, as the act and journal reports use them.
struct PrintSettings
{
    QString name; // SetupName
    QString address; // SetupAddress
    QString license; // SetupLicense
    QString templateFile; // the act template's file name, in the program's folder
    int copies = 1;
    bool showPrintDialog = false;
    QString printerName; // empty when there is no printer
    bool openAfterExport = false;

    // Reads the settings row (empty settings when there is none). Throws DbError.
    static PrintSettings read(Database& db, const Printers& printers);

    // ReportName with its extension replaced by ".fr3", or ".fr3" appended when it has none.
    static QString templateFileName(const QString& reportName);
    // The printer at position index of names; outside the list, the default printer's position (the
    // first printer when the default is not among them); empty when there is no printer.
    static QString printerAt(int index, const QStringList& names, const QString& defaultName);

    Organisation organisation() const { return { name, address, license }; }
    Reports::PrintOptions printOptions() const { return { printerName, copies, showPrintDialog }; }
};

// The act number of an export command, from its caption: "PDF" 1, "WORD" 2, "HTML" 3, anything else 0.
int exportTagOfCaption(const QString& caption);

} // namespace Printing
