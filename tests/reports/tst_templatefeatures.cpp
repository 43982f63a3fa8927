// Forms clinics bring from their previous program: forms that inherit a base form from their folder, frames
// with a line of their own on each side, memos that fit their text or give up the room of an empty one, pages
// that go on where the previous one ended, and lists in columns. Positions are report pixels (1/96 inch) from
// the sheet's corner.
#include "TestEnvironment.h"
#include "reports/Report.h"
#include "reports/output/ReportPainter.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace Reports;

namespace {

// Mm converts millimetres to report pixels. At 96 pixels per inch one millimetre is 96 / 25.4 ≈
// 3.78 px, so a 10 mm margin lies about 37.8 px from the sheet's edge.
constexpr qreal Mm = PixelsPerMm;

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// Compares the two values as qreal within an absolute 0.01. On failure the message shows the
// expression's text, its value and the expected value. It expands to QVERIFY2, so a failure
// returns from the calling test function.
#define COMPARE_NEAR(actual, expected)                                                                                 \
    QVERIFY2(                                                                                                          \
        qAbs(qreal(actual) - qreal(expected)) < 0.01,                                                                  \
        qPrintable(QStringLiteral("%1 is %2, expected %3").arg(QLatin1String(#actual)).arg(actual).arg(expected)))

// Sheets 210 mm wide and paperHeight mm tall, with 10 mm margins unless told.
QByteArray report(const QByteArray& pages)
{
    // Wraps the page elements in a TfrxReport root. The declaration names utf-8, so the Cyrillic
    // texts in the pages are passed as UTF-8 bytes.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"4.15\">" + pages + "</TfrxReport>";
}
// Margins are passed as strings so that fractional values such as "25.4" reach the template as
// written. attrs is spliced into the page element's attribute list, letting a test add Columns or
// PrintOnPreviousPage.
QByteArray page(const QByteArray& bands, const QByteArray& attrs = QByteArray(), int paperHeight = 297,
                const QByteArray& name = "Page1", const QByteArray& leftMargin = "10",
                const QByteArray& topMargin = "10")
{
    return "<TfrxReportPage Name=\"" + name + "\" PaperWidth=\"210\" PaperHeight=\"" + QByteArray::number(paperHeight)
        + "\" LeftMargin=\"" + leftMargin + "\" RightMargin=\"10\" TopMargin=\"" + topMargin + "\" BottomMargin=\"10\" "
        + attrs + ">" + bands + "</TfrxReportPage>";
}

// Collects pointers into p.items in drawing order; they stay valid only while that PreparedPage
// lives.
std::vector<const PreparedItem*> items(const PreparedPage& p, const QString& object,
                                       PreparedItem::Kind kind = PreparedItem::Kind::Text)
{
    std::vector<const PreparedItem*> out;
    for (const PreparedItem& i : p.items)
        if (i.kind == kind && i.objectName == object)
            out.push_back(&i);
    return out;
}

// Returns null when the object made no text on the page, so each caller that dereferences the
// result relies on the object having printed.
const PreparedItem* firstText(const PreparedPage& p, const QString& object)
{
    const auto all = items(p, object);
    return all.empty() ? nullptr : all.front();
}

// A data source over a fixed list of rows. first resets to row 0, next only advances, and eof is
// true once the index passes the last row, so an empty list is at eof from the start. hasField
// looks only at the first row's keys, and fieldValue returns an invalid QVariant at eof.
class ListSource : public ReportDataSource
{
public:
    ListSource(const QString& name, QList<QVariantMap> rows)
        : ReportDataSource(name)
        , m_rows(std::move(rows))
    {
    }
    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    bool eof() const override { return m_row >= m_rows.size(); }
    bool hasField(const QString& f) const override { return !m_rows.isEmpty() && m_rows[0].contains(f); }
    QVariant fieldValue(const QString& f) const override { return eof() ? QVariant() : m_rows[m_row].value(f); }

private:
    QList<QVariantMap> m_rows;
    int m_row = 0;
};

// Builds n rows whose one field holds 1 to n, e.g. n = 3 gives {N: 1}, {N: 2}, {N: 3}; n ≤ 0 gives
// no rows.
QList<QVariantMap> numberedRows(int n, const QString& field = QStringLiteral("N"))
{
    QList<QVariantMap> rows;
    for (int i = 1; i <= n; ++i)
        rows.append({ { field, i } });
    return rows;
}

// A template that fails to load aborts the whole test run through qFatal with the loader's
// message. The Report lives only for this call; the source is attached only when given, and the
// prepared pages are returned by value.
PreparedReport prepared(const QByteArray& xml, ReportDataSource* source = nullptr)
{
    Report r;
    if (!r.loadFromData(xml))
        qFatal("template not loaded: %s", qPrintable(r.errorString()));
    if (source)
        r.addDataSource(source);
    return r.prepare();
}

// The base form a clinic's act form inherits, and forms that inherit it.
QByteArray baseForm(const QByteArray& sign)
{
    // The base has one title band 40 px tall holding Org at top 0 and Sign at top 20, each 200 px
    // wide, on a page with a 20 mm left margin. sign becomes Sign's text, so a test can tell which
    // base file was used.
    return report(page("<TfrxReportTitle Name=\"Title\" Top=\"20\" Height=\"40\">"
                       "<TfrxMemoView Name=\"Org\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" Text=\"База\"/>"
                       "<TfrxMemoView Name=\"Sign\" Left=\"0\" Top=\"20\" Width=\"200\" Height=\"20\" Text=\""
                           + sign + "\"/></TfrxReportTitle>",
                       QByteArray(), 297, "Page1", "20"));
}
// nested: elements nested inside the memo the child adds, each inside the one before; the memo itself lies
// three levels below the root element.
QByteArray childForm(const QByteArray& parent, const QByteArray& org, int nested = 0)
{
    // The child sets the page's left margin to 15 mm, the title's height to 60 px and Org's text.
    // It also changes a Ghost object the base lacks, adds the Extra memo at top 40 in the title
    // and adds a Summary band. With nested = 61 the deepest Item lies 3 + 61 = 64 levels below the
    // root.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><inherited Version=\"4.15\" ParentReport=\"" + parent
        + "\"><inherited Name=\"Page1\" LeftMargin=\"15\"><inherited Name=\"Title\" Height=\"60\">"
          "<inherited Name=\"Org\" Text=\""
        + org
        + "\"/><inherited Name=\"Ghost\" Text=\"x\"/><TfrxMemoView Name=\"Extra\" Left=\"0\" Top=\"40\" Width=\"100\" "
          "Height=\"20\" Text=\"Ещё\">"
        + QByteArray("<Item>").repeated(nested) + QByteArray("</Item>").repeated(nested)
        + "</TfrxMemoView>"
          "</inherited><TfrxReportSummary Name=\"Summary\" Top=\"200\" Height=\"20\"/></inherited></inherited>";
}

// How each side of a frame is drawn: its colour (invalid: not drawn), width and style.
struct SidePen
{
    QColor color;
    qreal width = 0;
    LineStyle style = LineStyle::Solid;
};

} // namespace

class TestTemplateFeatures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void inheritedForms_data();
    void inheritedForms();
    void perSideFrames_data();
    void perSideFrames();
    void autoWidth_data();
    void autoWidth();
    void canShrink_data();
    void canShrink();
    void printOnPreviousPage_data();
    void printOnPreviousPage();
    void pageColumns_data();
    void pageColumns();
    void bandColumns_data();
    void bandColumns();
};

void TestTemplateFeatures::initTestCase()
{
    TestEnvironment::setUp();
}

void TestTemplateFeatures::inheritedForms_data()
{
    QTest::addColumn<QStringList>("names"); // files in the folder, "forms/x" in a folder below it
    QTest::addColumn<QByteArrayList>("contents");
    QTest::addColumn<QString>("load");
    QTest::addColumn<QString>("error"); // empty: loads
    QTest::addColumn<QString>("org");
    QTest::addColumn<QString>("sign");

    // L0 is the base and each of L1 to L20 inherits the one before, so loading L20 walks a chain
    // of 21 forms; that row expects an error mentioning levels.
    QByteArrayList deep{ baseForm("Подпись") };
    QStringList deepNames{ u("L0.fr3") };
    for (int i = 1; i <= 20; ++i) {
        deepNames << QStringLiteral("L%1.fr3").arg(i);
        deep << childForm("L" + QByteArray::number(i - 1) + ".fr3", "Уровень");
    }
    // Adds one row; names and contents pair by position, and an empty error means the form must
    // load with the given Org and Sign texts.
    auto row = [](const char* name, std::initializer_list<const char*> names, const QByteArrayList& contents,
                  const char* load, const char* error, const char* org = "", const char* sign = "") {
        QStringList n;
        for (const char* f : names)
            n << u(f);
        QTest::newRow(name) << n << contents << u(load) << u(error) << u(org) << u(sign);
    };
    // The named folder does not exist, yet the row expects the parent beside the child to be
    // found, so only the file name part of the reference matters.
    row("parent beside the child, named by a Windows path", { "Base.fr3", "Child.fr3" },
        { baseForm("Подпись"), childForm("C:\\Формы\\Base.fr3", "Клиника") }, "Child.fr3", "", "Клиника", "Подпись");
    row("parent named in another letter case", { "BASE.FR3", "Child.fr3" },
        { baseForm("Подпись"), childForm("base.fr3", "К") }, "Child.fr3", "", "К", "Подпись");
    // Two files differ only in case: the exact name wins here ("Точное"). The next row has no
    // exact match, so loading fails with an error naming the reference as written.
    row("the exact name before another case", { "Base.fr3", "BASE.fr3", "Child.fr3" },
        { baseForm("Точное"), baseForm("Другое"), childForm("Base.fr3", "К") }, "Child.fr3", "", "К", "Точное");
    row("two parents differing only in case", { "Base.fr3", "BASE.fr3", "Child.fr3" },
        { baseForm("Точное"), baseForm("Другое"), childForm("base.FR3", "К") }, "Child.fr3", "base.FR3");
    row("chain of three", { "Base.fr3", "Mid.fr3", "Child.fr3" },
        { baseForm("Подпись"), childForm("Base.fr3", "Середина"),
          "<inherited ParentReport=\"Mid.fr3\"><inherited Name=\"Page1\"><inherited Name=\"Title\">"
          "<inherited Name=\"Sign\" Text=\"Третий\"/></inherited></inherited></inherited>" },
        "Child.fr3", "", "Середина", "Третий");
    row("missing parent", { "Child.fr3" }, { childForm("Base.fr3", "К") }, "Child.fr3", "Base.fr3");
    // The reference climbs out of the child's folder to a parent that exists, and the row still
    // expects loading to fail with that name.
    row("parent only outside the child's folder", { "Base.fr3", "forms/Child.fr3" },
        { baseForm("Подпись"), childForm("..\\Base.fr3", "К") }, "forms/Child.fr3", "Base.fr3");
    row("parent is not a template", { "Base.fr3", "Child.fr3" }, { "[Form4]\r\nLeft=1", childForm("Base.fr3", "К") },
        "Child.fr3", "Base.fr3");
    row("inherits itself", { "Child.fr3" }, { childForm("Child.fr3", "К") }, "Child.fr3", "Child.fr3");
    // A and B inherit each other; B names A in lower case, so the loop is found through a
    // case-insensitive match and reported with A's file name.
    row("two forms inheriting each other", { "A.fr3", "B.fr3" }, { childForm("B.fr3", "К"), childForm("a.fr3", "К") },
        "A.fr3", "A.fr3");
    QTest::newRow("chain too deep") << deepNames << deep << u("L20.fr3") << u("levels") << QString() << QString();
    // Elements may nest 64 levels below the root; deeper ones are refused before anything walks them.
    const QStringList nestedNames{ u("Base.fr3"), u("Child.fr3") };
    QTest::newRow("elements nested at the limit")
        << nestedNames << QByteArrayList{ baseForm("Подпись"), childForm("Base.fr3", "К", 61) } << u("Child.fr3")
        << QString() << u("К") << u("Подпись");
    QTest::newRow("elements nested past the limit")
        << nestedNames << QByteArrayList{ baseForm("Подпись"), childForm("Base.fr3", "К", 62) } << u("Child.fr3")
        << u("elements nested deeper than 64 levels") << QString() << QString();
    QTest::newRow("elements nested 100000 levels")
        << nestedNames << QByteArrayList{ baseForm("Подпись"), childForm("Base.fr3", "К", 100000) } << u("Child.fr3")
        << u("elements nested deeper than 64 levels") << QString() << QString();
    // Here the parent itself is nested 100000 levels deep, so the depth limit must apply to a
    // parent read during loading, not only to the file named in the load call.
    QTest::newRow("parent nested 100000 levels")
        << nestedNames
        << QByteArrayList{ childForm("Base.fr3", "К", 100000)
                               .replace("<inherited Version=\"4.15\" ParentReport=\"Base.fr3\">", "<TfrxReport>"),
                           childForm("Base.fr3", "К") }
        << u("Child.fr3") << u("elements nested deeper than 64 levels") << QString() << QString();
}

void TestTemplateFeatures::inheritedForms()
{
    QFETCH(QStringList, names);
    QFETCH(QByteArrayList, contents);
    QFETCH(QString, load);
    QFETCH(QString, error);
    QFETCH(QString, org);
    QFETCH(QString, sign);
    QTemporaryDir dir;
    // The forms subfolder holds the rows whose child lives one level below the folder with its
    // parent.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("forms")));
    for (int i = 0; i < names.size(); ++i) {
        QFile f(dir.filePath(names[i]));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents[i]);
    }
    Report r;
    const bool loaded = r.loadFromFile(dir.filePath(load));
    if (!error.isEmpty()) {
        QVERIFY(!loaded);
        QVERIFY2(r.errorString().contains(error), qPrintable(r.errorString()));
        return;
    }
    QVERIFY2(loaded, qPrintable(r.errorString()));
    // In every loading row the child's level sets the margin, title height, Org and Extra, so
    // these expectations also hold for the chain of three, whose last form replaces only Sign.
    const Template& t = r.reportTemplate();
    QCOMPARE(t.findObject(QStringLiteral("Org"))->text, org);
    QCOMPARE(t.findObject(QStringLiteral("Org"))->geometry.width(), 200.0); // the parent's, not overridden
    QCOMPARE(t.findObject(QStringLiteral("Sign"))->text, sign);
    QCOMPARE(t.findBand(QStringLiteral("Title"))->height, 60.0);
    QCOMPARE(t.findBand(QStringLiteral("Title"))->objects.size(), size_t(3)); // Extra joined Org and Sign
    QVERIFY(t.findBand(QStringLiteral("Summary")));
    QCOMPARE(t.pages.size(), size_t(1));
    QVERIFY(!t.hasObject(QStringLiteral("Ghost"))); // changes to what the parent does not have: told, not made
    QVERIFY(t.notes.contains(QStringLiteral("Ghost: inherited object not found in the parent template")));

    const PreparedPage p = r.prepare().pages.at(0);
    // The title lands at the top margin, and text sits 2 px right of and 1 px below its memo's
    // box. Org's text therefore starts at 15 mm ≈ 56.7 px + 2, and Extra's top is 37.8 + 40 + 1 ≈
    // 78.8 px.
    COMPARE_NEAR(firstText(p, QStringLiteral("Org"))->rect.left(), 15 * Mm + 2); // the child's margin
    COMPARE_NEAR(firstText(p, QStringLiteral("Extra"))->rect.top(), 10 * Mm + 40 + 1);
    QCOMPARE(firstText(p, QStringLiteral("Org"))->text, org);
}

void TestTemplateFeatures::perSideFrames_data()
{
    // Sides in the order left, top, right, bottom; no colour: not drawn.
    QTest::addColumn<QByteArray>("frame");
    // colors and widths give the sides in the order left, top, right, bottom; topStyle is checked
    // only when the top side is drawn.
    QTest::addColumn<QList<QColor>>("colors");
    QTest::addColumn<QList<double>>("widths");
    QTest::addColumn<int>("topStyle");
    // none is an invalid QColor, standing for a side that is not drawn.
    const QColor k(Qt::black), none;
    QTest::newRow("one frame for all sides") << QByteArray("Frame.Typ=\"15\"") << QList<QColor>{ k, k, k, k }
                                             << QList<double>{ 1, 1, 1, 1 } << int(LineStyle::Solid);
    QTest::newRow("left line red and wide")
        << QByteArray("Frame.Typ=\"15\" Frame.LeftLine.Color=\"255\" Frame.LeftLine.Width=\"4\"")
        << QList<QColor>{ Qt::red, k, k, k } << QList<double>{ 4, 1, 1, 1 } << int(LineStyle::Solid);
    // Frame.Width sets all four widths to 2; the bottom colour and the top style each change only
    // their own side.
    QTest::newRow("bottom blue, top dashed")
        << QByteArray("Frame.Typ=\"15\" Frame.Width=\"2\" Frame.BottomLine.Color=\"16711680\" "
                      "Frame.TopLine.Style=\"fsDash\"")
        << QList<QColor>{ k, k, k, Qt::blue } << QList<double>{ 2, 2, 2, 2 } << int(LineStyle::Dash);
    // The row expects only the left side for this Frame.Typ value; a colour given to the right
    // side does not make that side drawn.
    QTest::newRow("a side outside Frame.Typ stays undrawn")
        << QByteArray("Frame.Typ=\"1\" Frame.RightLine.Color=\"255\"") << QList<QColor>{ k, none, none, none }
        << QList<double>{ 1, 0, 0, 0 } << int(LineStyle::Solid);
    // The common colour in this row leaves the sides undrawn, except the left side, which has a
    // colour of its own.
    QTest::newRow("no common colour, one side coloured")
        << QByteArray("Frame.Typ=\"15\" Frame.Color=\"536870911\" Frame.LeftLine.Color=\"65280\"")
        << QList<QColor>{ Qt::green, none, none, none } << QList<double>{ 1, 0, 0, 0 } << int(LineStyle::Solid);
    // The right width is written with a decimal comma, "3,0", and is expected to read as 3.
    QTest::newRow("one side without colour")
        << QByteArray("Frame.Typ=\"15\" Frame.TopLine.Color=\"536870911\" Frame.RightLine.Width=\"3,0\"")
        << QList<QColor>{ k, none, k, k } << QList<double>{ 1, 0, 3, 1 } << int(LineStyle::Solid);
}

void TestTemplateFeatures::perSideFrames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QList<QColor>, colors);
    QFETCH(QList<double>, widths);
    QFETCH(int, topStyle);
    // 25.4 mm margins put the box on whole pixels: its lines can be read off the painted sheet.
    const PreparedReport r = prepared(report(
        page("<TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"100\"><TfrxMemoView Name=\"Box\" Left=\"10\" Top=\"10\" "
             "Width=\"100\" Height=\"60\" "
                 + frame + " Text=\"\"/></TfrxReportTitle>",
             QByteArray(), 297, "Page1", "25.4", "25.4")));
    const PreparedPage& p = r.pages.at(0);
    // With 25.4 mm = 96 px margins and the memo at Left 10, Top 10 in a title at the top margin,
    // the box starts at 106 px on both axes and is 100 × 60 px.
    const QRectF box(106, 106, 100, 60);
    // The laid-out frame: one box when all sides are alike, else a line per side.
    SidePen drawn[4];
    // drawn starts with invalid colours. A Rect item sets all four sides at once, and each Line is
    // matched to the side it lies on. A side set twice, by the box and by its own line, or by two
    // lines, fails the check below.
    for (const PreparedItem* i : items(p, QStringLiteral("Box"), PreparedItem::Kind::Rect)) {
        QCOMPARE(i->rect, box);
        for (SidePen& s : drawn)
            s = { i->penColor, i->penWidth, i->penStyle };
    }
    for (const PreparedItem* i : items(p, QStringLiteral("Box"), PreparedItem::Kind::Line)) {
        const QLineF l = i->line;
        int side = -1;
        // Equal x marks a vertical line, which must be the left or right side; equal y marks a
        // horizontal one, top or bottom. Any other line leaves side at -1 and fails.
        if (l.x1() == l.x2())
            side = qFuzzyCompare(l.x1(), box.left()) ? 0 : qFuzzyCompare(l.x1(), box.right()) ? 2 : -1;
        else if (l.y1() == l.y2())
            side = qFuzzyCompare(l.y1(), box.top()) ? 1 : qFuzzyCompare(l.y1(), box.bottom()) ? 3 : -1;
        QVERIFY2(side >= 0, "a frame line lies on a side of the box");
        QVERIFY2(!drawn[side].color.isValid(), "each side is drawn once");
        drawn[side] = { i->penColor, i->penWidth, i->penStyle };
    }
    for (int s = 0; s < 4; ++s) {
        QCOMPARE(drawn[s].color.isValid(), colors[s].isValid());
        if (!colors[s].isValid())
            continue;
        QCOMPARE(drawn[s].color, colors[s]);
        COMPARE_NEAR(drawn[s].width, widths[s]);
    }
    // An undrawn top keeps SidePen's default Solid style, so the comparison falls back to Solid.
    QCOMPARE(int(drawn[1].style), colors[1].isValid() ? topStyle : int(LineStyle::Solid));

