// Reading report templates: the organisation's own act form must load as the designer saved it, and a
// damaged file must give a message instead of bringing the program down.
#include "reports/Report.h"
#include "reports/template/TemplateReader.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Reports;

namespace {

// Serialises v as four bytes, lowest byte first; 0x01020304 becomes 04 03 02 01.
QByteArray u32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// Pieces of the Delphi property stream the designer writes into PropData.
QByteArray shortString(const QByteArray& s)
{
    // Writes marker byte 0x06, then a single length byte, then the bytes. Only strings shorter
    // than 256 bytes keep their true length.
    return QByteArray(1, '\x06') + char(s.size()) + s;
}
// Same as a short string, but with marker 0x0C and a four-byte length. So "ab" becomes 0C 02 00 00
// 00 61 62.
QByteArray longString(const QByteArray& s)
{
    return QByteArray(1, '\x0C') + u32(quint32(s.size())) + s;
}
QByteArray utf8String(const QString& s)
{
    // The length counts UTF-8 bytes, not characters. Each Cyrillic letter adds two to it.
    const QByteArray b = s.toUtf8();
    return QByteArray(1, '\x14') + u32(quint32(b.size())) + b;
}
QByteArray streamProperty(const QByteArray& name, const QByteArray& value)
{
    // Writes the name with a one-byte length, followed by the value, which already carries its own
    // marker. Nothing closes the property, so a caller ends a list of properties by appending a
    // zero byte.
    return char(name.size()) + name + value;
}
// A list of entries, each a list with one string: the FR4 form of Datasets and Variables.
QByteArray entryList(const QList<QByteArray>& strings)
{
    // The outer list opens with 0x01. Each string adds its own 0x01 … 00 inner list, and a final
    // 00 closes the outer list. Two strings give 01 [01 s1 00] [01 s2 00] 00, and an empty list
    // gives 01 00.
    QByteArray b(1, '\x01');
    for (const QByteArray& s : strings)
        b += QByteArray(1, '\x01') + s + QByteArray(1, '\0');
    return b + QByteArray(1, '\0');
}

// Encodes a small solid image in the given Qt image format, so the reader's decoding can be
// checked.
QByteArray imageBytes(const char* format)
{
    // The 6 x 4 size is compared later as QSize(6, 4). The pure red fill lets the pixel check
    // tolerate lossy JPEG.
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Builds a picture blob as a one-property stream named Data. It holds the class name, an optional
// image length, and the image bytes.
QByteArray picturePropData(const QByteArray& className, const QByteArray& image, bool lengthPrefix)
{
    // The class name carries a one-byte length. "TBitmap", for example, starts the payload with
    // 07.
    QByteArray payload = char(className.size()) + className;
    // Without the prefix, the image bytes follow the class name directly. The unprefixed PNG row
    // exercises this form.
    if (lengthPrefix)
        payload += u32(quint32(image.size()));
    payload += image;
    // Marker 0x0A plus a four-byte payload length wraps the blob. The trailing zero ends the
    // property list.
    return streamProperty("Data", QByteArray(1, '\x0A') + u32(quint32(payload.size())) + payload) + QByteArray(1, '\0');
}

// Builds a complete template around pageBody. rootAttrs go inside the TfrxReport tag, and
// beforePages goes in front of the data page.
QByteArray wrap(const QByteArray& pageBody, const QByteArray& rootAttrs = QByteArray(),
                const QByteArray& beforePages = QByteArray())
{
    // The data page comes before Page1. Tests index pages[0] and find Page1's bands, so the reader
    // does not count the data page as a page. The script is an empty begin/end, and tests that
    // expect no notes show that such a script raises none.
    return "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<TfrxReport Version=\"4.15.6\" "
           "ScriptLanguage=\"PascalScript\" ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\" "
        + rootAttrs + ">\r\n" + beforePages
        + "<TfrxDataPage Name=\"Data\" Height=\"1000\" Left=\"0\" Top=\"0\" Width=\"1000\"/>\r\n"
          "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" LeftMargin=\"20\" "
          "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">\r\n"
        + pageBody + "</TfrxReportPage>\r\n</TfrxReport>\r\n";
}

// Looks up an object by name, which may also be a band. A missing name aborts the whole test run
// through qFatal, so the returned reference always points at a real object.
const ReportObject& object(const Template& t, const char* name)
{
    // QLatin1String is enough because every name passed here is plain ASCII.
    const ReportObject* o = t.findObject(QLatin1String(name));
    if (!o)
        qFatal("no object %s", name);
    return *o;
}

// True when any note contains part as a case-sensitive substring. Tests can therefore match a
// fragment without the rest of the wording.
bool hasNote(const Template& t, const QString& part)
{
    for (const QString& n : t.notes)
        if (n.contains(part))
            return true;
    return false;
}

} // namespace

// QtTest runs each private slot in order. A slot ending in _data supplies the table rows for the
// slot of the same name, which reads them with QFETCH.
class TestTemplateReader : public QObject
{
    Q_OBJECT

private slots:
    void readsPagesBandsAndObjects();
    void readsMemoAttributes();
    void readsLinesShapesAndPictures_data();
    void readsLinesShapesAndPictures();
    void richTextAsPlainText();
    void bothDecimalSeparatorsAndAnyCaseBooleans_data();
    void bothDecimalSeparatorsAndAnyCaseBooleans();
    void coloursFromTColor_data();
    void coloursFromTColor();
    void variablesAndDatasetsFromPropData();
    void collectionFormPropData();
    void variablesAndDatasetsFromElements();
    void bandsOrderedByTopAndFoundByName();
    void junkAroundTheRootIsCut();
    void cp1251BytesAreRepaired();
    void badFilesFailWithMessage_data();
    void badFilesFailWithMessage();
    void everyTruncationFailsWithoutCrash();
    void deepNestingIsPassedOver();
    void passedOverThingsAreNoted();
    void fileReadAgainWhenItChanged();
};

// The bands are written out of order. The expected order matches their Top values: T 18.9, PH 60,
// CH 100, H 150, GH 170, JurnalMasterData 200, Child1 240, GF 260, F 300, S 400, PF 500.
void TestTemplateReader::readsPagesBandsAndObjects()
{
    // A journal-like landscape list with every band kind the act and journal forms use.
    const QByteArray xml
        = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"4.15\" "
          "EngineOptions.DoublePass=\"True\" ReportOptions.Name=\"Журнал\">"
          "<TfrxReportPage Name=\"Page1\" Orientation=\"poLandscape\" PaperWidth=\"297\" "
          "PaperHeight=\"210\" LeftMargin=\"10,00125\" RightMargin=\"5\" TopMargin=\"7.5\" "
          "BottomMargin=\"10\" Font.Name=\"Times New Roman\" Font.Height=\"-16\" Font.Style=\"2\">"
          "<TfrxPageFooter Name=\"PF\" Top=\"500\" Height=\"20\" PrintOnFirstPage=\"False\" "
          "PrintOnLastPage=\"False\"/>"
          "<TfrxMasterData Name=\"JurnalMasterData\" Top=\"200\" Height=\"18,89765\" "
          "DataSetName=\"frxMainDBDataset\" RowCount=\"0\" Stretched=\"True\" Child=\"Child1\">"
          "<TfrxMemoView Name=\"mNo\" Left=\"0\" Top=\"0\" Width=\"37,7953\" Height=\"18,89765\" "
          "Text=\"[Line#]\"/></TfrxMasterData>"
          "<TfrxChild Name=\"Child1\" Top=\"240\" Height=\"10\"/>"
          "<TfrxHeader Name=\"H\" Top=\"150\" Height=\"30\" ReprintOnNewPage=\"True\"/>"
          "<TfrxFooter Name=\"F\" Top=\"300\" Height=\"20\"/>"
          "<TfrxReportSummary Name=\"S\" Top=\"400\" Height=\"20\" StartNewPage=\"True\"/>"
          "<TfrxPageHeader Name=\"PH\" Top=\"60\" Height=\"20\"/>"
          "<TfrxColumnHeader Name=\"CH\" Top=\"100\" Height=\"20\"/>"
          "<TfrxGroupHeader Name=\"GH\" Top=\"170\" Height=\"20\" Condition=\"frxMainDBDataset.&#34;ResultVal&#34;\"/>"
          "<TfrxGroupFooter Name=\"GF\" Top=\"260\" Height=\"20\"/>"
          "<TfrxReportTitle Name=\"T\" Top=\"18,89765\" Height=\"30\"/>"
          "</TfrxReportPage></TfrxReport>";
    // There is no wrap() here, so the file has no data page and only the one report page.
    const TemplateLoadResult r = TemplateReader::read(xml);
    QVERIFY2(r.ok, qPrintable(r.error));
    const Template& t = r.report;
    // ReportOptions.Name becomes reportName, and the Cyrillic comes through the UTF-8 declaration.
    QCOMPARE(t.reportName, QStringLiteral("Журнал"));
    QVERIFY(t.doublePass);
    QCOMPARE(int(t.pages.size()), 1);
    const Page& p = t.pages[0];
    QVERIFY(p.landscape);
    QCOMPARE(p.paperWidth, 297.0);
    QCOMPARE(p.paperHeight, 210.0);
    // LeftMargin is written with a comma as the decimal separator, "10,00125", and is still parsed
    // as 10.00125.
    QCOMPARE(p.leftMargin, 10.00125);
    QCOMPARE(p.topMargin, 7.5);
    QCOMPARE(p.rightMargin, 5.0);
    QCOMPARE(p.font.name, QStringLiteral("Times New Roman"));
    // Font.Height -16 becomes pixelSize 16, so the sign is dropped.
    QCOMPARE(p.font.pixelSize, 16);
    // Font.Style 2 maps to Italic. In the memo test, 5 maps to Bold | Underline.
    QCOMPARE(p.font.style, int(FontSpec::Italic));

    QStringList order;
    for (const Band& b : p.bands)
        order << b.name;
    QCOMPARE(order.join(QLatin1Char(' ')), QStringLiteral("T PH CH H GH JurnalMasterData Child1 GF F S PF"));
    // Asked in lowercase, findBand still finds JurnalMasterData, so band lookup ignores case.
    const Band* data = t.findBand(QStringLiteral("jurnalmasterdata"));
    QVERIFY(data);
    QCOMPARE(data->kind, BandKind::MasterData);
    QCOMPARE(data->dataSetName, QStringLiteral("frxMainDBDataset"));
    QCOMPARE(data->height, 18.89765);
    QVERIFY(data->stretched);
    QCOMPARE(data->child, QStringLiteral("Child1"));
    QCOMPARE(data->objects.size(), size_t(1));
    // The memo carries no font attributes of its own, so it gets the page font through its band.
    QCOMPARE(data->objects[0].font, p.font); // inherited through the band
    QVERIFY(t.findBand(QStringLiteral("H"))->reprintOnNewPage);
    // The &#34; entities in Condition are decoded into plain double quotes.
    QCOMPARE(t.findBand(QStringLiteral("GH"))->condition, QStringLiteral("frxMainDBDataset.\"ResultVal\""));
    QVERIFY(!t.findBand(QStringLiteral("PF"))->printOnFirstPage);
    QVERIFY(!t.findBand(QStringLiteral("PF"))->printOnLastPage);
    QVERIFY(t.findBand(QStringLiteral("S"))->startNewPage);
    QCOMPARE(t.findBand(QStringLiteral("GF"))->kind, BandKind::GroupFooter);
    QCOMPARE(t.findBand(QStringLiteral("CH"))->kind, BandKind::ColumnHeader);
    QCOMPARE(t.findBand(QStringLiteral("Child1"))->kind, BandKind::Child);
    // Every attribute in this file is understood, so nothing is reported as passed over.
    QVERIFY(t.notes.isEmpty());
}

// The band sets its own font with ParentFont False. The Full memo overrides it, while Sys and the
// others inherit it.
void TestTemplateReader::readsMemoAttributes()
{
    const QByteArray xml = wrap(
        "<TfrxReportTitle Name=\"T\" Top=\"18\" Height=\"100\" Font.Name=\"Courier New\" Font.Height=\"-11\" "
        "ParentFont=\"False\">"
        "<TfrxMemoView Name=\"Full\" Left=\"1,5\" Top=\"2\" Width=\"300\" Height=\"40\" Font.Charset=\"204\" "
        "Font.Color=\"255\" Font.Height=\"-13\" Font.Name=\"Arial\" Font.Style=\"5\" ParentFont=\"False\" "
        "Color=\"13434879\" Frame.Typ=\"15\" Frame.Width=\"0,5\" Frame.Color=\"16711680\" Frame.Style=\"fsDot\" "
        "HAlign=\"haRight\" VAlign=\"vaCenter\" WordWrap=\"False\" GapX=\"4\" GapY=\"0\" LineSpacing=\"5\" "
        "Rotation=\"90\" StretchMode=\"smActualHeight\" ShiftMode=\"smWhenOverlapped\" "
        "DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%2.2n\" DisplayFormat.DecimalSeparator=\",\" "
        "HideZeros=\"True\" AllowExpressions=\"False\" AllowHTMLTags=\"True\" "
        "Text=\"Акт № [N]&#13;&#10;&#60;b&#62;O'Neil&#60;/b&#62; &#38; &#34;Ко&#34;\"/>"
        "<TfrxSysMemoView Name=\"Sys\" Left=\"0\" Top=\"50\" Width=\"100\" Height=\"20\" HAlign=\"2\" VAlign=\"1\" "
        "StretchMode=\"smMaxHeight\" ShiftMode=\"smDontShift\" DisplayFormat.Kind=\"fkDateTime\" "
        "DisplayFormat.FormatStr=\"dd.mm.yyyy\" Text=\"[Date]\"/>"
        "<TfrxMemoView Name=\"Old\" Left=\"0\" Top=\"70\" Width=\"100\" Height=\"20\" Memo.text=\"legacy\" "
        "ExpressionDelimiters=\"&#60;%,%&#62;\"/>"
        "<TfrxMemoView Name=\"Bad\" Left=\"0\" Top=\"90\" Width=\"100\" Height=\"20\" ExpressionDelimiters=\"[ ]\" "
        "Text=\"\"/>"
        "</TfrxReportTitle>");
    const TemplateLoadResult r = TemplateReader::read(xml);
    QVERIFY2(r.ok, qPrintable(r.error));

    const ReportObject& m = object(r.report, "Full");
    QCOMPARE(m.kind, ObjectKind::Memo);
    // Left "1,5" with a comma gives 1.5.
    QCOMPARE(m.geometry, QRectF(1.5, 2, 300, 40));
    // &#13;&#10; becomes CRLF. The encoded <b> tags stay as literal text even with AllowHTMLTags
    // True, so the reader does not strip markup.
    QCOMPARE(m.text, QStringLiteral("Акт № [N]\r\n<b>O'Neil</b> & \"Ко\""));
    QCOMPARE(m.font.name, QStringLiteral("Arial"));
    QCOMPARE(m.font.pixelSize, 13);
    QCOMPARE(m.font.style, FontSpec::Bold | FontSpec::Underline);
    // TColor keeps red in the low byte, so 255 is pure red.
    QCOMPARE(m.font.color, QColor(255, 0, 0));
    QCOMPARE(m.font.charset, 204);
    // 13434879 is 0xCCFFFF. The low byte FF gives red, the middle FF gives green, and CC gives
    // blue, hence (FF, FF, CC).
    QCOMPARE(m.fill, QColor(0xFF, 0xFF, 0xCC));
    QCOMPARE(m.frame.sides, 15);
    QCOMPARE(m.frame.width, 0.5);
    // 16711680 is 0xFF0000, which lands in the blue byte.
    QCOMPARE(m.frame.color, QColor(0, 0, 255));
    QCOMPARE(m.frame.style, LineStyle::Dot);
    QCOMPARE(m.hAlign, HAlign::Right);
    QCOMPARE(m.vAlign, VAlign::Center);
    QVERIFY(!m.wordWrap);
    QCOMPARE(m.gapX, 4.0);
    QCOMPARE(m.gapY, 0.0);
    QCOMPARE(m.lineSpacing, 5.0);
    QCOMPARE(m.rotation, 90);
    QCOMPARE(m.stretchMode, StretchMode::ActualHeight);
    QCOMPARE(m.shiftMode, ShiftMode::WhenOverlapped);
    QCOMPARE(m.displayFormat.kind, DisplayFormat::Kind::Numeric);
    QCOMPARE(m.displayFormat.formatStr, QStringLiteral("%2.2n"));
    QCOMPARE(m.displayFormat.decimalSeparator, QStringLiteral(","));
    QVERIFY(m.hideZeros);
    QVERIFY(!m.allowExpressions);
    QVERIFY(m.allowHtml);

    // Defaults, ordinal enumerations and the font of the band.
    const ReportObject& s = object(r.report, "Sys");
    // className keeps the exact element name, while kind still reads as Memo.
    QCOMPARE(s.className, QStringLiteral("TfrxSysMemoView"));
    // Numeric alignments work as well: HAlign "2" gives Center and VAlign "1" gives Bottom.
    QCOMPARE(s.hAlign, HAlign::Center);
    QCOMPARE(s.vAlign, VAlign::Bottom);
    QCOMPARE(s.stretchMode, StretchMode::MaxHeight);
    QCOMPARE(s.shiftMode, ShiftMode::DontShift);
    QCOMPARE(s.displayFormat.kind, DisplayFormat::Kind::DateTime);
    QVERIFY(s.wordWrap);
    // Sys sets no gaps, spacing, fill or frame, so these are the reader's defaults: gaps 2 and 1,
    // spacing 2, word wrap on, no fill, no frame sides.
    QCOMPARE(s.gapX, 2.0);
    QCOMPARE(s.gapY, 1.0);
    QCOMPARE(s.lineSpacing, 2.0);
    QVERIFY(!s.fill.isValid());
    QCOMPARE(s.frame.sides, 0);
    // The band's Courier New at -11 reaches the memo as pixel size 11.
    QCOMPARE(s.font.name, QStringLiteral("Courier New"));
    QCOMPARE(s.font.pixelSize, 11);

    // The lowercase Memo.text is accepted as the text. ExpressionDelimiters is split at its comma
    // into the open and close markers.
    const ReportObject& old = object(r.report, "Old");
    QCOMPARE(old.text, QStringLiteral("legacy"));
    QCOMPARE(old.exprOpen, QStringLiteral("<%"));
    QCOMPARE(old.exprClose, QStringLiteral("%>"));
    // "[ ]" has no comma, so the opening marker falls back to "[" without raising a note.
    QCOMPARE(object(r.report, "Bad").exprOpen, QStringLiteral("["));
    QVERIFY2(r.report.notes.isEmpty(), qPrintable(r.report.notes.join(QLatin1Char('\n'))));
}

// Rows: the element XML, the expected ObjectKind, the ShapeKind (0 when not a shape), and the
// image size (empty unless a picture).
void TestTemplateReader::readsLinesShapesAndPictures_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("shape");
    QTest::addColumn<QSize>("imageSize");

