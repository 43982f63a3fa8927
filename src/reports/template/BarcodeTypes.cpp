/*
 * Maps the designer's barcode type names to libzint symbologies through one fixed table searched
 * by name. Several names share a symbology, such as the Code 128 and EAN-128 variants, Code 93
 * Extended and both UPC-E forms, so they draw identically. digits gives the length EAN and UPC
 * numbers are filled to, for example 12 for EAN-13 and 2 or 5 for the UPC supplements. The five
 * matrix and stacked codes carry twoDimensional.
 */
#include "BarcodeTypes.h"

#include <zint.h>

namespace Reports {

namespace {

// The designer's barcode types (FastReport 3 to 6). The 128 subsets A, B and C print bars that a reader
// decodes to the same text: the library picks the subsets itself.
const BarcodeType Types[] = {
    { "bcCode_2_5_interleaved", BARCODE_C25INTER },
    { "bcCode_2_5_industrial", BARCODE_C25IND },
    { "bcCode_2_5_matrix", BARCODE_C25STANDARD },
    { "bcCode39", BARCODE_CODE39 },
    { "bcCode39Extended", BARCODE_EXCODE39 },
    { "bcCode128", BARCODE_CODE128 },
    { "bcCode128A", BARCODE_CODE128 },
    { "bcCode128B", BARCODE_CODE128 },
    { "bcCode128C", BARCODE_CODE128 },
    { "bcCode93", BARCODE_CODE93 },
    { "bcCode93Extended", BARCODE_CODE93 },
    { "bcCodeMSI", BARCODE_MSI_PLESSEY },
    { "bcCodePostNet", BARCODE_POSTNET },
    { "bcCodeCodabar", BARCODE_CODABAR },
    { "bcCodeEAN8", BARCODE_EANX, 7 },
    { "bcCodeEAN13", BARCODE_EANX, 12 },
    { "bcCodeUPC_A", BARCODE_UPCA, 11 },
    { "bcCodeUPC_E0", BARCODE_UPCE, 7 },
    { "bcCodeUPC_E1", BARCODE_UPCE, 7 },
    { "bcCodeUPC_Supp2", BARCODE_EANX, 2 },
    { "bcCodeUPC_Supp5", BARCODE_EANX, 5 },
    { "bcCodeEAN128", BARCODE_GS1_128 },
    { "bcCodeEAN128A", BARCODE_GS1_128 },
    { "bcCodeEAN128B", BARCODE_GS1_128 },
    { "bcCodeEAN128C", BARCODE_GS1_128 },
    { "bcGS1Code128", BARCODE_GS1_128 },
    { "bcCodeITF14", BARCODE_ITF14 },
    { "bcCodeUSPSIntelligentMail", BARCODE_USPS_IMAIL },
    { "bcCodeQR", BARCODE_QRCODE, 0, true },
    { "bcCodeDataMatrix", BARCODE_DATAMATRIX, 0, true },
    { "bcCodePDF417", BARCODE_PDF417, 0, true },
    { "bcCodeAztec", BARCODE_AZTEC, 0, true },
    { "bcCodeMaxiCode", BARCODE_MAXICODE, 0, true },
};

} // namespace

// Linear search in table order; the names are all distinct, so at most one can match. The pointer
// returned points into the static table and stays valid for the life of the program.
const BarcodeType* barcodeType(const QString& barType)
{
    for (const BarcodeType& t : Types)
        if (barType.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

} // namespace Reports