    // The painted sheet: each side's colour in the middle of that side, white where none is drawn.
    const qreal scale = 2;
    // The page is painted at twice its size on a white image, so a page point p is read from pixel
    // 2p.
    QImage image((p.size() * scale).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, p, scale);
    painter.end();
    auto at = [&](QPointF pt) { return QColor(image.pixel((pt * scale).toPoint())); };
    const QPointF middles[4] = { QPointF(box.left(), box.center().y()), QPointF(box.center().x(), box.top()),
                                 QPointF(box.right(), box.center().y()), QPointF(box.center().x(), box.bottom()) };
    // Each side is sampled at its middle. The 4 px left line is also probed 4 / 2 − 0.5 = 1.5 px
    // outside the side, where a line painted centred on the side still has ink.
    for (int s = 0; s < 4; ++s) {
        if (s == 1 && topStyle != int(LineStyle::Solid))
            continue; // a dash may leave the middle blank
        QCOMPARE(at(middles[s]), colors[s].isValid() ? colors[s] : QColor(Qt::white));
    }
    // A wide line is wide on paper too: half its width out from the side.
    if (widths[0] >= 4)
        QCOMPARE(at(middles[0] - QPointF(widths[0] / 2 - 0.5, 0)), colors[0]);
    // The top edge is sampled every 0.5 px from 5 px inside each corner; a dashed line must leave
    // both inked and white samples there.
    if (topStyle == int(LineStyle::Dash)) {
        int inked = 0, blank = 0;
        for (qreal x = box.left() + 5; x < box.right() - 5; x += 0.5)
            (at(QPointF(x, box.top())) == QColor(Qt::white) ? blank : inked)++;
        QVERIFY(inked > 0 && blank > 0);
    }
}

