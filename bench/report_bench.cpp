// report_bench: how long the report engine takes to make an act and the journal as PDF, against what Qt
// alone needs to draw the same page content. A plain timing harness: each step runs several times and the
// median is shown. It measures, it never judges: the figures are compared by people, not asserted.
//
// The baseline of a case takes the pages the engine prepared, flattens them once into drawing commands
// (texts with their boxes, fonts and flags, justified lines word by word; lines, frames, images) and times only
// QPdfWriter and QPainter drawing those commands on sheets of the same size at the same resolution. engine / baseline
// is then what the engine costs over the drawing itself.

#include "BenchTiming.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "db/SetupRow.h"
#include "printing/ActDocument.h"
#include "printing/ResultSetDataSource.h"
#include "reports/Report.h"
#include "reports/expression/Expression.h"
#include "reports/output/ReportPainter.h"
#include "reports/template/TemplateReader.h"
#include "reports/view/PreviewWindow.h"
#include "reports/view/ReportPrinter.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QApplication>
#include <QPrintPreviewWidget>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#ifndef ZELKAVO_SOURCE_TEMPLATES
// This fallback lets the file build without the build's definition. --templates then defaults to
// this value as a folder.
#define ZELKAVO_SOURCE_TEMPLATES ""
#endif

namespace {

using BenchTiming::elapsedMs;
using BenchTiming::median;

// The act template reads this source, and the journal case registers its full result set under the
// same name.
const QString& ActDataSource = Printing::ActDataSet;
// The journal's master band is bound to this source, the one that walks the chosen rows.
const QString SelectedDataSource = QStringLiteral("frxMainUserDataSet");
// Act runs are multiplied by this factor. With the default --repeat 5, each act step runs 25
// times.
const int ActRunsFactor = 5;

using BenchTiming::err;
using BenchTiming::out;

// Runs step repeat times and returns the median of the times. For example, with 4 runs of 3, 5, 6
// and 9 ms it returns 5.5.
double timed(int repeat, const std::function<void()>& step)
{
    std::vector<double> runs;
    for (int i = 0; i < repeat; ++i)
        runs.push_back(elapsedMs(step));
    return median(runs);
}

// ---- the baseline: the prepared pages drawn by QPainter directly -------------------------------------

struct DrawCommand
{
    // The kind selects which of the fields below drawBaseline reads. Text uses font, color, flags,
    // text, rotation and origin. Line uses pen and line. The shapes use pen, brush, radius and
    // polygon. Image uses image. Every kind uses rect and clip.
    Reports::PreparedItem::Kind kind = Reports::PreparedItem::Kind::Text;
    int font = -1; // index into BaselinePages::fonts
    QColor color;
    QRectF rect;
    // These are Qt alignment and text flags, passed unchanged to QPainter::drawText.
    int flags = 0;
    QString text;
    // This is in degrees. drawBaseline turns the painter by the negative of this angle about
    // origin before drawing rect.
    int rotation = 0;
    QPointF origin;
    // An empty clip means the command is drawn with clipping switched off.
    QRectF clip;
    QPen pen;
    QBrush brush;
    qreal radius = 0;
    QLineF line;
    QPolygonF polygon;
    QImage image;
};

struct BaselinePage
{
    // This is applied to the PDF writer before the page's commands are drawn, so sheets of mixed
    // sizes keep their own size.
    QPageLayout layout;
    std::vector<DrawCommand> commands;
};

struct BaselinePages
{
    std::vector<QFont> fonts; // each distinct font once, as a program drawing by hand would keep them
    // Pages are kept in the order of the prepared report.
    std::vector<BaselinePage> pages;
};

// An invalid colour gives no pen at all. The width has a floor of 0.25, so a width of 0 still
// draws a thin stroke.
QPen plainPen(const Reports::PreparedItem& item)
{
    if (!item.penColor.isValid())
        return Qt::NoPen;
    return QPen(item.penColor, qMax<qreal>(0.25, item.penWidth));
}

// Done once, outside the timing: what the baseline draws is fixed before the clock starts.
BaselinePages flatten(const Reports::PreparedReport& report)
{
    BaselinePages result;
    // specs runs parallel to result.fonts: the spec at index i is the one fonts[i] was made from,
    // so a command can store one index for both.
    std::vector<Reports::FontSpec> specs;
    for (const Reports::PreparedPage& page : report.pages) {
        BaselinePage out;
        out.layout = Reports::pageLayoutOf(page);
        out.commands.reserve(page.items.size());
        for (const Reports::PreparedItem& item : page.items) {
            DrawCommand c;
            c.kind = item.kind;
            c.rect = item.rect;
            c.clip = item.clip;
            switch (item.kind) {
            case Reports::PreparedItem::Kind::Text: {
                // This is a linear search on FontSpec equality. It stays cheap because a report
                // holds only a few distinct fonts.
                auto found = std::find(specs.begin(), specs.end(), item.font);
                if (found == specs.end()) {
                    specs.push_back(item.font);
                    result.fonts.push_back(Reports::toQFont(item.font));
                    found = specs.end() - 1;
                }
                c.font = int(found - specs.begin());
                c.color = item.font.color;
                // The item's alignment is kept, and the text is pinned to the top of its box on
                // one unclipped line, as the engine lays it out.
                c.flags = int(item.alignment) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
                c.text = item.text;
                c.rotation = item.rotation;
                c.origin = item.origin;
                if (item.justify && item.rotation == 0) {
                    // A justified line stands word by word where the sheet shows its words; the places
                    // are worked out here, so the clock sees only the drawing.
                    const QStringList words = item.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                    // The words are measured with the same QFont that drawBaseline will set, so
                    // the gaps match the drawn widths.
                    const QFontMetricsF fm(result.fonts[size_t(c.font)]);
                    qreal used = 0;
                    for (const QString& w : words)
                        used += fm.horizontalAdvance(w);
                    // Splitting only happens when there are at least two words and they fit.
                    // Otherwise the line falls through as one command with the item's own flags.
                    // Example: a rect 100 wide with word advances 20, 30 and 10 uses 60, gives gap
                    // 40/2 = 20, and places the words at offsets 0, 40 and 90.
                    if (words.size() >= 2 && used < item.rect.width()) {
                        const qreal gap = (item.rect.width() - used) / qreal(words.size() - 1);
                        qreal x = item.rect.left();
                        for (const QString& w : words) {
                            DrawCommand word = c;
                            // Each word's box is one unit wider than its advance, and left
                            // alignment pins it at x.
                            word.rect = QRectF(x, item.rect.top(), fm.horizontalAdvance(w) + 1, item.rect.height());
                            word.flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
                            word.text = w;
                            x += fm.horizontalAdvance(w) + gap;
                            out.commands.push_back(std::move(word));
                        }
                        // continue skips the push below, so the justified line exists only as its
                        // separate words and is never drawn a second time whole.
                        continue;
                    }
                }
                break;
            }
            case Reports::PreparedItem::Kind::Line:
                c.pen = plainPen(item);
                c.line = item.line;
                break;
            case Reports::PreparedItem::Kind::Rect:
            case Reports::PreparedItem::Kind::RoundRect:
            case Reports::PreparedItem::Kind::Ellipse:
            case Reports::PreparedItem::Kind::Polygon:
                c.pen = plainPen(item);
                // An invalid fill colour leaves the shape unfilled rather than filled black.
                c.brush = item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush);
                c.radius = item.radius;
                c.polygon = item.polygon;
                break;
            case Reports::PreparedItem::Kind::Image:
                c.image = item.image;
                break;
            }
            out.commands.push_back(std::move(c));
        }
        result.pages.push_back(std::move(out));
    }
    return result;
}