    QTest::newRow("line") << QByteArray("<TfrxLineView Name=\"X\" Left=\"10\" Top=\"5\" Width=\"200\" Height=\"0\" "
                                        "Frame.Typ=\"4\" Frame.Width=\"2\" Diagonal=\"True\"/>")
                          << int(ObjectKind::Line) << 0 << QSize();
    QTest::newRow("rectangle") << QByteArray("<TfrxShapeView Name=\"X\" Left=\"0\" Top=\"0\" Width=\"50\" "
                                             "Height=\"20\" Color=\"15790320\"/>")
                               << int(ObjectKind::Shape) << int(ShapeKind::Rectangle) << QSize();
    // Frame.Color 536870911 is the value the colour table treats as transparent, so the frame
    // colour must come out invalid.
    QTest::newRow("round rectangle") << QByteArray(
        "<TfrxShapeView Name=\"X\" Left=\"0\" Top=\"0\" Width=\"50\" Height=\"20\" Curve=\"2\" "
        "Frame.Color=\"536870911\" Shape=\"skRoundRectangle\"/>")
                                     << int(ObjectKind::Shape) << int(ShapeKind::RoundRectangle) << QSize();
    QTest::newRow("ellipse") << QByteArray("<TfrxShapeView Name=\"X\" Left=\"0\" Top=\"0\" Width=\"50\" Height=\"20\" "
                                           "Shape=\"skEllipse\"/>")
                             << int(ObjectKind::Shape) << int(ShapeKind::Ellipse) << QSize();
    // Covers each picture class name with and without the four-byte image length. The same decoded
    // 6 x 4 image is expected every time.
    const struct
    {
        const char* tag;
        const char* className;
        const char* format;
        bool prefixed;
    } pictures[] = {
        { "bmp", "TBitmap", "BMP", true },
        { "jpeg", "TJPEGImage", "JPEG", true },
        { "png", "TdxPNGImage", "PNG", false },
        { "png with length", "TPngImage", "PNG", true },
    };
    for (const auto& p : pictures) {
        // The hex is uppercase here, while other tests use lowercase, so the reader accepts both.
        const QByteArray hex = picturePropData(p.className, imageBytes(p.format), p.prefixed).toHex().toUpper();
        QTest::newRow(p.tag) << QByteArray("<TfrxPictureView Name=\"X\" Left=\"4\" Top=\"4\" Width=\"52\" "
                                           "Height=\"52\" Center=\"True\" KeepAspectRatio=\"False\" "
                                           "Picture.PropData=\"")
                + hex + "\"/>"
                             << int(ObjectKind::Picture) << 0 << QSize(6, 4);
    }
}

