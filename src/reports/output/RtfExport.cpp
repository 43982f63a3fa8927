/*
 * Writes a prepared report as an RTF document of table rows. rtfDocument first gathers each page's
 * export blocks, drops sheet footers and every sheet header after the first page's, and feeds the
 * blocks to TableMargins; then it turns each page's rows from tableRows into RTF rows, filling the
 * font and colour Tables as blocks use them, and only at the end writes the header with those
 * tables before the body. Progress is told once per page in each of the two passes. exportRtf
 * builds the whole document in memory, then writes it in one go through a QSaveFile kept only by
 * commitWhole.
 */
#include "RtfExport.h"

#include "output/ExportTables.h"
#include "output/ReportExport.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace Reports {

namespace {

// 1440 twips to the inch over 96 pixels to the inch: 15 twips a pixel, so 10 px is 150 twips.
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
            // A newline becomes an RTF line break inside the same paragraph.
            out += "\\line ";
        } else if (u < 0x20) {
            // Other control characters are dropped.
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
    // colors starts with black, and the colour table written later begins with an empty default
    // entry, so black is always \cf1.
    QList<QColor> colors{ QColor(Qt::black) };

    int font(const QString& name)
    {
        // Fonts are numbered in the order first used; \f0 is the first.
        int i = int(fonts.indexOf(name));
        if (i < 0) {
            i = int(fonts.size());
            fonts << name;
        }
        return i;
    }
    int color(const QColor& c)
    {
        // An invalid colour counts as black; colours are matched by RGB, so one differing only in
        // alpha reuses an entry.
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
    // \fs is in half-points: pixels × 0.75 gives points at 96 dpi, × 2 gives half-points, so 16 px
    // becomes 24 (12 pt). Never below 2.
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
        // The paragraphs of one block stay in one paragraph, separated by line breaks.
        if (i > 0)
            out += "\\line ";
        appendText(out, paragraphs[i]);
    }
}

void writeRow(QByteArray& out, Tables& tables, const TableRow& row, qreal margin)
{
    const std::vector<TableCell>& cells = row.cells;
    // \trgaph30 puts 30 twips of padding on each side of a cell, and \trleft is moved left by the
    // same 30 so the text of the first cell starts at the block's left edge. All positions are
    // measured from the left margin.
    QByteArray definition = "\\trowd\\trgaph30\\trleft" + QByteArray::number(twips(cells.front().left - margin) - 30)
        + "\\trrh" + QByteArray::number(twips(row.bottom - row.top));
    QByteArray contents;
    for (const TableCell& c : cells) {
        if (c.isGap()) {
            // A gap cell keeps a column empty; its 1 pt font keeps it from making the row taller.
            definition += "\\cellx" + QByteArray::number(twips(c.right - margin));
            contents += "\\pard\\intbl\\plain\\fs2\\cell ";
            continue;
        }
        // Frame bits as used here: 4 top, 1 left, 8 bottom, 2 right, each a single 10-twip border.
        if (c.frameSides & 4)
            definition += "\\clbrdrt\\brdrs\\brdrw10";
        if (c.frameSides & 1)
            definition += "\\clbrdrl\\brdrs\\brdrw10";
        if (c.frameSides & 8)
            definition += "\\clbrdrb\\brdrs\\brdrw10";
        if (c.frameSides & 2)
            definition += "\\clbrdrr\\brdrs\\brdrw10";
        if (c.fill.isValid())
            definition += "\\clcbpat" + QByteArray::number(tables.color(c.fill));
        definition += "\\cellx" + QByteArray::number(twips(c.right - margin));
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
    }
    // RTF wants every cell's definition before the contents of the row.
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
    // Without pages the sheet size falls back to 210×297 mm in pixels; otherwise the first page's
    // size is used for the whole document.
    qreal pageWidth = 210 * PixelsPerMm;
    qreal pageHeight = 297 * PixelsPerMm;
    if (!report.pages.empty()) {
        pageWidth = report.pages.front().size().width();
        pageHeight = report.pages.front().size().height();
    }

    // The margins are where the content of the pages begins, so that the rows keep their places.
    std::vector<std::vector<ExportBlock>> pages;
    TableMargins margins(QSizeF(pageWidth, pageHeight));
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
                                        // A block counts as running by its first item.
                                        const PreparedItem::Running r = page.items[size_t(b.items.front())].running;
                                        return r == PreparedItem::Running::SheetFooter
                                            || (r == PreparedItem::Running::SheetHeader && !first);
                                    }),
                     blocks.end());
        margins.add(pages.back());
        if (steps && !steps->step()) {
            *stopped = true;
            return QByteArray();
        }
    }
    // Every x in the rows is taken relative to this left margin.
    const qreal margin = margins.left();
    const qreal rightMargin = margins.right();

    for (size_t p = 0; p < pages.size(); ++p) {
        for (const TableRow& row : tableRows(report.pages[p], pages[p], pageWidth, margin)) {
            // The space above a row, or the start of a new table, is an empty paragraph of exactly
            // that height (\sl with a negative value and \slmult0), at least 1 twip.
            if (row.gapAbove > 1 || row.newTable)
                body += "\\pard\\plain\\fs2\\sl-" + QByteArray::number(qMax(1, twips(row.gapAbove)))
                    + "\\slmult0\\par\n";
            writeRow(body, tables, row, margin);
        }
        // A 1 pt paragraph outside the table ends each page's rows.
        body += "\\pard\\plain\\fs2\\par\n";
        if (steps && !steps->step()) {
            *stopped = true;
            return QByteArray();
        }
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\uc1\\deff0\\deflang1049\n{\\fonttbl";
    // With no text blocks at all the font table still gets one font, so \deff0 names an existing
    // font.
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
    // Landscape whenever the sheet is wider than tall.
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
    // Without steps nothing can stop, so stopped stays false and the document is always returned.
    return rtfDocument(report, nullptr, &stopped);
}

bool exportRtf(const PreparedReport& report, const QString& path, QString* error, const Progress& progress)
{
    // Two steps per page: one for gathering its blocks, one for writing its rows.
    ExportProgress steps(progress, 2 * int(report.pages.size()));
    bool stopped = !steps.begin();
    // If begin() already said stop, no document is built.
    const QByteArray document = stopped ? QByteArray() : rtfDocument(report, &steps, &stopped);
    // A stop means no file is opened, so a file already at path is left as it was.
    if (stopped || !steps.finish()) {
        if (error)
            *error = ExportProgress::stoppedMessage(path);
        return false;
    }
    QSaveFile file(path);
    QString reason;
    // The whole document goes in one write; a short write or a failed commit is a failure, with
    // the file's own error used when commitWhole gave no reason. An uncommitted QSaveFile discards
    // its temporary file.
    if (!file.open(QIODevice::WriteOnly))
        reason = file.errorString();
    else if (file.write(document) == document.size() && commitWhole(file, &reason))
        return true;
    else if (reason.isEmpty())
        reason = file.errorString();
    if (error)
        *error = cannotWriteMessage(path, reason);
    return false;
}

} // namespace Reports
