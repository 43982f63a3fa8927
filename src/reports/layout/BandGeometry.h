#pragma once

#include "layout/Barcode.h"
#include "layout/PreparedReport.h"
#include "layout/TextLayout.h"
#include "template/Template.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

// What a band becomes on a sheet: its objects turned into drawing items (fills, frames, texts, shapes,
// pictures) and, when it does not fit, its image cut in two between sheets.
namespace Reports::LayoutInternal {

// Moves an item by d: its box (a turned text's origin instead), its clip, line and polygon.
void translate(PreparedItem& item, const QPointF& d);

// The lines of a frame's sides, one box when all four are drawn; nothing without a colour or sides.
void emitFrame(const QString& name, const QRectF& r, const FrameSpec& f, std::vector<PreparedItem>& items);
// A filled box without a pen; nothing when fill is invalid.
void emitFill(const QString& name, const QRectF& r, const QColor& fill, std::vector<PreparedItem>& items);

// One template object as it ends up in its band.
struct Placed
{
    const ReportObject* o = nullptr;
    QRectF rect;
    qreal designBottom = 0;
    TextBlock block;
    // A picture read for this printing from a data field or a linked file.
    QImage image;
    // A barcode's symbol for this printing's value.
    std::shared_ptr<const BarcodeSymbol> barcode;
    bool vanished = false; // a memo that shrank to nothing: not drawn, and it holds no room
};

struct BandImage
{
    qreal height = 0;
    std::vector<PreparedItem> items;
};

// The least room worth beginning a split band in, in report pixels: about a line of small text.
constexpr qreal MinSplitPart = 20;

// The drawing items of one placed object: shadow, fill, text lines and frame of a memo; a line; a shape; a
// picture.
void emitObject(const Placed& p, std::vector<PreparedItem>& items);

// Cuts a band's image that is taller than the room on a sheet: what lies above the cut stays in img, what
// lies below goes into the returned image, moved up to start at 0. The cut goes above the first line of
// text or picture it would cross, so nothing is lost between the sheets; it falls at room only when nothing
// at all fits above it.
BandImage splitBandImage(BandImage& img, qreal room);

} // namespace Reports::LayoutInternal