// Wraps one element in a title band and checks what matters for its kind. No row may produce a
// note.
void TestTemplateReader::readsLinesShapesAndPictures()
{
    QFETCH(QByteArray, element);
    QFETCH(int, kind);
    QFETCH(int, shape);
    QFETCH(QSize, imageSize);
    const TemplateLoadResult r = TemplateReader::read(
        wrap("<TfrxReportTitle Name=\"T\" Top=\"10\" Height=\"60\">" + element + "</TfrxReportTitle>"));
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY2(r.report.notes.isEmpty(), qPrintable(r.report.notes.join(QLatin1Char('\n'))));
    const ReportObject& o = object(r.report, "X");
    QCOMPARE(int(o.kind), kind);
    switch (o.kind) {
    case ObjectKind::Line:
        QVERIFY(o.diagonal);
        QCOMPARE(o.frame.width, 2.0);
        // A zero height is kept, so a horizontal line keeps its geometry as written.
        QCOMPARE(o.geometry, QRectF(10, 5, 200, 0));
        break;
    case ObjectKind::Shape:
        QCOMPARE(int(o.shape), shape);
        if (o.shape == ShapeKind::Rectangle)
            QCOMPARE(o.fill, QColor(0xF0, 0xF0, 0xF0));
        if (o.shape == ShapeKind::RoundRectangle) {
            QCOMPARE(o.curve, 2.0);
            QVERIFY(!o.frame.color.isValid());
        }
        break;
    case ObjectKind::Picture:
        QCOMPARE(o.image.size(), imageSize);
        QVERIFY(o.center);
        QVERIFY(!o.keepAspectRatio);
        // JPEG is lossy, so only a high red channel at one pixel is required.
        QVERIFY(QColor(o.image.pixel(2, 2)).red() > 240); // JPEG is lossy
        break;
    default:
        QFAIL("unexpected kind");
    }
}

