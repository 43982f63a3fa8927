#pragma once

#include <QString>

class QTextStream;

// The report subcommands: render an act of a journal database to PDF as the program prints it, and show
// what the report engine understands of a template. Both throw CommandError (DbError for the database).
namespace ReportCommands {

struct ActOptions
{
    QString database;
    qint64 id = 0;
    QString templatePath; // empty: the settings' template from the program's folder
    QString output;
};

// The template file the settings name: ReportName with its extension replaced by ".fr3".
QString templateFileName(const QString& reportName);

// Where the program's templates lie as seen from this tool: the program's folder of a build tree
// (../src beside the tools folder) when it has the file, otherwise the tool's own folder (installed).
QString programTemplatePath(const QString& fileName);

// Writes the act's PDF; returns the template used.
QString act(const ActOptions& options);

// Prints the pages, bands, objects, variables and data sets of the template and every passed-over note.
void check(const QString& path, QTextStream& out);

} // namespace ReportCommands
