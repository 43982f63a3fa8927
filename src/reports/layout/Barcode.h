#pragma once

#include "layout/PreparedReport.h"
#include "template/Template.h"

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

// Barcodes as the designer's barcode objects name them, encoded by libzint and kept as outlines so that they
// print sharp at any resolution.
namespace Reports {

struct BarcodeSymbol
{
    QPainterPath outline; // bars, modules and the text under them, to be filled in black
    QSizeF size; // the object's box the outline fills
    QImage image; // the same drawn at four times the report's resolution, for exports that take pictures

    bool isNull() const { return outline.isEmpty(); }
};

// value encoded as the object's symbology, fitted to a box of size (report pixels) and turned by the object's
// rotation. A linear symbol fills the box, its text (when shown) under the bars in the object's font; a
// two-dimensional one keeps its proportions in the box's top-left corner. Null, with the library's reason in
// problem, when the value is empty or cannot be written in the symbology.
BarcodeSymbol encodeBarcode(const ReportObject& o, const QString& value, const QSizeF& size,
                            QString* problem = nullptr);

} // namespace Reports

namespace Reports::LayoutInternal {

// The drawing item of a barcode at r: a picture that painters draw from its outline.
void emitBarcode(const ReportObject& o, const QRectF& r, const BarcodeSymbol& symbol, std::vector<PreparedItem>& items);

} // namespace Reports::LayoutInternal
