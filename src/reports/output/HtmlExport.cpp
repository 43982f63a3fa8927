#include "HtmlExport.h"

#include "output/ExportTables.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

namespace Reports {

namespace {

// A length with up to two decimals, without trailing zeros: 12, 12.5, 12.25.
QString num(qreal v)
{
    const qint64 hundredths = qRound64(v * 100);
    const qint64 whole = hundredths / 100;
    qint64 part = qAbs(hundredths % 100);
    QString text = (hundredths < 0 && whole == 0 ? QStringLiteral("-") : QString()) + QString::number(whole);
    if (part == 0)
        return text;
    if (part % 10 == 0)
        return text + QLatin1Char('.') + QString::number(part / 10);
    return text + (part < 10 ? QStringLiteral(".0") : QStringLiteral(".")) + QString::number(part);
}

QString color(const QColor& c)
{
    if (!c.isValid())
        return QStringLiteral("none");
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(num(c.alphaF()));
}

QString fontFamily(const QString& name)
{
    const QString n = name.toLower();
    QString generic = QStringLiteral("sans-serif");
    if (n.contains(QLatin1String("times")) || n.contains(QLatin1String("serif")))
        generic = QStringLiteral("serif");
    else if (n.contains(QLatin1String("courier")) || n.contains(QLatin1String("mono")))
        generic = QStringLiteral("monospace");
    QString quoted = name;
    quoted.remove(QLatin1Char('\'')).remove(QLatin1Char('"')).remove(QLatin1Char(';'));
    return QStringLiteral("'%1',%2").arg(quoted, generic);
}

// Whole pixels from the content's edge, so that widths and heights rounded one by one add up.
int px(qreal v)
{
    return qRound(v);
}

QString pictures(const PreparedPage& page, const ExportBlock& b)
{
    QString out;
    for (const int i : b.items) {
        const PreparedItem& item = page.items[size_t(i)];
        if (item.kind != PreparedItem::Kind::Image || item.image.isNull())
            continue;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        item.image.save(&buffer, "PNG");
        out += QStringLiteral("<img width=\"%1\" height=\"%2\" style=\"display:block\" alt=\"\" "
                              "src=\"data:image/png;base64,%3\">")
                   .arg(qMax(1, qRound(item.rect.width())))
                   .arg(qMax(1, qRound(item.rect.height())))
                   .arg(QString::fromLatin1(png.toBase64()));
    }
    return out;
}

// A text as one paragraph: its lines broken to fit joined again (the reader breaks them to its own width),
// the line breaks of the text kept.
QString blockText(const PreparedPage& page, const ExportBlock& b, qreal above, QPoint sides)
{
    // The distance between the lines as laid out, so that the cell is as tall as on paper.
    qreal lineHeight = b.textBox.height();
    if (b.lines.size() > 1) {
        qreal first = 0;
        for (const int i : b.items)
            if (page.items[size_t(i)].kind == PreparedItem::Kind::Text) {
                first = page.items[size_t(i)].rect.height();
                break;
            }
        lineHeight = (b.textBox.height() - first) / qreal(b.lines.size() - 1);
    }
    QString style = QStringLiteral("font-family:%1;font-size:%2px;line-height:%3px")
                        .arg(fontFamily(b.font.name))
                        .arg(b.font.pixelSize)
                        .arg(num(qMax<qreal>(1, lineHeight)));
    if (above >= 1)
        style += QStringLiteral(";margin-top:%1px").arg(px(above));
    if (sides.x() > 0)
        style += QStringLiteral(";margin-left:%1px").arg(sides.x());
    if (sides.y() > 0)
        style += QStringLiteral(";margin-right:%1px").arg(sides.y());
    if (b.font.style & FontSpec::Bold)
        style += QStringLiteral(";font-weight:bold");
    if (b.font.style & FontSpec::Italic)
        style += QStringLiteral(";font-style:italic");
    const bool under = b.font.style & FontSpec::Underline;
    const bool strike = b.font.style & FontSpec::StrikeOut;
    if (under || strike)
        style += QStringLiteral(";text-decoration:%1")
                     .arg(under && strike ? QStringLiteral("underline line-through")
                              : under     ? QStringLiteral("underline")
                                          : QStringLiteral("line-through"));
    if (b.font.color.isValid() && b.font.color != QColor(Qt::black))
        style += QStringLiteral(";color:") + color(b.font.color);
    if (b.justify)
        style += QStringLiteral(";text-align:justify");
    else if (b.alignment & Qt::AlignHCenter)
        style += QStringLiteral(";text-align:center");
    else if (b.alignment & Qt::AlignRight)
        style += QStringLiteral(";text-align:right");
    QStringList paragraphs;
    for (const QString& paragraph : b.paragraphs())
        paragraphs << paragraph.toHtmlEscaped();
    return QStringLiteral("<div class=\"t\" style=\"%1\">%2</div>").arg(style, paragraphs.join(QStringLiteral("<br>")));
}

// sides: the space left and right of the texts, where the cell is wider than its objects.
QString cell(const PreparedPage& page, const TableCell& c, const TableRow& row, const QString& attributes, QPoint sides)
{
    QString style;
    static const std::pair<int, const char*> borders[]{ { FrameSpec::Top, "top" },
                                                        { FrameSpec::Left, "left" },
                                                        { FrameSpec::Bottom, "bottom" },
                                                        { FrameSpec::Right, "right" } };
    for (const auto& [side, name] : borders)
        if (c.frameSides & side)
            style += QStringLiteral(";border-%1:1px solid #000").arg(QLatin1String(name));
    if (c.fill.isValid())
        style += QStringLiteral(";background:") + color(c.fill);
    QString content;
    qreal y = row.top;
    for (const ExportBlock* b : c.blocks) {
        content += pictures(page, *b);
        if (b->hasText()) {
            content += blockText(page, *b, b->textBox.top() - y, sides);
            y = b->textBox.bottom();
        } else {
            y = b->box.bottom();
        }
    }
    return QStringLiteral("<td%1%2>%3</td>")
        .arg(attributes, style.isEmpty() ? QString() : QStringLiteral(" style=\"%1\"").arg(style.mid(1)), content);
}

// The rows of a page as tables one under another, each table a run of rows with the same columns (word
// processors keep the widths of a table whose rows share their columns, and mend those of one that spans
// columns over others); the space above a row an empty row of that height. A row's first and last cells
// reach the content's edges when they have no frame, their texts kept in place by margins, so that rows
// indented differently still share a table. Lengths are whole pixels from the content's top left corner,
// rounded there so that they add up; widths and heights are attributes as well, which word processors read
// where they pass over styles. The page's first table begins a new sheet.
void writePage(QString& out, const PreparedPage& page, const std::vector<TableRow>& rows, QRectF content, bool newSheet)
{
    if (rows.empty()) {
        if (newSheet)
            out += QStringLiteral("<p style=\"page-break-before:always\">&nbsp;</p>\n");
        return;
    }
    const auto box = [](int width, int height, int span) {
        return (span > 1 ? QStringLiteral(" colspan=\"%1\"").arg(span) : QString())
            + QStringLiteral(" width=\"%1\" height=\"%2\" valign=\"top\"").arg(width).arg(height);
    };
    const auto bare = [](const TableCell& c) { return !c.isGap() && c.frameSides == 0 && !c.fill.isValid(); };
    const int right = px(content.width());
    qreal y = content.top();
    bool first = true;
    std::vector<int> columns;
    for (const TableRow& row : rows) {
        // Each cell's left edge, and the right edge of the last; an empty cell first when the row begins
        // right of the content's edge and last when it ends short of it.
        std::vector<int> edges{ 0 };
        QPoint firstSides;
        QPoint lastSides;
        const int indent = qMax(0, px(row.cells.front().left - content.left()));
        if (indent > 0 && !bare(row.cells.front()))
            edges.push_back(indent);
        else
            firstSides.setX(indent);
        for (const TableCell& c : row.cells)
            edges.push_back(qMax(edges.back() + 1, px(c.right - content.left())));
        if (edges.back() < right) {
            if (bare(row.cells.back()))
                lastSides.setY(right - edges.back()), edges.back() = right;
            else
                edges.push_back(right);
        }
        const int count = int(edges.size()) - 1;
        if (first || edges != columns) {
            if (!first)
                out += QStringLiteral("</table>\n");
            out += QStringLiteral("<table width=\"%1\" cellpadding=\"0\" cellspacing=\"0\" style=\"width:%1px%2\">")
                       .arg(edges.back())
                       .arg(first && newSheet ? QStringLiteral(";page-break-before:always") : QString());
            for (int i = 0; i < count; ++i)
                out += QStringLiteral("<col width=\"%1\">").arg(edges[size_t(i) + 1] - edges[size_t(i)]);
            out += QLatin1Char('\n');
            first = false;
            columns = edges;
        }
        const int gap = px(row.top - content.top()) - px(y - content.top());
        if (gap > 0)
            out += QStringLiteral("<tr><td%1></td></tr>\n").arg(box(edges.back(), gap, count));
        const int height = qMax(1, px(row.bottom - content.top()) - px(row.top - content.top()));
        out += QStringLiteral("<tr>");
        size_t at = 0;
        if (indent > 0 && !bare(row.cells.front()))
            out += QStringLiteral("<td%1></td>").arg(box(edges[1], height, 1)), ++at;
        for (size_t i = 0; i < row.cells.size(); ++i) {
            const TableCell& c = row.cells[i];
            const QString attributes = box(edges[at + 1] - edges[at], height, 1);
            QPoint sides(i == 0 ? firstSides.x() : 0, i + 1 == row.cells.size() ? lastSides.y() : 0);
            out += c.isGap() ? QStringLiteral("<td%1></td>").arg(attributes) : cell(page, c, row, attributes, sides);
            ++at;
        }
        if (at + 1 < edges.size())
            out += QStringLiteral("<td%1></td>").arg(box(edges[at + 1] - edges[at], height, 1));
        out += QStringLiteral("</tr>\n");
        y = row.bottom;
    }
    out += QStringLiteral("</table>\n");
}

QString mm(qreal pixels)
{
    return num(pixels / PixelsPerMm) + QStringLiteral("mm");
}

// False when steps said stop (null: nobody listens).
bool writeHtml(const PreparedReport& report, QIODevice& device, ExportProgress* steps)
{
    QSizeF sheet(210 * PixelsPerMm, 297 * PixelsPerMm);
    if (!report.pages.empty())
        sheet = report.pages.front().size();

    // Where the content begins and ends on the sheets: the document's margins, so that a word processor
    // puts the rows where the printer does. Gone over once more below, page by page, so that a long
    // journal's blocks are never held all at once.
    TableMargins margins(sheet);
    for (const PreparedPage& page : report.pages)
        margins.add(exportBlocks(page));
    const QRectF content(QPointF(margins.left(), margins.top()),
                         QPointF(sheet.width() - margins.right(), sheet.height() - margins.bottom()));

    QString head;
    head += QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n<title>");
    head += report.title.toHtmlEscaped();
    head += QStringLiteral("</title>\n<style>\n");
    // No bottom margin: the rows keep the printed one below them, and a reader that makes them a little
    // taller than the printer does still keeps each page on its own sheet.
    head += QStringLiteral("@page{size:%1 %2;margin:%3 %4 0mm %5}\n")
                .arg(mm(sheet.width()), mm(sheet.height()), mm(margins.top()), mm(margins.right()), mm(margins.left()));
    head += QStringLiteral("body{margin:0;padding:16px 0;background:#e0e0e0}\n"
                           ".page{box-sizing:border-box;margin:0 auto 16px;padding:%1px %2px %3px %4px;"
                           "background:#fff;box-shadow:0 1px 4px rgba(0,0,0,.4)}\n")
                .arg(num(margins.top()), num(margins.right()), num(margins.bottom()), num(margins.left()));
    head += QStringLiteral("table{border-collapse:collapse;border-spacing:0;table-layout:fixed}\n"
                           "td{padding:0;vertical-align:top;overflow:hidden}\n"
                           ".t{margin:0;padding:0;white-space:pre-wrap;color:#000}\n"
                           "@media print{body{padding:0;background:none}"
                           ".page{width:auto!important;min-height:0!important;margin:0;padding:0;box-shadow:none}"
                           ".page+.page{break-before:page}}\n"
                           "</style>\n</head>\n<body>\n");
    device.write(head.toUtf8());
    // Page by page, so that a long journal is never held twice in memory.
    bool firstPage = true;
    for (const PreparedPage& page : report.pages) {
        QString out;
        const QSizeF size = page.size();
        out += QStringLiteral("<div class=\"page\" style=\"width:%1px;min-height:%2px\">\n")
                   .arg(num(size.width()), num(size.height()));
        const std::vector<ExportBlock> blocks = exportBlocks(page);
        writePage(out, page, tableRows(page, blocks, sheet.width(), margins.left(), true), content, !firstPage);
        firstPage = false;
        out += QStringLiteral("</div>\n");
        device.write(out.toUtf8());
        if (steps && !steps->step())
            return false;
    }
    device.write("</body>\n</html>\n");
    return true;
}

} // namespace

QByteArray htmlDocument(const PreparedReport& report)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeHtml(report, buffer, nullptr);
    return bytes;
}

bool exportHtml(const PreparedReport& report, const QString& path, QString* error, const Progress& progress)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        ExportProgress steps(progress, int(report.pages.size()));
        if (!steps.begin() || !writeHtml(report, file, &steps) || !steps.finish()) {
            file.cancelWriting();
            if (error)
                *error = ExportProgress::stoppedMessage(path);
            return false;
        }
        QString reason;
        if (commitWhole(file, &reason))
            return true;
        if (error)
            *error = cannotWriteMessage(path, reason);
        return false;
    }
    if (error)
        *error = cannotWriteMessage(path, file.errorString());
    return false;
}

} // namespace Reports