void TestTemplateFeatures::autoWidth_data()
{
    QTest::addColumn<QByteArray>("hAlign");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("widest"); // the line the width is measured by
    QTest::addColumn<int>("kept"); // the edge that stays: 0 left, 1 centre, 2 right
    QTest::newRow("short text, left") << QByteArray("haLeft") << u("Иванов") << u("Иванов") << 0;
    QTest::newRow("short text, right") << QByteArray("haRight") << u("Иванов") << u("Иванов") << 2;
    QTest::newRow("short text, centred") << QByteArray("haCenter") << u("Иванов") << u("Иванов") << 1;
    const QString wide = QStringLiteral("Медицинское освидетельствование на состояние опьянения проведено полностью");
    QTest::newRow("text wider than the memo grows it") << QByteArray("haLeft") << wide << wide << 0;
    // The CR LF breaks are written as &#13;&#10; entities in the attribute, so the memo gets three
    // lines, and its width follows the longest one.
    QTest::newRow("several lines: the widest")
        << QByteArray("haLeft") << u("а\r\nбольше букв\r\nб") << u("больше букв") << 0;
    // Empty text: the expected width is only the 4 px of gaps.
    QTest::newRow("empty") << QByteArray("haLeft") << QString() << QString() << 0;
}

void TestTemplateFeatures::autoWidth()
{
    QFETCH(QByteArray, hAlign);
    QFETCH(QString, text);
    QFETCH(QString, widest);
    QFETCH(int, kept);
    const PreparedReport r = prepared(report(
        page("<TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"60\"><TfrxMemoView Name=\"Fit\" Left=\"100\" Top=\"0\" "
             "Width=\"300\" Height=\"60\" AutoWidth=\"True\" WordWrap=\"False\" Frame.Typ=\"15\" HAlign=\""
             + hAlign + "\" Text=\"" + text.toUtf8().replace("\r\n", "&#13;&#10;") + "\"/></TfrxReportTitle>")));
    const PreparedPage& p = r.pages.at(0);
    const auto frames = items(p, QStringLiteral("Fit"), PreparedItem::Kind::Rect);
    QCOMPARE(int(frames.size()), 1);
    const QRectF f = frames.front()->rect;
    // The expected width is the advance of the widest line in the default font plus a 2 px gap on
    // each side, compared within 0.5 px.
    const qreal expected = QFontMetricsF(toQFont(FontSpec())).horizontalAdvance(widest) + 4; // GapX both sides
    QVERIFY2(qAbs(f.width() - expected) < 0.5,
             qPrintable(QStringLiteral("width %1, expected %2").arg(f.width()).arg(expected)));
    // The memo's designed left edge is 10 mm + 100 ≈ 137.8 px; with width 300 its centre is at
    // +150 and its right edge at +300. Whichever edge the alignment keeps must stay put while the
    // width changes.
    const qreal left = 10 * Mm + 100;
    if (kept == 0)
        COMPARE_NEAR(f.left(), left);
    else if (kept == 1)
        COMPARE_NEAR(f.center().x(), left + 150);
    else
        COMPARE_NEAR(f.right(), left + 300);
    // A text item may carry a clip; an empty clip, or one that contains the whole text rect, means
    // none of the text is cut off.
    for (const PreparedItem* t : items(p, QStringLiteral("Fit")))
        QVERIFY2(t->clip.isEmpty() || t->clip.contains(t->rect), "nothing of the text is cut off");
}

