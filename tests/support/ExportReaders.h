#pragma once

#include <QJsonArray>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

// Real readers of exported files: LibreOffice (headless, with a profile and home of its own), Chromium
// (headless, with a profile of its own), python3-xlrd, Python's HTML parser and poppler. A reader that is not
// installed gives an empty result; tests check available() first and skip with the package to install.
namespace ExportReaders {

// Runs program to its end; its standard output, empty when it failed.
QString run(const QString& program, const QStringList& args, int timeoutMs = 120000, QString* errors = nullptr);

bool hasLibreOffice();
bool hasXlrd();
bool hasPoppler();
bool hasChromium();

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

// The files as LibreOffice Writer prints them (HTML through Writer's own HTML filter, not as a web page),
// in one run: the PDFs written into outDir, in the order of files; an empty path for a file it could not
// convert.
QStringList pdfsByLibreOffice(const QStringList& files, const QString& outDir);

// An HTML page as Chromium prints it on the sheets its style asks for, without the browser's own headers
// and footers. False when it could not.
bool pdfByChromium(const QString& html, const QString& pdf);
// What Chromium shows of an HTML page in a window of that size.
bool screenshotByChromium(const QString& html, const QString& png, QSize window);

// The number of pages of a PDF; 0 when poppler cannot read it.
int pdfPages(const QString& path);

// Every word of a PDF where poppler finds it, in poppler's reading order.
struct PdfWord
{
    int page = 0; // from 1
    int line = 0; // the line it belongs to, counted through the document
    QRectF box;
    QString text;
};
QList<PdfWord> pdfWords(const QString& path);

// The words of different lines on one page whose boxes cover each other by more than a quarter of the
// smaller one: "page 2: «Иванов» over «Адрес»"; empty when no text overlaps.
QStringList overlappingWords(const QList<PdfWord>& words);

} // namespace ExportReaders
