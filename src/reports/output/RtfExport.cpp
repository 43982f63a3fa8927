#include "RtfExport.h"

#include "output/ReportExport.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace Reports {

namespace {

constexpr qreal TwipsPerPixel = 1440.0 / 96.0;

int twips(qreal px)
{
    return int(std::lround(px * TwipsPerPixel));
}

// ASCII stays, RTF's own characters are escaped, everything else is a Unicode escape with '?' for readers
// that do not know them.
void appendText(QByteArray& out, const QString& text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u";
            out += QByteArray::number(qint16(u));
            out += '?';
        }
    }
}

struct Tables
{
    QStringList fonts;
    QList<QColor> colors{ QColor(Qt::black) };

    int font(const QString& name)
    {
        int i = int(fonts.indexOf(name));
        if (i < 0) {
            i = int(fonts.size());
            fonts << name;
        }
        return i;
    }
    int color(const QColor& c)
    {
        const QColor rgb = c.isValid() ? c.toRgb() : QColor(Qt::black);
        for (int i = 0; i < colors.size(); ++i)
            if (colors[i].rgb() == rgb.rgb())
                return i + 1;
        colors << rgb;
        return int(colors.size());
    }
};

QByteArray fontFamily(const QString& name)
{
    const QString n = name.toLower();
    if (n.contains(QLatin1String("times")) || n.contains(QLatin1String("serif")))
        return "\\froman";
    if (n.contains(QLatin1String("courier")) || n.contains(QLatin1String("mono")))
        return "\\fmodern";
    return "\\fswiss";
}

void writeBlockText(QByteArray& out, Tables& tables, const ExportBlock& b)
{
    out += "\\pard\\intbl\\plain";
    if (b.justify)
        out += "\\qj";
    else if (b.alignment & Qt::AlignHCenter)
        out += "\\qc";
    else if (b.alignment & Qt::AlignRight)
        out += "\\qr";
    else
        out += "\\ql";
    out += "\\f" + QByteArray::number(tables.font(b.font.name));
    out += "\\fs" + QByteArray::number(qMax(2, int(std::lround(b.font.pixelSize * 1.5))));
    if (b.font.style & FontSpec::Bold)
        out += "\\b";
    if (b.font.style & FontSpec::Italic)
        out += "\\i";
    if (b.font.style & FontSpec::Underline)
        out += "\\ul";
    if (b.font.style & FontSpec::StrikeOut)
        out += "\\strike";
    out += "\\cf" + QByteArray::number(tables.color(b.font.color));
    out += ' ';
    const QStringList paragraphs = b.paragraphs();
    for (int i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            out += "\\line ";
        appendText(out, paragraphs[i]);
    }
}

void writeRow(QByteArray& out, Tables& tables, const ExportRow& row, qreal margin)
{
    // The gaps between cells become empty cells.
    const std::vector<ExportCell>& cells = row.cells;
    QByteArray definition = "\\trowd\\trgaph30\\trleft" + QByteArray::number(twips(cells.front().left - margin) - 30)
        + "\\trrh" + QByteArray::number(twips(row.bottom - row.top));
    QByteArray contents;
    qreal x = cells.front().left;
    auto emptyCell = [&](qreal right) {
        definition += "\\cellx" + QByteArray::number(twips(right - margin));
        contents += "\\pard\\intbl\\plain\\fs2\\cell ";
    };
    for (const ExportCell& c : cells) {
        if (c.left > x + 1)
            emptyCell(c.left);
        int sides = 0;
        QColor fill;
        for (const ExportBlock* b : c.blocks) {
            sides |= b->frameSides;
            if (b->fill.isValid())
                fill = b->fill;
        }
        if (sides & 4)
            definition += "\\clbrdrt\\brdrs\\brdrw10";
        if (sides & 1)
            definition += "\\clbrdrl\\brdrs\\brdrw10";
        if (sides & 8)
            definition += "\\clbrdrb\\brdrs\\brdrw10";
        if (sides & 2)
            definition += "\\clbrdrr\\brdrs\\brdrw10";
        if (fill.isValid())
            definition += "\\clcbpat" + QByteArray::number(tables.color(fill));
        definition += "\\cellx" + QByteArray::number(twips(qMax(c.right, c.left + 1) - margin));
        bool first = true;
        for (const ExportBlock* b : c.blocks) {
            if (!b->hasText())
                continue;
            if (!first)
                contents += "\\par ";
            writeBlockText(contents, tables, *b);
            first = false;
        }
        if (first)
            contents += "\\pard\\intbl\\plain\\fs2";
        contents += "\\cell ";
        x = qMax(c.right, c.left + 1);
    }
    out += definition;
    out += '\n';
    out += contents;
    out += "\\row\n";
}