void TestTemplateFeatures::canShrink_data()
{
    QTest::addColumn<QByteArray>("bandAttrs");
    QTest::addColumn<QByteArray>("memoAttrs");
    QTest::addColumn<bool>("bandShrinks");
    QTest::addColumn<bool>("memoShrinks");
    QTest::newRow("band and memo shrink")
        << QByteArray("CanShrink=\"True\"") << QByteArray("CanShrink=\"True\"") << true << true;
    QTest::newRow("stretched band, shrinking memo")
        << QByteArray("Stretched=\"True\" CanShrink=\"True\"")
        << QByteArray("CanShrink=\"True\" StretchMode=\"smActualHeight\"") << true << true;
    QTest::newRow("only the memo shrinks") << QByteArray() << QByteArray("CanShrink=\"True\"") << false << true;
    QTest::newRow("neither") << QByteArray("CanShrink=\"False\"") << QByteArray() << false << false;
}

void TestTemplateFeatures::canShrink()
{
    // Rows of a list with a remark that is often empty: an empty remark leaves no blank room.
    QFETCH(QByteArray, bandAttrs);
    QFETCH(QByteArray, memoAttrs);
    QFETCH(bool, bandShrinks);
    QFETCH(bool, memoShrinks);
    // Three rows: the middle one has a short note, and the other two are empty.
    ListSource rows(QStringLiteral("Rows"),
                    { { { QStringLiteral("Note"), QString() } },
                      { { QStringLiteral("Note"), QStringLiteral("кратко") } },
                      { { QStringLiteral("Note"), QString() } } });
    const PreparedReport r = prepared(
        report(page("<TfrxMasterData Name=\"Data\" Top=\"100\" Height=\"60\" DataSetName=\"Rows\" " + bandAttrs
                    + "><TfrxMemoView Name=\"Note\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"30\" Frame.Typ=\"15\" "
                    + memoAttrs
                    + " Text=\"[Rows.&#34;Note&#34;]\"/><TfrxMemoView Name=\"After\" Left=\"0\" Top=\"30\" "
                      "Width=\"300\" Height=\"20\" Text=\"после\"/></TfrxMasterData>")),
        &rows);
    const PreparedPage& p = r.pages.at(0);
    const auto frames = items(p, QStringLiteral("Note"), PreparedItem::Kind::Rect);
    const auto after = items(p, QStringLiteral("After"));
    QCOMPARE(int(after.size()), 3);
    // The height of one line of the note, read from the first Note text on the page.
    const qreal lineHeight = firstText(p, QStringLiteral("Note"))->rect.height();
    // The memo's height in each row: none when empty, its line when short, as designed without CanShrink.
    const qreal note[3] = { memoShrinks ? 0.0 : 30.0, memoShrinks ? lineHeight + 2 : 30.0, memoShrinks ? 0.0 : 30.0 };
    QCOMPARE(int(frames.size()), memoShrinks ? 1 : 3); // an empty memo that shrank is not drawn at all
    // Rows stack from the top margin. When both band and memo shrink, After's tops are 10 mm + 1,
    // 10 mm + lineHeight + 23 and 10 mm + lineHeight + 43. When nothing shrinks they are 10 mm +
    // 31, + 91 and + 151.
    qreal top = 10 * Mm;
    for (int row = 0; row < 3; ++row) {
        if (note[row] > 0) {
            // When the memo shrinks, only the middle row keeps a frame, so that row's frame is
            // frames.front(); otherwise each row has its own frame.
            const PreparedItem* f = memoShrinks ? frames.front() : frames[size_t(row)];
            COMPARE_NEAR(f->rect.top(), top);
            COMPARE_NEAR(f->rect.height(), note[row]);
        }
        // What lies under the memo moves up by what it gave up.
        COMPARE_NEAR(after[size_t(row)]->rect.top(), top + note[row] + 1);
        // The band ends under its lowest object when it shrinks, else it keeps its designed height.
        top += bandShrinks ? note[row] + 20 : 60;
    }
}

