#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

// Real readers of exported files: LibreOffice (headless, with a profile and home of its own), python3-xlrd,
// Python's HTML parser and poppler. A reader that is not installed gives an empty result; tests check
// available() first and skip with the package to install.
namespace ExportReaders {

// Runs program to its end; its standard output, empty when it failed.
QString run(const QString& program, const QStringList& args, int timeoutMs = 120000, QString* errors = nullptr);

bool hasLibreOffice();
bool hasXlrd();
bool hasPoppler();

// The files as LibreOffice reads them: RTF as UTF-8 text, XLS as UTF-8 CSV of the first sheet, in one run.
// Empty texts for files it could not convert.
QStringList textsByLibreOffice(const QStringList& files);

// Every sheet of an XLS file read by xlrd: [{"name": ..., "rows": [[{"type": "text"|"number"|"date"|"empty",
// "value": ...}]]}], dates as ISO text. Empty on failure (with the reason in error).
QJsonArray xlsSheets(const QString& path, QString* error = nullptr);

// The texts of an HTML page as a browser shows them, one per text element, in document order; also
// checks that the page declares UTF-8 and refers to nothing outside itself (error says what is wrong).
QStringList htmlTexts(const QString& path, QString* error = nullptr);

// pdftotext of a PDF, layout kept.
QString pdfText(const QString& path);

// The file (RTF) converted to PDF by LibreOffice into outDir, as it lays the document out on pages: the PDF's
// path, empty when it could not convert.
QString pdfByLibreOffice(const QString& file, const QString& outDir);

// The number of pages of a PDF (pdfinfo); 0 when it cannot be read.
int pdfPageCount(const QString& path);

} // namespace ExportReaders
