#pragma once

#include "output/ReportExport.h"

#include <QColor>

#include <vector>

namespace Reports {

// A page rebuilt as table rows for the documents word processors read (RTF, HTML): the texts and frames of
// its objects in reading order, each row's cells with their widths and frames, and the space between rows.

// One cell of a row, left to right; the gap between two objects is a cell without blocks and frame.
struct TableCell
{
    qreal left = 0;
    qreal right = 0; // at least a pixel right of left
    int frameSides = 0; // FrameSpec::Side bits of the frames its blocks drew
    QColor fill; // invalid: none
    std::vector<const ExportBlock*> blocks; // top to bottom

    bool isGap() const { return blocks.empty(); }
};

struct TableRow
{
    qreal top = 0;
    qreal bottom = 0;
    qreal gapAbove = 0; // from the bottom of the row above; 0 for the first row of a page
    // The first row of its page, or one whose columns differ from the row above: word processors line up
    // the columns of one table, so such a row begins a table of its own.
    bool newTable = false;
    std::vector<TableCell> cells; // from the first object's left edge
};

// Where the texts and frames of the pages begin and end, from every page's blocks: the document's margins,
// so that the rows keep their places on the sheet. Each margin is at most a third of the sheet's side.
class TableMargins
{
public:
    explicit TableMargins(QSizeF sheet)
        : m_sheet(sheet)
        , m_content(QPointF(sheet.width(), sheet.height()), QPointF(0, 0))
    {
    }
    void add(const std::vector<ExportBlock>& pageBlocks);
    qreal left() const { return qBound<qreal>(0, m_content.left(), m_sheet.width() / 3); }
    qreal right() const { return qBound<qreal>(0, m_sheet.width() - m_content.right(), m_sheet.width() / 3); }
    qreal top() const { return qBound<qreal>(0, m_content.top(), m_sheet.height() / 3); }
    qreal bottom() const { return qBound<qreal>(0, m_sheet.height() - m_content.bottom(), m_sheet.height() / 3); }

private:
    QSizeF m_sheet;
    QRectF m_content; // left, top, right and bottom kept apart: not a valid rectangle until a block is added
};

// The rows of a page made of pageBlocks (exportBlocks(page)): the blocks that have a text (with pictures,
// also those that draw a picture), and the framed ones narrower than the space between the margins; a frame
// as wide as the page is no cell of a table. The rows point into pageBlocks.
std::vector<TableRow> tableRows(const PreparedPage& page, const std::vector<ExportBlock>& pageBlocks, qreal pageWidth,
                                qreal leftMargin, bool pictures = false);

} // namespace Reports