void drawBaseline(const BaselinePages& pages, const QString& path)
{
    QPdfWriter writer(path);
    // 600 dpi is the resolution the summary line names for the baseline.
    writer.setResolution(600);
    // An empty report still gets a valid one-page writer with the default layout.
    writer.setPageLayout(pages.pages.empty() ? QPageLayout() : pages.pages.front().layout);
    QPainter p(&writer);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // The factor is 600/96 = 6.25. Prepared coordinates are in units of 1/96 inch, so an item at
    // x=96 lands one inch from the edge.
    const qreal scale = writer.resolution() / 96.0;
    // The font is cached across commands and pages, so setFont only runs when the font index
    // changes. The painter keeps its font over newPage.
    int currentFont = -1;
    for (size_t i = 0; i < pages.pages.size(); ++i) {
        const BaselinePage& page = pages.pages[i];
        // The first page's layout was set before the painter began. Each later page sets its
        // layout first and then calls newPage, so the new sheet takes that size.
        if (i > 0) {
            writer.setPageLayout(page.layout);
            writer.newPage();
        }
        // The transform is reset per page so the scale is applied once per sheet and never
        // compounds.
        p.resetTransform();
        p.scale(scale, scale);
        for (const DrawCommand& c : page.commands) {
            // The clip is set per command because each item carries its own. An empty rect turns
            // clipping off instead of clipping everything away.
            if (c.clip.isEmpty())
                p.setClipping(false);
            else
                p.setClipRect(c.clip);
            switch (c.kind) {
            case Reports::PreparedItem::Kind::Text:
                if (c.font != currentFont) {
                    p.setFont(pages.fonts[size_t(c.font)]);
                    currentFont = c.font;
                }
                p.setPen(c.color);
                // A rotated text's rect is relative to origin. save/restore brings back the scaled
                // transform for the commands that follow.
                if (c.rotation != 0) {
                    p.save();
                    p.translate(c.origin);
                    p.rotate(-c.rotation);
                    p.drawText(c.rect, c.flags, c.text);
                    p.restore();
                } else {
                    p.drawText(c.rect, c.flags, c.text);
                }
                break;
            case Reports::PreparedItem::Kind::Line:
                p.setPen(c.pen);
                p.drawLine(c.line);
                break;
            case Reports::PreparedItem::Kind::Rect:
                p.setPen(c.pen);
                p.setBrush(c.brush);
                p.drawRect(c.rect);
                break;
            case Reports::PreparedItem::Kind::RoundRect:
                p.setPen(c.pen);
                p.setBrush(c.brush);
                p.drawRoundedRect(c.rect, c.radius, c.radius);
                break;
            case Reports::PreparedItem::Kind::Ellipse:
                p.setPen(c.pen);
                p.setBrush(c.brush);
                p.drawEllipse(c.rect);
                break;
            case Reports::PreparedItem::Kind::Polygon:
                p.setPen(c.pen);
                p.setBrush(c.brush);
                p.drawPolygon(c.polygon);
                break;
            case Reports::PreparedItem::Kind::Image:
                p.drawImage(c.rect, c.image);
                break;
            }
        }
    }
    p.end();
}