void TestTemplateFeatures::printOnPreviousPage_data()
{
    QTest::addColumn<QByteArray>("secondPage");
    QTest::addColumn<int>("titleHeight");
    QTest::addColumn<int>("sheets");
    QTest::addColumn<qreal>("secondTop"); // on the last sheet, from the top margin
    // The first page's title is 100 px tall, so a continuing second page starts its title 100 px
    // below the top margin, on the same sheet.
    QTest::newRow("goes on below the first page") << QByteArray("PrintOnPreviousPage=\"True\"") << 50 << 1 << 100.0;
    QTest::newRow("a sheet of its own") << QByteArray() << 50 << 2 << 0.0;
    // Printable height is 277 mm ≈ 1047 px, and the first title leaves about 947 px, less than the
    // 950 px title. The second page therefore starts a new sheet below its 30 px header.
    QTest::newRow("too tall for what is left: next sheet, under its header")
        << QByteArray("PrintOnPreviousPage=\"True\"") << 950 << 2 << 30.0;
}

void TestTemplateFeatures::printOnPreviousPage()
{
    QFETCH(QByteArray, secondPage);
    QFETCH(int, titleHeight);
    QFETCH(int, sheets);
    QFETCH(qreal, secondTop);
    const QByteArray first = page(
        "<TfrxReportTitle Name=\"T1\" Top=\"0\" Height=\"100\"><TfrxMemoView Name=\"First\" Left=\"0\" Top=\"0\" "
        "Width=\"100\" Height=\"20\" Text=\"первая\"/></TfrxReportTitle>"
        "<TfrxPageFooter Name=\"F1\" Top=\"300\" Height=\"20\"><TfrxMemoView Name=\"Foot\" Left=\"0\" Top=\"0\" "
        "Width=\"100\" Height=\"20\" Text=\"подвал\"/></TfrxPageFooter>");
    const QByteArray second = page("<TfrxPageHeader Name=\"H2\" Top=\"0\" Height=\"30\"><TfrxMemoView Name=\"Head2\" "
                                   "Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\" Text=\"шапка\"/></TfrxPageHeader>"
                                   "<TfrxReportTitle Name=\"T2\" Top=\"40\" Height=\""
                                       + QByteArray::number(titleHeight)
                                       + "\"><TfrxMemoView Name=\"Second\" Left=\"0\" Top=\"0\" Width=\"100\" "
                                         "Height=\"20\" Text=\"вторая\"/></TfrxReportTitle>",
                                   secondPage, 297, "Page2");
    const PreparedReport r = prepared(report(first + second));
    QCOMPARE(int(r.pages.size()), sheets);
    const PreparedPage& last = r.pages.back();
    // secondTop is measured from the top margin; the extra 1 px is the text's gap inside its memo.
    COMPARE_NEAR(firstText(last, QStringLiteral("Second"))->rect.top(), 10 * Mm + secondTop + 1);
    // The first page's footer closes its sheet once; the second page's header never lands on that sheet.
    QCOMPARE(int(items(r.pages.front(), QStringLiteral("Foot")).size()), 1);
    // The second page's header is checked only on the first sheet; in the two-sheet rows it prints
    // on the second sheet, above the title.
    QCOMPARE(int(items(r.pages.front(), QStringLiteral("Head2")).size()), 0);
    int feet = 0;
    for (const PreparedPage& p : r.pages)
        feet += int(items(p, QStringLiteral("Foot")).size());
    QCOMPARE(feet, 1);
}

