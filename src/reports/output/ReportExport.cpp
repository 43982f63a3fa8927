/*
 * Shared steps of the exports: a prepared page's items grouped into one block per band and object
 * name, blocks arranged into rows and cells, and a finished file committed only when whole.
 * exportBlocks feeds exportRows, which the table exporters use. exportReport sends a whole report
 * to the exporter of its format, while pageWriter gives a page-by-page writer for PDF and XLS
 * only.
 */
#include "ReportExport.h"

#include "output/HtmlExport.h"
#include "output/ReportPainter.h"
#include "output/RtfExport.h"
#include "output/XlsExport.h"

#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <algorithm>

#include <utility>

namespace Reports {

QString exportExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Pdf:
        return QStringLiteral(".pdf");
    case ExportFormat::Rtf:
        return QStringLiteral(".rtf");
    case ExportFormat::Html:
        return QStringLiteral(".html");
    case ExportFormat::Xls:
        return QStringLiteral(".xls");
    }
    return QString();
}

QStringList ExportBlock::paragraphs() const
{
    QStringList out;
    // Starting at NotWrapped makes the first line open a paragraph, so out.last() below always
    // exists. Each line's wrap tells how the next joins: lines "a" and "b" with WrappedAtBlank
    // give "a b", unless "a" ends in a dash, which gives "ab".
    quint8 goesOn = PreparedItem::NotWrapped;
    for (int i = 0; i < lines.size(); ++i) {
        if (goesOn == PreparedItem::NotWrapped)
            out << lines[i];
        else if (goesOn == PreparedItem::WrappedAtBlank && !out.last().endsWith(QLatin1Char('-')))
            out.last() += QLatin1Char(' ') + lines[i];
        else
            out.last() += lines[i]; // broken inside a word, or after a dash of a word (Ростов-на-Дону)
        goesOn = wrap.value(i);
    }
    return out;
}

std::vector<ExportBlock> exportBlocks(const PreparedPage& page)
{
    std::vector<ExportBlock> blocks;
    // Items of one object in one band share a block wherever they appear in the list; blocks keep
    // the order of first appearance.
    QHash<QPair<int, QString>, size_t> index;
    // Shared by all blocks: the top of the last text line started, in whichever block.
    qreal lastTop = 0;
    for (const PreparedItem& item : page.items) {
        const QPair<int, QString> key(item.band, item.objectName);
        auto it = index.constFind(key);
        size_t at;
        if (it == index.constEnd()) {
            at = blocks.size();
            index.insert(key, at);
            blocks.emplace_back();
            blocks.back().band = item.band;
            blocks.back().objectName = item.objectName;
        } else {
            at = *it;
        }
        ExportBlock& b = blocks[at];
        // The item's index in page.items, found from its address.
        b.items.push_back(int(&item - page.items.data()));
        QRectF r = item.rect;
        if (item.kind == PreparedItem::Kind::Line)
            r = QRectF(item.line.p1(), item.line.p2()).normalized();
        if (item.kind == PreparedItem::Kind::Text && item.rotation != 0)
            r = QRectF(item.origin, QSizeF(1, 1));
        b.box = b.box.isNull() ? r : b.box.united(r);

        switch (item.kind) {
        case PreparedItem::Kind::Text: {
            // A piece whose top lies within 0.5 of the last line's top starts no new line: tops
            // 100 and 100.3 give one line. Font, alignment and justification come from the block's
            // first text.
            if (b.lines.isEmpty() || qAbs(item.rect.top() - lastTop) > 0.5) {
                if (b.lines.isEmpty()) {
                    b.font = item.font;
                    b.alignment = item.alignment;
                    b.justify = item.justify;
                }
                b.lines << item.text;
                b.wrap << item.wrap;
                lastTop = item.rect.top();
            } else {
                b.lines.last() += item.text; // the next styled piece of the same line
                b.wrap.last() = item.wrap;
            }
            b.textBox = b.textBox.isNull() ? item.rect : b.textBox.united(item.rect);
            break;
        }
        case PreparedItem::Kind::Rect:
            if (item.penColor.isValid())
                b.frameSides = 15;
            if (item.fill.isValid())
                b.fill = item.fill;
            break;
        case PreparedItem::Kind::Line:
            if (item.penColor.isValid()) {
                const QLineF& l = item.line;
                if (qAbs(l.dx()) < 0.01)
                    b.frameSides |= qAbs(l.x1() - b.box.left()) < qAbs(l.x1() - b.box.right()) ? 1 : 2;
                else if (qAbs(l.dy()) < 0.01)
                    b.frameSides |= qAbs(l.y1() - b.box.top()) < qAbs(l.y1() - b.box.bottom()) ? 4 : 8;
            }
            break;
        default:
            break;
        }
    }
    return blocks;
}