void TestTemplateReader::richTextAsPlainText()
{
    // A rich-text object of an act form: its text with the expressions left for the layout, formatting dropped.
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Arial;}}"
                           "{\\*\\generator Msftedit 5.41;}\\viewkind4\\uc1\\pard\\lang1049\\f0\\fs20 "
                           "\\'cf\\'f0\\'e8\\'ec\\'e5\\'f0 [Acts.\"Number\"]\\par\r\n\\u1025?\\'ea \\{x\\}\\par\r\n}";
    // The RichEdit property holds the RTF as a 0x0A blob with a four-byte length, then a zero ends
    // the property list.
    const QByteArray propData
        = streamProperty("RichEdit", QByteArray(1, '\x0A') + u32(quint32(rtf.size())) + rtf) + QByteArray(1, '\0');
    const TemplateLoadResult r = TemplateReader::read(
        wrap("<TfrxReportTitle Name=\"T\" Top=\"1\" Height=\"30\"><TfrxRichView Name=\"Rich\" Left=\"0\" Top=\"0\" "
             "Width=\"300\" Height=\"40\" GapX=\"2\" GapY=\"1\" PropData=\""
             + propData.toHex() + "\"/></TfrxReportTitle>"));
    QVERIFY2(r.ok, qPrintable(r.error));
    const ReportObject& o = object(r.report, "Rich");
    QCOMPARE(o.kind, ObjectKind::Memo);
    QCOMPARE(o.text, QStringLiteral("Пример [Acts.\"Number\"]\nЁк {x}"));
    // The object is still kept as a memo, but a note records that formatting was lost.
    QVERIFY(hasNote(r.report, QStringLiteral("Rich: rich text printed as plain text")));
}

// Pairs comma and dot decimals with booleans in three different letter cases.
void TestTemplateReader::bothDecimalSeparatorsAndAnyCaseBooleans_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QByteArray>("boolean");
    QTest::addColumn<bool>("expected");
    QTest::newRow("comma, True") << QByteArray("18,89765") << QByteArray("True") << true;
    QTest::newRow("dot, true") << QByteArray("18.89765") << QByteArray("true") << true;
    QTest::newRow("comma, FALSE") << QByteArray("18,89765") << QByteArray("FALSE") << false;
    QTest::newRow("dot, false") << QByteArray("18.89765") << QByteArray("false") << false;
}