void TestTemplateFeatures::pageColumns_data()
{
    QTest::addColumn<QByteArray>("attrs");
    QTest::addColumn<bool>("captions"); // a column header over each column
    QTest::addColumn<QList<double>>("columns"); // left edges, mm from the sheet's edge
    QTest::newRow("two columns by their width")
        << QByteArray("Columns=\"2\" ColumnWidth=\"95\"") << false << QList<double>{ 10, 105 };
    QTest::newRow("two columns, a caption over each")
        << QByteArray("Columns=\"2\" ColumnWidth=\"95\"") << true << QList<double>{ 10, 105 };
    // Positions 0 and 120 mm from the margin give left edges at 10 and 130 mm from the sheet's
    // edge.
    QTest::newRow("positions given") << QByteArray("Columns=\"2\" ColumnWidth=\"60\" "
                                                   "ColumnPositions.Text=\"0&#13;&#10;120\"")
                                     << false << QList<double>{ 10, 130 };
    // Without a width, three columns share the 190 mm of printable width, about 63.3 mm each.
    QTest::newRow("three without a width share the sheet") << QByteArray("Columns=\"3\" ColumnWidth=\"0\"") << false
                                                           << QList<double>{ 10, 10 + 190.0 / 3, 10 + 380.0 / 3 };
    // Only as many 1 mm columns are used as the 40 rows need: 13 rows per column gives 13, 13, 13
    // and 1, hence four left edges.
    QTest::newRow("narrow columns, as many as the rows need")
        << QByteArray("Columns=\"100000\" ColumnWidth=\"1\"") << false << QList<double>{ 10, 11, 12, 13 };
    QTest::newRow("one column") << QByteArray("Columns=\"1\" ColumnWidth=\"50\"") << false << QList<double>{ 10 };
    QTest::newRow("one column with its caption") << QByteArray() << true << QList<double>{ 10 };
    // A zero or negative column count is expected to lay the list out as one column at the margin.
    QTest::newRow("no columns") << QByteArray("Columns=\"0\"") << false << QList<double>{ 10 };
    QTest::newRow("negative count") << QByteArray("Columns=\"-2\" ColumnWidth=\"-5\"") << false << QList<double>{ 10 };
}