std::vector<ExportRow> exportRows(const std::vector<const ExportBlock*>& blocks)
{
    std::vector<const ExportBlock*> byTop = blocks;
    // Stable, so blocks with equal tops keep their input order.
    std::stable_sort(byTop.begin(), byTop.end(),
                     [](const ExportBlock* a, const ExportBlock* b) { return a->box.top() < b->box.top(); });
    std::vector<std::pair<ExportRow, std::vector<const ExportBlock*>>> grouped;
    for (const ExportBlock* b : byTop) {
        // A block joins the row if its top lies more than one pixel above the row's bottom, which
        // grows as blocks join: a bottom of 50 takes a top of 48.5 but not 49.
        if (!grouped.empty() && b->box.top() < grouped.back().first.bottom - 1) {
            grouped.back().first.bottom = qMax(grouped.back().first.bottom, b->box.bottom());
            grouped.back().second.push_back(b);
        } else {
            ExportRow row;
            row.top = b->box.top();
            row.bottom = b->box.bottom();
            grouped.push_back({ row, { b } });
        }
    }
    std::vector<ExportRow> rows;
    for (auto& [row, members] : grouped) {
        std::stable_sort(members.begin(), members.end(),
                         [](const ExportBlock* a, const ExportBlock* b) { return a->box.left() < b->box.left(); });
        for (const ExportBlock* b : members) {
            // Columns merge the same way, by left edge against the cell's right edge.
            if (!row.cells.empty() && b->box.left() < row.cells.back().right - 1) {
                row.cells.back().right = qMax(row.cells.back().right, b->box.right());
                row.cells.back().blocks.push_back(b);
            } else {
                row.cells.push_back({ b->box.left(), b->box.right(), { b } });
            }
        }
        for (ExportCell& c : row.cells)
            std::stable_sort(c.blocks.begin(), c.blocks.end(),
                             [](const ExportBlock* a, const ExportBlock* b) { return a->box.top() < b->box.top(); });
        rows.push_back(std::move(row));
    }
    return rows;
}

QString ExportProgress::stoppedMessage(const QString& path)
{
    return QStringLiteral("stopped before the end; %1 is not written").arg(QFileInfo(path).absoluteFilePath());
}

bool commitWhole(QSaveFile& file, QString* reason)
{
    // QSaveFile::commit flushes the last buffered bytes but does not count a failure to write them: a
    // small document on a full disk would take the name as an empty file. Flush them here and look.
    QString why;
    if (!file.isOpen() || !file.flush() || file.error() != QFileDevice::NoError)
        why = file.errorString();
    else if (file.size() <= 0)
        why = QStringLiteral("the file came out empty");
    if (!why.isEmpty()) {
        if (reason)
            *reason = why;
        file.cancelWriting();
        file.commit(); // refused after cancelWriting: the temporary file is removed
        return false;
    }
    // An exported act or journal names people: a new file is for its owner only. One that is replaced
    // keeps the rights it had.
    if (!QFileInfo::exists(file.fileName()))
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // QSaveFile::commit replaces the target with the temporary file; its error string becomes the
    // reason.
    if (!file.commit()) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    return true;
}

QString cannotWriteMessage(const QString& path, const QString& reason)
{
    const QString target = QFileInfo(path).absoluteFilePath();
    // An empty reason gives the message without a colon.
    return reason.isEmpty() ? QStringLiteral("cannot write %1").arg(target)
                            : QStringLiteral("cannot write %1: %2").arg(target, reason);
}

std::unique_ptr<PageWriter> pageWriter(ExportFormat format, const QString& path, const QString& title,
                                       const Template* reportTemplate, const QString& dataBand)
{
    switch (format) {
    case ExportFormat::Pdf:
        return pdfPageWriter(path, title);
    case ExportFormat::Xls:
        return xlsPageWriter(path, reportTemplate, dataBand);
    case ExportFormat::Rtf:
    case ExportFormat::Html:
        break;
    }
    // Null for RTF and HTML, so a caller must check the writer before use.
    return nullptr;
}

bool exportReport(ExportFormat format, const PreparedReport& report, const QString& path, QString* error,
                  const Template* reportTemplate, const QString& dataBand, const Progress& progress)
{
    // Only XLS takes the template and the data band.
    switch (format) {
    case ExportFormat::Pdf:
        return exportPdf(report, path, error, progress);
    case ExportFormat::Rtf:
        return exportRtf(report, path, error, progress);
    case ExportFormat::Html:
        return exportHtml(report, path, error, progress);
    case ExportFormat::Xls:
        return exportXls(report, reportTemplate, dataBand, path, error, progress);
    }
    return false;
}

} // namespace Reports
