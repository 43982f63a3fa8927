#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The report template as read from a FastReport 4 XML file: pages, bands and the objects on them.
// Geometry of bands and objects is in pixels at 96 dpi (as the designer stores it); paper and margins in mm.
namespace Reports {

constexpr qreal PixelsPerMm = 96.0 / 25.4;

struct FontSpec
{
    enum Style { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

    QString name = QStringLiteral("Arial");
    int pixelSize = 13; // the designer's Font.Height is minus the character height in pixels
    int style = 0;
    QColor color = Qt::black;
    int charset = 1;

    bool operator==(const FontSpec& o) const
    {
        return name == o.name && pixelSize == o.pixelSize && style == o.style && color == o.color
            && charset == o.charset;
    }
    bool operator!=(const FontSpec& o) const { return !(*this == o); }
};

enum class LineStyle { Solid, Dash, Dot, DashDot, DashDotDot, Double };

// How one side of a frame is drawn.
struct FrameLine
{
    qreal width = 1;
    QColor color = Qt::black; // invalid: the side is not drawn
    LineStyle style = LineStyle::Solid;

    bool operator==(const FrameLine& o) const { return width == o.width && color == o.color && style == o.style; }
    bool operator!=(const FrameLine& o) const { return !(*this == o); }
};

struct FrameSpec
{
    enum Side { Left = 1, Right = 2, Top = 4, Bottom = 8 };

    int sides = 0;
    qreal width = 1;
    QColor color = Qt::black; // invalid: no frame is drawn
    LineStyle style = LineStyle::Solid;
    bool dropShadow = false;
    qreal shadowWidth = 4;
    QColor shadowColor = Qt::black;

    // A side's own width, colour or style (Frame.LeftLine.Width and the like), where the template gives one.
    struct SideOverride
    {
        std::optional<qreal> width;
        std::optional<QColor> color;
        std::optional<LineStyle> style;
    };
    SideOverride left, top, right, bottom;

    const SideOverride& sideOverride(Side side) const
    {
        return side == Left ? left : side == Top ? top : side == Right ? right : bottom;
    }
    // How a side is drawn: its own settings over the frame's; without a colour when it is not among the sides.
    FrameLine line(Side side) const
    {
        const SideOverride& o = sideOverride(side);
        FrameLine l;
        l.width = o.width.value_or(width);
        l.color = (sides & side) ? o.color.value_or(color) : QColor();
        l.style = o.style.value_or(style);
        return l;
    }
};

enum class HAlign { Left, Right, Center, Block };
enum class VAlign { Top, Bottom, Center };
enum class StretchMode { DontStretch, ActualHeight, MaxHeight };
enum class ShiftMode { Always, DontShift, WhenOverlapped };
enum class ObjectAlign { None, Left, Right, Center, Width, Bottom, Client };

struct DisplayFormat
{
    enum class Kind { Text, Numeric, DateTime, Boolean };
    Kind kind = Kind::Text;
    QString formatStr;
    QString decimalSeparator; // empty: the locale's
};

enum class ObjectKind { Memo, Line, Shape, Picture, Barcode };
enum class ShapeKind { Rectangle, RoundRectangle, Ellipse, Triangle, Diamond, Diagonal1, Diagonal2 };

struct ReportObject
{
    ObjectKind kind = ObjectKind::Memo;
    QString className;
    QString name;
    QRectF geometry; // relative to the band's top-left corner (to the margin corner for objects on the page)
    bool visible = true;
    bool printable = true;
    ObjectAlign align = ObjectAlign::None;
    StretchMode stretchMode = StretchMode::DontStretch;
    ShiftMode shiftMode = ShiftMode::Always;
    FontSpec font;
    FrameSpec frame;
    QColor fill; // invalid: transparent

    // Memo
    QString text;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    qreal gapX = 2;
    qreal gapY = 1;
    qreal lineSpacing = 2;
    int rotation = 0;
    DisplayFormat displayFormat;
    bool hideZeros = false;
    bool allowExpressions = true;
    bool allowHtml = false;
    bool clipped = true;
    QString exprOpen = QStringLiteral("[");
    QString exprClose = QStringLiteral("]");
    bool autoWidth = false; // the width follows the text, one line per paragraph
    bool canShrink = false; // the height may fall below the designed one to the text's (none when empty)

    // Line
    bool diagonal = false;

    // Shape
    ShapeKind shape = ShapeKind::Rectangle;
    qreal curve = 0;