void TestTemplateFeatures::pageColumns()
{
    // A list on small sheets: rows fill a column down to the sheet's foot, then go on at the top of the next
    // column under its own caption; the page header spans the sheet.
    QFETCH(QByteArray, attrs);
    QFETCH(bool, captions);
    QFETCH(QList<double>, columns);
    const int count = 40;
    ListSource rows(QStringLiteral("Rows"), numberedRows(count));
    const QByteArray caption = captions ? QByteArray("<TfrxColumnHeader Name=\"CH\" Top=\"60\" Height=\"20\">"
                                                     "<TfrxMemoView Name=\"Caption\" Left=\"0\" Top=\"0\" "
                                                     "Width=\"30\" Height=\"20\" Text=\"№\"/></TfrxColumnHeader>")
                                        : QByteArray();
    const PreparedReport r = prepared(
        report(page("<TfrxPageHeader Name=\"PH\" Top=\"0\" Height=\"40\"><TfrxMemoView Name=\"Head\" Left=\"0\" "
                    "Top=\"0\" Width=\"100\" Height=\"20\" Align=\"baWidth\" Frame.Typ=\"15\" Text=\"Журнал\"/>"
                    "</TfrxPageHeader>"
                        + caption
                        + "<TfrxMasterData Name=\"Data\" Top=\"100\" Height=\"20\" DataSetName=\"Rows\">"
                          "<TfrxMemoView Name=\"Cell\" Left=\"0\" Top=\"0\" Width=\"30\" Height=\"20\" "
                          "Text=\"[Rows.&#34;N&#34;]\"/></TfrxMasterData>",
                    attrs, 100)),
        &rows);
    // The 100 mm sheet with 10 mm margins ends at 90 mm ≈ 340.2 px. Below a 40 px header starting
    // at 37.8 px, 262.4 px fit 13 rows of 20 px; with the 20 px caption, 242.4 px fit 12.
    const qreal top = 10 * Mm + 40 + (captions ? 20 : 0); // under the page header and the caption
    const int perColumn = int((90 * Mm - top) / 20);
    const int perSheet = perColumn * int(columns.size());
    // Sheets are ceil(40 / perSheet): two columns of 13 hold 26 per sheet, giving 2 sheets, while
    // one captioned column of 12 gives 4 sheets.
    QCOMPARE(int(r.pages.size()), (count + perSheet - 1) / perSheet);
    int n = 0;
    for (size_t s = 0; s < r.pages.size(); ++s) {
        const PreparedPage& p = r.pages[s];
        const auto head = items(p, QStringLiteral("Head"), PreparedItem::Kind::Rect);
        QCOMPARE(int(head.size()), 1);
        COMPARE_NEAR(head.front()->rect.left(), 10 * Mm);
        COMPARE_NEAR(head.front()->rect.width(), 100); // as designed: baWidth is the designer's layout
        const int first = n;
        for (const PreparedItem* cell : items(p, QStringLiteral("Cell"))) {
            QCOMPARE(cell->text, QString::number(n + 1));
            // inSheet / perColumn picks the column and inSheet % perColumn the row within it; with
            // 13 per column, row 14 (n = 13) opens column 1 of the first sheet.
            const int inSheet = n - int(s) * perSheet;
            COMPARE_NEAR(cell->rect.left(), columns[inSheet / perColumn] * Mm + 2);
            COMPARE_NEAR(cell->rect.top(), top + 20 * (inSheet % perColumn) + 1);
            ++n;
        }
        const auto shown = items(p, QStringLiteral("Caption"));
        // There is one caption for each column that received rows, ceil(rows on this sheet /
        // perColumn). For example, the second sheet of the captioned two-column case holds 16
        // rows, 12 + 4, so it shows two captions.
        QCOMPARE(int(shown.size()), captions ? (n - first + perColumn - 1) / perColumn : 0);
        for (size_t c = 0; c < shown.size(); ++c) {
            COMPARE_NEAR(shown[c]->rect.left(), columns[int(c)] * Mm + 2);
            COMPARE_NEAR(shown[c]->rect.top(), top - 20 + 1);
        }
    }
    QCOMPARE(n, count);
}

