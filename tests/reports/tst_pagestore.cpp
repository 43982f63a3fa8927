// The page store of a laid-out report: a long report's pages go to a temporary file and come back equal, the
// pages in memory stay few, and every consumer (exports, printing) gets the same sheets as from memory.
#include "TestEnvironment.h"
#include "output/ReportPainter.h"
#include "reports/Report.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <stdexcept>

using namespace Reports;

namespace {

class ListSource : public ReportDataSource
{
public:
    ListSource(const QString& name, int count)
        : ReportDataSource(name)
        , m_count(count)
    {
    }
    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    bool eof() const override { return m_row >= m_count; }
    bool hasField(const QString& f) const override { return f == QLatin1String("N"); }
    QVariant fieldValue(const QString&) const override { return eof() ? QVariant() : QVariant(m_row); }

private:
    int m_count;
    int m_row = 0;
};

// About ten rows a sheet, each with a text, a line, a box and a barcode (an image with its outline), and the
// page count in the footer, filled in once every sheet exists.
const QByteArray RowsTemplate
    = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"4.15\">"
      "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"20\" RightMargin=\"10\" "
      "TopMargin=\"10\" BottomMargin=\"10\">"
      "<TfrxPageFooter Name=\"PF\" Top=\"900\" Height=\"20\"><TfrxMemoView Name=\"Count\" Width=\"300\" "
      "Height=\"20\" Text=\"Лист [Page#] из [TotalPages#]\"/></TfrxPageFooter>"
      "<TfrxMasterData Name=\"M\" Top=\"100\" Height=\"95\" DataSetName=\"Rows\">"
      "<TfrxMemoView Name=\"R\" Width=\"300\" Height=\"20\" Font.Style=\"1\" Text=\"Акт № [Rows.&#34;N&#34;]\"/>"
      "<TfrxLineView Name=\"Rule\" Left=\"0\" Top=\"25\" Width=\"600\" Height=\"0\" Frame.Typ=\"4\"/>"
      "<TfrxShapeView Name=\"Box\" Left=\"320\" Top=\"0\" Width=\"20\" Height=\"20\" Color=\"255\"/>"
      "<TfrxBarCodeView Name=\"Code\" Left=\"20\" Top=\"30\" Width=\"320\" Height=\"60\" BarType=\"bcCode128\" "
      "Text=\"N[Rows.&#34;N&#34;]\"/>"
      "</TfrxMasterData></TfrxReportPage></TfrxReport>";

PreparedReport prepareRows(int rows)
{
    ListSource source(QStringLiteral("Rows"), rows);
    Report report;
    if (!report.loadFromData(RowsTemplate))
        return PreparedReport();
    report.addDataSource(&source);
    PreparedReport r = report.prepare();
    report.removeDataSource(source.name());
    return r;
}

// Restores the store's limits when the test ends.
struct LowLimits
{
    explicit LowLimits(int spillAfter = 8, int cached = 4, int tail = 2)
        : was(PageStore::setLimits({ spillAfter, cached, tail }))
    {
    }
    ~LowLimits() { PageStore::setLimits(was); }
    PageStore::Limits was;
};

// Every field the store keeps, item by item; the first difference is named.
QString difference(const PreparedPage& a, const PreparedPage& b)
{
    if (a.widthMm != b.widthMm || a.heightMm != b.heightMm)
        return QStringLiteral("sheet size");
    if (a.items.size() != b.items.size())
        return QStringLiteral("item count %1 / %2").arg(a.items.size()).arg(b.items.size());
    for (size_t n = 0; n < a.items.size(); ++n) {
        const PreparedItem& x = a.items[n];
        const PreparedItem& y = b.items[n];
        const auto field
            = [n](const char* name) { return QStringLiteral("item %1: %2").arg(n).arg(QLatin1String(name)); };
        if (x.kind != y.kind)
            return field("kind");
        if (x.objectName != y.objectName || x.band != y.band || x.running != y.running)
            return field("origin");
        if (x.rect != y.rect || x.clip != y.clip || x.origin != y.origin || x.rotation != y.rotation)
            return field("place");
        if (x.text != y.text || x.font != y.font || x.alignment != y.alignment || x.justify != y.justify
            || x.wrap != y.wrap)
            return field("text");
        if (x.penColor != y.penColor || x.penWidth != y.penWidth || x.penStyle != y.penStyle || x.fill != y.fill
            || x.radius != y.radius || x.line != y.line || x.polygon != y.polygon)
            return field("shape");
        if (x.image != y.image || x.image.format() != y.image.format())
            return field("image");
        if (x.outline != y.outline || x.outline.fillRule() != y.outline.fillRule() || x.outlineSize != y.outlineSize)
            return field("outline");
    }
    return QString();
}

// A page with one item of each kind, every field set away from its default; seed makes pages differ.
PreparedPage everyKind(int seed)
{
    PreparedPage page;
    page.widthMm = 297;
    page.heightMm = 210 + seed % 3;
    PreparedItem text;
    text.objectName = QStringLiteral("Memo%1").arg(seed);
    text.band = seed;
    text.running = PreparedItem::Running::SheetFooter;
    text.rect = QRectF(1.25, 2.5 + seed, 300.125, 20);
    text.text = QStringLiteral("Лист %1 — «ёж»").arg(seed);
    text.font.name = QStringLiteral("Times New Roman");
    text.font.pixelSize = 17;
    text.font.style = FontSpec::Bold | FontSpec::Underline;
    text.font.color = QColor(10, 20, 30);
    text.font.charset = 204;
    text.alignment = Qt::AlignRight | Qt::AlignVCenter;
    text.justify = true;
    text.wrap = PreparedItem::WrappedInWord;
    text.rotation = 90;
    text.origin = QPointF(3.5, 4.75);
    text.clip = QRectF(0, 0, 100, 50);
    page.items.push_back(text);

    PreparedItem line;
    line.kind = PreparedItem::Kind::Line;
    line.penColor = Qt::red;
    line.penWidth = 2.5;
    line.penStyle = LineStyle::DashDot;
    line.line = QLineF(0, 1, 200.5, 1);
    page.items.push_back(line);

    PreparedItem shape;
    shape.kind = PreparedItem::Kind::Polygon;
    shape.fill = QColor(1, 2, 3, 128);
    shape.radius = 4;
    shape.polygon = QPolygonF({ QPointF(0, 0), QPointF(10, seed), QPointF(5, 20.5) });
    page.items.push_back(shape);

    // Pictures in the formats the layout hands on: colour with alpha, indexed, one bit a pixel.
    const QImage::Format formats[]
        = { QImage::Format_ARGB32_Premultiplied, QImage::Format_Indexed8, QImage::Format_Mono };
    for (const QImage::Format format : formats) {
        PreparedItem picture;
        picture.kind = PreparedItem::Kind::Image;
        picture.rect = QRectF(10, 10, 37, 23);
        QImage image(37, 23, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setBrush(QColor(200, 30, 60, 180));
        p.drawEllipse(QRect(2, 2, 30 - seed % 5, 18));
        p.end();
        picture.image = image.convertToFormat(format);
        picture.image.setDotsPerMeterX(3780);
        QPainterPath outline;
        outline.setFillRule(Qt::WindingFill);
        outline.addRect(0, 0, 3, 60);
        outline.addEllipse(QRectF(5, 5, 10.5, 20));
        outline.cubicTo(1, 2, 3, 4, 5, seed);
        picture.outline = outline;
        picture.outlineSize = QSizeF(37, 23);
        page.items.push_back(picture);
    }
    return page;
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList pageFiles()
{
    return QDir(QDir::tempPath()).entryList({ QStringLiteral("zelkavo-pages-*") }, QDir::Files);
}

} // namespace

class TestPageStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::setUp(); }

