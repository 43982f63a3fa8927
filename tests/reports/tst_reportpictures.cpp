// Pictures that a template links instead of holding (a file beside it, a data field) and barcodes. Linked
// files are read from the template's own folder only; barcodes are read back with a real barcode reader
// (zbarimg) from the painted page and from the PDF.
#include "TestEnvironment.h"
#include "reports/Report.h"
#include "reports/output/ReportPainter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>

using namespace Reports;

namespace {

// One act whose fields are given by name.
class Record : public ReportDataSource
{
public:
    explicit Record(const QVariantMap& fields)
        : ReportDataSource(QStringLiteral("frxMainDBDataset"))
        , m_fields(fields)
    {
    }
    // first() and next() allow a single one-row pass: eof is false after first() and true after
    // next().
    void first() override { m_done = false; }
    void next() override { m_done = true; }
    bool eof() const override { return m_done; }
    // Only the given names exist, even a name mapped to an empty QVariant. That is what separates
    // "field: empty" and "Empty" from "unknown field".
    bool hasField(const QString& f) const override { return m_fields.contains(f); }
    QVariant fieldValue(const QString& f) const override { return m_fields.value(f); }

private:
    QVariantMap m_fields;
    bool m_done = false;
};

// An 8×8 PNG of one colour. Red is used for pictures that may be drawn and blue for the file
// outside the form's folder, so a drawn image that is not red came from the wrong source.
QByteArray png(const QColor& color)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Parent folders are created first. The result is true only if the file opened and every byte was
// written.
bool write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A one-band form holding object, saved as form.fr3 in folder.
QString saveForm(const QString& folder, const QString& object)
{
    // The object is placed in a title band 400 high on an A4 page with 10 mm margins.
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"4.15\">"
                                       "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" "
                                       "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">"
                                       "<TfrxReportTitle Name=\"Title\" Top=\"20\" Height=\"400\">%1"
                                       "</TfrxReportTitle></TfrxReportPage></TfrxReport>")
                            .arg(object);
    const QString path = folder + QStringLiteral("/form.fr3");
    // An empty path on failure makes the load in prepareForm fail and end the run.
    return write(path, xml.toUtf8()) ? path : QString();
}

// Loads and prepares the form with one record, detaching the record before returning. qFatal is
// used because a helper that returns a value cannot use QVERIFY.
PreparedReport prepareForm(const QString& path, const QVariantMap& fields)
{
    Record record(fields);
    Report report;
    if (!report.loadFromFile(path))
        qFatal("%s", qPrintable(report.errorString()));
    report.addDataSource(&record);
    PreparedReport prepared = report.prepare();
    report.removeDataSource(record.name());
    return prepared;
}

// Barcodes and pictures both come out as Image items. The returned pointers point into r and are
// valid only while r lives.
std::vector<const PreparedItem*> imagesOf(const PreparedReport& r, const QString& object)
{
    std::vector<const PreparedItem*> found;
    for (const PreparedPage& page : r.pages)
        for (const PreparedItem& item : page.items)
            if (item.kind == PreparedItem::Kind::Image && item.objectName == object)
                found.push_back(&item);
    return found;
}

// Unlike the helper in the PDF tests, a non-zero exit code still returns the output, trimmed.
// zbarimg -q prints "TYPE:text" per symbol, and the data compares that line whole.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

class TestReportPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void linkedPictures_data();
    void linkedPictures();
    void barcodesReadBack_data();
    void barcodesReadBack();
    void barcodesThatCannotBeDrawn_data();
    void barcodesThatCannotBeDrawn();

private:
    QTemporaryDir m_dir;
    QString m_zbar;
};

// A missing zbarimg or pdftoppm fails initTestCase, and QTest then runs no other test of the
// class.
void TestReportPictures::initTestCase()
{
    TestEnvironment::setUp();
    m_zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    QVERIFY2(!m_zbar.isEmpty(), "zbarimg is not installed (scripts/install-deps.sh installs zbar-tools)");
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty());
}