void TestTemplateReader::bothDecimalSeparatorsAndAnyCaseBooleans()
{
    QFETCH(QByteArray, number);
    QFETCH(QByteArray, boolean);
    QFETCH(bool, expected);
    // number.mid(2, 1) picks the separator at index 2. "18,89765" yields ',', so Frame.Width
    // becomes "0,5", and the dot rows give "0.5".
    const TemplateLoadResult r
        = TemplateReader::read(wrap("<TfrxMasterData Name=\"M\" Top=\"" + number + "\" Height=\"" + number
                                    + "\" Stretched=\"" + boolean + "\"><TfrxMemoView Name=\"X\" Left=\"" + number
                                    + "\" Top=\"0\" Width=\"" + number + "\" Height=\"10\" WordWrap=\"" + boolean
                                    + "\" Frame.Width=\"0" + number.mid(2, 1) + "5\"/>" + "</TfrxMasterData>"));
    QVERIFY2(r.ok, qPrintable(r.error));
    const Band* band = r.report.findBand(QStringLiteral("M"));
    // QCOMPARE on doubles is fuzzy, so the parsed value need only match to floating-point
    // precision.
    QCOMPARE(band->height, 18.89765);
    QCOMPARE(band->stretched, expected);
    const ReportObject& x = object(r.report, "X");
    QCOMPARE(x.geometry.left(), 18.89765);
    QCOMPARE(x.geometry.width(), 18.89765);
    QCOMPARE(x.wordWrap, expected);
    QCOMPARE(x.frame.width, 0.5);
}

// Each row pairs a TColor written as a decimal integer with the QColor the reader must give. An
// invalid QColor means no fill.
void TestTemplateReader::coloursFromTColor_data()
{
    QTest::addColumn<QByteArray>("tcolor");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("black") << QByteArray("0") << QColor(0, 0, 0);
    QTest::newRow("red is the low byte") << QByteArray("255") << QColor(255, 0, 0);
    QTest::newRow("blue") << QByteArray("16711680") << QColor(0, 0, 255);
    // 8421504 is 0x808080, so all three bytes are 0x80.
    QTest::newRow("gray") << QByteArray("8421504") << QColor(0x80, 0x80, 0x80);
    QTest::newRow("clNone is transparent") << QByteArray("536870911") << QColor();
    // Negative values are the named system colours. Each maps to a fixed colour here rather than
    // to the running platform's palette.
    QTest::newRow("clBtnFace") << QByteArray("-16777201") << QColor(0xF0, 0xF0, 0xF0);
    QTest::newRow("clWindow") << QByteArray("-16777211") << QColor(Qt::white);
    QTest::newRow("clWindowText") << QByteArray("-16777208") << QColor(Qt::black);
}

void TestTemplateReader::coloursFromTColor()
{
    QFETCH(QByteArray, tcolor);
    QFETCH(QColor, expected);
    // FR4 writes Color, FR5 and later Fill.BackColor: both mean the background.
    for (const QByteArray& attr : { QByteArray("Color"), QByteArray("FillType=\"ftBrush\" Fill.BackColor") }) {
        const TemplateLoadResult r = TemplateReader::read(
            wrap("<TfrxReportTitle Name=\"T\" Top=\"1\" Height=\"30\"><TfrxMemoView Name=\"X\" Left=\"0\" Top=\"0\" "
                 "Width=\"10\" Height=\"10\" "
                 + attr + "=\"" + tcolor + "\"/></TfrxReportTitle>"));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(object(r.report, "X").fill, expected);
    }
}

// The stream opens with two properties the reader must step over. Each is a 0x02 marker with one
// byte of data.
void TestTemplateReader::variablesAndDatasetsFromPropData()
{
    // FR4 keeps variables and data sets in the root PropData: short, long and UTF-8 strings.
    const QByteArray stream
        = streamProperty("Left", QByteArray("\x02\x10", 2)) + streamProperty("Top", QByteArray("\x02\x20", 2))
        + streamProperty("Datasets",
                         entryList({ shortString(" DataSetName=\"frxMainDBDataset\""),
                                     longString(" DataSet=\"MainForm.frxUser\" DataSetName=\"frxMainUserDataSet\"") }))
        + streamProperty(
              "Variables",
              entryList({ shortString(" Name=\" Org\""), utf8String(QStringLiteral(" Name=\" Организация\"")),
                          shortString(" Name=\"SetupName\""),
                          utf8String(QStringLiteral(" Name=\"SetupAddress\" Value=\"'г. Москва, &#34;ул.&#34;'\"")),
                          longString(" Name=\"Copies\" Value=\"2\"") }))
        + streamProperty("Style", entryList({})) + QByteArray(1, '\0');
    // PropData is placed on the root element as uppercase hex, and the page body is empty.
    const TemplateLoadResult r = TemplateReader::read(wrap("", "PropData=\"" + stream.toHex().toUpper() + "\""));
    QVERIFY2(r.ok, qPrintable(r.error));
    const Template& t = r.report;
    // The two entries use a short and a long string, and both become data sets in file order.
    QCOMPARE(int(t.datasets.size()), 2);
    QCOMPARE(t.datasets[0].dataSetName, QStringLiteral("frxMainDBDataset"));
    QCOMPARE(t.datasets[1].dataSet, QStringLiteral("MainForm.frxUser"));
    QCOMPARE(t.datasets[1].dataSetName, QStringLiteral("frxMainUserDataSet"));
    // Five entries give three variables. Names starting with a space are categories, which are not
    // counted and have the space removed.
    QCOMPARE(int(t.variables.size()), 3);
    const Variable* name = t.findVariable(QStringLiteral("setupname"));
    QVERIFY(name);
    QVERIFY(!name->hasValue);
    // SetupName follows the second category, so the later category replaces " Org". " Org" has no
    // variables of its own.
    QCOMPARE(name->category, QStringLiteral("Организация"));
    // &#34; inside a PropData string is decoded just as it is in plain attributes. findVariable
    // ignores case, as the lowercase "setupname" lookup above shows.
    QCOMPARE(t.findVariable(QStringLiteral("SetupAddress"))->value, QStringLiteral("'г. Москва, \"ул.\"'"));
    QCOMPARE(t.findVariable(QStringLiteral("Copies"))->value, QStringLiteral("2"));
    // The empty Style list is skipped without a note.
    QVERIFY(t.notes.isEmpty());
}

