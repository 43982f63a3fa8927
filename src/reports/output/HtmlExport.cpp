#include "HtmlExport.h"

#include "output/ReportExport.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSaveFile>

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

QString dashes(const PreparedItem& item)
{
    const qreal w = qMax<qreal>(0.25, item.penWidth);
    switch (item.penStyle) {
    case LineStyle::Dash:
        return QStringLiteral(" stroke-dasharray=\"%1 %2\"").arg(num(4 * w), num(2 * w));
    case LineStyle::Dot:
        return QStringLiteral(" stroke-dasharray=\"%1 %1\"").arg(num(w));
    case LineStyle::DashDot:
        return QStringLiteral(" stroke-dasharray=\"%1 %2 %2 %2\"").arg(num(4 * w), num(w));
    case LineStyle::DashDotDot:
        return QStringLiteral(" stroke-dasharray=\"%1 %2 %2 %2 %2 %2\"").arg(num(4 * w), num(w));
    default:
        return QString();
    }
}

QString stroke(const PreparedItem& item)
{
    if (!item.penColor.isValid())
        return QStringLiteral(" stroke=\"none\"");
    return QStringLiteral(" stroke=\"%1\" stroke-width=\"%2\"%3")
        .arg(color(item.penColor), num(qMax<qreal>(0.25, item.penWidth)), dashes(item));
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

QString clipPath(const PreparedItem& item, const QRectF& box)
{
    if (item.clip.isEmpty())
        return QString();
    // The clip box in the coordinates of the item's own box.
    const QRectF c = item.clip.translated(-box.topLeft());
    return QStringLiteral(";clip-path:inset(%1px %2px %3px %4px)")
        .arg(num(c.top()), num(box.width() - c.right()), num(box.height() - c.bottom()), num(c.left()));
}

void writeShapes(QString& out, const PreparedPage& page)
{
    const QSizeF size = page.size();
    out += QStringLiteral("<svg class=\"g\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">")
               .arg(num(size.width()), num(size.height()));
    int clipNo = 0;
    for (const PreparedItem& item : page.items) {
        QString clip;
        if (!item.clip.isEmpty() && item.kind != PreparedItem::Kind::Text) {
            ++clipNo;
            out += QStringLiteral(
                       "<clipPath id=\"c%1\"><rect x=\"%2\" y=\"%3\" width=\"%4\" height=\"%5\"/></clipPath>")
                       .arg(clipNo)
                       .arg(num(item.clip.x()), num(item.clip.y()), num(item.clip.width()), num(item.clip.height()));
            clip = QStringLiteral(" clip-path=\"url(#c%1)\"").arg(clipNo);
        }
        const QRectF& r = item.rect;
        const QString fill = QStringLiteral(" fill=\"%1\"").arg(color(item.fill));
        switch (item.kind) {
        case PreparedItem::Kind::Text:
            break;
        case PreparedItem::Kind::Line:
            if (item.penColor.isValid())
                out += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\"%5%6/>")
                           .arg(num(item.line.x1()), num(item.line.y1()), num(item.line.x2()), num(item.line.y2()),
                                stroke(item), clip);
            break;
        case PreparedItem::Kind::Rect:
        case PreparedItem::Kind::RoundRect:
            out += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\"%6%7%8/>")
                       .arg(num(r.x()), num(r.y()), num(r.width()), num(r.height()), num(item.radius), fill,
                            stroke(item), clip);
            break;
        case PreparedItem::Kind::Ellipse:
            out += QStringLiteral("<ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\"%5%6%7/>")
                       .arg(num(r.center().x()), num(r.center().y()), num(r.width() / 2), num(r.height() / 2), fill,
                            stroke(item), clip);
            break;
        case PreparedItem::Kind::Polygon: {
            QStringList points;
            for (const QPointF& p : item.polygon)
                points << num(p.x()) + QLatin1Char(',') + num(p.y());
            out += QStringLiteral("<polygon points=\"%1\"%2%3%4/>")
                       .arg(points.join(QLatin1Char(' ')), fill, stroke(item), clip);
            break;
        }
        case PreparedItem::Kind::Image: {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            item.image.save(&buffer, "PNG");
            out += QStringLiteral("<image x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" preserveAspectRatio=\"none\" "
                                  "href=\"data:image/png;base64,%5\"%6/>")
                       .arg(num(r.x()), num(r.y()), num(r.width()), num(r.height()),
                            QString::fromLatin1(png.toBase64()), clip);
            break;
        }
        }
    }
    out += QStringLiteral("</svg>\n");
}