void TestTemplateFeatures::bandColumns_data()
{
    QTest::addColumn<QByteArray>("attrs");
    QTest::addColumn<QList<double>>("columns"); // left edges, px from the margin
    // Printable width 190 mm ≈ 718.1 px, less two 10 px gaps, split three ways: about 232.7 px per
    // column.
    const qreal w = (190 * Mm - 20) / 3;
    QTest::newRow("three columns with a gap")
        << QByteArray("Columns=\"3\" ColumnWidth=\"200\" ColumnGap=\"20\"") << QList<double>{ 0, 220, 440 };
    // Columns without a width share the band's width after the gaps, so each starts one column
    // width plus one gap after the previous one.
    QTest::newRow("width shared out") << QByteArray("Columns=\"3\" ColumnWidth=\"0\" ColumnGap=\"10\"")
                                      << QList<double>{ 0, w + 10, 2 * w + 20 };
    QTest::newRow("one column") << QByteArray("Columns=\"1\" ColumnWidth=\"200\" ColumnGap=\"20\"")
                                << QList<double>{ 0 };
    QTest::newRow("no columns") << QByteArray("Columns=\"0\" ColumnWidth=\"0\" ColumnGap=\"0\"") << QList<double>{ 0 };
    QTest::newRow("negative count and width")
        << QByteArray("Columns=\"-3\" ColumnWidth=\"-1\" ColumnGap=\"-5\"") << QList<double>{ 0 };
}

void TestTemplateFeatures::bandColumns()
{
    // Labels: records go across the columns of the band, then on to the next row of labels; the footer
    // follows the last row.
    QFETCH(QByteArray, attrs);
    QFETCH(QList<double>, columns);
    const int count = 7;
    ListSource rows(QStringLiteral("Rows"), numberedRows(count));
    const PreparedReport r = prepared(
        report(page("<TfrxMasterData Name=\"Data\" Top=\"100\" Height=\"20\" DataSetName=\"Rows\" " + attrs
                    + "><TfrxMemoView Name=\"Cell\" Left=\"0\" Top=\"0\" Width=\"30\" Height=\"20\" "
                      "Text=\"[Rows.&#34;N&#34;]\"/></TfrxMasterData>"
                      "<TfrxFooter Name=\"F\" Top=\"200\" Height=\"20\"><TfrxMemoView Name=\"Total\" Left=\"0\" "
                      "Top=\"0\" Width=\"100\" Height=\"20\" Text=\"итого\"/></TfrxFooter>")),
        &rows);
    // Records run across the columns first; record n goes to column n % across and row n / across.
    // For example, with three columns the seventh record (n = 6) opens a third row in column 0.
    QCOMPARE(int(r.pages.size()), 1);
    const PreparedPage& p = r.pages[0];
    const auto cells = items(p, QStringLiteral("Cell"));
    QCOMPARE(int(cells.size()), count);
    const int across = int(columns.size());
    for (int n = 0; n < count; ++n) {
        QCOMPARE(cells[size_t(n)]->text, QString::number(n + 1));
        COMPARE_NEAR(cells[size_t(n)]->rect.left(), 10 * Mm + columns[n % across] + 2);
        COMPARE_NEAR(cells[size_t(n)]->rect.top(), 10 * Mm + 20 * (n / across) + 1);
    }
    // The footer starts right below the last row of labels: ceil(7 / 3) = 3 rows of 20 px put it
    // at 10 mm + 61 px, and one column of seven rows puts it at 10 mm + 141 px.
    COMPARE_NEAR(firstText(p, QStringLiteral("Total"))->rect.top(), 10 * Mm + 20 * ((count + across - 1) / across) + 1);
}

QTEST_MAIN(TestTemplateFeatures)
#include "tst_templatefeatures.moc"