// Marker 0x0E opens a collection. Each item is a 0x01 list of named properties closed by a zero,
// and a final zero closes the collection.
void TestTemplateReader::collectionFormPropData()
{
    // An edition without Version writes data sets as a collection of named properties.
    const QByteArray item = QByteArray(1, '\x01')
        + streamProperty("DataSet", QByteArray(1, '\x07') + char(16) + "Form1.frxDataset")
        + streamProperty("DataSetName", shortString("Journal")) + QByteArray(1, '\0');
    // "0E 00" is an empty collection, so no variables result.
    const QByteArray stream = streamProperty("Datasets", QByteArray(1, '\x0E') + item + QByteArray(1, '\0'))
        + streamProperty("Variables", QByteArray("\x0E\x00", 2)) + QByteArray(1, '\0');
    const TemplateLoadResult r = TemplateReader::read(wrap("", "PropData=\"" + stream.toHex() + "\""));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(int(r.report.datasets.size()), 1);
    QCOMPARE(r.report.datasets[0].dataSet, QStringLiteral("Form1.frxDataset"));
    QCOMPARE(r.report.datasets[0].dataSetName, QStringLiteral("Journal"));
    QVERIFY(r.report.variables.empty());
}

// The same lists can also appear as child elements of the root, passed in before the pages through
// wrap()'s third argument.
void TestTemplateReader::variablesAndDatasetsFromElements()
{
    const QByteArray lists = "<Datasets><item DataSet=\"frxDBDataset1\" DataSetName=\"Patients\"/></Datasets>"
                             "<Variables><item Name=\" Act\"/><item Name=\"OrgName\" Value=\"'City hospital'\"/>"
                             "<item Name=\"DocNo\"/></Variables>";
    const TemplateLoadResult r = TemplateReader::read(wrap("", QByteArray(), lists));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(int(r.report.datasets.size()), 1);
    QCOMPARE(r.report.datasets[0].dataSetName, QStringLiteral("Patients"));
    // " Act" is a category, so only OrgName and DocNo count, in file order.
    QCOMPARE(int(r.report.variables.size()), 2);
    QCOMPARE(r.report.variables[0].name, QStringLiteral("OrgName"));
    QCOMPARE(r.report.variables[0].category, QStringLiteral("Act"));
    QCOMPARE(r.report.variables[0].value, QStringLiteral("'City hospital'"));
    // DocNo has no Value attribute, so hasValue is false rather than the value being empty.
    QVERIFY(!r.report.variables[1].hasValue);
}

// The file order is Footer1 at 160, MasterData1 at 120, then Header1 at 70. The reader sorts them
// by Top into 70, 120, 160.
void TestTemplateReader::bandsOrderedByTopAndFoundByName()
{
    const TemplateLoadResult r = TemplateReader::read(
        wrap("<TfrxFooter Name=\"Footer1\" Top=\"160\" Height=\"10\"/>"
             "<TfrxMasterData Name=\"MasterData1\" Top=\"120\" Height=\"10\">"
             "<TfrxMemoView Name=\"mFio\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\"/></TfrxMasterData>"
             "<TfrxHeader Name=\"Header1\" Top=\"70\" Height=\"10\"/>"
             "<TfrxMemoView Name=\"OnPage\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\"/>"));
    QVERIFY2(r.ok, qPrintable(r.error));
    const Page& p = r.report.pages[0];
    QCOMPARE(p.bands[0].name, QStringLiteral("Header1"));
    QCOMPARE(p.bands[1].name, QStringLiteral("MasterData1"));
    QCOMPARE(p.bands[2].name, QStringLiteral("Footer1"));
    // A memo sitting directly on the page goes to the page's own objects, not to any band.
    QCOMPARE(p.objects.size(), size_t(1));
    // hasObject searches bands, objects inside bands and page objects, all ignoring case.
    QVERIFY(r.report.hasObject(QStringLiteral("MASTERDATA1")));
    QVERIFY(r.report.hasObject(QStringLiteral("mfio")));
    QVERIFY(r.report.hasObject(QStringLiteral("OnPage")));
    QVERIFY(!r.report.hasObject(QStringLiteral("JurnalMasterData")));
}

// Text before the root element, or after it, must not stop the template from loading.
void TestTemplateReader::junkAroundTheRootIsCut()
{
    const QByteArray body = "<TfrxReportTitle Name=\"T\" Top=\"1\" Height=\"30\"><TfrxMemoView Name=\"X\" Left=\"0\" "
                            "Top=\"0\" Width=\"10\" Height=\"10\" Text=\"ok\"/></TfrxReportTitle>";
    // First, a query line comes before the declaration. Second, three leading bytes come before it
    // and designer settings follow the root. Third, the text starts at the root tag with no
    // declaration.
    const QByteArray variants[] = {
        "SELECT * FROM Acts WHERE ID = 1;\r\n" + wrap(body),
        "\xEF\xBB\xBF" + wrap(body) + "[Form4.TfrxObjectInspector]\r\nLeft=100\r\nSplit=50 <junk>\r\n",
        wrap(body).mid(wrap(body).indexOf("<TfrxReport ")) + "\0\0\0garbage",
    };
    // Each variant must give the same memo text, so the cut happens around the root without losing
    // its content.
    for (const QByteArray& v : variants) {
        const TemplateLoadResult r = TemplateReader::read(v);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(object(r.report, "X").text, QStringLiteral("ok"));
    }
}

