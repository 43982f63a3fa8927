/*
 * Turns a report object's value into a barcode outline through libzint. The value is first checked
 * and padded for its symbology, then encoded as vector shapes. Those shapes are scaled into the
 * object's box, turned by its rotation, and also painted into a picture. On failure the symbol is
 * null and, when a problem string is given, it holds the reason. emitBarcode then wraps a finished
 * symbol into one image item for a band, carrying both the picture and the outline.
 */
#include "Barcode.h"

#include "template/BarcodeTypes.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

#include <zint.h>

#include <cmath>
#include <memory>

namespace Reports {

namespace {

// Lets a unique_ptr own a zint_symbol, so every early return after ZBarcode_Create frees it
// through ZBarcode_Delete.
struct SymbolDeleter
{
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

// Returns an empty string, which prepared's callers read as failure; problem is written only when
// it is not null.
QString failed(QString* problem, const QString& why)
{
    if (problem)
        *problem = why;
    return QString();
}

// The value as the symbology wants it: EAN and UPC numbers filled with leading zeros (the library would
// otherwise take a short number for another symbol), Codabar with its start and stop characters.
QString prepared(const BarcodeType& s, const QString& value, QString* problem)
{
    QString v = value.trimmed();
    if (s.digits > 0) {
        // isDigit also accepts digits of other scripts, so the extra test against '9' keeps only
        // ASCII 0 to 9.
        for (const QChar c : v)
            if (!c.isDigit() || c.unicode() > '9')
                return failed(problem, QStringLiteral("%1 takes digits only").arg(QLatin1String(s.name)));
        // The check digit may be given or left to the library.
        if (v.size() > s.digits + (s.digits >= 7 ? 1 : 0))
            return failed(problem,
                          QStringLiteral("%1 takes at most %2 digits")
                              .arg(QLatin1String(s.name))
                              .arg(s.digits + (s.digits >= 7 ? 1 : 0)));
        // Pads on the left, e.g. a symbology of 12 digits given "123" gets nine zeros; with digits
        // of 7 or more, up to one extra digit (the check digit) is accepted, so 13 here.
        if (v.size() < s.digits)
            v = QString(s.digits - v.size(), QLatin1Char('0')) + v;
    }
    // A Codabar value that does not both start and end with A to D (either case) gets A at both
    // ends, e.g. "123" becomes "A123A".
    if (s.symbology == BARCODE_CODABAR && !v.isEmpty()) {
        const QString ends = QStringLiteral("ABCDabcd");
        if (!ends.contains(v.front()) || !ends.contains(v.back()))
            v = QLatin1Char('A') + v + QLatin1Char('A');
    }
    return v;
}

} // namespace

BarcodeSymbol encodeBarcode(const ReportObject& o, const QString& value, const QSizeF& size, QString* problem)
{
    BarcodeSymbol out;
    // A null type means o.barType is unknown; the problem is reported and the symbol stays null.
    const BarcodeType* s = barcodeType(o.barType);
    if (!s) {
        failed(problem, QStringLiteral("barcode type %1 is not supported").arg(o.barType));
        return out;
    }
    // An empty value or a box without area yields a null symbol and leaves problem untouched.
    if (value.trimmed().isEmpty() || size.width() <= 0 || size.height() <= 0)
        return out;
    QString why;
    // prepared returns an empty string only on failure, since blank values were already turned
    // away above.
    const QByteArray data = prepared(*s, value, &why).toUtf8();
    if (data.isEmpty()) {
        failed(problem, why);
        return out;
    }
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        failed(problem, QStringLiteral("the barcode library is out of memory"));
        return out;
    }
    symbol->symbology = s->symbology;
    symbol->input_mode = UNICODE_MODE;
    if (s->symbology == BARCODE_GS1_128)
        symbol->input_mode = data.contains('(') ? (GS1_MODE | GS1PARENS_MODE) : GS1_MODE;
    // Human-readable text is asked for only on linear symbols with the object's showText set.
    symbol->show_hrt = o.showText && !s->twoDimensional ? 1 : 0;
    if (s->symbology == BARCODE_QRCODE)
        symbol->option_1 = qBound(0, o.errorLevel, 3) + 1;
    if ((s->symbology == BARCODE_CODE39 || s->symbology == BARCODE_EXCODE39) && o.calcCheckSum)
        symbol->option_2 = 1;
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0);
    // A warning code below ZINT_ERROR still goes on; only an error or an empty vector is a
    // failure, and errtxt gives the reason.
    if (rc >= ZINT_ERROR || !symbol->vector || symbol->vector->width <= 0 || symbol->vector->height <= 0) {
        failed(problem,
               QStringLiteral("%1 cannot be written as %2: %3")
                   .arg(value.trimmed(), QLatin1String(s->name), QString::fromLatin1(symbol->errtxt)));
        return out;
    }
    const zint_vector& vector = *symbol->vector;

