#include "JournalIcons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// The logo's colours: slate outlines on white paper, one teal accent.
constexpr QRgb Ink = 0xFF1F4E66;
constexpr QRgb Paper = 0xFFFFFFFF;
constexpr QRgb Shade = 0xFFD5E4EA;
constexpr QRgb Rule = 0xFF8FAFBE;
constexpr QRgb Teal = 0xFF3E9E8B;
constexpr QRgb TealDark = 0xFF2C7A6B;
constexpr QRgb TealPale = 0xFFDDF0EB;

// Pixel sizes drawn: 16, 24, 32 and 48 and their doubles for screens at scale 2 (a 24 px icon there is
// the 48 px drawing), and the sizes a 16 or 24 px icon takes at scales 1.25 and 1.5, so none is
// scaled down from a bigger drawing and blurred.
constexpr int Sizes[] = { 16, 20, 24, 30, 32, 36, 48, 64, 96 };

// Drawings are made on a 24 x 24 grid and scaled; straight edges are moved to whole pixels of the
// size being drawn, so they stay sharp at every size.
class Grid
{
public:
    explicit Grid(int pixels)
        : m_scale(pixels / 24.0)
    {
    }

    qreal scale() const { return m_scale; }

    // A width of the grid, rounded to whole pixels, at least one.
    qreal px(qreal units) const { return std::max<qreal>(1, std::round(units * m_scale)) / m_scale; }
    int pixels(qreal units) const { return std::max(1, qRound(units * m_scale)); }

    // The coordinate nearest to v on which a straight line `units` wide covers whole pixels.
    qreal snap(qreal v, qreal units) const
    {
        const qreal x = v * m_scale;
        const qreal snapped = pixels(units) % 2 ? std::floor(x) + 0.5 : std::round(x);
        return snapped / m_scale;
    }
    qreal edge(qreal v) const { return snap(v, 1); }

    // A filled rectangle with its sides on pixel borders.
    QRectF block(qreal left, qreal top, qreal right, qreal bottom) const
    {
        const auto round = [this](qreal v) { return std::round(v * m_scale) / m_scale; };
        return QRectF(QPointF(round(left), round(top)), QPointF(round(right), round(bottom)));
    }

    QPen outline(QRgb color, Qt::PenJoinStyle join = Qt::MiterJoin) const
    {
        return QPen(QColor(color), px(1), Qt::SolidLine, Qt::SquareCap, join);
    }

private:
    qreal m_scale;
};

QPointF polar(QPointF centre, qreal radius, qreal degrees)
{
    const qreal a = qDegreesToRadians(degrees);
    return centre + QPointF(radius * std::cos(a), radius * std::sin(a));
}