// Y's text and the printer attribute are raw single-byte text inside a file declared as UTF-8. X's
// text is valid UTF-8.
void TestTemplateReader::cp1251BytesAreRepaired()
{
    // The designer writes some root attributes in the ANSI code page although the file says UTF-8;
    // the memo text itself is proper UTF-8 and must stay as it is.
    QByteArray body = "<TfrxReportTitle Name=\"T\" Top=\"1\" Height=\"30\"><TfrxMemoView Name=\"X\" Left=\"0\" "
                      "Top=\"0\" Width=\"10\" Height=\"10\" Text=\"Акт\"/><TfrxMemoView Name=\"Y\" Left=\"0\" "
                      "Top=\"0\" Width=\"10\" Height=\"10\" Text=\"\xCF\xF0\xE8\xEC\xE5\xF0 \xB9 1\"/>"
                      "</TfrxReportTitle>";
    const TemplateLoadResult r
        = TemplateReader::read(wrap(body, "PrintOptions.Printer=\"\xCF\xF0\xE8\xED\xF2\xE5\xF0\""));
    QVERIFY2(r.ok, qPrintable(r.error));
    // Valid UTF-8 is left untouched, so a repair is applied only where bytes fail to decode.
    QCOMPARE(object(r.report, "X").text, QStringLiteral("Акт"));
    // The expected value shows that the invalid bytes are reread as windows-1251, and a note names
    // that code page.
    QCOMPARE(object(r.report, "Y").text, QStringLiteral("Пример № 1"));
    QVERIFY(hasNote(r.report, QStringLiteral("windows-1251")));

    // A file that declares windows-1251 is read as such even where the bytes happen to be valid UTF-8.
    const QByteArray ansi = "<?xml version=\"1.0\" encoding=\"windows-1251\"?><TfrxReport><TfrxReportPage Name=\"P\">"
                            "<TfrxReportTitle Name=\"T\" Top=\"1\" Height=\"30\"><TfrxMemoView Name=\"X\" "
                            "Text=\"\xD0\xB0\xE4\"/></TfrxReportTitle></TfrxReportPage></TfrxReport>";
    const TemplateLoadResult a = TemplateReader::read(ansi);
    QVERIFY2(a.ok, qPrintable(a.error));
    // Three bytes give three characters, not the two that a UTF-8 reading would give, so the
    // declared encoding takes priority.
    QCOMPARE(object(a.report, "X").text, QStringLiteral("Р°д"));
}

// Each row is a file that must fail, with a fragment its error message must contain.
void TestTemplateReader::badFilesFailWithMessage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("empty");
    QTest::newRow("blank") << QByteArray(" \r\n\t ") << QStringLiteral("empty");
    // Designer settings with no report element at all are treated as having no root rather than as
    // empty.
    QTest::newRow("only designer settings")
        << QByteArray("[Form4.TfrxObjectInspector]\r\nLeft=1\r\n") << QStringLiteral("no <TfrxReport>");
    QTest::newRow("FastReport .NET") << QByteArray("<?xml version=\"1.0\"?><Report><ReportPage/></Report>")
                                     << QStringLiteral("<Report>");
    // An inherited template names its parent file. Read from memory, the parent cannot be found,
    // and the message names it.
    QTest::newRow("inherited") << QByteArray(
        "<inherited ParentReport=\"C:\\Base.fr3\"><inherited Name=\"x\"/></inherited>")
                               << QStringLiteral("Base.fr3"); // read from memory: no folder to find it in
    // A foreign root is refused even when it holds a report page inside.
    QTest::newRow("foreign root holding a report page")
        << QByteArray("<?xml version=\"1.0\"?><Report><TfrxReportPage Name=\"P\"/></Report>")
        << QStringLiteral("<Report>");
    QTest::newRow("no page") << QByteArray("<TfrxReport Version=\"4.15\"></TfrxReport>")
                             << QStringLiteral("no report page");
    // Broken markup must produce a message that mentions the line.
    QTest::newRow("broken markup") << wrap("<TfrxReportTitle Name=\"T\" Top=\"1\" <<<</TfrxReportTitle>")
                                   << QStringLiteral("line");
    QTest::newRow("mismatched tags") << wrap("<TfrxReportTitle Name=\"T\"></TfrxMasterData>")
                                     << QStringLiteral("XML error");
    // The document ends with the band and page still open, so the XML parser fails before the
    // PropData matters.
    QTest::newRow("unclosed band") << wrap(
        "<TfrxReportTitle Name=\"T\" Top=\"1\" Height=\"30\"><TfrxPictureView Name=\"P\" "
        "Picture.PropData=\"04446174610AFFFFFF7F0A544A504547496D616765\"/>")
                                   << QStringLiteral("XML error");
}

// On failure, pages must also be empty, so no partly read template comes back.
void TestTemplateReader::badFilesFailWithMessage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const TemplateLoadResult r = TemplateReader::read(bytes);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(message), qPrintable(r.error));
    QVERIFY(r.report.pages.empty());
}

// Elements nested 100 000 deep inside a memo, a page and the report are passed over without walking them
// level by level on the stack; what lies around them is read.
void TestTemplateReader::deepNestingIsPassedOver()
{
    // 100 000 nested Item elements make a string of about 1.3 MB. The same block is placed inside
    // a memo, on the page after the title band, and at the root before the pages.
    const QByteArray deep = QByteArray("<Item>").repeated(100000) + QByteArray("</Item>").repeated(100000);
    const QByteArray xml = wrap("<TfrxReportTitle Name=\"T\" Top=\"1\" Height=\"30\">"
                                "<TfrxMemoView Name=\"X\" Width=\"10\" Height=\"10\" Text=\"a\">"
                                    + deep + "</TfrxMemoView></TfrxReportTitle>" + deep
                                    + "<TfrxMemoView Name=\"Y\" Width=\"10\" Height=\"10\" Text=\"b\"/>",
                                QByteArray(), deep);
    const TemplateLoadResult r = TemplateReader::read(xml);
    QVERIFY2(r.ok, qPrintable(r.error));
    // Both memos must survive. X is read despite the nesting inside it, and Y is read after the
    // nesting on the page.
    QCOMPARE(object(r.report, "X").text, QStringLiteral("a"));
    QCOMPARE(object(r.report, "Y").text, QStringLiteral("b"));
}