// ---- the cases ---------------------------------------------------------------------------------------

struct Row
{
    // engineMs and baselineMs stay -1 until a case fills them, and printTable prints "-" as the
    // ratio when the baseline is not positive.
    QString name;
    double engineMs = -1;
    double baselineMs = -1;
    int pages = 0;
};

// An act as the act command makes it: the template, the act's row, the organisation, the title.
bool prepareAct(Reports::Report& report, const QString& templatePath, Printing::ResultSetDataSource& source,
                const ResultSet& acts, const Printing::Organisation& organisation)
{
    QString error;
    // The title is made from the current act's Number and Patient fields, so acts must be on a row
    // when this is called.
    if (Printing::prepareActDocument(report, templatePath, source, organisation,
                                     Printing::actTitle(acts.fieldValue(QStringLiteral("Number")).toString(),
                                                        acts.fieldValue(QStringLiteral("Patient")).toString()),
                                     &error))
        return true;
    // The reason is written to the error output; the caller only sees false.
    err() << "report_bench: cannot load " << templatePath << ": " << error << '\n';
    return false;
}

std::optional<std::vector<Row>> actCases(Database& db, const QString& templatePath, const Printing::Organisation& setup,
                                         const QString& dir, int repeat)
{
    ResultSet acts(db);
    // Only the first act by ID is used, so every act step lays out the same single act.
    acts.open(QStringLiteral("SELECT * FROM Acts ORDER BY ID LIMIT 1"));
    if (acts.isEmpty()) {
        err() << "report_bench: the database has no acts\n";
        return std::nullopt;
    }
    // The cursor has to be on that row, because the act's data source is built with
    // Range::CurrentRow.
    acts.first();
    const QString pdf = dir + QStringLiteral("/act.pdf");
    // One act takes milliseconds: more runs keep its medians steady.
    repeat *= ActRunsFactor;

    // Whole: the template read from its file, the pages laid out, the PDF written.
    int pages = 0;
    QString error;
    bool ok = true;
    // Each run builds a new report and source, so the whole time includes template loading.
    const double whole = timed(repeat, [&] {
        Reports::Report report;
        Printing::ResultSetDataSource source(ActDataSource, &acts, Printing::ResultSetDataSource::Range::CurrentRow);
        if (!prepareAct(report, templatePath, source, acts, setup)) {
            ok = false;
            return;
        }
        const Reports::PreparedReport prepared = report.prepare();
        // The source is detached while both objects still exist. It is declared after the report,
        // so it is destroyed first.
        report.removeDataSource(ActDataSource);
        pages = int(prepared.pages.size());
        // After the first failure, the && skips the later exports, so error keeps the text of the
        // first failed run.
        ok = ok && Reports::exportPdf(prepared, pdf, &error);
    });
    if (!ok) {
        err() << "report_bench: the act failed: " << error << '\n';
        return std::nullopt;
    }

    // The program reads a template file once and keeps it until the file changes; the "load" of the runs
    // above is the look-up. Reading the XML itself, as the first act of a run does:
    const double readOnly = timed(repeat, [&] { Reports::TemplateReader::readFile(templatePath); });
    const double loadOnly = timed(repeat, [&] {
        Reports::Report fresh;
        fresh.loadFromFile(templatePath);
    });

    // This report is prepared once outside the clock so the prepare-only and export-only steps can
    // be timed apart.
    Reports::Report report;
    Printing::ResultSetDataSource source(ActDataSource, &acts, Printing::ResultSetDataSource::Range::CurrentRow);
    if (!prepareAct(report, templatePath, source, acts, setup))
        return std::nullopt;
    Reports::PreparedReport prepared;
    const double prepareOnly = timed(repeat, [&] { prepared = report.prepare(); });
    // The export result is not checked here, because the same export already succeeded in the
    // whole-run step above.
    const double exportOnly = timed(repeat, [&] { Reports::exportPdf(prepared, pdf); });
    // Flattening runs outside any timer, so the baseline times only drawing.
    const BaselinePages flat = flatten(prepared);
    const QString basePdf = dir + QStringLiteral("/act-baseline.pdf");
    const double baseline = timed(repeat, [&] { drawBaseline(flat, basePdf); });
    report.removeDataSource(ActDataSource);

    // Every act row shares one baseline, so each ratio compares that step with drawing the
    // finished pages once.
    return std::vector<Row>{
        { QStringLiteral("act: load + prepare + PDF"), whole, baseline, pages },
        { QStringLiteral("act: load template (already read)"), loadOnly, baseline, pages },
        { QStringLiteral("act: read template file (first act)"), readOnly, baseline, pages },
        { QStringLiteral("act: prepare only"), prepareOnly, baseline, pages },
        { QStringLiteral("act: PDF of prepared pages"), exportOnly, baseline, pages },
    };
}