void TestReportPictures::linkedPictures_data()
{
    // attributes go into the picture tag, and field is the record's value for Pic. drawn says
    // whether one red image appears, and problem is a text the joined errors must contain.
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QVariant>("field");
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<QString>("problem"); // in the report's errors; empty: none

    // The form's folder holds logo.png (red), pics/logo.png (red) and notes.txt; outside it lies outside.png
    // (blue), reached also through the links link.png and linkdir.
    const QString red = QStringLiteral("FileLink=\"%1\"");
    QTest::newRow("beside") << red.arg(QStringLiteral("logo.png")) << QVariant() << true << QString();
    QTest::newRow("sub-folder, Windows slash")
        << red.arg(QStringLiteral("pics\\logo.png")) << QVariant() << true << QString();
    QTest::newRow("other letter case") << red.arg(QStringLiteral("LOGO.PNG")) << QVariant() << true << QString();
    QTest::newRow("absolute, inside") << red.arg(QStringLiteral("@FORMS@/logo.png")) << QVariant() << true << QString();
    // The link is computed from the record, whose Pic holds "pics/logo.png", a path inside the
    // form's folder.
    QTest::newRow("expression") << red.arg(QStringLiteral("[frxMainDBDataset.&#34;Pic&#34;]"))
                                << QVariant(QStringLiteral("pics/logo.png")) << true << QString();
    QTest::newRow("climbs out") << red.arg(QStringLiteral("../outside.png")) << QVariant() << false
                                << QStringLiteral("outside the template's folder");
    // This path would resolve to logo.png inside the folder, yet it is expected to be refused
    // because it climbs with "..".
    QTest::newRow("climbs out and back") << red.arg(QStringLiteral("pics/../logo.png")) << QVariant() << false
                                         << QStringLiteral("outside the template's folder");
    QTest::newRow("absolute, outside") << red.arg(QStringLiteral("@TOP@/outside.png")) << QVariant() << false
                                       << QStringLiteral("outside the template's folder");
    QTest::newRow("Windows drive") << red.arg(QStringLiteral("C:\\Pictures\\logo.png")) << QVariant() << false
                                   << QStringLiteral("outside the template's folder");
    // link.png and linkdir lie inside the folder by name but resolve outside it, and they get
    // their own message.
    QTest::newRow("link leading out") << red.arg(QStringLiteral("link.png")) << QVariant() << false
                                      << QStringLiteral("leads outside the template's folder");
    QTest::newRow("folder link leading out") << red.arg(QStringLiteral("linkdir/outside.png")) << QVariant() << false
                                             << QStringLiteral("leads outside the template's folder");
    QTest::newRow("http") << red.arg(QStringLiteral("http://example.org/logo.png")) << QVariant() << false
                          << QStringLiteral("is a URL");
    QTest::newRow("file URL") << red.arg(QStringLiteral("file://@FORMS@/logo.png")) << QVariant() << false
                              << QStringLiteral("is a URL");
    QTest::newRow("missing") << red.arg(QStringLiteral("none.png")) << QVariant() << false
                             << QStringLiteral("not found beside the template");
    QTest::newRow("not a picture") << red.arg(QStringLiteral("notes.txt")) << QVariant() << false
                                   << QStringLiteral("not a picture");

    const QString bound = QStringLiteral("DataSetName=\"frxMainDBDataset\" DataField=\"Pic\"");
    QTest::newRow("field: picture bytes") << bound << QVariant(png(Qt::red)) << true << QString();
    // The same layout as the payload pngHex builds in the PDF test: a length byte of 11 and the
    // 11-character class name before the PNG bytes.
    QTest::newRow("field: bytes behind a class name")
        << bound << QVariant(QByteArray("\x0bTdxPNGImage") + png(Qt::red)) << true << QString();
    // A field holding a name is resolved like FileLink, relative to the form's folder.
    QTest::newRow("field: file name") << bound << QVariant(QStringLiteral("logo.png")) << true << QString();
    QTest::newRow("field: file outside") << bound << QVariant(QStringLiteral("../outside.png")) << false
                                         << QStringLiteral("outside the template's folder");
    QTest::newRow("field: bytes that are no picture")
        << bound << QVariant(QByteArray(2000, '\x01')) << false << QStringLiteral("no picture");
    // An empty value draws nothing and is not an error.
    QTest::newRow("field: empty") << bound << QVariant() << false << QString();
    // Record has no Photo field, so the binding itself is reported.
    QTest::newRow("unknown field") << QStringLiteral("DataSetName=\"frxMainDBDataset\" DataField=\"Photo\"")
                                   << QVariant() << false << QStringLiteral("unknown field");
}

