#pragma once

#include "platform/Folders.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class QTextStream;

// The report subcommands: render an act or the journal of a database as the program prints and exports
// them, and show what the report engine understands of a template. They throw CommandError (DbError for
// the database).
namespace ReportCommands {

struct ActOptions
{
    QString database; // a database file, or libpq key=value text naming a server database
    std::optional<qint64> id; // the act by its ID,
    std::optional<qint64> number; // or by its number (Acts.Number), which one act alone must carry
    QString templatePath; // empty: the settings' template found as the program finds it (programActTemplate)
    QString output; // .pdf, .rtf or .html
};

struct JournalOptions
{
    QString database; // as ActOptions::database
    QDate from; // invalid: from the first act
    QDate to; // invalid: to the last act; the whole day is included
    QString templatePath; // empty: the program's Jurnal.frx (programTemplatePath)
    QString output; // .pdf, .rtf, .html or .xls
    // Told how far laying out (acts) and writing (pages) have come, stage by stage; false stops the command,
    // which then writes nothing.
    std::function<bool(const QString& stage, int done, int total)> progress;
};

// The program's folders as seen from this tool: the program's folder is ../src beside the tools folder in a
// build tree (when Jurnal.frx lies there), otherwise the tool's own folder; the installed data folder and the
// Zelkavo data folders are the program's own.
Folders programFolders();
// A file shipped with the program (Jurnal.frx) where the program finds it (Folders::shippedFile).
QString programTemplatePath(const QString& fileName);
// The act template the settings name, found as the program finds it: a clinic's own in the Zelkavo data
// folders first, then the shipped ones (Printing::findActTemplate over Folders::actTemplateFolders).
QString programActTemplate(const QString& reportName);

// Writes the act in the format of the output's extension; returns the template used.
QString act(const ActOptions& options);

// Writes the journal of the period, acts in the journal's order, in the format of the output's extension;
// returns the number of acts listed. Stopped by its progress, it throws CommandError and leaves no file.
int journal(const JournalOptions& options, QString* templateUsed = nullptr);

// Prints the pages, bands, objects, variables and data sets of the template and every passed-over note.
void check(const QString& path, QTextStream& out);

} // namespace ReportCommands
