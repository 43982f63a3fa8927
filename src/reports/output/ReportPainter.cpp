/*
 * Paints prepared pages through a QPainter and writes them as PDF. paintPage walks a page's items
 * in order and hands each to drawItem, with a PageState that remembers the painter's font, pen and
 * brush so unchanged ones are not set again; an item with a clip, or text with a rotation, is
 * drawn inside its own save/restore, after which that memory is dropped. PdfPageWriter owns a
 * QSaveFile, a QPdfWriter made on the first page, and a painter: add() paints each page in turn
 * and finish() ends the painter and commits the file. exportPdf drives that writer over a whole
 * report and tells progress one step per page.
 */
#include "ReportPainter.h"

#include "output/ReportExport.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <utility>
#include <vector>

namespace Reports {

namespace {

Qt::PenStyle penStyle(LineStyle s)
{
    switch (s) {
    case LineStyle::Dash:
        return Qt::DashLine;
    case LineStyle::Dot:
        return Qt::DotLine;
    case LineStyle::DashDot:
        return Qt::DashDotLine;
    case LineStyle::DashDotDot:
        return Qt::DashDotDotLine;
    // Solid, and any style without a case of its own, is drawn as a solid line.
    default:
        return Qt::SolidLine;
    }
}

QPen penOf(const PreparedItem& item)
{
    // An invalid colour means no outline, so rectangles and ellipses show only their fill.
    if (!item.penColor.isValid())
        return Qt::NoPen;
    // The width is kept at 0.25 report pixels or more, so a zero-width line is still drawn (about
    // 1.6 device pixels at a scale of 6.25). Square caps carry each line half its width past its
    // ends, so frame lines meeting at a corner overlap instead of leaving a notch.
    QPen pen(item.penColor, qMax<qreal>(0.25, item.penWidth), penStyle(item.penStyle));
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// The painter's state as the page's items leave it: a list sets the same font and colour thousands of
// times, and each QFont handed to the painter is resolved again, so both are set only when they change.
class PageState
{
public:
    explicit PageState(QPainter& p)
        : m_p(p)
    {
    }

    void setTextStyle(const FontSpec& spec)
    {
        // If the spec equals the current one, nothing is done. Otherwise the cache is searched
        // linearly, so toQFont runs once for each distinct spec on the page.
        if (m_font < 0 || !(m_fonts[size_t(m_font)].first == spec)) {
            const auto found = std::find_if(m_fonts.begin(), m_fonts.end(),
                                            [&](const std::pair<FontSpec, QFont>& f) { return f.first == spec; });
            if (found == m_fonts.end()) {
                m_fonts.emplace_back(spec, toQFont(spec));
                m_font = int(m_fonts.size()) - 1;
            } else {
                m_font = int(found - m_fonts.begin());
            }
            m_p.setFont(m_fonts[size_t(m_font)].second);
        }
        // The colour always goes through setPen, which itself skips a pen equal to the last one.
        setPen(QPen(spec.color));
    }

    void setPen(const QPen& pen)
    {
        // m_penSet is false at first and after forget(), so the first pen after either always
        // reaches the painter.
        if (!m_penSet || pen != m_pen) {
            m_p.setPen(pen);
            m_pen = pen;
            m_penSet = true;
        }
    }

    void setBrush(const QBrush& brush)
    {
        if (!m_brushSet || brush != m_brush) {
            m_p.setBrush(brush);
            m_brush = brush;
            m_brushSet = true;
        }
    }

    // After QPainter::restore() the painter holds what it held at save(), which this no longer knows.
    void forget()
    {
        // The converted fonts stay cached; only the knowledge of what the painter holds now is
        // dropped.
        m_font = -1;
        m_penSet = m_brushSet = false;
    }

private:
    QPainter& m_p;
    std::vector<std::pair<FontSpec, QFont>> m_fonts;
    int m_font = -1;
    QPen m_pen;
    bool m_penSet = false;
    QBrush m_brush;
    bool m_brushSet = false;
};

void drawText(QPainter& p, PageState& state, const PreparedItem& item)
{
    state.setTextStyle(item.font);
    // The text is drawn as a single line from the top of its rect and is not clipped to it; any
    // cutting comes from item.clip in paintPage.
    const int flags = int(item.alignment) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
    if (!item.justify) {
        p.drawText(item.rect, flags, item.text);
        return;
    }
    // Justified: the space left over goes into the gaps between words.
    const QStringList words = item.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QFontMetricsF fm(p.font(), p.device());
    qreal used = 0;
    for (const QString& w : words)
        used += fm.horizontalAdvance(w);
    // A single word, or words already as wide as the rect, get no extra space and are drawn as
    // plain text.
    if (words.size() < 2 || used >= item.rect.width()) {
        p.drawText(item.rect, flags, item.text);
        return;
    }
    // Example: rect 200 wide, three words measuring 140 together: gap = 60 / 2 = 30, so the last
    // word ends exactly at the right edge.
    const qreal gap = (item.rect.width() - used) / (words.size() - 1);
    qreal x = item.rect.left();
    for (const QString& w : words) {
        p.drawText(QRectF(x, item.rect.top(), fm.horizontalAdvance(w) + 1, item.rect.height()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, w);
        x += fm.horizontalAdvance(w) + gap;
    }
}

void drawItem(QPainter& painter, PageState& state, const PreparedItem& item)
{
    switch (item.kind) {
    case PreparedItem::Kind::Text:
        drawText(painter, state, item);
        break;
    case PreparedItem::Kind::Line:
        state.setPen(penOf(item));
        painter.drawLine(item.line);
        break;
    case PreparedItem::Kind::Rect:
    case PreparedItem::Kind::RoundRect:
    case PreparedItem::Kind::Ellipse:
    case PreparedItem::Kind::Polygon:
        state.setPen(penOf(item));
        // Without a fill colour the brush is NoBrush, so only the outline is drawn.
        state.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
        if (item.kind == PreparedItem::Kind::Rect)
            painter.drawRect(item.rect);
        else if (item.kind == PreparedItem::Kind::RoundRect)
            painter.drawRoundedRect(item.rect, item.radius, item.radius);
        else if (item.kind == PreparedItem::Kind::Ellipse)
            painter.drawEllipse(item.rect);
        else
            painter.drawPolygon(item.polygon);
        break;
    case PreparedItem::Kind::Image:
        // A vector outline is drawn in its own coordinates of size outlineSize, scaled to fill the
        // rect: an outline of 100×50 into a 200×100 rect is scaled by 2 both ways, then filled
        // black.
        if (!item.outline.isEmpty() && !item.outlineSize.isEmpty()) {
            painter.save();
            painter.translate(item.rect.topLeft());
            painter.scale(item.rect.width() / item.outlineSize.width(), item.rect.height() / item.outlineSize.height());
            painter.fillPath(item.outline, Qt::black);
            painter.restore();
            // restore() brought back the painter's state from save(), which PageState no longer
            // knows.
            state.forget();
            break;
        }
        // Without an outline the bitmap is stretched to the rect.
        painter.drawImage(item.rect, item.image);
        break;
    }
}

} // namespace

void paintPage(QPainter& painter, const PreparedPage& page, qreal scale)
{
    // Saved and restored as a whole, so the caller's painter comes back unchanged.
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Items are in report pixels; the scale maps them to device pixels, e.g. 6.25 for a 600 dpi
    // PDF.
    painter.scale(scale, scale);
    PageState state(painter);
    for (const PreparedItem& item : page.items) {
        const bool turned = item.kind == PreparedItem::Kind::Text && item.rotation != 0;
        // The common case, neither clipped nor turned, is drawn without a save/restore.
        if (item.clip.isEmpty() && !turned) {
            drawItem(painter, state, item);
            continue;
        }
        // Cut or turned items change the clip or the transformation for themselves alone.
        painter.save();
        if (!item.clip.isEmpty())
            painter.setClipRect(item.clip, Qt::IntersectClip);
        if (turned) {
            // The text is turned counter-clockwise by its rotation about its origin, and its rect
            // is placed from that origin.
            painter.translate(item.origin);
            painter.rotate(-item.rotation);
        }
        drawItem(painter, state, item);
        painter.restore();
        // The restore undid pen, brush and font set inside it.
        state.forget();
    }
    painter.restore();
}

QPageLayout pageLayoutOf(const PreparedPage& page)
{
    // Wider than tall is landscape; QPageSize takes the portrait size plus an orientation, so
    // 297×210 mm becomes 210×297 mm landscape. A square page counts as portrait.
    const bool landscape = page.widthMm > page.heightMm;
    const QSizeF portrait = landscape ? QSizeF(page.heightMm, page.widthMm) : QSizeF(page.widthMm, page.heightMm);
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

namespace {

// The PDF writer over a file that takes its name only once complete. The PDF writer does not report a failed
// write itself: the file does (commitWhole).
class PdfPageWriter : public PageWriter
{
public:
    PdfPageWriter(const QString& path, const QString& title)
        : m_path(path)
        , m_title(title)
        , m_file(path)
    {
        // A failure to open is kept in m_error; add() and finish() then return false at once.
        if (!m_file.open(QIODevice::WriteOnly))
            m_error = cannotWriteMessage(path, m_file.errorString());
    }
    ~PdfPageWriter() override
    {
        // Ending the painter here, without a commit, leaves the QSaveFile to discard its temporary
        // file.
        if (m_painter.isActive())
            m_painter.end();
    }

    bool add(const PreparedPage& page) override
    {
        if (!m_error.isEmpty())
            return false;
        // The PDF writer is made on the first page so that its first sheet takes that page's size;
        // each later page sets its own layout before newPage().
        if (!m_writer) {
            m_writer = std::make_unique<QPdfWriter>(&m_file);
            m_writer->setTitle(m_title);
            m_writer->setCreator(QStringLiteral("Zelkavo"));
            // 600 dpi gives paintPage a scale of 600 / 96 = 6.25.
            m_writer->setResolution(600);
            m_writer->setPageLayout(pageLayoutOf(page));
            if (!m_painter.begin(m_writer.get())) {
                m_error = cannotWriteMessage(m_path, QString());
                return false;
            }
        } else {
            m_writer->setPageLayout(pageLayoutOf(page));
            m_writer->newPage();
        }
        // Each page is painted at the writer's resolution in report-pixel units.
        paintPage(m_painter, page, m_writer->resolution() / 96.0);
        return true;
    }

    bool finish() override
    {
        // A report without pages is one blank sheet.
        if (!m_writer && !add(PreparedPage()))
            return false;
        if (!m_error.isEmpty())
            return false;
        // Ending the painter completes the PDF bytes before the file is committed.
        m_painter.end();
        QString reason;
        if (!commitWhole(m_file, &reason)) {
            m_error = cannotWriteMessage(m_path, reason);
            return false;
        }
        return true;
    }

private:
    QString m_path;
    QString m_title;
    QSaveFile m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
};

} // namespace

std::unique_ptr<PageWriter> pdfPageWriter(const QString& path, const QString& title)
{
    return std::make_unique<PdfPageWriter>(path, title);
}

bool exportPdf(const PreparedReport& report, const QString& path, QString* error, const Progress& progress)
{
    const auto failed = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    // The file is opened before any progress is told, so an unwritable path fails without asking
    // progress anything.
    PdfPageWriter writer(path, report.title);
    if (!writer.error().isEmpty())
        return failed(writer.error());
    // The total is at least 1, so an empty report still has one step, given by the empty-report
    // check after the loop.
    ExportProgress steps(progress, int(qMax<size_t>(1, report.pages.size())));
    if (!steps.begin())
        return failed(ExportProgress::stoppedMessage(path));
    for (const PreparedPage& page : report.pages) {
        if (!writer.add(page))
            return failed(writer.error());
        if (!steps.step())
            return failed(ExportProgress::stoppedMessage(path));
    }
    if (report.pages.empty() && !steps.step())
        return failed(ExportProgress::stoppedMessage(path));
    // Progress is asked to stop before finish(); stopping here means the file is never committed
    // and the writer's destruction discards it.
    if (!steps.finish())
        return failed(ExportProgress::stoppedMessage(path));
    if (!writer.finish())
        return failed(writer.error());
    return true;
}

} // namespace Reports