    // The symbol is drawn upright in a box as wide as the turned object's side, then turned.
    const int rotation = ((o.rotation % 360) + 360) % 360;
    // The rotation is normalised first, so -90 becomes 270; only exact quarter turns are handled,
    // and other angles draw upright.
    const bool sideways = rotation == 90 || rotation == 270;
    // For a quarter turn the upright box has the object's sides swapped, so after turning it fills
    // the object's box.
    const qreal w = sideways ? size.height() : size.width();
    const qreal h = sideways ? size.width() : size.height();
    QPainterPath path;
    if (s->twoDimensional) {
        // Modules stay square; rings of the bull's eye and the holes in them alternate.
        path.setFillRule(Qt::OddEvenFill);
        // One factor for both axes keeps modules square, so the symbol sits in the top-left of the
        // box at the largest size that fits.
        const qreal k = qMin(w / qreal(vector.width), h / qreal(vector.height));
        for (const zint_vector_rect* r = vector.rectangles; r; r = r->next)
            if (r->colour != 8)
                path.addRect(QRectF(r->x * k, r->y * k, r->width * k, r->height * k));
        for (const zint_vector_hexagon* x = vector.hexagons; x; x = x->next) {
            QPolygonF hexagon;
            // Hexagons get seven points, the last repeating the first to close the shape; corners
            // lie at 60° steps, offset by 30° unless the library turned the hexagon by 90 or 270.
            const qreal turn = x->rotation == 90 || x->rotation == 270 ? 0 : 30;
            for (int i = 0; i <= 6; ++i) {
                const qreal a = qDegreesToRadians(turn + 60.0 * i);
                hexagon << QPointF((x->x + std::cos(a) * x->diameter / 2) * k,
                                   (x->y + std::sin(a) * x->diameter / 2) * k);
            }
            path.addPolygon(hexagon);
        }
        for (const zint_vector_circle* c = vector.circles; c; c = c->next) {
            // Each circle gives an outer and, when it has a width, an inner ellipse; the odd-even
            // fill makes the inner one a hole, e.g. diameter 10 and width 2 give a ring between
            // radii 4k and 6k.
            const qreal outer = (c->diameter + c->width) / 2 * k;
            path.addEllipse(QPointF(c->x * k, c->y * k), outer, outer);
            if (c->width > 0) {
                const qreal inner = (c->diameter - c->width) / 2 * k;
                path.addEllipse(QPointF(c->x * k, c->y * k), inner, inner);
            }
        }
    } else {
        // Bars stretch to the box; the text keeps the object's font under them.
        QFont font = toQFont(o.font);
        qreal textHeight = 0;
        if (vector.strings) {
            QFontMetricsF fm(font);
            // The text may take at most half the box's height; the font's pixel size is scaled
            // down in proportion when it is taller.
            if (fm.height() > h / 2)
                font.setPixelSize(qMax(1, int(h / 2 / fm.height() * font.pixelSize())));
            textHeight = QFontMetricsF(font).height();
        }
        // The bars' vertical span is measured so that it alone, not the library's whole height, is
        // stretched into the room above the text.
        qreal top = vector.height, bottom = 0;
        for (const zint_vector_rect* r = vector.rectangles; r; r = r->next) {
            top = qMin<qreal>(top, r->y);
            bottom = qMax<qreal>(bottom, r->y + r->height);
        }
        const qreal kx = w / qreal(vector.width);
        // E.g. bars from 0 to 50 in a box 100 high with text 20 high give ky = 1.6; without bars
        // the scale stays 1.
        const qreal ky = bottom > top ? (h - textHeight) / (bottom - top) : 1;
        for (const zint_vector_rect* r = vector.rectangles; r; r = r->next)
            if (r->colour != 8)
                path.addRect(QRectF(r->x * kx, (r->y - top) * ky, r->width * kx, r->height * ky));
        for (const zint_vector_string* t = vector.strings; t; t = t->next) {
            const QString text = QString::fromUtf8(reinterpret_cast<const char*>(t->text), t->length);
            QFont f = font;
            QFontMetricsF fm(f);
            // A string without a width from the library may use the whole box; text wider than its
            // room shrinks its font in proportion.
            const qreal room = t->width > 0 ? t->width * kx : w;
            if (fm.horizontalAdvance(text) > room && room > 0)
                f.setPixelSize(qMax(1, int(f.pixelSize() * room / fm.horizontalAdvance(text))));
            const qreal advance = QFontMetricsF(f).horizontalAdvance(text);
            qreal x = t->x * kx - advance / 2;
            // halign 1 starts the text at its x, 2 ends it there, and anything else centres it on
            // x.
            if (t->halign == 1)
                x = t->x * kx;
            else if (t->halign == 2)
                x = t->x * kx - advance;
            // The baseline sits one descent above the box's bottom, so the text's lowest strokes
            // touch the bottom edge.
            path.addText(QPointF(x, h - QFontMetricsF(f).descent()), f, text);
        }
    }
    QTransform turn;
    // For 90 the rotation maps an upright point (x, y) to (y, w - x), e.g. the corner (w, 0) to
    // the origin, so the result spans h by w, i.e. the object's own width and height.
    if (rotation == 90) {
        turn.translate(0, w);
        turn.rotate(-90);
    } else if (rotation == 180) {
        turn.translate(w, h);
        turn.rotate(180);
    } else if (rotation == 270) {
        turn.translate(h, 0);
        turn.rotate(90);
    }
    out.outline = turn.map(path);
    out.size = size;

