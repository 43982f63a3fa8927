/*
 * Rebuilds a page's blocks as table rows and gathers the content's extent over all pages.
 * tableRows keeps the blocks worth a cell, lets exportRows group them into rows and cells, then
 * adds gap cells and merges each cell's frames and fill. gapAbove and newTable compare each row
 * with the one before it.
 */
#include "ExportTables.h"

#include <utility>

namespace Reports {

void TableMargins::add(const std::vector<ExportBlock>& pageBlocks)
{
    for (const ExportBlock& b : pageBlocks) {
        if (!b.hasText() && b.frameSides == 0)
            continue;
        // m_content starts inverted, left at the sheet's width and right at 0, so the first block
        // added sets all four edges.
        m_content.setLeft(qMin(m_content.left(), b.box.left()));
        m_content.setRight(qMax(m_content.right(), b.box.right()));
        m_content.setTop(qMin(m_content.top(), b.box.top()));
        m_content.setBottom(qMax(m_content.bottom(), b.box.bottom()));
    }
}

namespace {

bool drawsPicture(const PreparedPage& page, const ExportBlock& b)
{
    for (const int i : b.items)
        if (page.items[size_t(i)].kind == PreparedItem::Kind::Image)
            return true;
    return false;
}

} // namespace

std::vector<TableRow> tableRows(const PreparedPage& page, const std::vector<ExportBlock>& pageBlocks, qreal pageWidth,
                                qreal leftMargin, bool pictures)
{
    std::vector<const ExportBlock*> used;
    for (const ExportBlock& b : pageBlocks)
        if (b.hasText() || (b.frameSides != 0 && b.band >= 0 && b.box.width() < pageWidth - 2 * leftMargin)
            || (pictures && drawsPicture(page, b)))
            used.push_back(&b);

    std::vector<TableRow> rows;
    qreal y = 0;
    std::vector<std::pair<qreal, qreal>> columns;
    for (ExportRow& row : exportRows(used)) {
        TableRow out;
        out.top = row.top;
        out.bottom = row.bottom;
        // Measured from the previous row's bottom: a bottom of 100 and a top of 112 give 12.
        out.gapAbove = rows.empty() ? 0 : row.top - y;
        std::vector<std::pair<qreal, qreal>> these;
        for (const ExportCell& c : row.cells)
            these.emplace_back(c.left, c.right);
        out.newTable = rows.empty() || these != columns;
        columns = std::move(these);

        qreal x = row.cells.front().left;
        for (ExportCell& c : row.cells) {
            // Only a space of more than one pixel becomes a gap cell: edges 50 and 60 give a gap
            // cell from 50 to 60.
            if (c.left > x + 1)
                out.cells.push_back(TableCell{ x, c.left, 0, QColor(), {} });
            TableCell cell;
            cell.left = c.left;
            cell.right = qMax(c.right, c.left + 1);
            for (const ExportBlock* b : c.blocks) {
                cell.frameSides |= b->frameSides;
                if (b->fill.isValid())
                    cell.fill = b->fill;
            }
            cell.blocks = std::move(c.blocks);
            x = cell.right;
            out.cells.push_back(std::move(cell));
        }
        y = row.bottom;
        rows.push_back(std::move(out));
    }
    return rows;
}

} // namespace Reports