    void pagesComeBackEqual();
    void copiesAndChanges();
    void longReportSpillsAndStaysEqual();
    void shortReportStaysInMemory();
};

// Pages written out and read back in any order are the pages stored, and only a few are in memory at once.
void TestPageStore::pagesComeBackEqual()
{
    const PreparedPage sample = everyKind(7);
    QCOMPARE(difference(deserializePage(serializePage(sample)), sample), QString());
    QVERIFY(!difference(everyKind(8), sample).isEmpty()); // the comparison tells pages apart

    const QStringList filesBefore = pageFiles();
    {
        LowLimits low;
        const int before = PageCount::alive();
        PageCount::resetMost();
        PageStore store;
        const int count = 300;
        for (int i = 0; i < count; ++i)
            store.push_back(everyKind(i));
        QVERIFY(store.spilled());
        QCOMPARE(int(store.size()), count);

        // The file is the owner's alone while the store lives (where the system allows, it has no name at all).
        for (const QString& f : pageFiles()) {
            if (filesBefore.contains(f))
                continue;
            const QFileInfo info(QDir(QDir::tempPath()).filePath(f));
            QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                     QFile::Permissions());
        }

        for (int i = 0; i < count; ++i)
            QCOMPARE(difference(store[size_t(i)], everyKind(i)), QString());
        for (int i = count - 1; i >= 0; i -= 7)
            QCOMPARE(difference(store.at(size_t(i)), everyKind(i)), QString());
        int n = 0;
        for (const PreparedPage& page : store)
            QCOMPARE(difference(page, everyKind(n++)), QString());
        QCOMPARE(n, count);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.at(size_t(count)));

        // 8 before spilling, then 4 cached and 2 at the tail; a few made for the comparisons.
        QVERIFY2(PageCount::most() - before <= 12, qPrintable(QString::number(PageCount::most() - before)));
    }
    QCOMPARE(pageFiles(), filesBefore); // the file went with the store
}