// The first rows acts of the journal, by date, as the journal window hands them to its report: the window's
// selection walked from outside over a result set holding them all.
class JournalRows
{
public:
    // The set holds the first rows acts in journal order. The callbacks below move its current
    // row, and the journal source reads fields from that row.
    JournalRows(Database& db, int rows)
        : m_set(db)
    {
        m_set.open(QStringLiteral("SELECT * FROM Acts\nORDER BY CreateDate, ID LIMIT ?"), { rows });
        m_count = m_set.rowCount();
        Reports::CallbackDataSource::Callbacks moves;
        // first moves the set only when it has rows. An empty set leaves position 0 equal to
        // count, so eof is true at once.
        moves.first = [this] {
            m_position = 0;
            if (m_count > 0)
                m_set.setCurrentRow(0);
        };
        moves.next = [this] {
            // next moves the set only while in range. Past the last row, position equals count and
            // eof becomes true, while the set stays on its last row.
            if (++m_position < m_count)
                m_set.setCurrentRow(m_position);
        };
        moves.prior = [this] {
            if (--m_position >= 0)
                m_set.setCurrentRow(m_position);
        };
        // eof is true when the position reaches the count. For example, with 3 rows, next from
        // position 2 gives 3 and ends the band.
        moves.eof = [this] { return m_position >= m_count; };
        m_selected = std::make_unique<Reports::CallbackDataSource>(SelectedDataSource, moves);
        m_journal = std::make_unique<Printing::ResultSetDataSource>(ActDataSource, &m_set);
    }
    // Copying is deleted because the callbacks capture this. A copy would keep moving the
    // original's set and counters.
    JournalRows(const JournalRows&) = delete;
    JournalRows& operator=(const JournalRows&) = delete;