void TestReportPictures::linkedPictures()
{
    QFETCH(QString, attributes);
    QFETCH(QVariant, field);
    QFETCH(bool, drawn);
    QFETCH(QString, problem);

    // A fresh folder per row keeps each row's files and links apart. forms lies inside top, and
    // outside.png lies beside forms.
    QTemporaryDir top;
    const QString forms = top.filePath(QStringLiteral("forms"));
    QVERIFY(write(forms + QStringLiteral("/logo.png"), png(Qt::red)));
    QVERIFY(write(forms + QStringLiteral("/pics/logo.png"), png(Qt::red)));
    QVERIFY(write(forms + QStringLiteral("/notes.txt"), "not a picture"));
    QVERIFY(write(top.filePath(QStringLiteral("outside.png")), png(Qt::blue)));
    // QFile::link makes a symbolic link. The row fails here on a file system without them.
    QVERIFY(QFile::link(top.filePath(QStringLiteral("outside.png")), forms + QStringLiteral("/link.png")));
    QVERIFY(QFile::link(top.path(), forms + QStringLiteral("/linkdir")));

    // replace returns the string, so both markers are replaced in one chain.
    attributes.replace(QStringLiteral("@FORMS@"), forms).replace(QStringLiteral("@TOP@"), top.path());
    const QString form = saveForm(
        forms,
        QStringLiteral("<TfrxPictureView Name=\"Pic\" Left=\"10\" Top=\"10\" Width=\"40\" Height=\"40\" %1/>")
            .arg(attributes));
    // Pic is always supplied, possibly as an empty QVariant, so Record reports it present in every
    // row.
    const PreparedReport r = prepareForm(form, { { QStringLiteral("Pic"), field } });

    const auto images = imagesOf(r, QStringLiteral("Pic"));
    if (drawn) {
        QCOMPARE(int(images.size()), 1);
        // The middle of the 8×8 picture. Red there proves the drawn image came from a red source,
        // not from the blue file outside.
        QCOMPARE(images.front()->image.pixelColor(4, 4), QColor(Qt::red));
    } else {
        QVERIFY(images.empty());
    }
    // An empty problem demands no errors at all, not merely none that match.
    if (problem.isEmpty())
        QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    else
        QVERIFY2(r.errors.join(QLatin1Char('\n')).contains(problem), qPrintable(r.errors.join(QLatin1Char('\n'))));
}

