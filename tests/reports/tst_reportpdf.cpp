// The painter behind preview, print and PDF, checked with real readers: the PDF opens in poppler, holds the
// texts in reading order with Cyrillic intact, embeds its fonts and carries the report's title.
#include "TestEnvironment.h"
#include "platform/Clock.h"
#include "reports/Report.h"
#include "reports/output/ReportPainter.h"

#include <QBuffer>
#include <QMap>
#include <QPainter>
#include <QPicture>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Reports;

namespace {

// Runs a program to completion and returns its standard output as UTF-8. A program that cannot
// start, takes over 60 seconds, crashes or exits with a non-zero code gives an empty string, so
// callers see missing output rather than an error.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdfinfo's "Key: value" lines.
QMap<QString, QString> pdfInfo(const QString& path)
{
    QMap<QString, QString> info;
    // Only the first colon splits a line, so later colons stay in the value: "Page size:   595 x
    // 842 pts (A4)" gives key "Page size" and value "595 x 842 pts (A4)". Lines with no colon, or
    // with one in the first column, are dropped. If pdfinfo failed, the map is empty and every
    // lookup yields an empty string.
    for (const QString& line : run(QStringLiteral("pdfinfo"), { path }).split(QLatin1Char('\n'))) {
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            info.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return info;
}

// Each of parts appears in text, one after another.
void verifyInOrder(const QString& text, const QStringList& parts)
{
    int at = 0;
    for (const QString& part : parts) {
        // Each search starts just past the previous match, so parts must appear in the given order
        // and must not overlap. A failing QVERIFY2 returns from this helper only.
        const int found = text.indexOf(part, at);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("\"%1\" not found in order in:\n%2").arg(part, text)));
        at = found + int(part.size());
    }
}

// Data source under the name the templates bind to, yielding count rows. "Number" gives the
// 1-based row and any other field gives a text ending in that same number. A count of 0 is at its
// end from the start.
class Rows : public ReportDataSource
{
public:
    explicit Rows(int count)
        : ReportDataSource(QStringLiteral("frxMainDBDataset"))
        , m_count(count)
    {
    }
    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    bool eof() const override { return m_row >= m_count; }
    // Claiming every field lets Patient, Number or any other name resolve without listing them.
    bool hasField(const QString&) const override { return true; }
    QVariant fieldValue(const QString& f) const override
    {
        if (f.compare(QLatin1String("Number"), Qt::CaseInsensitive) == 0)
            return m_row + 1;
        return QStringLiteral("Ёлкина Юлия Щ. %1").arg(m_row + 1);
    }

private:
    int m_count;
    int m_row = 0;
};

// Builds the value for Logo's Picture.PropData. An 8×8 red PNG gets a length byte and a class name
// in front of it. That payload is wrapped in a fixed 6-byte header, a 4-byte length of the payload
// and a closing zero byte, and the whole is written as uppercase hex. act() splices the result
// over @PNG@.
QByteArray pngHex()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The leading byte 11 is the length of "TdxPNGImage", which has 11 characters.
    QByteArray payload = QByteArray(1, char(11)) + "TdxPNGImage" + png;
    QByteArray len(4, '\0');
    // Low byte first: a 300-byte payload gives the bytes 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        len[i] = char((payload.size() >> (8 * i)) & 0xFF);
    // The literal is split because in "\x04Data" the hex escape would also swallow the hex digits
    // D and a. The size 6 takes exactly the intended bytes.
    return (QByteArray("\x04"
                       "Data\x0A",
                       6)
            + len + payload + QByteArray(1, '\0'))
        .toHex()
        .toUpper();
}