    int count() const { return m_count; }
    // Gives the rows to report, on the journal template at path, bound as the program binds them. False
    // with the reason on the error output.
    bool feed(Reports::Report& report, const QString& path)
    {
        // A template that fails to load leaves the report with no sources added.
        if (!report.loadFromFile(path)) {
            err() << "report_bench: cannot load " << path << ": " << report.errorString() << '\n';
            return false;
        }
        // Both sources stay owned by this object. A report fed here has to remove them, or be
        // destroyed, before this object goes away.
        report.addDataSource(m_selected.get());
        report.addDataSource(m_journal.get());
        // bindDataBand returns false when the template has no band of that name. The sources are
        // still registered at that point.
        if (!report.bindDataBand(QStringLiteral("JurnalMasterData"), SelectedDataSource)) {
            err() << "report_bench: the journal template has no band JurnalMasterData\n";
            return false;
        }
        return true;
    }

private:
    ResultSet m_set;
    int m_count = 0;
    int m_position = 0;
    std::unique_ptr<Reports::CallbackDataSource> m_selected;
    std::unique_ptr<Printing::ResultSetDataSource> m_journal;
};

std::optional<std::vector<Row>> journalCases(Database& db, const QString& templatePath, int rows, const QString& dir,
                                             int repeat)
{
    // The journal's own order, the first rows of it.
    JournalRows journal(db, rows);
    const int count = journal.count();
    // A database holding fewer acts than asked for is only warned about. The case goes on with
    // every act, and file names and labels use the real count.
    if (count < rows)
        err() << "report_bench: the database holds only " << count << " acts, the journal case takes them all\n";

    Reports::Report report;
    if (!journal.feed(report, templatePath))
        return std::nullopt;

    // The file name carries the count, so each journal size writes its own PDF in the scratch
    // folder.
    const QString pdf = dir + QStringLiteral("/journal-%1.pdf").arg(count);
    Reports::PreparedReport prepared;
    QString error;
    bool ok = true;
    // The template is loaded once outside the clock. Each run lays out anew and writes the PDF,
    // and fresh is dropped at the end of the run.
    const double whole = timed(repeat, [&] {
        const Reports::PreparedReport fresh = report.prepare();
        ok = ok && Reports::exportPdf(fresh, pdf, &error);
    });
    if (!ok) {
        err() << "report_bench: the journal failed: " << error << '\n';
        return std::nullopt;
    }
    const double prepareOnly = timed(repeat, [&] { prepared = report.prepare(); });
    // Errors the engine collected during layout are reported once as a warning and do not stop the
    // case.
    if (!prepared.errors.isEmpty())
        err() << "report_bench: the journal reported: " << prepared.errors.join(QStringLiteral("; ")) << '\n';
    const double exportOnly = timed(repeat, [&] { Reports::exportPdf(prepared, pdf); });
    const BaselinePages flat = flatten(prepared);
    const QString basePdf = dir + QStringLiteral("/journal-%1-baseline.pdf").arg(count);
    const double baseline = timed(repeat, [&] { drawBaseline(flat, basePdf); });
    // Both sources are removed before journal, which owns them, goes out of scope.
    report.removeDataSource(SelectedDataSource);
    report.removeDataSource(ActDataSource);

    const int pages = int(prepared.pages.size());
    // The count is formatted in the C locale, not the Russian default set in main.
    const QString n = QLocale::c().toString(count);
    return std::vector<Row>{
        { QStringLiteral("journal %1 rows: prepare + PDF").arg(n), whole, baseline, pages },
        { QStringLiteral("journal %1 rows: prepare only").arg(n), prepareOnly, baseline, pages },
        { QStringLiteral("journal %1 rows: PDF of prepared pages").arg(n), exportOnly, baseline, pages },
    };
}

// Two decimals under 10 ms and one from 10 up: 3.14159 prints 3.14 and 12.345 prints 12.3. A
// median of nothing prints -1.00.
QString ms(double v)
{
    return QString::number(v, 'f', v < 10 ? 2 : 1);
}

