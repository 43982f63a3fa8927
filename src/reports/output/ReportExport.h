#pragma once

#include "layout/PreparedReport.h"
#include "layout/Progress.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QSaveFile;

namespace Reports {

struct Template;

// The file formats a prepared report is written to. Every one of them is made from the same laid-out pages
// as the preview and the printer.
enum class ExportFormat { Pdf, Rtf, Html, Xls };

// ".pdf", ".rtf", ".html", ".xls"
QString exportExtension(ExportFormat format);

// One printing of a template object on a page, rebuilt from its drawing items: where it lies, its text
// line by line (the styled pieces of a line joined), its font and alignment, and whether it is framed.
struct ExportBlock
{
    int band = -1;
    QString objectName;
    QRectF box; // everything the object drew
    QRectF textBox; // its text lines only; empty without text
    QStringList lines;
    QList<quint8> wrap; // per line: PreparedItem::Wrap
    FontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool justify = false;
    int frameSides = 0; // FrameSpec::Side bits of the lines and boxes it drew
    QColor fill;
    std::vector<int> items; // its items on the page, in drawing order

    bool hasText() const { return !lines.isEmpty(); }
    QString text() const { return lines.join(QLatin1Char('\n')); }
    // The text as written: lines broken to fit joined again, line breaks of the text kept.
    QStringList paragraphs() const;
};

// The blocks of a page in the order they were laid out (band by band, objects in their band's order).
std::vector<ExportBlock> exportBlocks(const PreparedPage& page);

// Blocks in reading order: rows of blocks that overlap top to bottom (a tall block takes the ones beside it
// into its row), and in a row, cells left to right of the blocks that share their columns, top to bottom.
struct ExportCell
{
    qreal left = 0;
    qreal right = 0;
    std::vector<const ExportBlock*> blocks;
};
struct ExportRow
{
    qreal top = 0;
    qreal bottom = 0;
    std::vector<ExportCell> cells;
};
std::vector<ExportRow> exportRows(const std::vector<const ExportBlock*>& blocks);

// Writes the report in the format. The XLS table is made from the data band named dataBand of the
// template (the report's rows); the other formats need neither. False with a message when the file
// cannot be written. Every format is written to a temporary file beside path and put in its place only
// once complete, so a failed or stopped export leaves no partial file and a file already there as it was.
// progress hears of the pages as they are written (an exporter that goes over the pages twice counts
// each page twice); when it answers false nothing is written and the result is false.
bool exportReport(ExportFormat format, const PreparedReport& report, const QString& path, QString* error = nullptr,
                  const Template* reportTemplate = nullptr, const QString& dataBand = QString(),
                  const Progress& progress = Progress());

// A file written a page at a time while the report is laid out (Report::exportByPage), so that a long report
// never holds all its pages: add() each page in order, then finish(), which alone gives the file its name. A
// writer dropped before finish() leaves no file behind. The file's bytes are those exportReport writes.
class PageWriter
{
public:
    virtual ~PageWriter() = default;
    // False when the file cannot be written; error() says why.
    virtual bool add(const PreparedPage& page) = 0;
    virtual bool finish() = 0;
    QString error() const { return m_error; }

protected:
    QString m_error;
};

// The page writer of a format, or null for RTF and HTML: their margins come from every page at once.
// reportTemplate and dataBand are the XLS table's, as for exportReport.
std::unique_ptr<PageWriter> pageWriter(ExportFormat format, const QString& path, const QString& title,
                                       const Template* reportTemplate = nullptr, const QString& dataBand = QString());

// Puts a file written through a QSaveFile in its place, but only once every byte of it is on the disk: the
// bytes still buffered are flushed first and a failure to write them (a full disk, a file size limit)
// counts, as does a file that came out empty. When the file is not complete it is removed, the name is
// left as it was, the answer is false and reason (if given) holds the system's words.
bool commitWhole(QSaveFile& file, QString* reason = nullptr);

// What an export that could not write its file says: "cannot write PATH: REASON".
QString cannotWriteMessage(const QString& path, const QString& reason);

// The progress of one export: begin() tells 0 of total steps, step() one more, reach() where a stretch of
// work covering several steps has got to (told only when beyond the last), finish() all of them just before
// the file is kept. Each gives false once the progress has said stop, and from then on.
class ExportProgress
{
public:
    ExportProgress(const Progress& progress, int total)
        : m_progress(progress)
        , m_total(total)
    {
    }
    bool begin() { return tell(0); }
    bool step() { return tell(++m_done); }
    bool reach(int done)
    {
        if (done <= m_done)
            return !m_stopped;
        m_done = done;
        return tell(done);
    }
    bool finish() { return tell(m_total); }

    // What an export stopped this way says.
    static QString stoppedMessage(const QString& path);

private:
    bool tell(int done)
    {
        if (!m_stopped && m_progress && !m_progress(qMin(done, m_total), m_total))
            m_stopped = true;
        return !m_stopped;
    }

    const Progress& m_progress;
    int m_total;
    int m_done = 0;
    bool m_stopped = false;
};

} // namespace Reports