// A4 portrait act with 20/10/10/10 mm margins and one stretching title band of height 200. It
// holds centred memos for [SetupName], the act number and a fixed line, plus a stretching memo
// mixing the Patient field with Cyrillic, guillemets and a dash. Below them are a filled shape
// (Box, 0 to 40 across, Top 130), a picture (Logo, 60 to 100 across) and a line. Widths use a
// decimal comma.
const QByteArray ActTemplate
    = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"4.15\" ReportOptions.Name=\"Форма акта\">"
      "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"20\" RightMargin=\"10\" "
      "TopMargin=\"10\" BottomMargin=\"10\">"
      "<TfrxReportTitle Name=\"Title\" Top=\"20\" Height=\"200\" Stretched=\"True\">"
      "<TfrxMemoView Name=\"Org\" Left=\"0\" Top=\"0\" Width=\"680,3154\" Height=\"20\" HAlign=\"haCenter\" "
      "Font.Name=\"Arial\" Font.Height=\"-13\" Font.Charset=\"204\" Font.Color=\"0\" Font.Style=\"0\" "
      "ParentFont=\"False\" "
      "Text=\"[SetupName]\"/>"
      "<TfrxMemoView Name=\"Head\" Left=\"0\" Top=\"30\" Width=\"680,3154\" Height=\"24\" HAlign=\"haCenter\" "
      "Font.Name=\"Times New Roman\" Font.Height=\"-19\" Font.Charset=\"204\" Font.Color=\"0\" Font.Style=\"1\" "
      "ParentFont=\"False\" Text=\"АКТ № [frxMainDBDataset.&#34;Number&#34;]\"/>"
      "<TfrxMemoView Name=\"Sub\" Left=\"0\" Top=\"54\" Width=\"680,3154\" Height=\"20\" HAlign=\"haCenter\" "
      "Text=\"медицинского освидетельствования на состояние опьянения\"/>"
      "<TfrxMemoView Name=\"Person\" Left=\"0\" Top=\"90\" Width=\"680,3154\" Height=\"20\" "
      "StretchMode=\"smActualHeight\" "
      "Text=\"1. Сведения об освидетельствуемом: [frxMainDBDataset.&#34;Patient&#34;], ул. Щорса, д. 5 — «ёж»\"/>"
      "<TfrxShapeView Name=\"Box\" Left=\"0\" Top=\"130\" Width=\"40\" Height=\"40\" Color=\"0\" Frame.Color=\"0\"/>"
      "<TfrxPictureView Name=\"Logo\" Left=\"60\" Top=\"130\" Width=\"40\" Height=\"40\" Picture.PropData=\"@PNG@\"/>"
      "<TfrxLineView Name=\"Sign\" Left=\"400\" Top=\"190\" Width=\"200\" Height=\"0\" Frame.Typ=\"4\"/>"
      "</TfrxReportTitle></TfrxReportPage></TfrxReport>";

// Landscape A4 journal: a caption in the page header, one framed row (number, Patient) per record
// in a master band 20 high, and a right-aligned "[Page#] из [TotalPages#]" footer.
const QByteArray JournalTemplate
    = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"4.15\">"
      "<TfrxReportPage Name=\"Page1\" Orientation=\"poLandscape\" PaperWidth=\"297\" PaperHeight=\"210\" "
      "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">"
      "<TfrxPageHeader Name=\"PH\" Top=\"10\" Height=\"30\"><TfrxMemoView Name=\"Cap\" Width=\"1046,92981\" "
      "Height=\"30\" HAlign=\"haCenter\" Text=\"Журнал актов медицинского освидетельствования\"/></TfrxPageHeader>"
      "<TfrxMasterData Name=\"JurnalMasterData\" Top=\"60\" Height=\"20\" DataSetName=\"frxMainDBDataset\">"
      "<TfrxMemoView Name=\"N\" Width=\"60\" Height=\"20\" Frame.Typ=\"15\" "
      "Text=\"[frxMainDBDataset.&#34;Number&#34;]\"/>"
      "<TfrxMemoView Name=\"P\" Left=\"60\" Width=\"400\" Height=\"20\" Frame.Typ=\"15\" "
      "Text=\"[frxMainDBDataset.&#34;Patient&#34;]\"/></TfrxMasterData>"
      "<TfrxPageFooter Name=\"PF\" Top=\"200\" Height=\"20\"><TfrxMemoView Name=\"No\" Left=\"846,92981\" "
      "Width=\"200\" Height=\"20\" HAlign=\"haRight\" Text=\"[Page#] из [TotalPages#]\"/></TfrxPageFooter>"
      "</TfrxReportPage></TfrxReport>";

} // namespace