void TestReportPictures::barcodesReadBack_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("decoded"); // as zbarimg names symbol and text

    // %1 is the view's class, %2 and %3 its width and height, and %4 the barcode's attributes.
    // Linear codes get a 320 × 90 box.
    const QString view = QStringLiteral("<%1 Name=\"Code\" Left=\"20\" Top=\"20\" Width=\"%2\" Height=\"%3\" %4/>");
    const QString wide = QStringLiteral("320"), low = QStringLiteral("90");
    QTest::newRow("QR from its text") << view.arg(QStringLiteral("Tfrx2DBarCodeView"), QStringLiteral("120"),
                                                  QStringLiteral("120"),
                                                  QStringLiteral("BarType=\"bcCodeQR\" Text=\"ACT 2026/15 IVANOV\""))
                                      << QStringLiteral("QR-Code:ACT 2026/15 IVANOV");
    // The record's Patient value is encoded, with ecH selecting QR's highest error-correction
    // level.
    QTest::newRow("QR from a field, level H")
        << view.arg(QStringLiteral("Tfrx2DBarCodeView"), QStringLiteral("150"), QStringLiteral("150"),
                    QStringLiteral("BarType=\"bcCodeQR\" BarProperties.ErrorLevels=\"ecH\" "
                                   "DataSetName=\"frxMainDBDataset\" DataField=\"Patient\""))
        << QStringLiteral("QR-Code:Ivanov Ivan, 1980");
    // The entities &#60;, &#62; and &#34; give <, > and quotes. With Number 15 the expression
    // yields AKT-15.
    QTest::newRow("Code 128 from an expression") << view.arg(
        QStringLiteral("TfrxBarCodeView"), wide, low,
        QStringLiteral(
            "BarType=\"bcCode128B\" Expression=\"'AKT-' + IntToStr(&#60;frxMainDBDataset.&#34;Number&#34;&#62;)\""))
                                                 << QStringLiteral("CODE-128:AKT-15");
    // Bracketed expressions inside Text are filled in, turning N[...]/2026 into N15/2026.
    QTest::newRow("Code 128 with [expressions] in its text")
        << view.arg(QStringLiteral("TfrxBarCodeView"), wide, low,
                    QStringLiteral("BarType=\"bcCode128\" Text=\"N[frxMainDBDataset.&#34;Number&#34;]/2026\""))
        << QStringLiteral("CODE-128:N15/2026");
    // The box is 90 wide and 320 high, and the code is turned 90 degrees to run along its length.
    QTest::newRow("Code 128 turned") << view.arg(
        QStringLiteral("TfrxBarCodeView"), low, wide,
        QStringLiteral("BarType=\"bcCode128\" Rotation=\"90\" Text=\"TURNED 90\""))
                                     << QStringLiteral("CODE-128:TURNED 90");
    // The 12 digits get a check digit. Weights 1 and 3 alternate from the left:
    // 4+18+0+3+2+9+4+15+6+21+8+27 = 117, and 10 - 7 gives 3.
    QTest::newRow("EAN-13, check digit added") << view.arg(
        QStringLiteral("TfrxBarCodeView"), wide, low, QStringLiteral("BarType=\"bcCodeEAN13\" Text=\"460123456789\""))
                                               << QStringLiteral("EAN-13:4601234567893");
    // For 7 digits the weights start at 3: 3+2+9+4+15+6+21 = 60, so the check digit is 0.
    QTest::newRow("EAN-8 without its text")
        << view.arg(QStringLiteral("TfrxBarCodeView"), QStringLiteral("200"), low,
                    QStringLiteral("BarType=\"bcCodeEAN8\" ShowText=\"False\" Text=\"1234567\""))
        << QStringLiteral("EAN-8:12345670");
    QTest::newRow("Code 39") << view.arg(QStringLiteral("TfrxBarCodeView"), wide, low,
                                         QStringLiteral("BarType=\"bcCode39\" Text=\"ZELKAVO-15\""))
                             << QStringLiteral("CODE-39:ZELKAVO-15");
}