// The first column is left-justified and the number columns right-justified. Each column is as
// wide as its longest cell, header included.
void printTable(const std::vector<Row>& rows, bool tsv)
{
    const QStringList header{ QStringLiteral("case"), QStringLiteral("engine ms"), QStringLiteral("baseline ms"),
                              QStringLiteral("ratio"), QStringLiteral("pages") };
    std::vector<QStringList> cells{ header };
    for (const Row& r : rows)
        cells.push_back({ r.name, ms(r.engineMs), ms(r.baselineMs),
                          r.baselineMs > 0 ? QString::number(r.engineMs / r.baselineMs, 'f', 2) : QStringLiteral("-"),
                          QString::number(r.pages) });
    // Tab-separated output keeps the same header and cells with no padding, so other tools can
    // read it.
    if (tsv) {
        for (const QStringList& line : cells)
            out() << line.join(QLatin1Char('\t')) << '\n';
        out().flush();
        return;
    }
    std::vector<qsizetype> widths(size_t(header.size()), 0);
    for (const QStringList& line : cells)
        for (qsizetype c = 0; c < line.size(); ++c)
            widths[size_t(c)] = qMax(widths[size_t(c)], line[c].size());
    for (size_t i = 0; i < cells.size(); ++i) {
        QStringList padded;
        for (qsizetype c = 0; c < cells[i].size(); ++c)
            padded << (c == 0 ? cells[i][c].leftJustified(widths[size_t(c)])
                              : cells[i][c].rightJustified(widths[size_t(c)]));
        out() << "| " << padded.join(QStringLiteral(" | ")) << " |\n";
        if (i == 0) {
            QStringList rule;
            for (qsizetype c = 0; c < cells[i].size(); ++c)
                rule << QString(widths[size_t(c)], QLatin1Char('-'));
            // The rule lines up with the padded rows. For example, widths 4 and 9 give
            // "|------|-----------|" under "| case | engine ms |".
            out() << "|-" << rule.join(QStringLiteral("-|-")) << "-|\n";
        }
    }
    out().flush();
}

// The process's resident size now and at its peak, in MB (Linux; 0 elsewhere).
std::pair<double, double> residentMb()
{
    // Lines in /proc/self/status hold values in kB, divided by 1024 below. A file that cannot be
    // opened gives 0 for both values.
    QFile status(QStringLiteral("/proc/self/status"));
    double now = 0, peak = 0;
    if (!status.open(QIODevice::ReadOnly))
        return { now, peak };
    for (const QByteArray& line : status.readAll().split('\n')) {
        // simplified folds tabs and runs of spaces into single spaces, so "VmRSS:\t  1234 kB"
        // splits into name, number and unit.
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "VmRSS:")
            now = parts[1].toDouble() / 1024;
        else if (parts[0] == "VmHWM:")
            peak = parts[1].toDouble() / 1024;
    }
    return { now, peak };
}