class TestReportPdf : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void actPdfReadsBackWithItsFontsAndTitle();
    void journalPdfOnLandscapeSheets();
    void samePaintingOnARasterPage();
    void textCutToItsMemo_data();
    void textCutToItsMemo();

private:
    PreparedReport act();
    QTemporaryDir m_dir;
};

void TestReportPdf::initTestCase()
{
    TestEnvironment::setUp();
    // A missing tool skips every test of the class from here instead of failing them.
    for (const char* tool : { "pdftotext", "pdffonts", "pdfinfo" })
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP("poppler-utils are not installed (scripts/install-deps.sh installs them)");
}

PreparedReport TestReportPdf::act()
{
    // Static, so the row object handed to the report keeps its address for the whole run. Every
    // call passes the same object to a new report.
    static Rows one(1);
    Report report;
    QByteArray xml = ActTemplate;
    xml.replace("@PNG@", pngHex());
    // A helper that returns a value cannot use QVERIFY, so a template that fails to load ends the
    // whole run here.
    if (!report.loadFromData(xml))
        qFatal("%s", qPrintable(report.errorString()));
    report.addDataSource(&one);
    // The Org memo shows this value, and the PDF test expects it back exactly as given, guillemets
    // included.
    report.setVariable(QStringLiteral("SetupName"),
                       QuoteReportValue(QStringLiteral("ГБУЗ «Областной наркологический диспансер»")));
    report.setTitle(QStringLiteral("Акт 1 (Ёлкина Юлия Щ. 1)"));
    return report.prepare();
}

