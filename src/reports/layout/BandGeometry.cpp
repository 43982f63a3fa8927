/*
 * Turns placed report objects into PreparedItem drawing primitives on a band, and splits such a
 * band between two sheets. emitObject dispatches on the object kind to emitters for shadow, fill,
 * text, frame, shape, picture and barcode, which append items to one shared vector in painting
 * order. Coordinates are band-relative; rotated text keeps a local rect plus an origin, which
 * translate and extentOf take into account. splitBandImage raises the cut above uncuttable items
 * that would straddle it, keeps items above the cut, shifts those below up by the cut, and divides
 * the rest between both parts.
 */
#include "BandGeometry.h"

#include <QTransform>

namespace Reports::LayoutInternal {

namespace {

quint8 lineWrap(const TextLine& line)
{
    // Lines that are not justified count as unwrapped; otherwise the break either fell inside a
    // word or at a blank.
    if (!line.justify)
        return PreparedItem::NotWrapped;
    return line.brokeInWord ? PreparedItem::WrappedInWord : PreparedItem::WrappedAtBlank;
}

PreparedItem strokeLine(const QString& name, const QLineF& line, const QColor& color, qreal width, LineStyle style)
{
    PreparedItem i;
    i.kind = PreparedItem::Kind::Line;
    i.objectName = name;
    i.line = line;
    // The rect is the line's bounding box, which extentOf does not use for lines but the painter
    // may.
    i.rect = QRectF(line.p1(), line.p2()).normalized();
    i.penColor = color;
    i.penWidth = width;
    i.penStyle = style;
    return i;
}

void emitShadow(const QString& name, const QRectF& r, const FrameSpec& f, std::vector<PreparedItem>& items)
{
    if (!f.dropShadow || f.shadowWidth <= 0)
        return;
    // Two fills offset by the shadow width: for box (0,0,100,50) and width 3, a strip (100,3,3,50)
    // on the right and (3,50,97,3) below.
    const qreal w = f.shadowWidth;
    emitFill(name, QRectF(r.right(), r.top() + w, w, r.height()), f.shadowColor, items);
    emitFill(name, QRectF(r.left() + w, r.bottom(), r.width() - w, w), f.shadowColor, items);
}

// Where an item reaches on the band, up and down.
QRectF extentOf(const PreparedItem& item)
{
    switch (item.kind) {
    case PreparedItem::Kind::Text:
        // rect is in the text's own axes; mapping through the origin and the reverse rotation
        // gives its bounding box on the band.
        if (item.rotation != 0)
            return QTransform().translate(item.origin.x(), item.origin.y()).rotate(-item.rotation).mapRect(item.rect);
        return item.rect;
    case PreparedItem::Kind::Line:
        return QRectF(item.line.p1(), item.line.p2()).normalized();
    case PreparedItem::Kind::Polygon:
        return item.polygon.boundingRect();
    default:
        return item.rect;
    }
}

// Lines and plain boxes (frames, fills) can be cut in two; a line of text, a picture or a round shape moves
// whole to the next sheet unless it is taller than the room itself.
bool cuttable(const PreparedItem& item)
{
    return item.kind == PreparedItem::Kind::Line || item.kind == PreparedItem::Kind::Rect;
}

void emitShape(const ReportObject& o, const QRectF& r, std::vector<PreparedItem>& items)
{
    PreparedItem s;
    s.objectName = o.name;
    s.rect = r;
    s.fill = o.fill;
    s.penColor = o.frame.color;
    s.penWidth = o.frame.width;
    s.penStyle = o.frame.style;
    switch (o.shape) {
    case ShapeKind::Rectangle:
        s.kind = PreparedItem::Kind::Rect;
        break;
    case ShapeKind::RoundRectangle:
        s.kind = PreparedItem::Kind::RoundRect;
        // Curve counts millimetres of corner radius; without it the corners take a quarter of the side.
        s.radius = qMin(qMin(r.width(), r.height()) / 2,
                        o.curve > 0 ? o.curve * PixelsPerMm : qMin(r.width(), r.height()) / 4);
        break;
    case ShapeKind::Ellipse:
        s.kind = PreparedItem::Kind::Ellipse;
        break;
    case ShapeKind::Triangle:
        s.kind = PreparedItem::Kind::Polygon;
        s.polygon << QPointF(r.center().x(), r.top()) << r.bottomRight() << r.bottomLeft();
        break;
    case ShapeKind::Diamond:
        s.kind = PreparedItem::Kind::Polygon;
        s.polygon << QPointF(r.center().x(), r.top()) << QPointF(r.right(), r.center().y())
                  << QPointF(r.center().x(), r.bottom()) << QPointF(r.left(), r.center().y());
        break;
    case ShapeKind::Diagonal1:
    case ShapeKind::Diagonal2:
        // Diagonals are a single line drawn only with a valid frame colour; the return skips
        // pushing the unused shape item.
        if (o.frame.color.isValid())
            items.push_back(strokeLine(o.name,
                                       o.shape == ShapeKind::Diagonal1 ? QLineF(r.bottomLeft(), r.topRight())
                                                                       : QLineF(r.topLeft(), r.bottomRight()),
                                       o.frame.color, o.frame.width, o.frame.style));
        return;
    }
    items.push_back(s);
}

void emitPicture(const ReportObject& o, const QImage& image, const QRectF& r, std::vector<PreparedItem>& items)
{
    emitFill(o.name, r, o.fill, items);
    if (image.isNull() || r.isEmpty())
        return;
    QSizeF size = image.size();
    // Only stretched pictures are resized, either fitted inside the box keeping proportions or
    // filled to it; otherwise the image keeps its own size.
    if (o.stretched) {
        if (o.keepAspectRatio)
            size.scale(r.size(), Qt::KeepAspectRatio);
        else
            size = r.size();
    }
    QPointF at = r.topLeft();
    if (o.center)
        at = QPointF(r.center().x() - size.width() / 2, r.center().y() - size.height() / 2);
    PreparedItem i;
    i.kind = PreparedItem::Kind::Image;
    i.objectName = o.name;
    i.rect = QRectF(at, size);
    i.image = image;
    // Clipping is set only when the image spills out of the box by more than half a unit on some
    // side.
    if (!r.contains(i.rect.adjusted(0.5, 0.5, -0.5, -0.5)))
        i.clip = r;
    items.push_back(i);
}

void emitText(const Placed& p, std::vector<PreparedItem>& items)
{
    const ReportObject& o = *p.o;
    const QRectF r = p.rect;
    // Quarter-turn rotations swap width and height so the layout works in the text's own axes.
    const bool sideways = o.rotation == 90 || o.rotation == 270;
    const qreal localW = sideways ? r.height() : r.width();
    const qreal localH = sideways ? r.width() : r.height();
    const qreal innerW = qMax<qreal>(1, localW - 2 * o.gapX);
    const TextBlock& block = p.block;
    // Overflow when the block is taller or wider than the room, with half a unit of tolerance.
    const bool overflow = block.height + 2 * o.gapY > localH + 0.5 || block.maxWidth > innerW + 0.5;
    qreal y0 = o.gapY;
    // Vertical alignment applies only while the block's height fits; a block too tall starts at
    // the top gap, while one too wide but short enough is still aligned.
    if (!overflow || block.height + 2 * o.gapY <= localH) {
        if (o.vAlign == VAlign::Bottom)
            y0 = localH - o.gapY - block.height;
        else if (o.vAlign == VAlign::Center)
            y0 = (localH - block.height) / 2;
    }
    QPointF origin;
    // The box corner where the rotated text's local top-left lands.
    switch (o.rotation) {
    case 90:
        origin = r.bottomLeft();
        break;
    case 180:
        origin = r.bottomRight();
        break;
    case 270:
        origin = r.topRight();
        break;
    default:
        origin = r.topLeft();
        break;
    }
    Qt::Alignment align = Qt::AlignLeft;
    if (o.hAlign == HAlign::Right)
        align = Qt::AlignRight;
    else if (o.hAlign == HAlign::Center)
        align = Qt::AlignHCenter;

    for (const TextLine& line : block.lines) {
        const qreal top = y0 + line.top;
        // A clipped memo drops lines whose top lies at or below the box's bottom.
        if (o.clipped && top >= localH - 0.01)
            break; // below the box: cut off
        if (line.spans.empty())
            continue;
        auto add = [&](const Span& span, const QRectF& local, Qt::Alignment a, bool justify) {
            PreparedItem t;
            t.kind = PreparedItem::Kind::Text;
            t.objectName = o.name;
            t.text = span.text;
            t.font = span.font;
            t.alignment = a;
            t.justify = justify;
            t.rotation = o.rotation;
            if (o.rotation == 0) {
                t.rect = local.translated(origin);
            } else {
                t.rect = local;
                t.origin = origin;
            }
            if (overflow && o.clipped)
                t.clip = r;
            items.push_back(t);
        };
        // A single span fills the inner width and the painter aligns it; justification only for
        // block-aligned lines marked justify.
        if (line.spans.size() == 1) {
            const bool justify = o.hAlign == HAlign::Block && line.justify;
            add(line.spans.front(), QRectF(o.gapX, top, innerW, line.height), align, justify);
            items.back().wrap = lineWrap(line);
            continue;
        }
        // Several spans are placed by hand: the line shifts by the free width for right or centre
        // alignment and each span is left-aligned at its own x, at least 1 wide.
        qreal offset = 0;
        if (o.hAlign == HAlign::Right)
            offset = innerW - line.width;
        else if (o.hAlign == HAlign::Center)
            offset = (innerW - line.width) / 2;
        for (const Span& span : line.spans)
            add(span, QRectF(o.gapX + offset + span.x, top, qMax<qreal>(span.width, 1), line.height), Qt::AlignLeft,
                false);
        // The wrap flag goes on the last item of the line.
        items.back().wrap = lineWrap(line);
    }
}

} // namespace

void translate(PreparedItem& item, const QPointF& d)
{
    // Rotated text keeps its rect in local axes, so its origin is moved instead.
    if (item.kind == PreparedItem::Kind::Text && item.rotation != 0)
        item.origin += d;
    else
        item.rect.translate(d);
    if (!item.clip.isEmpty())
        item.clip.translate(d);
    item.line.translate(d);
    item.polygon.translate(d);
}

void emitFrame(const QString& name, const QRectF& r, const FrameSpec& f, std::vector<PreparedItem>& items)
{
    // No sides set means no frame at all.
    if (f.sides == 0)
        return;
    // Each side with its own pen (a side may set its own width, colour and style); one box when all four
    // are drawn alike.
    const FrameLine left = f.line(FrameSpec::Left), right = f.line(FrameSpec::Right), top = f.line(FrameSpec::Top),
                    bottom = f.line(FrameSpec::Bottom);
    // One box only when the left line has a colour and all four lines compare equal; otherwise
    // each coloured side becomes its own line and uncoloured sides are skipped.
    if (left.color.isValid() && left == right && left == top && left == bottom) {
        PreparedItem box;
        box.kind = PreparedItem::Kind::Rect;
        box.objectName = name;
        box.rect = r;
        box.penColor = left.color;
        box.penWidth = left.width;
        box.penStyle = left.style;
        items.push_back(box);
        return;
    }
    auto side = [&](const FrameLine& l, const QLineF& line) {
        if (l.color.isValid())
            items.push_back(strokeLine(name, line, l.color, l.width, l.style));
    };
    side(left, QLineF(r.topLeft(), r.bottomLeft()));
    side(right, QLineF(r.topRight(), r.bottomRight()));
    side(top, QLineF(r.topLeft(), r.topRight()));
    side(bottom, QLineF(r.bottomLeft(), r.bottomRight()));
}

void emitFill(const QString& name, const QRectF& r, const QColor& fill, std::vector<PreparedItem>& items)
{
    // An invalid colour means no fill and no item.
    if (!fill.isValid())
        return;
    PreparedItem i;
    i.kind = PreparedItem::Kind::Rect;
    i.objectName = name;
    i.rect = r;
    i.fill = fill;
    items.push_back(i);
}

void emitObject(const Placed& p, std::vector<PreparedItem>& items)
{
    const ReportObject& o = *p.o;
    const QRectF r = p.rect;
    // A vanished object emits nothing, not even its fill or frame.
    if (p.vanished)
        return;
    switch (o.kind) {
    case ObjectKind::Memo:
        // Order matters for painting: shadow and fill under the text, frame over it.
        emitShadow(o.name, r, o.frame, items);
        emitFill(o.name, r, o.fill, items);
        emitText(p, items);
        emitFrame(o.name, r, o.frame, items);
        break;
    case ObjectKind::Line:
        if (o.frame.color.isValid())
            items.push_back(strokeLine(o.name, QLineF(r.topLeft(), QPointF(r.left() + r.width(), r.top() + r.height())),
                                       o.frame.color, o.frame.width, o.frame.style));
        break;
    case ObjectKind::Shape:
        emitShape(o, r, items);
        break;
    case ObjectKind::Picture:
        // A linked picture that cannot be read leaves its box empty.
        emitPicture(o, o.fileLink.isEmpty() && o.dataField.isEmpty() ? o.image : p.image, r, items);
        emitFrame(o.name, r, o.frame, items);
        break;
    case ObjectKind::Barcode:
        emitFill(o.name, r, o.fill, items);
        // The barcode itself is drawn only when one was prepared; fill and frame are emitted
        // either way.
        if (p.barcode)
            emitBarcode(o, r, *p.barcode, items);
        emitFrame(o.name, r, o.frame, items);
        break;
    }
}

BandImage splitBandImage(BandImage& img, qreal room)
{
    constexpr qreal eps = 0.01;
    qreal cut = room;
    // Repeats until nothing moves, since raising the cut can make another item straddle it: with
    // room 100, text 90–110 moves it to 90, then text 80–95 moves it to 80. Items taller than the
    // room never move it and are cut instead.
    for (bool moved = true; moved;) {
        moved = false;
        for (const PreparedItem& i : img.items) {
            if (cuttable(i))
                continue;
            const QRectF e = extentOf(i);
            if (e.top() < cut - eps && e.bottom() > cut + eps && e.height() <= room) {
                cut = e.top();
                moved = true;
            }
        }
    }
    // When the cut falls to 1 or less the band would barely advance, so it cuts at the full room
    // through whatever crosses it.
    if (cut <= 1)
        cut = room;

    BandImage rest;
    rest.height = qMax<qreal>(0, img.height - cut);
    std::vector<PreparedItem> above;
    const QPointF up(0, -cut);
    for (PreparedItem& i : img.items) {
        const QRectF e = extentOf(i);
        // Items ending at the cut stay on this sheet; those starting at it move to the rest,
        // shifted up by the cut.
        if (e.bottom() <= cut + eps) {
            above.push_back(std::move(i));
            continue;
        }
        if (e.top() >= cut - eps) {
            translate(i, up);
            rest.items.push_back(std::move(i));
            continue;
        }
        PreparedItem lower = i;
        if (i.kind == PreparedItem::Kind::Line) {
            const QLineF l = i.line;
            // A straddling line always spans the cut vertically, so y1 and y2 differ; each sheet
            // keeps the part on its side whichever way the line runs.
            const qreal t = (cut - l.y1()) / (l.y2() - l.y1());
            const QPointF at = l.pointAt(t);
            const bool downwards = l.y1() < l.y2();
            i.line = downwards ? QLineF(l.p1(), at) : QLineF(at, l.p2());
            lower.line = downwards ? QLineF(at, l.p2()) : QLineF(l.p1(), at);
            i.rect = QRectF(i.line.p1(), i.line.p2()).normalized();
            lower.rect = QRectF(lower.line.p1(), lower.line.p2()).normalized();
        } else if (i.kind == PreparedItem::Kind::Rect) {
            // A box is cut at the line into two boxes.
            i.rect.setBottom(cut);
            lower.rect.setTop(cut);
        } else {
            // Taller than the room: both sheets show their part of it.
            const QRectF topPart(e.left(), e.top(), e.width(), cut - e.top());
            const QRectF bottomPart(e.left(), cut, e.width(), e.bottom() - cut);
            i.clip = i.clip.isEmpty() ? topPart : i.clip.intersected(topPart);
            lower.clip = lower.clip.isEmpty() ? bottomPart : lower.clip.intersected(bottomPart);
        }
        above.push_back(std::move(i));
        translate(lower, up);
        rest.items.push_back(std::move(lower));
    }
    // This image keeps only the part above the cut, with height equal to the cut.
    img.items = std::move(above);
    img.height = cut;
    return rest;
}

} // namespace Reports::LayoutInternal