// The document; nothing, with *stopped set, when steps said stop (null: nobody listens).
QByteArray rtfDocument(const PreparedReport& report, ExportProgress* steps, bool* stopped)
{
    Tables tables;
    QByteArray body;
    qreal pageWidth = 210 * PixelsPerMm;
    qreal pageHeight = 297 * PixelsPerMm;
    if (!report.pages.empty()) {
        pageWidth = report.pages.front().size().width();
        pageHeight = report.pages.front().size().height();
    }

    // The margins are where the content of the pages begins, so that the rows keep their places.
    std::vector<std::vector<ExportBlock>> pages;
    qreal margin = pageWidth;
    qreal right = 0;
    for (const PreparedPage& page : report.pages) {
        pages.push_back(exportBlocks(page));
        // One document without sheets has no running headers and footers: "Лист 1 из 2" in the middle of the
        // text would mislead. The first sheet's header stays once at the top; no footer is written.
        const bool first = pages.size() == 1;
        std::vector<ExportBlock>& blocks = pages.back();
        blocks.erase(std::remove_if(blocks.begin(), blocks.end(),
                                    [&](const ExportBlock& b) {
                                        if (b.items.empty())
                                            return false;
                                        const PreparedItem::Running r = page.items[size_t(b.items.front())].running;
                                        return r == PreparedItem::Running::SheetFooter
                                            || (r == PreparedItem::Running::SheetHeader && !first);
                                    }),
                     blocks.end());
        for (const ExportBlock& b : pages.back()) {
            if (!b.hasText() && b.frameSides == 0)
                continue;
            margin = qMin(margin, b.box.left());
            right = qMax(right, b.box.right());
        }
        if (steps && !steps->step()) {
            *stopped = true;
            return QByteArray();
        }
    }
    margin = qBound<qreal>(0, margin, pageWidth / 3);
    const qreal rightMargin = qBound<qreal>(0, pageWidth - right, pageWidth / 3);

    for (const std::vector<ExportBlock>& blocks : pages) {
        std::vector<const ExportBlock*> used;
        for (const ExportBlock& b : blocks)
            if (b.hasText() || (b.frameSides != 0 && b.band >= 0 && b.box.width() < pageWidth - 2 * margin))
                used.push_back(&b);
        const std::vector<ExportRow> rows = exportRows(used);
        qreal y = rows.empty() ? 0 : rows.front().top;
        std::vector<std::pair<qreal, qreal>> columns;
        for (const ExportRow& row : rows) {
            // Rows of other columns than the row above make a table of their own: word processors line
            // up the columns of one table.
            std::vector<std::pair<qreal, qreal>> these;
            for (const ExportCell& c : row.cells)
                these.emplace_back(c.left, c.right);
            const qreal gap = row.top - y;
            if (gap > 1 || these != columns)
                body += "\\pard\\plain\\fs2\\sl-" + QByteArray::number(qMax(1, twips(gap))) + "\\slmult0\\par\n";
            columns = these;
            writeRow(body, tables, row, margin);
            y = row.bottom;
        }
        body += "\\pard\\plain\\fs2\\par\n";
        if (steps && !steps->step()) {
            *stopped = true;
            return QByteArray();
        }
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\uc1\\deff0\\deflang1049\n{\\fonttbl";
    if (tables.fonts.isEmpty())
        tables.fonts << QStringLiteral("Arial");
    for (int i = 0; i < tables.fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + fontFamily(tables.fonts[i]) + "\\fcharset204 ";
        appendText(out, tables.fonts[i]);
        out += ";}";
    }
    out += "}\n{\\colortbl;";
    for (const QColor& c : tables.colors)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue"
            + QByteArray::number(c.blue()) + ';';
    out += "}\n{\\info{\\title ";
    appendText(out, report.title);
    out += "}}\n";
    out += "\\paperw" + QByteArray::number(twips(pageWidth)) + "\\paperh" + QByteArray::number(twips(pageHeight));
    if (pageWidth > pageHeight)
        out += "\\landscape";
    out += "\\margl" + QByteArray::number(twips(margin)) + "\\margr" + QByteArray::number(twips(rightMargin))
        + "\\margt567\\margb567\n";
    out += body;
    out += "}\n";
    return out;
}

} // namespace

QByteArray rtfDocument(const PreparedReport& report)
{
    bool stopped = false;
    return rtfDocument(report, nullptr, &stopped);
}

bool exportRtf(const PreparedReport& report, const QString& path, QString* error, const Progress& progress)
{
    ExportProgress steps(progress, 2 * int(report.pages.size()));
    bool stopped = !steps.begin();
    const QByteArray document = stopped ? QByteArray() : rtfDocument(report, &steps, &stopped);
    if (stopped || !steps.finish()) {
        if (error)
            *error = ExportProgress::stoppedMessage(path);
        return false;
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(document) >= 0 && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("cannot write %1").arg(QFileInfo(path).absoluteFilePath());
    return false;
}

} // namespace Reports
