#pragma once

#include <QString>

namespace Reports {
class Report;
class ReportDataSource;
} // namespace Reports

namespace Printing {

// The name act templates know the act's fields by.
extern const QString ActDataSet;

// The variable item 13.2 of an act template prints: "15–20" or "15–25", the minutes between the breath
// tests by the rule in force on the act's date.
extern const QString SecondTestIntervalVariable;
// The report expression that gives that interval for the date dateExpression yields.
QString secondTestIntervalExpression(const QString& dateExpression);

// The organisation as the act's header prints it.
struct Organisation
{
    QString name; // SetupName
    QString address; // SetupAddress
    QString license; // SetupLicense
};

// An act on the organisation's form, as the act preview and print, the settings window's template preview
// and the command-line export make it: the template at templatePath loaded into report, act (a data source
// named ActDataSet) bound, the organisation's variables set as plain texts, SecondTestIntervalVariable set
// and, when given, the title.
// False with the reader's error when the template does not load; report is then left empty.
bool prepareActDocument(Reports::Report& report, const QString& templatePath, Reports::ReportDataSource& act,
                        const Organisation& organisation, const QString& title = QString(), QString* error = nullptr);

// "Акт 15 (Иванов Иван Иванович)": the act preview's caption and the title of its exported files.
QString actTitle(const QString& number, const QString& patient);

} // namespace Printing
