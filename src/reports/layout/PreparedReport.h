#pragma once

#include "template/Template.h"

#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

// A laid-out report: pages of positioned drawing primitives, ready for any painter. Coordinates are pixels
// at 96 dpi from the sheet's top-left corner (1 px = 25.4/96 mm), whatever the target.
namespace Reports {

// The Qt font for a template font: the pixel size is the designer's, hinting is off so that a line measures
// the same on the screen, on paper and in PDF. Unknown families are left to the system's font matching
// (Arial and Times New Roman find their metric twins where those are installed).
QFont toQFont(const FontSpec& font);

struct PreparedItem
{
    enum class Kind { Text, Line, Rect, RoundRect, Ellipse, Polygon, Image };

    Kind kind = Kind::Text;
    QString objectName; // the template object that made it
    int band = -1; // the printing of a band that made it, counted through the report; -1 on the page itself
    // What the sheet prints with itself rather than with the report's text: its header (the page and
    // column headers, headers printed again on a new sheet, objects lying on the page) or its footer. A
    // document without sheets (RTF) leaves them out past the first sheet's header.
    enum class Running : quint8 { No, SheetHeader, SheetFooter };
    Running running = Running::No;
    QRectF rect; // Text: the line's box; shapes and images: their bounds

    // Text: one line (or one styled piece of a line). With rotation the rect is in a frame turned
    // counter-clockwise by rotation degrees about origin.
    QString text;
    FontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool justify = false;
    // Whether the line was broken here to fit, its paragraph going on in the next line: at a blank (which
    // is dropped) or inside a word.
    enum Wrap : quint8 { NotWrapped, WrappedAtBlank, WrappedInWord };
    quint8 wrap = NotWrapped;
    int rotation = 0;
    QPointF origin;
    QRectF clip; // cut to this box on the sheet; empty: no cut

    // Lines and shapes: no pen when penColor is invalid, no fill when fill is invalid.
    QColor penColor;
    qreal penWidth = 1;
    LineStyle penStyle = LineStyle::Solid;
    QColor fill;
    qreal radius = 0;
    QLineF line;
    QPolygonF polygon;

    QImage image;
    // Image: the same picture as outlines filled in black in a frame of outlineSize, mapped onto rect. Painters
    // (preview, printing, PDF) draw these instead of the image so that a barcode stays sharp at any resolution;
    // exports that place pictures take the image.
    QPainterPath outline;
    QSizeF outlineSize;
};

// Counts the prepared pages in memory, and the most there were at once since resetMost(): how a long report
// laid out and written a page at a time is told from one held whole.
class PageCount
{
public:
    PageCount() { raise(); }
    PageCount(const PageCount&) { raise(); }
    PageCount& operator=(const PageCount&) = default;
    ~PageCount();

    static int alive();
    static int most();
    static void resetMost();

private:
    static void raise();
};

struct PreparedPage
{
    qreal widthMm = 210;
    qreal heightMm = 297;
    std::vector<PreparedItem> items;
    PageCount counted;

    QSizeF size() const { return QSizeF(widthMm * PixelsPerMm, heightMm * PixelsPerMm); }
};

struct PreparedReport
{
    QString title; // preview caption, print job name, document title of exported files
    std::vector<PreparedPage> pages;
    // Expression failures while building (each once): the memos show a marker in their place.
    QStringList errors;
};

} // namespace Reports