// Copies share the pages until one changes; a changed page on file is written again and read back changed.
void TestPageStore::copiesAndChanges()
{
    LowLimits low;
    PageStore store;
    for (int i = 0; i < 40; ++i)
        store.push_back(everyKind(i));
    const PageStore copy = store;
    store.edit(3).items.front().text = QStringLiteral("изменено");
    store.edit(30).items.front().text = QStringLiteral("тоже");
    for (int i = 10; i < 40; ++i) // the changed pages leave memory
        (void)store[size_t(i)];
    QCOMPARE(store[3].items.front().text, QStringLiteral("изменено"));
    QCOMPARE(store[30].items.front().text, QStringLiteral("тоже"));
    QCOMPARE(difference(copy[3], everyKind(3)), QString());
    QCOMPARE(difference(copy[30], everyKind(30)), QString());

    // A longer text than the page had on file goes elsewhere in it; the neighbours stay as they were.
    store.edit(4).items.front().text = QString(5000, QLatin1Char('x'));
    for (int i = 10; i < 40; ++i)
        (void)store[size_t(i)];
    QCOMPARE(store[4].items.front().text.size(), 5000);
    QCOMPARE(difference(store[5], everyKind(5)), QString());

    // Pushing a page of the store itself copies it before anything leaves memory.
    store.push_back(store[0]);
    QCOMPARE(difference(store.back(), everyKind(0)), QString());
    store.resize(2);
    QCOMPARE(int(store.size()), 2);
    QCOMPARE(difference(store[1], everyKind(1)), QString());
    QCOMPARE(int(copy.size()), 40);

    // A sheet's size is known whether the page is in memory or on file, and follows a change.
    PageStore sheets;
    for (int i = 0; i < 40; ++i) {
        PreparedPage page;
        page.widthMm = 100 + i;
        page.heightMm = 200;
        sheets.push_back(std::move(page));
    }
    QVERIFY(sheets.spilled());
    sheets.edit(3).widthMm = 297;
    for (int i = 10; i < 40; ++i) // page 3 leaves memory again
        (void)sheets[size_t(i)];
    for (int i = 0; i < 40; ++i)
        QCOMPARE(sheets.sheetSize(size_t(i)), QSizeF((i == 3 ? 297 : 100 + i) * PixelsPerMm, 200 * PixelsPerMm));
}

// A report of a few hundred sheets laid out with pages written out equals the one held in memory, sheet by
// sheet and in its PDF, while the sheets in memory stay few.
void TestPageStore::longReportSpillsAndStaysEqual()
{
    const int rows = 2500;
    PreparedReport whole;
    {
        LowLimits never(std::numeric_limits<int>::max());
        whole = prepareRows(rows);
    }
    QVERIFY(!whole.pages.empty());
    QVERIFY2(whole.pages.size() >= 200, qPrintable(QString::number(whole.pages.size())));
    QVERIFY(!whole.pages.spilled());

    LowLimits low;
    const int before = PageCount::alive();
    PageCount::resetMost();
    const PreparedReport spilled = prepareRows(rows);
    QVERIFY(spilled.pages.spilled());
    // Laying out holds one store at a time, or the counting one and the printing one: a few dozen pages, not
    // the hundreds of the report.
    QVERIFY2(PageCount::most() - before <= 30, qPrintable(QString::number(PageCount::most() - before)));

    QCOMPARE(spilled.pages.size(), whole.pages.size());
    const QString last = QStringLiteral("Лист %1 из %1").arg(whole.pages.size());
    bool sawLast = false, sawBarcode = false;
    for (size_t p = 0; p < whole.pages.size(); ++p) {
        const PreparedPage& page = spilled.pages[p];
        QVERIFY2(difference(page, whole.pages[p]).isEmpty(),
                 qPrintable(QStringLiteral("sheet %1: %2").arg(p + 1).arg(difference(page, whole.pages[p]))));
        for (const PreparedItem& item : page.items) {
            sawLast = sawLast || item.text == last;
            sawBarcode = sawBarcode || (item.kind == PreparedItem::Kind::Image && !item.outline.isEmpty());
        }
    }
    QVERIFY(sawLast); // the page count filled in on sheets already written out
    QVERIFY(sawBarcode);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString a = dir.filePath(QStringLiteral("whole.pdf")), b = dir.filePath(QStringLiteral("spilled.pdf"));
    QString error;
    QVERIFY2(exportPdf(whole, a, &error), qPrintable(error));
    QVERIFY2(exportPdf(spilled, b, &error), qPrintable(error));
    const QString textA = run(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), a, QStringLiteral("-") });
    const QString textB = run(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), b, QStringLiteral("-") });
    QVERIFY(textA.contains(last));
    QCOMPARE(textB, textA);
    QCOMPARE(int(textB.count(QLatin1Char('\f'))), int(whole.pages.size()));
}

// An act's one or two sheets never leave memory, whatever the limits.
void TestPageStore::shortReportStaysInMemory()
{
    const PreparedReport act = prepareRows(15);
    QCOMPARE(int(act.pages.size()), 2);
    QVERIFY(!act.pages.spilled());
    LowLimits low;
    const QStringList filesBefore = pageFiles();
    const PreparedReport again = prepareRows(15);
    QVERIFY(!again.pages.spilled());
    QCOMPARE(pageFiles(), filesBefore);
    const PreparedPage* first = &again.pages[0];
    for (const PreparedPage& page : again.pages)
        (void)page;
    QCOMPARE(&again.pages[0], first); // references stay put as in a vector
}

QTEST_MAIN(TestPageStore)
#include "tst_pagestore.moc"