// Waits until the view has drawn every sheet in view.
void settle(Reports::PageView* view)
{
    // The first pass lets pending paint requests start before drawing() is asked. The loop then
    // waits in slices of up to 50 ms.
    QApplication::processEvents();
    while (view->drawing())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Shows the prepared journal in a preview and walks it as a user does: the grid of all sheets first, then one
// sheet at a time for the first fifty, then the last. preview "qt" shows it in Qt's own print preview widget
// instead (every sheet recorded as a picture up front), for comparison.
void walkPreview(const Reports::PreparedReport& prepared, const QString& preview)
{
    if (preview == QLatin1String("qt")) {
        QPrintPreviewWidget widget;
        // The widget asks for every sheet through paintRequested, and the whole prepared report is
        // painted onto its printer.
        QObject::connect(&widget, &QPrintPreviewWidget::paintRequested, &widget,
                         [&prepared](QPrinter* printer) { Reports::paintOnPrinter(*printer, prepared); });
        widget.resize(1100, 760);
        widget.setViewMode(QPrintPreviewWidget::AllPagesView);
        widget.show();
        QApplication::processEvents();
        widget.setViewMode(QPrintPreviewWidget::SinglePageView);
        // Sheets are numbered from 1. Events are processed after each change so every sheet is
        // actually shown before the next one.
        for (int page = 1; page <= 50; ++page) {
            widget.setCurrentPage(page);
            QApplication::processEvents();
        }
        widget.setCurrentPage(widget.pageCount());
        QApplication::processEvents();
        return;
    }
    // The two empty arguments leave the preview's remaining parameters at their empty values.
    Reports::PreviewWindow window(prepared, {}, {});
    window.show();
    settle(window.pageView());
    window.pageView()->setViewMode(Reports::PageView::SinglePageView);
    window.pageView()->fitInView();
    for (int page = 1; page <= 50; ++page) {
        window.pageView()->setCurrentPage(page);
        settle(window.pageView());
    }
    window.pageView()->setCurrentPage(window.pageCount());
    settle(window.pageView());
}

// The memory of laying out the journal of the first rows acts as the program's preview does (no export): the
// resident size once the journal's rows are read (the journal window holds them anyway) and the peak through
// Report::prepare(); with preview, also the peak once the preview has been walked. One size a process, the
// peak being the process's.
int journalMemory(Database& db, const QString& templatePath, int rows, const QString& preview)
{
    JournalRows journal(db, rows);
    const int count = journal.count();
    Reports::Report report;
    if (!journal.feed(report, templatePath))
        return 1;
    // This is measured after the rows are read and the template is loaded, before any layout, so
    // the difference below is the layout's own cost.
    const double withRows = residentMb().first;
    QElapsedTimer timer;
    timer.start();
    const Reports::PreparedReport prepared = report.prepare();
    const qint64 ms = timer.elapsed();
    // VmHWM is the process's peak. For example, 120 MB with the rows and a peak of 180 MB gives a
    // layout share of 60 MB.
    const double peak = residentMb().second;
    // The current spill limit is printed so a run made with --spill-after shows which limit
    // produced its figures.
    const Reports::PageStore::Limits limits = Reports::PageStore::limits();
    out() << "journal " << count << " acts: " << prepared.pages.size() << " pages, "
          << (prepared.pages.spilled() ? "spilled" : "all in memory") << " (spill after " << limits.spillAfter
          << "), resident with the rows " << qRound(withRows) << " MB, peak through prepare " << qRound(peak)
          << " MB, the layout's share " << qRound(peak - withRows) << " MB, " << ms << " ms\n";
    if (!preview.isEmpty()) {
        timer.restart();
        walkPreview(prepared, preview);
        // The peak is measured again after the walk. Its excess over the layout peak is what the
        // preview added.
        const double shown = residentMb().second;
        out() << "preview (" << preview << "): peak " << qRound(shown) << " MB, over the laid-out journal "
              << qRound(shown - peak) << " MB, walked in " << timer.elapsed() << " ms\n";
    }
    report.removeDataSource(SelectedDataSource);
    report.removeDataSource(ActDataSource);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // Drawing into PDF needs a GUI application but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("report_bench"));
    // The default locale is Russian, as on the users' systems, for the engine's locale-aware
    // formatting.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times the report engine on a journal database: one act to PDF with Акт.fr3 and the journal\n"
                       "(Jurnal.frx) over the first rows of the journal, each against a baseline that draws the same\n"
                       "prepared page content with QPdfWriter and QPainter alone. Prints medians."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The journal database."));
    const QCommandLineOption repeatOption(QStringLiteral("repeat"), QStringLiteral("Runs of each step (default 5)."),
                                          QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption templatesOption(
        QStringLiteral("templates"), QStringLiteral("Folder of Акт.fr3 and Jurnal.frx (default: the source tree's)."),
        QStringLiteral("DIR"), QString::fromUtf8(ZELKAVO_SOURCE_TEMPLATES));
    const QCommandLineOption rowsOption(QStringLiteral("rows"),
                                        QStringLiteral("Journal sizes, comma-separated (default 1000,10000)."),
                                        QStringLiteral("N,N"), QStringLiteral("1000,10000"));
    const QCommandLineOption tsvOption(QStringLiteral("tsv"), QStringLiteral("Print the table tab-separated."));
    const QCommandLineOption memoryOption(
        QStringLiteral("memory"),
        QStringLiteral("Only lay out the journal of the first size of --rows and print the resident size (run once "
                       "a size: the peak is the process's)."));
    const QCommandLineOption spillOption(
        QStringLiteral("spill-after"),
        QStringLiteral("Pages a laid-out report holds in memory before it writes them out (default 64; a huge "
                       "number keeps every page in memory, as the engine did before)."),
        QStringLiteral("N"));
    const QCommandLineOption previewOption(
        QStringLiteral("preview"),
        QStringLiteral("With --memory: show the laid-out journal in the program's preview (view) or in Qt's print "
                       "preview widget (qt), walk it and print the peak."),
        QStringLiteral("view|qt"));
    parser.addOptions(
        { repeatOption, templatesOption, rowsOption, tsvOption, memoryOption, spillOption, previewOption });
    parser.process(app);

    if (parser.positionalArguments().size() != 1) {
        err() << "report_bench: give one database file\n";
        return 2;
    }
    const QString file = parser.positionalArguments().first();
    bool ok = false;
    // toInt reports text that is not a number through ok, so "abc" and 0 are both refused.
    const int repeat = parser.value(repeatOption).toInt(&ok);
    if (!ok || repeat < 1) {
        err() << "report_bench: --repeat takes a positive number\n";
        return 2;
    }
    std::vector<int> sizes;
    // Empty pieces are skipped, so "1000,,10000" gives two sizes. Any piece that is not a positive
    // number stops the run with code 2.
    for (const QString& s : parser.value(rowsOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int n = s.trimmed().toInt(&ok);
        if (!ok || n < 1) {
            err() << "report_bench: --rows takes positive numbers separated by commas\n";
            return 2;
        }
        sizes.push_back(n);
    }
    const QDir templates(parser.value(templatesOption));
    // Only a database file is accepted here. A missing file is reported before Database::open is
    // tried.
    if (!QFileInfo::exists(file)) {
        err() << "report_bench: no database file " << file << '\n';
        return 1;
    }

    Database db(QStringLiteral("report-bench"));
    if (!db.open(file)) {
        err() << "report_bench: cannot open " << file << ": " << db.lastError() << '\n';
        return 1;
    }
    // The limit is set before any report is prepared, so every case in this run uses it. A value
    // that is not a number becomes 0 through toInt.
    if (parser.isSet(spillOption)) {
        Reports::PageStore::Limits limits = Reports::PageStore::limits();
        limits.spillAfter = parser.value(spillOption).toInt();
        Reports::PageStore::setLimits(limits);
    }
    // Memory mode lays out only the first size, or 1000 when none was given. It returns without
    // timing anything or making a scratch folder.
    if (parser.isSet(memoryOption)) {
        try {
            return journalMemory(db, templates.filePath(QStringLiteral("Jurnal.frx")),
                                 sizes.empty() ? 1000 : sizes.front(), parser.value(previewOption));
        } catch (const DbError& e) {
            err() << "report_bench: " << e.text() << '\n';
            return 1;
        }
    }
    // All PDFs go into this folder, which is removed with its contents when main returns.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        err() << "report_bench: no temporary folder: " << scratch.errorString() << '\n';
        return 1;
    }

    std::vector<Row> rows;
    try {
        const SetupRow row = SetupRow::read(db);
        // The organisation's name, address and licence from the setup row fill the act's header
        // fields.
        const Printing::Organisation setup{ row.name, row.address, row.license };
        const std::optional<std::vector<Row>> act
            = actCases(db, templates.filePath(QStringLiteral("Акт.fr3")), setup, scratch.path(), repeat);
        // A failed act case ends the run before any journal is laid out. The reason has already
        // been printed.
        if (!act)
            return 1;
        rows.insert(rows.end(), act->begin(), act->end());
        for (int n : sizes) {
            // Progress goes to the error output and is flushed, so it shows during a long journal
            // case while standard output holds only the table.
            err() << "report_bench: journal of " << n << " rows...\n";
            err().flush();
            const std::optional<std::vector<Row>> journal
                = journalCases(db, templates.filePath(QStringLiteral("Jurnal.frx")), n, scratch.path(), repeat);
            if (!journal)
                return 1;
            rows.insert(rows.end(), journal->begin(), journal->end());
        }
    } catch (const DbError& e) {
        err() << "report_bench: " << e.text() << '\n';
        return 1;
    }

    // The act count is worked out again from the factor, because actCases multiplied its own copy
    // of repeat.
    if (!parser.isSet(tsvOption))
        out() << "Medians of " << repeat * ActRunsFactor << " runs (act) and " << repeat
              << " runs (journal); the baseline draws the same prepared pages with QPdfWriter and QPainter alone, "
                 "at 600 dpi.\n";
    printTable(rows, parser.isSet(tsvOption));
    return 0;
}