// Every row writes form.fr3, painted.png, code.pdf and fromPdf.png into the shared m_dir,
// overwriting the previous row's files.
void TestReportPictures::barcodesReadBack()
{
    QFETCH(QString, object);
    QFETCH(QString, decoded);
    const QString form = saveForm(m_dir.path(), object);
    const PreparedReport r = prepareForm(
        form, { { QStringLiteral("Number"), 15 }, { QStringLiteral("Patient"), QStringLiteral("Ivanov Ivan, 1980") } });
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    const auto codes = imagesOf(r, QStringLiteral("Code"));
    QCOMPARE(int(codes.size()), 1);
    QVERIFY(!codes.front()->outline.isEmpty());

    // The page as printing paints it, at 300 dpi: the barcode and a margin of white around it.
    const qreal scale = 300.0 / 96.0;
    // The barcode's rectangle is widened by 40 report pixels on each side to leave the white
    // margin a reader needs. It is then rounded out to whole pixels and clipped to the page.
    const QRect area = (codes.front()
                            ->rect.adjusted(-40, -40, 40, 40)
                            .toAlignedRect()
                            .intersected(QRectF(QPointF(), r.pages.front().size()).toAlignedRect()));
    QImage page((QSizeF(area.size()) * scale).toSize(), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    // Shifts the page so the area's top-left corner lands at 0,0. For example, an area at (100,
    // 80) moves by about (-312.5, -250) image pixels.
    painter.translate(-QPointF(area.topLeft()) * scale);
    paintPage(painter, r.pages.front(), scale);
    painter.end();
    const QString painted = m_dir.filePath(QStringLiteral("painted.png"));
    QVERIFY(page.save(painted));
    QCOMPARE(run(m_zbar, { QStringLiteral("-q"), painted }), decoded);

    // The PDF, turned into pixels by poppler.
    const QString pdf = m_dir.filePath(QStringLiteral("code.pdf"));
    QString error;
    QVERIFY2(exportPdf(r, pdf, &error), qPrintable(error));
    const QString base = m_dir.filePath(QStringLiteral("fromPdf"));
    // The same window in the 300 dpi raster of the PDF: the area's corner times scale, floored,
    // with the painted image's size.
    const QRect pixels(QPoint(qFloor(area.x() * scale), qFloor(area.y() * scale)), page.size());
    // -x, -y, -W and -H make pdftoppm render only that window. If it fails, no PNG exists and the
    // comparison below gets empty output.
    run(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
          QStringLiteral("-x"), QString::number(pixels.x()), QStringLiteral("-y"), QString::number(pixels.y()),
          QStringLiteral("-W"), QString::number(pixels.width()), QStringLiteral("-H"), QString::number(pixels.height()),
          pdf, base });
    QCOMPARE(run(m_zbar, { QStringLiteral("-q"), base + QStringLiteral(".png") }), decoded);
}

void TestReportPictures::barcodesThatCannotBeDrawn_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("problem"); // in the report's errors; empty: none

    QTest::newRow("EAN-13 of letters") << QStringLiteral("BarType=\"bcCodeEAN13\" Text=\"ABC\"")
                                       << QStringLiteral("bcCodeEAN13 takes digits only");
    QTest::newRow("EAN-8 too long") << QStringLiteral("BarType=\"bcCodeEAN8\" Text=\"123456789\"")
                                    << QStringLiteral("at most 8 digits");
    // For these 12 digits the right check digit is 3, as traced in barcodesReadBack_data, so a
    // final 0 must be refused.
    QTest::newRow("EAN-13, wrong check digit") << QStringLiteral("BarType=\"bcCodeEAN13\" Text=\"4601234567890\"")
                                               << QStringLiteral("cannot be written as bcCodeEAN13");
    QTest::newRow("Code 128 of Cyrillic")
        << QStringLiteral("BarType=\"bcCode128\" Text=\"Акт\"") << QStringLiteral("cannot be written as bcCode128");
    QTest::newRow("unknown type") << QStringLiteral("BarType=\"bcCodeFuture\" Text=\"1\"")
                                  << QStringLiteral("barcode type bcCodeFuture is not supported");
    // An empty field draws nothing and produces no error.
    QTest::newRow("empty field") << QStringLiteral("BarType=\"bcCode128\" DataSetName=\"frxMainDBDataset\" "
                                                   "DataField=\"Empty\"")
                                 << QString();
    // Only the object's name, followed by a colon, is required in the error text.
    QTest::newRow("failing expression") << QStringLiteral("BarType=\"bcCode128\" Expression=\"NoSuchFunction(1)\"")
                                        << QStringLiteral("Code:");
}

// The record's only field, Empty, exists but holds no value. In every row the form must yield no
// image for Code.
void TestReportPictures::barcodesThatCannotBeDrawn()
{
    QFETCH(QString, attributes);
    QFETCH(QString, problem);
    const QString form = saveForm(
        m_dir.path(),
        QStringLiteral("<TfrxBarCodeView Name=\"Code\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"80\" %1/>")
            .arg(attributes));
    const PreparedReport r = prepareForm(form, { { QStringLiteral("Empty"), QVariant() } });
    QVERIFY(imagesOf(r, QStringLiteral("Code")).empty());
    if (problem.isEmpty())
        QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    else
        QVERIFY2(r.errors.join(QLatin1Char('\n')).contains(problem), qPrintable(r.errors.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestReportPictures)
#include "tst_reportpictures.moc"