void TestTemplateReader::everyTruncationFailsWithoutCrash()
{
    // A file cut short anywhere, PropData blobs included, fails with a message.
    const QByteArray variables
        = streamProperty("Variables", entryList({ shortString(" Name=\"A\" Value=\"1\"") })) + QByteArray(1, '\0');
    // The picture hex stays lowercase. The root PropData holds one variable, A, used by the memo's
    // expression.
    const QByteArray picture = picturePropData("TdxPNGImage", imageBytes("PNG"), false).toHex();
    const QByteArray full = wrap("<TfrxReportTitle Name=\"T\" Top=\"1\" Height=\"30\"><TfrxMemoView Name=\"X\" "
                                 "Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\" Text=\"Акт [A]\"/>"
                                 "<TfrxPictureView Name=\"P\" Picture.PropData=\""
                                     + picture + "\"/></TfrxReportTitle>",
                                 "PropData=\"" + variables.toHex() + "\"");
    // The intact file must load first, so a failure below is due to the cut alone.
    QVERIFY(TemplateReader::read(full).ok);
    // Every prefix ends before "</TfrxReport>", so no cut leaves a well-formed document. n = 0
    // also tries the empty input.
    const int end = full.lastIndexOf("</TfrxReport>");
    for (int n = 0; n < end; ++n) {
        // This reads the file once per byte, so the time grows with the square of the file size.
        const TemplateLoadResult r = TemplateReader::read(full.left(n));
        if (r.ok)
            QFAIL(qPrintable(QStringLiteral("a file cut at byte %1 loaded").arg(n)));
        QVERIFY(!r.error.isEmpty());
    }
    // Damaged blobs inside a well-formed file are noted, not fatal.
    QByteArray damaged = full;
    // Half the picture hex remains, so the blob is short but still valid hex in a well-formed
    // file.
    damaged.replace(picture, picture.left(picture.size() / 2));
    // Twenty hex characters leave ten bytes of the variables stream, enough to start it but not to
    // finish.
    damaged.replace(variables.toHex(), variables.toHex().left(20));
    const TemplateLoadResult r = TemplateReader::read(damaged);
    QVERIFY2(r.ok, qPrintable(r.error));
    // Damaged blobs only add notes: the picture is named by its object, and the root PropData gets
    // its own note.
    QVERIFY(hasNote(r.report, QStringLiteral("P: picture passed over")));
    QVERIFY(hasNote(r.report, QStringLiteral("PropData is damaged")));
}

// Each thing the reader cannot act on must leave exactly one note, and nothing extra.
void TestTemplateReader::passedOverThingsAreNoted()
{
    // The page's Columns attribute adds no note of its own, since the note count below must be
    // exact.
    const QByteArray xml
        = "<TfrxReport ScriptText.Text=\"begin&#13;&#10;  Memo1.Visible := False;&#13;&#10;end.\">"
          "<TfrxReportPage Name=\"Page1\" Columns=\"2\">"
          "<TfrxMasterData Name=\"M\" Top=\"10\" Height=\"20\" Filter=\"&#60;a&#62; = 1\" OnBeforePrint=\"MOnBP\">"
          "<TfrxMemoView Name=\"Memo1\" Width=\"10\" Height=\"10\" Text=\"x\" Shimmer=\"3\" ShowHint=\"False\"/>"
          "<TfrxMemoView Name=\"Memo2\" Width=\"10\" Height=\"10\" Text=\"y\" Shimmer=\"4\"/>"
          "<TfrxChartView Name=\"Chart1\"/>"
          "<TfrxSubreport Name=\"Sub1\" Page=\"Page2\"/>"
          "</TfrxMasterData></TfrxReportPage>"
          "<TfrxDialogPage Name=\"Dialog1\"><TfrxButtonControl Name=\"B\"/></TfrxDialogPage>"
          "</TfrxReport>";
    const TemplateLoadResult r = TemplateReader::read(xml);
    QVERIFY2(r.ok, qPrintable(r.error));
    const QStringList expected = {
        QStringLiteral("report script is not run"),
        QStringLiteral("M: row filter <a> = 1 passed over"),
        QStringLiteral("M: script handler OnBeforePrint=\"MOnBP\" is not run"),
        QStringLiteral("TfrxMemoView attribute Shimmer passed over (Memo1 and 1 more)"),
        QStringLiteral("object TfrxChartView Chart1 passed over"),
        QStringLiteral("object TfrxSubreport Sub1 passed over"),
        QStringLiteral("dialog page TfrxDialogPage Dialog1 passed over"),
    };
    for (const QString& e : expected)
        QVERIFY2(hasNote(r.report, e),
                 qPrintable(e + QStringLiteral("\n---\n") + r.report.notes.join(QLatin1Char('\n'))));
    // ShowHint is recognised and ignored, so the count must match the list exactly.
    QCOMPARE(r.report.notes.size(), expected.size()); // ShowHint is the designer's own: no note
    // Only the two memos are kept. The chart and subreport are noted and dropped.
    QCOMPARE(r.report.findBand(QStringLiteral("M"))->objects.size(), size_t(2));
}

// A template is read once and remembered, but a file changed on disk is read anew, and a file that went away
// fails.
void TestTemplateReader::fileReadAgainWhenItChanged()
{
    // The file name is Cyrillic, so the path and the error message must keep non-ASCII text.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Акт.fr3"));
    // Rewrites the whole file with one memo named by the argument. A failing QVERIFY returns only
    // from this lambda.
    auto write = [&path](const char* object) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"4.15\"><TfrxReportPage "
                           "Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\"><TfrxReportTitle Name=\"T\" "
                           "Top=\"0\" Height=\"20\"><TfrxMemoView Name=\"")
                + object
                + "\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\"/></TfrxReportTitle></TfrxReportPage>"
                  "</TfrxReport>");
    };
    write("First");
    // The second round loads after the first report has changed its layout. It must still see the
    // file's A4 page, so one report's changes never reach the remembered template.
    for (int round = 0; round < 2; ++round) {
        Reports::Report report;
        QVERIFY(report.loadFromFile(path));
        QVERIFY(report.hasObject(QStringLiteral("First")));
        // What one report changes in its template stays its own.
        QCOMPARE(report.reportTemplate().pages.at(0).paperWidth, 210.0);
        // A5 lying on its side is 210 x 148. The width happens to match A4, so only the height
        // shows the change.
        report.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF()));
        QCOMPARE(report.reportTemplate().pages.at(0).paperWidth, 210.0); // A5 lying down: 210 x 148
        QCOMPARE(qRound(report.reportTemplate().pages.at(0).paperHeight), 148);
    }
    Reports::Report again;
    QVERIFY(again.loadFromFile(path));
    // A fresh report after both rounds still gets the file's height, 297.
    QCOMPARE(again.reportTemplate().pages.at(0).paperHeight, 297.0);

    // "Other" and "First" have the same length, so the file size alone cannot show that the file
    // changed.
    write("Other"); // the same size
    Reports::Report changed;
    QVERIFY(changed.loadFromFile(path));
    QVERIFY(changed.hasObject(QStringLiteral("Other")));
    QVERIFY(!changed.hasObject(QStringLiteral("First")));

    // Removing the file must make loading fail, even though the template was remembered.
    QVERIFY(QFile::remove(path));
    Reports::Report gone;
    QVERIFY(!gone.loadFromFile(path));
    QVERIFY(!gone.isLoaded());
    // The message names the missing file, Cyrillic included.
    QVERIFY(gone.errorString().contains(QStringLiteral("Акт.fr3")));
}

// Runs every slot under a core application without a GUI. The moc include below is required
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestTemplateReader)
#include "tst_templatereader.moc"