    // Picture
    QImage image;
    bool center = false;
    bool stretched = true;
    bool keepAspectRatio = true;
    // A picture from a file beside the template (the link may hold [expressions]) or from a data field that
    // holds the picture's bytes or its file's name; read while the report is laid out.
    QString fileLink;
    QString dataSetName; // pictures and barcodes bound to a field
    QString dataField;

    // Barcode: the value comes from dataField, else from expression, else from text with its [expressions].
    // rotation (counter-clockwise, in steps of 90) is the memo's.
    QString barType; // the designer's name: bcCode128, bcCodeEAN13, bcCodeQR...
    QString expression;
    bool showText = true;
    bool calcCheckSum = false;
    qreal zoom = 1;
    int errorLevel = 0; // two-dimensional symbols: 0..3 for L, M, Q, H
};

enum class BandKind {
    ReportTitle,
    ReportSummary,
    PageHeader,
    PageFooter,
    ColumnHeader,
    ColumnFooter,
    Header,
    Footer,
    MasterData,
    DetailData,
    SubdetailData,
    GroupHeader,
    GroupFooter,
    Child,
    Overlay
};

struct Band
{
    BandKind kind = BandKind::MasterData;
    QString className;
    QString name;
    qreal top = 0; // the designer's position: decides order and which header and footer go with which data
    qreal height = 0;
    bool stretched = false;
    bool visible = true;
    QString child;
    bool keepChild = false;
    bool printChildIfInvisible = false;
    bool startNewPage = false;
    bool allowSplit = false;
    bool printOnFirstPage = true;
    bool printOnLastPage = true;
    bool reprintOnNewPage = false;
    QString dataSetName;
    int rowCount = 0;
    QString condition;
    FontSpec font;
    FrameSpec frame;
    QColor fill;
    std::vector<ReportObject> objects;
    // A band that may end under its lowest object when that lies above the designed height.
    bool canShrink = false;
    // Data bands printed side by side: records go across the columns, then on to the next row of them (px).
    int columns = 1;
    qreal columnWidth = 0; // 0: the width shared out between the columns
    qreal columnGap = 0;

    bool isDataBand() const
    {
        return kind == BandKind::MasterData || kind == BandKind::DetailData || kind == BandKind::SubdetailData;
    }
};

struct Page
{
    QString name;
    qreal paperWidth = 210; // mm, already swapped for landscape
    qreal paperHeight = 297;
    bool landscape = false;
    qreal leftMargin = 10;
    qreal rightMargin = 10;
    qreal topMargin = 10;
    qreal bottomMargin = 10;
    bool visible = true;
    bool titleBeforeHeader = true;
    QString dataSetName;
    FontSpec font;
    FrameSpec frame;
    std::vector<Band> bands; // ordered by the designer's Top
    std::vector<ReportObject> objects; // objects placed on the page itself
    // The page begins where the previous page's last sheet ends instead of on a sheet of its own.
    bool printOnPreviousPage = false;
    // Columns of the page (mm): rows fill one column down to the sheet's foot, then the next one.
    int columns = 1;
    qreal columnWidth = 0; // 0: the printable width shared out
    std::vector<qreal> columnPositions; // left edges from the margin; empty: one column width apart

    qreal printableWidth() const { return (paperWidth - leftMargin - rightMargin) * PixelsPerMm; }
};

struct Variable
{
    QString name;
    QString category; // without its leading space
    QString value; // an expression
    bool hasValue = false;
};

struct DatasetRef
{
    QString dataSet; // the host's component name
    QString dataSetName; // the alias expressions use
};

struct Template
{
    QString version;
    QString reportName;
    bool doublePass = false;
    std::vector<Variable> variables;
    std::vector<DatasetRef> datasets;
    std::vector<Page> pages;
    // The folder the template was loaded from: pictures linked by file name are looked for there and only
    // there. Empty for a template read from memory.
    QString folder;
    // What the reader passed over (scripts, unknown elements and attributes): shown by the template check.
    QStringList notes;

    Band* findBand(const QString& name);
    const Band* findBand(const QString& name) const;
    const ReportObject* findObject(const QString& name) const;
    // Any named band or object: present or absent.
    bool hasObject(const QString& name) const;
    const Variable* findVariable(const QString& name) const;
};

// A TColor as stored in the template: 0x00BBGGRR, 0x1FFFFFFF for none, negative values for system colours.
QColor colorFromTColor(qint64 value);

} // namespace Reports