void writeText(QString& out, const PreparedItem& item)
{
    {
        const QRectF& r = item.rect;
        // A turned line's box is in the turned frame: place it there and turn it about the frame's origin.
        const QPointF at = item.rotation != 0 ? item.origin + r.topLeft() : r.topLeft();
        QString style = QStringLiteral("left:%1px;top:%2px;width:%3px;height:%4px;line-height:%4px;font-size:%5px;"
                                       "font-family:%6")
                            .arg(num(at.x()), num(at.y()), num(r.width()), num(r.height()))
                            .arg(item.font.pixelSize)
                            .arg(fontFamily(item.font.name));
        if (item.font.style & FontSpec::Bold)
            style += QStringLiteral(";font-weight:bold");
        if (item.font.style & FontSpec::Italic)
            style += QStringLiteral(";font-style:italic");
        const bool under = item.font.style & FontSpec::Underline;
        const bool strike = item.font.style & FontSpec::StrikeOut;
        if (under || strike)
            style += QStringLiteral(";text-decoration:%1")
                         .arg(under && strike ? QStringLiteral("underline line-through")
                                  : under     ? QStringLiteral("underline")
                                              : QStringLiteral("line-through"));
        if (item.font.color.isValid() && item.font.color != QColor(Qt::black))
            style += QStringLiteral(";color:") + color(item.font.color);
        if (item.justify)
            style += QStringLiteral(";text-align:justify;text-align-last:justify;white-space:normal");
        else if (item.alignment & Qt::AlignHCenter)
            style += QStringLiteral(";text-align:center");
        else if (item.alignment & Qt::AlignRight)
            style += QStringLiteral(";text-align:right");
        if (item.rotation != 0)
            style += QStringLiteral(";transform-origin:%1px %2px;transform:rotate(%3deg)")
                         .arg(num(-r.x()), num(-r.y()))
                         .arg(-item.rotation);
        else
            style += clipPath(item, r);
        out += QStringLiteral("<div class=\"t\" style=\"%1\">%2</div>\n").arg(style, item.text.toHtmlEscaped());
    }
}

// The texts in reading order, so that what is selected and copied reads as the page does.
void writeTexts(QString& out, const PreparedPage& page)
{
    const std::vector<ExportBlock> blocks = exportBlocks(page);
    std::vector<const ExportBlock*> withText;
    for (const ExportBlock& b : blocks)
        if (b.hasText())
            withText.push_back(&b);
    for (const ExportRow& row : exportRows(withText))
        for (const ExportCell& cell : row.cells)
            for (const ExportBlock* b : cell.blocks)
                for (const int i : b->items) {
                    const PreparedItem& item = page.items[size_t(i)];
                    if (item.kind == PreparedItem::Kind::Text && !item.text.isEmpty())
                        writeText(out, item);
                }
}

// False when steps said stop (null: nobody listens).
bool writeHtml(const PreparedReport& report, QIODevice& device, ExportProgress* steps)
{
    QString head;
    head += QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n<title>");
    head += report.title.toHtmlEscaped();
    head += QStringLiteral(
        "</title>\n<style>\n"
        "body{margin:0;padding:16px 0;background:#e0e0e0}\n"
        ".page{position:relative;margin:0 auto 16px;background:#fff;overflow:hidden;"
        "box-shadow:0 1px 4px rgba(0,0,0,.4)}\n"
        ".g{position:absolute;left:0;top:0}\n"
        ".t{position:absolute;margin:0;padding:0;white-space:pre;overflow:visible;color:#000}\n"
        "@media print{body{padding:0;background:none}.page{margin:0;box-shadow:none;break-after:page}}\n"
        "</style>\n</head>\n<body>\n");
    device.write(head.toUtf8());
    // Page by page, so that a long journal is never held twice in memory.
    for (const PreparedPage& page : report.pages) {
        QString out;
        const QSizeF size = page.size();
        out += QStringLiteral("<div class=\"page\" style=\"width:%1px;height:%2px\">\n")
                   .arg(num(size.width()), num(size.height()));
        writeShapes(out, page);
        writeTexts(out, page);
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
        if (file.error() == QFileDevice::NoError && file.commit())
            return true;
    }
    if (error)
        *error = QStringLiteral("cannot write %1").arg(QFileInfo(path).absoluteFilePath());
    return false;
}

} // namespace Reports