// Clears a margin around a shape laid over another, so that the two stay apart at small sizes.
void clearAround(QPainter& p, const Grid& g, const QPainterPath& shape)
{
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(QPen(Qt::black, 2 * g.px(1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::black);
    p.drawPath(shape);
    p.restore();
}

// A sheet with its top right corner folded over and a few lines of text.
void drawSheet(QPainter& p, const Grid& g, int lines)
{
    const qreal left = g.edge(4.5);
    const qreal top = g.edge(2.5);
    const qreal right = g.edge(18.5);
    const qreal bottom = g.edge(21.5);
    const qreal foldX = g.edge(13.5);
    const qreal foldY = top + (right - foldX);

    QPainterPath sheet;
    sheet.moveTo(left, top);
    sheet.lineTo(foldX, top);
    sheet.lineTo(right, foldY);
    sheet.lineTo(right, bottom);
    sheet.lineTo(left, bottom);
    sheet.closeSubpath();
    p.setPen(g.outline(Ink));
    p.setBrush(QColor(Paper));
    p.drawPath(sheet);

    QPainterPath flap;
    flap.moveTo(foldX, top);
    flap.lineTo(foldX, foldY);
    flap.lineTo(right, foldY);
    flap.closeSubpath();
    p.setPen(g.outline(Ink, Qt::RoundJoin));
    p.setBrush(QColor(Shade));
    p.drawPath(flap);

    p.setPen(QPen(QColor(Rule), g.px(1), Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < lines; ++i) {
        const qreal y = g.snap(8 + 3 * i, 1);
        const qreal end = i == 0 ? foldX - 2 : right - 2.5;
        p.drawLine(QPointF(left + 2.5, y), QPointF(end, y));
    }
}

void drawNewAct(QPainter& p, const Grid& g)
{
    drawSheet(p, g, 4);

    // The logo's teal badge with a white cross.
    const QPointF centre(18, 18);
    const qreal radius = 5.5;
    QPainterPath badge;
    badge.addEllipse(centre, radius, radius);
    clearAround(p, g, badge);
    p.setPen(QPen(QColor(TealDark), g.px(1)));
    p.setBrush(QColor(Teal));
    p.drawPath(badge);

    const qreal arm = 3.25;
    const qreal half = g.px(2) / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(Paper));
    p.drawRect(g.block(centre.x() - arm, centre.y() - half, centre.x() + arm, centre.y() + half));
    p.drawRect(g.block(centre.x() - half, centre.y() - arm, centre.x() + half, centre.y() + arm));
}

void drawEditAct(QPainter& p, const Grid& g)
{
    drawSheet(p, g, 4);

    // A pencil lying across the sheet, its point at the lower left.
    QTransform t;
    t.translate(9, 19.5);
    t.rotate(-45);
    const qreal half = 2.5;
    const qreal length = 15.5;
    const qreal cone = 4.5;
    const qreal cap = 3;

    QPainterPath pencil;
    pencil.moveTo(0, 0);
    pencil.lineTo(cone, -half);
    pencil.lineTo(length, -half);
    pencil.lineTo(length, half);
    pencil.lineTo(cone, half);
    pencil.closeSubpath();
    clearAround(p, g, t.map(pencil));

    // Below 24 px the outline and the parts would run together: a teal body and a dark point only.
    const bool small = g.scale() < 1;
    p.save();
    p.setTransform(t, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(Teal));
    if (small) {
        p.drawPath(pencil);
    } else {
        p.drawRect(QRectF(QPointF(cone, -half), QPointF(length - cap, half)));
        p.setBrush(QColor(Shade));
        p.drawRect(QRectF(QPointF(length - cap, -half), QPointF(length, half)));
        QPainterPath wood;
        wood.moveTo(0, 0);
        wood.lineTo(cone, -half);
        wood.lineTo(cone, half);
        wood.closeSubpath();
        p.setBrush(QColor(Paper));
        p.drawPath(wood);
    }
    const qreal lead = small ? 0.6 : 0.4;
    QPainterPath point;
    point.moveTo(0, 0);
    point.lineTo(cone * lead, -half * lead);
    point.lineTo(cone * lead, half * lead);
    point.closeSubpath();
    p.setBrush(QColor(Ink));
    p.drawPath(point);

    if (!small) {
        p.setPen(g.outline(Ink, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(pencil);
        p.drawLine(QPointF(cone, -half), QPointF(cone, half));
        p.drawLine(QPointF(length - cap, -half), QPointF(length - cap, half));
    }
    p.restore();
}

void drawPreviewAct(QPainter& p, const Grid& g)
{
    drawSheet(p, g, 4);

    // A magnifying glass over the lower right of the sheet.
    const QPointF centre(14, 14);
    const qreal radius = 5;
    const qreal ring = g.px(1.75);
    const QPointF handleFrom = polar(centre, radius, 45);
    const QPointF handleTo(21.5, 21.5);
    const qreal handle = 3.5;

    QPainterPath glass;
    glass.addEllipse(centre, radius + ring / 2, radius + ring / 2);
    QPainterPath stick;
    stick.moveTo(handleFrom);
    stick.lineTo(handleTo);
    QPainterPathStroker stroker;
    stroker.setWidth(handle);
    stroker.setCapStyle(Qt::RoundCap);
    clearAround(p, g, glass.united(stroker.createStroke(stick)));

    p.setPen(QPen(QColor(Teal), handle, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(handleFrom, handleTo);
    p.setPen(QPen(QColor(Ink), ring));
    p.setBrush(QColor(TealPale));
    p.drawEllipse(centre, radius, radius);

    // A glint on the glass.
    p.setPen(QPen(QColor(Paper), g.px(1.25), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const qreal glint = radius * 0.55;
    p.drawArc(QRectF(centre - QPointF(glint, glint), centre + QPointF(glint, glint)), 100 * 16, 70 * 16);
}

void drawPrintAct(QPainter& p, const Grid& g)
{
    const QPen outline = g.outline(Ink);

    // The blank sheet going in at the top.
    p.setPen(outline);
    p.setBrush(QColor(Paper));
    p.drawRect(QRectF(QPointF(g.edge(6.5), g.edge(2.5)), QPointF(g.edge(17.5), g.edge(10.5))));

    // The body.
    const QRectF body(QPointF(g.edge(2.5), g.edge(8.5)), QPointF(g.edge(21.5), g.edge(17.5)));
    p.setPen(g.outline(Ink, Qt::RoundJoin));
    p.setBrush(QColor(Shade));
    p.drawRoundedRect(body, g.px(1.5), g.px(1.5));

    // The ready light.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(Teal));
    p.drawEllipse(QPointF(18.25, 11.75), 1.5, 1.5);

    // The slot and the printed sheet coming out of it.
    p.setBrush(QColor(Ink));
    p.drawRect(g.block(4.5, 13.5, 19.5, 13.5 + g.px(1.5)));
    p.setPen(outline);
    p.setBrush(QColor(Paper));
    p.drawRect(QRectF(QPointF(g.edge(6.5), g.edge(14.5)), QPointF(g.edge(17.5), g.edge(21.5))));
    p.setPen(QPen(QColor(Rule), g.px(1), Qt::SolidLine, Qt::FlatCap));
    for (qreal y : { 17.0, 19.5 })
        p.drawLine(QPointF(9, g.snap(y, 1)), QPointF(15, g.snap(y, 1)));
}

void drawSettings(QPainter& p, const Grid& g)
{
    const QPointF centre(12, 12);
    const int teeth = 8;
    const qreal outer = 10.5;
    const qreal inner = 7.5;
    // Tooth sides on pixel centres, so the upright and level teeth are sharp.
    const qreal half = g.edge(centre.x() + 1.5) - centre.x();

    QPainterPath gear;
    gear.addEllipse(centre, inner, inner);
    for (int i = 0; i < teeth; ++i) {
        QPainterPath tooth;
        tooth.addRect(QRectF(QPointF(-half, -outer), QPointF(half, -inner + 1)));
        QTransform t;
        t.translate(centre.x(), centre.y());
        t.rotate(i * 360.0 / teeth);
        gear = gear.united(t.map(tooth));
    }
    p.setPen(g.outline(Ink, Qt::RoundJoin));
    p.setBrush(QColor(Shade));
    p.drawPath(gear.simplified());

    // The teal hub with the axle hole.
    p.setPen(QPen(QColor(Ink), g.px(1)));
    p.setBrush(QColor(Teal));
    p.drawEllipse(centre, 4, 4);
    p.setPen(Qt::NoPen);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawEllipse(centre, 1.75, 1.75);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void drawAbout(QPainter& p, const Grid& g)
{
    const QPointF centre(12, 12);
    p.setPen(QPen(QColor(Ink), g.px(1)));
    p.setBrush(QColor(TealPale));
    p.drawEllipse(centre, 10, 10);

    // The letter on whole pixels: its stem is sharp, its dot right above it.
    const qreal x = g.snap(centre.x(), 3);
    const qreal half = g.px(3) / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(Teal));
    p.drawRect(g.block(x - half, 10, x + half, 18));
    p.drawEllipse(QPointF(x, g.snap(7, 3)), half * 1.1, half * 1.1);
}

using Drawing = void (*)(QPainter&, const Grid&);

QIcon iconOf(Drawing draw)
{
    QIcon icon;
    for (int size : Sizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const Grid g(size);
        p.scale(g.scale(), g.scale());
        draw(p, g);
        p.end();
        // The disabled look is left to QIcon, which greys the drawing out in the style's manner.
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace

namespace JournalIcons {

QIcon newAct()
{
    return iconOf(drawNewAct);
}

QIcon editAct()
{
    return iconOf(drawEditAct);
}

QIcon previewAct()
{
    return iconOf(drawPreviewAct);
}

QIcon printAct()
{
    return iconOf(drawPrintAct);
}

QIcon settings()
{
    return iconOf(drawSettings);
}

QIcon about()
{
    return iconOf(drawAbout);
}

} // namespace JournalIcons
