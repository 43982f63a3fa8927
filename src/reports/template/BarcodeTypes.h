#pragma once

#include <QString>

namespace Reports {

// One of the designer's barcode types and the libzint symbology that draws it.
struct BarcodeType
{
    const char* name; // BarType as the template writes it: bcCode128, bcCodeEAN13, bcCodeQR...
    int symbology; // libzint's BARCODE_ number
    int digits = 0; // EAN and UPC: the length a shorter number is filled to with leading zeros
    bool twoDimensional = false;
};

// The type by its name, in any letter case; null for a type the engine does not draw.
const BarcodeType* barcodeType(const QString& barType);

} // namespace Reports