    // Exports that place pictures take the outline drawn at four times the report's resolution.
    constexpr qreal ImageScale = 4;
    // Each side is four times the box in report pixels, clamped to 1..4000, e.g. 150 wide gives
    // 600 pixels; above 1000 the factor falls below four.
    const QSize pixels(qBound(1, int(std::ceil(size.width() * ImageScale)), 4000),
                       qBound(1, int(std::ceil(size.height() * ImageScale)), 4000));
    out.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    out.image.fill(Qt::transparent);
    QPainter painter(&out.image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The scale maps report pixels onto the picture's pixels, so the outline fills it even when a
    // side was clamped.
    painter.scale(pixels.width() / size.width(), pixels.height() / size.height());
    painter.fillPath(out.outline, Qt::black);
    painter.end();
    return out;
}

} // namespace Reports

namespace Reports::LayoutInternal {

void emitBarcode(const ReportObject& o, const QRectF& r, const BarcodeSymbol& symbol, std::vector<PreparedItem>& items)
{
    // A null symbol or an empty rectangle adds no item.
    if (symbol.isNull() || r.isEmpty())
        return;
    PreparedItem i;
    i.kind = PreparedItem::Kind::Image;
    i.objectName = o.name;
    i.rect = r;
    i.image = symbol.image;
    i.outline = symbol.outline;
    i.outlineSize = symbol.size;
    items.push_back(i);
}

} // namespace Reports::LayoutInternal