void TestReportPdf::actPdfReadsBackWithItsFontsAndTitle()
{
    const QString path = m_dir.filePath(QStringLiteral("Акт 1.pdf"));
    QString error;
    QVERIFY2(exportPdf(act(), path, &error), qPrintable(error));

    const QMap<QString, QString> info = pdfInfo(path);
    QCOMPARE(info.value(QStringLiteral("Title")), QStringLiteral("Акт 1 (Ёлкина Юлия Щ. 1)"));
    QCOMPARE(info.value(QStringLiteral("Pages")), QStringLiteral("1"));
    // A4 in points is 595 × 842; it is portrait because the template's paper is 210 × 297 mm.
    QCOMPARE(info.value(QStringLiteral("Page size")), QStringLiteral("595 x 842 pts (A4)"));

    // -layout keeps the page's physical arrangement, and "-" sends the text to standard output for
    // run to capture.
    const QString text = run(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
    verifyInOrder(text,
                  { QStringLiteral("ГБУЗ «Областной наркологический диспансер»"), QStringLiteral("АКТ № 1"),
                    QStringLiteral("медицинского освидетельствования на состояние опьянения"),
                    QStringLiteral("1. Сведения об освидетельствуемом: Ёлкина Юлия Щ. 1, ул. Щорса, д. 5 — «ёж»") });

    // Every font is embedded; the Arial and Times New Roman of the form found fonts with Cyrillic.
    const QStringList fonts
        = run(QStringLiteral("pdffonts"), { path }).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    // The mid(2) above drops pdffonts' header row and dashed rule, leaving one line per font. The
    // memos use two families, hence at least two lines.
    QVERIFY(fonts.size() >= 2);
    for (const QString& line : fonts) {
        const QStringList cols = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Columns are counted from the right because the type column can contain spaces, as in
        // "CID TrueType". From the end come the object's two numbers, then uni, then sub, then
        // emb, so cols[size - 5] is the embedded flag.
        QVERIFY2(cols.size() >= 6 && cols[cols.size() - 5] == QLatin1String("yes"), qPrintable(line));
    }
}

void TestReportPdf::journalPdfOnLandscapeSheets()
{
    Rows rows(40);
    Report report;
    QVERIFY(report.loadFromData(JournalTemplate));
    report.addDataSource(&rows);
    report.setTitle(QStringLiteral("Журнал актов медицинского освидетельствования от 14.03.2024"));
    const PreparedReport prepared = report.prepare();
    QCOMPARE(int(prepared.pages.size()), 2);
    const QString path = m_dir.filePath(QStringLiteral("Журнал от 14.03.2024.pdf"));
    QVERIFY(exportPdf(prepared, path));

    const QMap<QString, QString> info = pdfInfo(path);
    QCOMPARE(info.value(QStringLiteral("Pages")), QStringLiteral("2"));
    // The landscape page reports its width first: 842 × 595 points.
    QCOMPARE(info.value(QStringLiteral("Page size")), QStringLiteral("842 x 595 pts (A4)"));

    const QStringList sheets
        = run(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") })
              .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    // pdftotext ends each page with a form feed. Splitting on it with SkipEmptyParts leaves one
    // entry per page and drops the empty piece after the last.
    QVERIFY(sheets.size() >= 2);
    for (int s = 0; s < 2; ++s) {
        const QStringList lines = sheets[s].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(lines.first().contains(QStringLiteral("Журнал актов медицинского освидетельствования")));
        // The page number is the last line, at its right end.
        QCOMPARE(lines.last().trimmed(), QStringLiteral("%1 из 2").arg(s + 1));
        int widest = 0;
        for (const QString& l : lines)
            widest = qMax(widest, int(l.size()));
        // Counts the leading spaces of the footer line in the -layout output. They must exceed
        // half the widest line, e.g. more than 60 when the widest line is 120 characters, which
        // holds only when the number sits at the right.
        const int indent = int(lines.last().size() - lines.last().trimmed().size());
        QVERIFY2(indent > widest / 2, qPrintable(lines.last()));
    }
    // Each row reads as one line: its number, then the person.
    QStringList rowsRead;
    // Record lines are gathered across both sheets in page order. simplified() collapses the
    // layout's padding to single spaces, so each line reads "n name n". Caption and footer lines
    // lack the Patient text and are skipped.
    for (const QString& sheet : sheets)
        for (const QString& line : sheet.split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("Ёлкина")))
                rowsRead << line.simplified();
    // Exactly 40 lines means no record was lost or split across the page break.
    QCOMPARE(rowsRead.size(), 40);
    for (int i = 0; i < 40; ++i)
        QCOMPARE(rowsRead[i], QStringLiteral("%1 Ёлкина Юлия Щ. %1").arg(i + 1));
}

void TestReportPdf::samePaintingOnARasterPage()
{
    // The preview paints with the same routine: the filled box is black, the picture red, paper untouched.
    const PreparedReport r = act();
    const qreal scale = 2;
    QImage image((r.pages[0].size() * scale).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, r.pages[0], scale);
    painter.end();
    // The printable origin: left margin 20 mm and top margin 10 mm converted to report pixels. The
    // title band starts there.
    const QPointF origin(20 * PixelsPerMm, 10 * PixelsPerMm);
    auto at = [&](qreal x, qreal y) { return QColor(image.pixel((QPointF(x, y) * scale).toPoint())); };
    // Point (20, 150) from the origin is the centre of Box (0 to 40 across, 130 to 170 down), and
    // (80, 150) is the centre of Logo. y 250 lies below the band's height of 200, where only paper
    // should show.
    QCOMPARE(at(origin.x() + 20, origin.y() + 150), QColor(Qt::black));
    QCOMPARE(at(origin.x() + 80, origin.y() + 150), QColor(Qt::red));
    QCOMPARE(at(origin.x() + 20, origin.y() + 250), QColor(Qt::white));
}

// A memo one line high holding three lines' worth of text, in red, with a black memo right below it: where
// the memo keeps its box, its text is cut at the box's edge on the page (painted for preview and print,
// and in the PDF read back by poppler); where it stretches, its lines push the memo below down.
void TestReportPdf::textCutToItsMemo_data()
{
    // bandAttributes goes into the title band's tag and memoAttributes into Tight's tag. cut says
    // whether Tight's text must stop at its 20-pixel box.
    QTest::addColumn<QByteArray>("bandAttributes");
    QTest::addColumn<QByteArray>("memoAttributes");
    QTest::addColumn<bool>("cut");
    QTest::newRow("fixed memo") << QByteArray() << QByteArray() << true;
    QTest::newRow("fixed memo in a stretching band") << QByteArray("Stretched=\"True\"") << QByteArray() << true;
    QTest::newRow("centred") << QByteArray() << QByteArray("VAlign=\"vaCenter\"") << true;
    QTest::newRow("at the bottom") << QByteArray("Stretched=\"True\"") << QByteArray("VAlign=\"vaBottom\"") << true;
    QTest::newRow("stretching memo in a fixed band")
        << QByteArray() << QByteArray("StretchMode=\"smActualHeight\"") << true;
    // Only here do both the band and the memo stretch, so only this row expects the text to grow.
    // A stretching memo in a fixed band is still cut.
    QTest::newRow("stretching memo") << QByteArray("Stretched=\"True\"") << QByteArray("StretchMode=\"smActualHeight\"")
                                     << false;
}

void TestReportPdf::textCutToItsMemo()
{
    QFETCH(QByteArray, bandAttributes);
    QFETCH(QByteArray, memoAttributes);
    QFETCH(bool, cut);
    // Tight spans 20 to 40 down the band, and Below starts at 40, directly under it. An empty
    // attribute only leaves a double space in the tag.
    const QByteArray xml
        = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"4.15\">"
          "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"20\" RightMargin=\"10\" "
          "TopMargin=\"10\" BottomMargin=\"10\"><TfrxReportTitle Name=\"Title\" Top=\"20\" Height=\"100\" "
        + bandAttributes
        + "><TfrxMemoView Name=\"Tight\" Left=\"0\" Top=\"20\" Width=\"200\" Height=\"20\" Font.Name=\"Arial\" "
          "Font.Height=\"-13\" Font.Color=\"255\" "
        + memoAttributes
        + " Text=\"Жалобы: головная боль, тошнота и слабость после бессонной ночи на дежурстве\"/>"
          "<TfrxMemoView Name=\"Below\" Left=\"0\" Top=\"40\" Width=\"200\" Height=\"20\" Font.Name=\"Arial\" "
          "Font.Height=\"-13\" Text=\"Пульс 80\"/></TfrxReportTitle></TfrxReportPage></TfrxReport>";
    Report report;
    QVERIFY2(report.loadFromData(xml), qPrintable(report.errorString()));
    const PreparedReport r = report.prepare();
    QCOMPARE(int(r.pages.size()), 1);
    // The text needs three lines: the layout keeps them all, the painting decides what is seen.
    const QRectF box(20 * PixelsPerMm, 10 * PixelsPerMm + 20, 200, 20);

    // Red ink of the memo below the box's bottom edge, and black ink of the memo below, in report pixels.
    struct Ink
    {
        // A value of -1 marks ink not found. Because box.top() is positive, check fails unless
        // both kinds of ink were seen.
        qreal redBottom = -1;
        qreal blackTop = -1;
    };
    // Scans only the columns under Tight's width, from the top row down. Red is overwritten on
    // each hit, so redBottom ends at the lower edge of the lowest red pixel, while blackTop keeps
    // the first dark pixel only. Rows are divided by scale back to report pixels: at scale 2, a
    // last red row of 79 gives 40.
    auto inkOf = [&](const QImage& image, qreal scale) {
        Ink ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = int(box.left() * scale); x < int(box.right() * scale); ++x) {
                const QColor c(image.pixel(x, y));
                // Loose thresholds accept anti-aliased edges. Red is tested first, so no pixel
                // counts as both.
                if (c.red() > 160 && c.green() < 120 && c.blue() < 120)
                    ink.redBottom = (y + 1) / scale;
                else if (c.red() < 100 && c.green() < 100 && c.blue() < 100 && ink.blackTop < 0)
                    ink.blackTop = y / scale;
            }
        return ink;
    };
    // Both kinds of ink must lie below Tight's top edge. When cut, red may pass the box's bottom
    // by one pixel of smoothing, and black must start at or below that bottom. Otherwise red must
    // run more than one 20-pixel line past the box, and Below's first dark row must lie under the
    // last red row.
    auto check = [&](const Ink& ink, const char* where) {
        QVERIFY2(ink.redBottom > box.top(), where);
        QVERIFY2(ink.blackTop > box.top(), where);
        if (cut) {
            QVERIFY2(ink.redBottom <= box.bottom() + 1,
                     qPrintable(QStringLiteral("%1: the memo's text reaches %2, its box ends at %3")
                                    .arg(QLatin1String(where))
                                    .arg(ink.redBottom)
                                    .arg(box.bottom())));
            QVERIFY2(ink.blackTop >= box.bottom(), where);
        } else {
            // All three lines are seen, and the memo below has moved down under them.
            QVERIFY2(
                ink.redBottom > box.bottom() + 20,
                qPrintable(
                    QStringLiteral("%1: the memo's text ends at %2").arg(QLatin1String(where)).arg(ink.redBottom)));
            QVERIFY2(ink.blackTop > ink.redBottom - 1, where);
        }
    };

    const qreal scale = 2;
    QImage painted((r.pages[0].size() * scale).toSize(), QImage::Format_RGB32);
    painted.fill(Qt::white);
    QPainter painter(&painted);
    paintPage(painter, r.pages[0], scale);
    painter.end();
    check(inkOf(painted, scale), "painted");

    // The print preview records each page as a picture and plays it back on the screen.
    QPicture recorded;
    painter.begin(&recorded);
    paintPage(painter, r.pages[0], scale);
    painter.end();
    QImage previewed((r.pages[0].size() * scale).toSize(), QImage::Format_RGB32);
    previewed.fill(Qt::white);
    painter.begin(&previewed);
    // The picture was recorded at scale 2, so playing it back at 0,0 fills the image just as the
    // direct painting did.
    painter.drawPicture(0, 0, recorded);
    painter.end();
    check(inkOf(previewed, scale), "previewed");

    // Naming the file after the data tag makes each row leave its own PDF and PNG in m_dir.
    const QString pdf = m_dir.filePath(QStringLiteral("cut-%1.pdf").arg(QLatin1String(QTest::currentDataTag())));
    QString error;
    QVERIFY2(exportPdf(r, pdf, &error), qPrintable(error));
    const QString prefix = m_dir.filePath(QStringLiteral("cut-%1").arg(QLatin1String(QTest::currentDataTag())));
    // 192 dpi is twice 96, matching the scale of 2 used above. -singlefile writes the prefix plus
    // ".png" with no page suffix. run's result is ignored here; a failed conversion shows up as a
    // null image below.
    run(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QStringLiteral("192"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
          prefix });
    const QImage rasterised(prefix + QStringLiteral(".png"));
    QVERIFY2(!rasterised.isNull(), "pdftoppm did not rasterise the PDF");
    // Converting to RGB32 makes pixel() read colours the same way as in the painted images.
    check(inkOf(rasterised.convertToFormat(QImage::Format_RGB32), 2), "PDF");
}

QTEST_MAIN(TestReportPdf)
#include "tst_reportpdf.moc"
