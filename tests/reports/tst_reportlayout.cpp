// Laying reports out on sheets: where bands and memos land, what repeats on every sheet, and which records a
// data band lists. Positions are report pixels (1/96 inch) from the sheet's corner.
#include "TestEnvironment.h"
#include "db/Database.h"
#include "db/ResultSet.h"
#include "layout/TextLayout.h"
#include "platform/Clock.h"
#include "printing/ResultSetDataSource.h"
#include "reports/Report.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

using namespace Reports;
using Printing::ResultSetDataSource;

namespace {

// Tests how reports loaded from XML are prepared into sheets. Each test builds a report document
// with page(), loads it into a Report, attaches data sources, calls prepare() and checks the
// texts, frames and lines that each PreparedPage holds. Records come either from in-memory
// ListSource rows or from an Acts table in a per-test database, read through ResultSetDataSource.
// The helpers texts, box, firstText and reading pick items by kind and object name, and reading
// orders them as a reader would. Mm turns the millimetres of the page attributes into report
// pixels for the expected positions.
constexpr qreal Mm = PixelsPerMm;

// Positions come from sums of fractional millimetres: compare them to a hundredth of a pixel.
#define COMPARE_NEAR(actual, expected)                                                                                 \
    QVERIFY2(                                                                                                          \
        qAbs(qreal(actual) - qreal(expected)) < 0.01,                                                                  \
        qPrintable(QStringLiteral("%1 is %2, expected %3").arg(QLatin1String(#actual)).arg(actual).arg(expected)))

// A4 portrait, 20 mm left margin, 10 mm elsewhere: the printable width is 180 mm.
QByteArray page(const QByteArray& bands, const QByteArray& pageAttrs = QByteArray())
{
    // Wraps the given bands in a whole report document. pageAttrs is spliced into the page
    // element's attribute list, so a test can add options such as TitleBeforeHeader or
    // DataSetName. A test can also edit the returned bytes, as the tiny-sheet test does with
    // PaperHeight. With these margins every position starts at (20 mm, 10 mm), and the printable
    // height is 297 - 20 = 277 mm.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"4.15\">"
           "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"20\" RightMargin=\"10\" "
           "TopMargin=\"10\" BottomMargin=\"10\" "
        + pageAttrs + ">" + bands + "</TfrxReportPage></TfrxReport>";
}

// Collects the text items of a sheet in the order the sheet stores them. An empty object name
// selects every text. The pointers point into p.items, so they stay valid only while that
// PreparedPage lives unchanged.
std::vector<const PreparedItem*> texts(const PreparedPage& p, const QString& object = QString())
{
    std::vector<const PreparedItem*> out;
    for (const PreparedItem& i : p.items)
        if (i.kind == PreparedItem::Kind::Text && (object.isEmpty() || i.objectName == object))
            out.push_back(&i);
    return out;
}

// Returns the first rectangle item drawn for the named object, which for a framed memo is its
// frame. Returns nullptr when the object drew none.
const PreparedItem* box(const PreparedPage& p, const QString& object)
{
    for (const PreparedItem& i : p.items)
        if (i.kind == PreparedItem::Kind::Rect && i.objectName == object)
            return &i;
    return nullptr;
}

// Null when the object printed no text. Callers that dereference the result at once rely on the
// object having printed.
const PreparedItem* firstText(const PreparedPage& p, const QString& object)
{
    const auto all = texts(p, object);
    return all.empty() ? nullptr : all.front();
}

// The texts of a sheet as a reader meets them: top to bottom, left to right.
QStringList reading(const PreparedPage& p)
{
    auto all = texts(p);
    // Tops less than half a pixel apart count as one line, so pieces side by side sort by their
    // left edges; otherwise the higher item comes first. The stable sort keeps sheet order for
    // items at the same spot.
    std::stable_sort(all.begin(), all.end(), [](const PreparedItem* a, const PreparedItem* b) {
        if (qAbs(a->rect.top() - b->rect.top()) > 0.5)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QStringList out;
    for (const PreparedItem* i : all)
        out << i->text;
    return out;
}

// Records in memory for data bands.
class ListSource : public ReportDataSource
{
public:
    // Keeps its own list of rows. The cursor m_row starts at 0 and only first and next move it.
    ListSource(const QString& name, QList<QVariantMap> rows)
        : ReportDataSource(name)
        , m_rows(std::move(rows))
    {
    }
    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    // An empty list is at its end straight away, so a band over it prints no record.
    bool eof() const override { return m_row >= m_rows.size(); }
    // Fields are looked up in the first row only, and an empty source reports no fields at all.
    bool hasField(const QString& f) const override { return !m_rows.isEmpty() && m_rows[0].contains(f); }
    // Past the end a field reads as a null QVariant instead of indexing beyond the list.
    QVariant fieldValue(const QString& f) const override { return eof() ? QVariant() : m_rows[m_row].value(f); }

private:
    QList<QVariantMap> m_rows;
    int m_row = 0;
};

// A paragraph long enough to wrap onto several lines in memos 150 to 300 px wide, used wherever a
// memo has to grow.
const QByteArray LongText = "Освидетельствуемый доставлен в кабинет медицинского освидетельствования сотрудником "
                            "полиции; жалоб не предъявляет, в месте и времени ориентирован, речь внятная, походка "
                            "уверенная, в позе Ромберга устойчив, пальценосовую пробу выполняет точно.";

} // namespace

// Each slot is one test, and a slot with a _data partner runs once per row of that table. init
// gives every test a fresh database and result set. m_clock pins the current time for reports that
// ask for it.
class TestReportLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stretchingMemoPushesWhatLiesBelow_data();
    void stretchingMemoPushesWhatLiesBelow();
    void maxHeightCellsMakeEqualRows();
    void journalOverSeveralSheets();
    void actReportListsTheCurrentActOnly();
    void journalBandBoundToSelectedRows();
    void groupsFootersAndAggregates();
    void memoOptions_data();
    void memoOptions();
    void wrapsWhereTheTextLayoutWraps_data();
    void wrapsWhereTheTextLayoutWraps();
    void bandTallerThanASheetGoesOnOverSheets();
    void splittingBandBeginsWhereItFits_data();
    void splittingBandBeginsWhereItFits();
    void failingExpressionMarksOnlyItsMemo();
    void deepExpressionsPrintTheirMarker();
    void variablesNamingTheSameOneEvaluateItOnce();
    void overlongWordWrapsInLinearWork_data();
    void overlongWordWrapsInLinearWork();
    void pageHeaderAndFooterOptions();
    void titleRunningOntoSecondSheetGetsOneHeader();
    void sheetTooSmallForAnythingStillEnds();
    void pageCountWherePrinted_data();
    void pageCountWherePrinted();
    void progressCountsOuterRecords_data();
    void progressCountsOuterRecords();
    void stoppedPreparingLeavesNoReport_data();
    void stoppedPreparingLeavesNoReport();

private:
    void fillJournal(int acts);
    // Holds the per-test database files; QTemporaryDir removes the directory with the fixture.
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<ResultSet> m_set;
    // A clock held at one moment, handed to Report::setNow so anything that reads the current time
    // gets the same value each run.
    FixedClock m_clock{ QDateTime(QDate(2024, 3, 14), QTime(10, 15)) };
};

void TestReportLayout::initTestCase()
{
    // Sets up the shared test environment once, before any test runs.
    TestEnvironment::setUp();
}

void TestReportLayout::init()
{
    // The file is named after the running test function, so each test works on its own database.
    const QString path = m_dir.filePath(QStringLiteral("%1.mdb").arg(QLatin1String(QTest::currentTestFunction())));
    // Removes a file left by an earlier run of the same test, so createDatabase starts from
    // nothing.
    QFile::remove(path);
    TestEnvironment::createDatabase(path);
    m_db = std::make_unique<Database>();
    // A failing QVERIFY here fails the current test before its body runs.
    QVERIFY(m_db->open(path));
    m_set = std::make_unique<ResultSet>(*m_db);
}

void TestReportLayout::cleanup()
{
    // The result set was built over *m_db, so it is released before the database it reads.
    m_set.reset();
    m_db.reset();
}

void TestReportLayout::fillJournal(int acts)
{
    // Inserts acts numbered 1..acts, each dated i days after a fixed day and named after its
    // number, with ResultVal cycling 1, 2, 0.
    for (int i = 1; i <= acts; ++i)
        m_db->exec(
            QStringLiteral("INSERT INTO Acts (Number, CreateDate, Patient, ResultVal) VALUES (?,?,?,?)"),
            { i, QDateTime(QDate(2024, 3, 1).addDays(i), QTime(9, 30)), QStringLiteral("Пациент %1").arg(i), i % 3 });
    // Ordered by Number, so row index k holds act k + 1; the tests that set a current row rely on
    // this.
    m_set->open(QStringLiteral("SELECT * FROM Acts ORDER BY Number"), {}, QStringLiteral("Acts"));
}

void TestReportLayout::stretchingMemoPushesWhatLiesBelow_data()
{
    QTest::addColumn<bool>("stretched");
    QTest::newRow("stretched band") << true;
    QTest::newRow("fixed band") << false;
}

void TestReportLayout::stretchingMemoPushesWhatLiesBelow()
{
    // A finding of several lines in the act: the field grows and everything under it moves down.
    QFETCH(bool, stretched);
    // The title holds Long at its top, Below under it, and Fixed and Aside at x 300, clear of
    // Long's 0..200 span, plus a rule at y 59. The summary is written at Top 100 but is expected
    // right under the title.
    const QByteArray xml = page(
        "<TfrxReportTitle Name=\"Title\" Top=\"20\" Height=\"60\" Stretched=\""
        + QByteArray(stretched ? "True" : "False")
        + "\">"
          "<TfrxMemoView Name=\"Long\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" StretchMode=\"smActualHeight\" "
          "Frame.Typ=\"15\" Text=\""
        + LongText
        + "\"/>"
          "<TfrxMemoView Name=\"Below\" Left=\"0\" Top=\"20\" Width=\"200\" Height=\"20\" Text=\"ниже\"/>"
          "<TfrxMemoView Name=\"Fixed\" Left=\"300\" Top=\"20\" Width=\"100\" Height=\"20\" ShiftMode=\"smDontShift\" "
          "Text=\"на месте\"/>"
          "<TfrxMemoView Name=\"Aside\" Left=\"300\" Top=\"40\" Width=\"100\" Height=\"20\" "
          "ShiftMode=\"smWhenOverlapped\" Text=\"сбоку\"/>"
          "<TfrxLineView Name=\"Rule\" Left=\"0\" Top=\"59\" Width=\"680\" Height=\"0\" Frame.Typ=\"4\"/>"
          "</TfrxReportTitle>"
          "<TfrxReportSummary Name=\"Summary\" Top=\"100\" Height=\"20\"><TfrxMemoView Name=\"End\" Left=\"0\" "
          "Top=\"0\" Width=\"200\" Height=\"20\" Text=\"Конец\"/></TfrxReportSummary>");
    Report report;
    QVERIFY2(report.loadFromData(xml), qPrintable(report.errorString()));
    const PreparedReport r = report.prepare();
    QCOMPARE(int(r.pages.size()), 1);
    const PreparedPage& p = r.pages[0];
    const QPointF origin(20 * Mm, 10 * Mm); // the margin corner
    // Long has a frame (Frame.Typ 15), so its Rect item is the memo's box and its Text items are
    // its lines.
    const PreparedItem* frame = box(p, QStringLiteral("Long"));
    QVERIFY(frame);
    COMPARE_NEAR(frame->rect.left(), origin.x());
    COMPARE_NEAR(frame->rect.top(), origin.y());

    const auto lines = texts(p, QStringLiteral("Long"));
    // Every line of a memo is its own Text item of equal height, so the first line's height is the
    // line pitch. The range 13..20 only checks that it is a plausible single line.
    const qreal lineHeight = lines.front()->rect.height();
    QVERIFY(lineHeight > 13 && lineHeight < 20);
    // How far the frame grew past its designed 20 px; this is 0 in a fixed band.
    const qreal growth = frame->rect.height() - 20;
    if (stretched) {
        QVERIFY2(lines.size() >= 4, "the long text wraps onto several lines");
        // Text sits 1 px inside the frame at top and bottom. For example, five lines of 16 px
        // would give an 82 px frame, with line i starting at 1 + 16i px.
        COMPARE_NEAR(frame->rect.height(), lines.size() * lineHeight + 2); // the lines and the gaps above and below
        for (size_t i = 0; i < lines.size(); ++i)
            COMPARE_NEAR(lines[i]->rect.top(), origin.y() + 1 + i * lineHeight);
    } else {
        COMPARE_NEAR(growth, 0);
        QVERIFY(lines.size() <= 2); // what does not fit in the box is cut
        // The lines that are kept are clipped to the unchanged 20 px frame.
        QCOMPARE(lines.front()->clip, frame->rect);
    }
    // Below moves down by exactly the growth, plus the same 1 px inner gap every text top carries.
    COMPARE_NEAR(firstText(p, QStringLiteral("Below"))->rect.top(), origin.y() + 20 + growth + 1);
    // smDontShift keeps Fixed at its designed place whatever Long does.
    COMPARE_NEAR(firstText(p, QStringLiteral("Fixed"))->rect.top(), origin.y() + 20 + 1);
    // smWhenOverlapped shifts an object only when the growth reaches it. Aside lies at x 300,
    // right of Long's 0..200, so it stays put.
    COMPARE_NEAR(firstText(p, QStringLiteral("Aside"))->rect.top(), origin.y() + 40 + 1);
    // The rule is found by name alone because it is neither Text nor Rect; if several items had
    // the name, the last would win.
    const PreparedItem* rule = nullptr;
    for (const PreparedItem& i : p.items)
        if (i.objectName == QLatin1String("Rule"))
            rule = &i;
    QVERIFY(rule);
    // A horizontal line shifts with the growth like any other shifting object and keeps its 680 px
    // length.
    COMPARE_NEAR(rule->line.y1(), origin.y() + 59 + growth);
    COMPARE_NEAR(rule->line.y2(), origin.y() + 59 + growth);
    COMPARE_NEAR(rule->line.length(), 680);
    // The band is as tall as its lowest object; the summary follows right under it.
    COMPARE_NEAR(firstText(p, QStringLiteral("End"))->rect.top(), origin.y() + qMax(60.0, 59 + growth) + 1);
}

void TestReportLayout::maxHeightCellsMakeEqualRows()
{
    // A journal row: the tallest cell decides the height and its neighbours take the same height.
    QList<QVariantMap> rows = { { { QStringLiteral("Text"), QString::fromUtf8(LongText) } },
                                { { QStringLiteral("Text"), QStringLiteral("коротко") } } };
    // Row one holds the long paragraph and row two a single short word.
    ListSource src(QStringLiteral("Rows"), rows);
    const QByteArray xml = page("<TfrxMasterData Name=\"Data\" Top=\"100\" Height=\"20\" DataSetName=\"Rows\" "
                                "Stretched=\"True\">"
                                "<TfrxMemoView Name=\"No\" Left=\"0\" Top=\"0\" Width=\"40\" Height=\"20\" "
                                "StretchMode=\"smMaxHeight\" Frame.Typ=\"15\" Text=\"[Line#]\"/>"
                                "<TfrxMemoView Name=\"Cell\" Left=\"40\" Top=\"0\" Width=\"150\" Height=\"20\" "
                                "StretchMode=\"smActualHeight\" Frame.Typ=\"15\" Text=\"[Rows.&#34;Text&#34;]\"/>"
                                "</TfrxMasterData>");
    Report report;
    QVERIFY(report.loadFromData(xml));
    report.addDataSource(&src);
    const PreparedPage p = report.prepare().pages.at(0);
    std::vector<const PreparedItem*> numbers, cells;
    // Only framed memos give Rect items. Frames named No go to numbers and all others, here only
    // Cell's, go to cells, in layout order.
    for (const PreparedItem& i : p.items) {
        if (i.kind != PreparedItem::Kind::Rect)
            continue;
        (i.objectName == QLatin1String("No") ? numbers : cells).push_back(&i);
    }
    QCOMPARE(int(numbers.size()), 2);
    QCOMPARE(int(cells.size()), 2);
    // Past 60 px proves the first row grew well beyond its designed 20 px.
    QVERIFY(cells[0]->rect.height() > 60);
    // smMaxHeight makes the number cell take the height of the row's tallest cell.
    COMPARE_NEAR(numbers[0]->rect.height(), cells[0]->rect.height());
    // The short second row stays at its designed 20 px, so stretching is worked out per record and
    // not carried over.
    COMPARE_NEAR(cells[1]->rect.height(), 20.0);
    COMPARE_NEAR(numbers[1]->rect.top(), numbers[0]->rect.bottom()); // the second row starts under the first
    // [Line#] numbers the records from 1.
    QCOMPARE(firstText(p, QStringLiteral("No"))->text, QStringLiteral("1"));
}

void TestReportLayout::journalOverSeveralSheets()
{
    // The journal printed on many sheets: page header, column header and page footer on every sheet,
    // every act exactly once and in order, and the sheet count known on the first sheet.
    fillJournal(60);
    // With AllRows the source walks every row of the result set; the default range gives only the
    // current row.
    ResultSetDataSource journal(QStringLiteral("frxMainDBDataset"), m_set.get(), ResultSetDataSource::Range::AllRows);
    // Num reads the field directly, while Who wraps it in angle brackets, the other reference
    // form. PageNo's Left uses a decimal comma: 480.3154 + 200 = 680.3154 px, the 180 mm printable
    // width at 96/25.4 px per mm.
    const QByteArray xml = page(
        "<TfrxPageHeader Name=\"PageHeader1\" Top=\"20\" Height=\"30\"><TfrxMemoView Name=\"Caption\" Left=\"0\" "
        "Top=\"0\" Width=\"680\" Height=\"30\" HAlign=\"haCenter\" Text=\"Журнал актов\"/></TfrxPageHeader>"
        "<TfrxHeader Name=\"Header1\" Top=\"70\" Height=\"30\" ReprintOnNewPage=\"True\"><TfrxMemoView "
        "Name=\"Columns\" "
        "Left=\"0\" Top=\"0\" Width=\"680\" Height=\"30\" Text=\"№ Пациент\"/></TfrxHeader>"
        "<TfrxMasterData Name=\"JurnalMasterData\" Top=\"120\" Height=\"20\" DataSetName=\"frxMainDBDataset\">"
        "<TfrxMemoView Name=\"Num\" Left=\"0\" Top=\"0\" Width=\"40\" Height=\"20\" "
        "Text=\"[frxMainDBDataset.&#34;Number&#34;]\"/>"
        "<TfrxMemoView Name=\"Who\" Left=\"40\" Top=\"0\" Width=\"300\" Height=\"20\" "
        "Text=\"[&#60;frxMainDBDataset.&#34;Patient&#34;&#62;]\"/>"
        "</TfrxMasterData>"
        "<TfrxFooter Name=\"Footer1\" Top=\"160\" Height=\"20\"><TfrxMemoView Name=\"Total\" Left=\"0\" Top=\"0\" "
        "Width=\"300\" Height=\"20\" Text=\"Всего актов: [COUNT(JurnalMasterData)]\"/></TfrxFooter>"
        "<TfrxPageFooter Name=\"PageFooter1\" Top=\"300\" Height=\"20\"><TfrxMemoView Name=\"PageNo\" "
        "Left=\"480,3154\" "
        "Top=\"0\" Width=\"200\" Height=\"20\" HAlign=\"haRight\" Text=\"[Page#] из "
        "[TotalPages#]\"/></TfrxPageFooter>");
    Report report;
    QVERIFY(report.loadFromData(xml));
    report.addDataSource(&journal);
    // Fixes what the report sees as the current time, so nothing time-dependent varies between
    // runs.
    report.setNow([this] { return m_clock.now(); });
    const PreparedReport r = report.prepare();

    // At 96/25.4 px per mm, top is about 37.8 px and bottom about 1084.7 px.
    const qreal top = 10 * Mm, sheet = 297 * Mm, bottom = sheet - 10 * Mm;
    // 30 px page header, 30 px column header, then rows of 20 px down to the page footer's 20 px.
    const int perSheet = int((bottom - 20 - (top + 60)) / 20);
    // Rounds up: 60 acts at 48 per sheet need 2 sheets, and the last holds 12.
    const int sheets = (60 + perSheet - 1) / perSheet;
    QCOMPARE(int(r.pages.size()), sheets);
    QVERIFY(sheets >= 2);
    int expected = 1;
    for (int s = 0; s < sheets; ++s) {
        const PreparedPage& p = r.pages[size_t(s)];
        COMPARE_NEAR(firstText(p, QStringLiteral("Caption"))->rect.top(), top + 1);
        COMPARE_NEAR(firstText(p, QStringLiteral("Columns"))->rect.top(), top + 30 + 1);
        const auto numbers = texts(p, QStringLiteral("Num"));
        // Every sheet but the last is full, and the last takes the remainder.
        QCOMPARE(int(numbers.size()), s + 1 < sheets ? perSheet : 60 - perSheet * (sheets - 1));
        for (size_t k = 0; k < numbers.size(); ++k) {
            QCOMPARE(numbers[k]->text, QString::number(expected++));
            // Rows start right under both headers, which are reprinted on every sheet, and step
            // down 20 px each.
            COMPARE_NEAR(numbers[k]->rect.top(), top + 60 + 20 * k + 1);
        }
        // The patient text on a sheet's first line belongs to the same act as the number beside
        // it.
        QCOMPARE(texts(p, QStringLiteral("Who")).front()->text,
                 QStringLiteral("Пациент %1").arg(numbers.front()->text));
        // "n из N" at the right edge of the printable area, at the foot of every sheet.
        const PreparedItem* no = firstText(p, QStringLiteral("PageNo"));
        QCOMPARE(no->text, QStringLiteral("%1 из %2").arg(s + 1).arg(sheets));
        QCOMPARE(no->alignment, Qt::AlignRight);
        // The memo ends at the printable area's right edge, and right-aligned text ends 2 px
        // inside it, the memo's default gap.
        COMPARE_NEAR(no->rect.right(), (210 - 10) * Mm - 2);
        // The footer sits in the last 20 px above the bottom margin, its text 1 px lower.
        COMPARE_NEAR(no->rect.top(), bottom - 20 + 1);
        // The last row on each sheet ends above the footer's room.
        QVERIFY(numbers.back()->rect.top() + 20 <= bottom - 20 + 1);
    }
    // Having reached 61, expected ran through every act from 1 to 60 once and in order across the
    // sheets.
    QCOMPARE(expected, 61);
    // The footer's COUNT on the last sheet covers all 60 records, not only that sheet's 12.
    QCOMPARE(firstText(r.pages.back(), QStringLiteral("Total"))->text, QStringLiteral("Всего актов: 60"));
    QCOMPARE(m_set->currentRow(), 0); // walking all rows leaves the journal where it was
    QVERIFY(r.errors.isEmpty());
}

void TestReportLayout::actReportListsTheCurrentActOnly()
{
    fillJournal(5);
    // Row index 2 of the ordered set is act number 3.
    m_set->setCurrentRow(2);
    // With no range given, the source offers only the current row, so the master band prints one
    // record.
    ResultSetDataSource act(QStringLiteral("frxMainDBDataset"), m_set.get());
    const QByteArray xml = page(
        "<TfrxReportTitle Name=\"T\" Top=\"20\" Height=\"30\"><TfrxMemoView Name=\"Head\" Left=\"0\" Top=\"0\" "
        "Width=\"680\" Height=\"30\" Text=\"АКТ № [frxMainDBDataset.&#34;Number&#34;] [SetupName]\"/></TfrxReportTitle>"
        "<TfrxMasterData Name=\"M\" Top=\"100\" Height=\"20\" DataSetName=\"frxMainDBDataset\"><TfrxMemoView "
        "Name=\"Row\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"20\" Text=\"[frxMainDBDataset.&#34;Patient&#34;]\"/>"
        "</TfrxMasterData>");
    Report report;
    QVERIFY(report.loadFromData(xml));
    report.addDataSource(&act);
    // QuoteReportValue turns raw text into a variable value that prints exactly as written, double
    // and single quotes included, as the expected heading shows.
    report.setVariable(QStringLiteral("SetupName"), QuoteReportValue(QStringLiteral("ГБУЗ \"ОНД\" O'Neil")));
    report.setTitle(QStringLiteral("Акт 3 (Пациент 3)"));
    const PreparedReport r = report.prepare();
    // The title set on the report passes unchanged into the prepared report.
    QCOMPARE(r.title, QStringLiteral("Акт 3 (Пациент 3)"));
    QCOMPARE(reading(r.pages.at(0)),
             (QStringList{ QStringLiteral("АКТ № 3 ГБУЗ \"ОНД\" O'Neil"), QStringLiteral("Пациент 3") }));
}

void TestReportLayout::journalBandBoundToSelectedRows()
{
    // Three selected acts, walked by the caller: exactly those are listed, each once, in that order.
    fillJournal(10);
    // These are row indexes, not act numbers: indexes 4, 1 and 8 hold acts 5, 2 and 9.
    const QList<int> selected = { 4, 1, 8 };
    int position = 0;
    // The four callbacks move the shared result set themselves. The first goes to the first
    // selected row, the second advances position, the third steps back, and the fourth reports the
    // end once position passes the list. The band reads its fields from frxMainDBDataset, whose
    // current row they set.
    CallbackDataSource user(QStringLiteral("frxMainUserDataSet"),
                            { [&] {
                                 position = 0;
                                 m_set->setCurrentRow(selected.value(0));
                             },
                              [&] {
                                  if (++position < selected.size())
                                      m_set->setCurrentRow(selected[position]);
                              },
                              [&] {
                                  if (--position >= 0)
                                      m_set->setCurrentRow(selected[position]);
                              },
                              [&] { return position >= selected.size(); } });
    ResultSetDataSource acts(QStringLiteral("frxMainDBDataset"), m_set.get());
    const QByteArray xml = page("<TfrxMasterData Name=\"JurnalMasterData\" Top=\"100\" Height=\"20\" "
                                "DataSetName=\"frxMainDBDataset\"><TfrxMemoView Name=\"Row\" Left=\"0\" Top=\"0\" "
                                "Width=\"300\" Height=\"20\" Text=\"[Line#]. [frxMainDBDataset.&#34;Patient&#34;]\"/>"
                                "</TfrxMasterData>");
    Report report;
    QVERIFY(report.loadFromData(xml));
    QVERIFY(report.hasObject(QStringLiteral("JurnalMasterData")));
    // Binding reports false for a band the report does not have.
    QVERIFY(!report.bindDataBand(QStringLiteral("NoSuchBand"), QStringLiteral("frxMainUserDataSet")));
    // After binding, the band's records are walked by frxMainUserDataSet while its memo still
    // reads frxMainDBDataset's fields.
    QVERIFY(report.bindDataBand(QStringLiteral("JurnalMasterData"), QStringLiteral("frxMainUserDataSet")));
    report.addDataSource(&user);
    report.addDataSource(&acts);
    // [Line#] counts the walked records 1 to 3, while the patients follow the selected order.
    QCOMPARE(reading(report.prepare().pages.at(0)),
             (QStringList{ QStringLiteral("1. Пациент 5"), QStringLiteral("2. Пациент 2"),
                           QStringLiteral("3. Пациент 9") }));

    // Bound to the whole journal instead: every act from first to last.
    QVERIFY(report.bindDataBand(QStringLiteral("JurnalMasterData"), QStringLiteral("frxMainDBDataset")));
    // Bound straight to the data set again, the band walks all ten rows once the range is AllRows.
    acts.setRange(ResultSetDataSource::Range::AllRows);
    QCOMPARE(reading(report.prepare().pages.at(0)).size(), 10);
}

void TestReportLayout::groupsFootersAndAggregates()
{
    // Two rows of one kind, then one of another, so the group condition changes once, before the
    // third record.
    const QList<QVariantMap> rows = {
        { { QStringLiteral("Kind"), QStringLiteral("Трезв") }, { QStringLiteral("Sum"), 10 } },
        { { QStringLiteral("Kind"), QStringLiteral("Трезв") }, { QStringLiteral("Sum"), 5 } },
        { { QStringLiteral("Kind"), QStringLiteral("Опьянение") }, { QStringLiteral("Sum"), 2.5 } },
    };
    ListSource src(QStringLiteral("Acts"), rows);
    // The bands are written out of order. The expected reading follows their Top values: group
    // header, data, group footer, then footer.
    const QByteArray xml = page(
        "<TfrxFooter Name=\"F\" Top=\"300\" Height=\"20\"><TfrxMemoView Name=\"FT\" Width=\"300\" Height=\"20\" "
        "Text=\"Итого [COUNT(M)]: [SUM(&#60;Acts.&#34;Sum&#34;&#62;, M)]\"/></TfrxFooter>"
        "<TfrxGroupFooter Name=\"GF\" Top=\"250\" Height=\"20\"><TfrxMemoView Name=\"GFT\" Width=\"300\" Height=\"20\" "
        "Text=\"в группе [COUNT(M)], [SUM(&#60;Acts.&#34;Sum&#34;&#62;, M)], макс. [MAX(&#60;Acts.&#34;Sum&#34;&#62;, "
        "M)]\"/></TfrxGroupFooter>"
        "<TfrxMasterData Name=\"M\" Top=\"200\" Height=\"20\" DataSetName=\"Acts\"><TfrxMemoView Name=\"R\" "
        "Width=\"300\" Height=\"20\" Text=\"[Line] [Acts.&#34;Sum&#34;]\"/></TfrxMasterData>"
        "<TfrxGroupHeader Name=\"GH\" Top=\"150\" Height=\"20\" Condition=\"Acts.&#34;Kind&#34;\"><TfrxMemoView "
        "Name=\"GHT\" Width=\"300\" Height=\"20\" Text=\"[Acts.&#34;Kind&#34;]\"/></TfrxGroupHeader>");
    Report report;
    QVERIFY(report.loadFromData(xml));
    report.addDataSource(&src);
    const PreparedReport r = report.prepare();
    // [Line] restarts at 1 in each group. Group aggregates cover only their group (10 + 5 = 15,
    // max 10), the footer covers all three records (17.5), and numbers print with a decimal comma.
    QCOMPARE(
        reading(r.pages.at(0)),
        (QStringList{ QStringLiteral("Трезв"), QStringLiteral("1 10"), QStringLiteral("2 5"),
                      QStringLiteral("в группе 2, 15, макс. 10"), QStringLiteral("Опьянение"), QStringLiteral("1 2,5"),
                      QStringLiteral("в группе 1, 2,5, макс. 2,5"), QStringLiteral("Итого 3: 17,5") }));
}

void TestReportLayout::memoOptions_data()
{
    QTest::addColumn<QByteArray>("attributes");
    // Every memo line or styled run is its own Text item, so the list is compared piece by piece.
    QTest::addColumn<QStringList>("expected"); // the texts, one per line or styled piece
    // With AllowExpressions off, the bracketed parts print exactly as written.
    QTest::newRow("expressions off") << QByteArray("AllowExpressions=\"False\" Text=\"[Page#] [x]\"")
                                     << QStringList{ QStringLiteral("[Page#] [x]") };
    // With <% %> as delimiters only those parts are evaluated, and square brackets become plain
    // text.
    QTest::newRow("other delimiters") << QByteArray(
        "ExpressionDelimiters=\"&#60;%,%&#62;\" Text=\"[a] &#60;%2*3%&#62;\"")
                                      << QStringList{ QStringLiteral("[a] 6") };
    // Both expressions give 0 and HideZeros prints each as nothing; the blank then left at the end
    // is not printed.
    QTest::newRow("hide zeros") << QByteArray("HideZeros=\"True\" Text=\"Долг: [0][1-1]\"")
                                << QStringList{ QStringLiteral("Долг:") };
    // fkNumeric with %2.2f prints two decimals: 7/2 gives 3,50 and 10 gives 10,00.
    QTest::newRow("display format") << QByteArray("DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%2.2f\" "
                                                  "Text=\"[7/2] и [10]\"")
                                    << QStringList{ QStringLiteral("3,50 и 10,00") };
    // CR LF pairs break lines. The empty middle line takes its height but prints no item, and the
    // final break adds no line.
    QTest::newRow("line breaks, trailing one dropped") << QByteArray("Text=\"а&#13;&#10;&#13;&#10;б&#13;&#10;\"")
                                                       << QStringList{ QStringLiteral("а"), QStringLiteral("б") };
    // Each HTML run becomes its own Text item with its style. The reference written as &#38;lt; in
    // the XML reaches the memo as &lt; and prints as <.
    QTest::newRow("html pieces") << QByteArray(
        "AllowHTMLTags=\"True\" Text=\"&#60;b&#62;Жирно&#60;/b&#62; и &#60;i&#62;курсив&#60;/i&#62; &#38;lt;3\"")
                                 << QStringList{ QStringLiteral("Жирно"), QStringLiteral(" и "),
                                                 QStringLiteral("курсив"), QStringLiteral(" <3") };
    // Without AllowHTMLTags the tags print literally as one piece.
    QTest::newRow("tags without html") << QByteArray("Text=\"&#60;b&#62;x&#60;/b&#62;\"")
                                       << QStringList{ QStringLiteral("<b>x</b>") };
}

void TestReportLayout::memoOptions()
{
    QFETCH(QByteArray, attributes);
    QFETCH(QStringList, expected);
    Report report;
    // A 600 x 200 memo is wide and tall enough that no expected text wraps or is clipped.
    QVERIFY(report.loadFromData(page("<TfrxReportTitle Name=\"T\" Top=\"20\" Height=\"200\"><TfrxMemoView Name=\"X\" "
                                     "Left=\"0\" Top=\"0\" Width=\"600\" Height=\"200\" "
                                     + attributes + "/></TfrxReportTitle>")));
    const PreparedPage p = report.prepare().pages.at(0);
    QStringList got;
    for (const PreparedItem* i : texts(p))
        got << i->text;
    QCOMPARE(got, expected);
    // Extra checks for two rows of the table, picked by their tags.
    if (QByteArray(QTest::currentDataTag()) == "html pieces") {
        const auto items = texts(p);
        QVERIFY(items[0]->font.style & FontSpec::Bold);
        QVERIFY(!(items[1]->font.style & FontSpec::Bold));
        QVERIFY(items[2]->font.style & FontSpec::Italic);
        QVERIFY(items[1]->rect.left() > items[0]->rect.left()); // one line, pieces side by side
        COMPARE_NEAR(items[1]->rect.top(), items[0]->rect.top());
    }
    if (QByteArray(QTest::currentDataTag()) == "line breaks, trailing one dropped") {
        // Two line pitches from the first line to the second: one for the first line itself and
        // one for the empty line.
        const auto items = texts(p);
        COMPARE_NEAR(items[1]->rect.top() - items[0]->rect.top(),
                     2 * items[0]->rect.height()); // the empty line between
    }
}

void TestReportLayout::wrapsWhereTheTextLayoutWraps_data()
{
    QTest::addColumn<QString>("text");
    // The memo's text area is two 2 px gaps narrower than this width.
    QTest::addColumn<int>("width"); // the memo's, in report pixels
    // An address with hyphenated parts and abbreviations, giving break chances at dashes and after
    // dots.
    const QString address = QStringLiteral("Энская обл., Приозёрный р-н, с. Никольское, ул. Набережная, д. 81, кв. 7");
    QTest::newRow("words") << QString::fromUtf8(LongText) << 300;
    QTest::newRow("dashes inside words") << address << 170;
    QTest::newRow("dashes, narrow") << address << 60;
    QTest::newRow("dash before a number, slash")
        << QStringLiteral("Lion Alcolmeter SD-400 №112657D, погрешность ±0.048 мг/л, Санкт-Петербург") << 120;
    QTest::newRow("runs of blanks, leading blanks")
        << QStringLiteral("   Жалоб    не   предъявляет,  ориентирован") << 90;
    QTest::newRow("dashes between words") << QStringLiteral("Заключение – не установлено — по результатам") << 100;
    // Each word is wider than 50 px, so lines must break inside words.
    QTest::newRow("word wider than the line") << QStringLiteral("Освидетельствование Освидетельствование") << 50;
    QTest::newRow("tab") << QStringLiteral("Пункт\tпервый второй третий четвёртый") << 80;
    // Fits on one line, so both sides must yield exactly one piece.
    QTest::newRow("fits on one line") << QStringLiteral("Иванов Иван") << 300;
}

// However a paragraph is wrapped, its lines break where Qt's own text layout breaks them for the same font
// and width.
void TestReportLayout::wrapsWhereTheTextLayoutWraps()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    Report report;
    // Escapes the text for the XML attribute. A tab is written as &#9; because XML attribute
    // normalisation would turn a literal tab into a space.
    const QByteArray escaped = text.toHtmlEscaped().replace(QLatin1Char('\t'), QStringLiteral("&#9;")).toUtf8();
    QVERIFY(report.loadFromData(
        page("<TfrxReportTitle Name=\"T\" Top=\"20\" Height=\"20\" Stretched=\"True\"><TfrxMemoView Name=\"X\" "
             "Left=\"0\" Top=\"0\" Width=\""
             + QByteArray::number(width) + "\" Height=\"20\" StretchMode=\"smActualHeight\" Text=\"" + escaped
             + "\"/></TfrxReportTitle>")));
    const PreparedPage p = report.prepare().pages.at(0);
    QStringList got;
    for (const PreparedItem* i : texts(p))
        got << i->text;

    // The reference uses a default FontSpec, and the memo in the XML sets no font, so both layouts
    // measure the same glyphs only if these defaults agree.
    const FontSpec font;
    QTextLayout layout(text, toQFont(font));
    QTextOption option;
    // Breaks at word boundaries, and inside a word only where the word alone is wider than the
    // line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList expected;
    // Each line gets its width right after it is created, so Qt fills it before the next
    // createLine starts where it ended.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width - 2 * 2); // the memo's default gaps
        QString piece = text.mid(line.textStart(), line.textLength());
        // Qt's line keeps its trailing blanks but the report prints none, so they are chopped
        // before comparing.
        while (!piece.isEmpty() && piece.back().isSpace())
            piece.chop(1);
        expected << piece;
    }
    layout.endLayout();
    QCOMPARE(got, expected);
    // Each line below the last, one line's height apart.
    const auto items = texts(p);
    for (size_t i = 1; i < items.size(); ++i)
        COMPARE_NEAR(items[i]->rect.top() - items[i - 1]->rect.top(), items[0]->rect.height());
}

// A finding as long as three sheets: every line of it printed once, in order, between the sheets' header and
// footer, its frame going on with it.
void TestReportLayout::bandTallerThanASheetGoesOnOverSheets()
{
    QByteArray text;
    // 150 lines, each ended by CR LF written as character references so the breaks survive inside
    // the attribute.
    for (int i = 1; i <= 150; ++i)
        text += "Строка " + QByteArray::number(i) + "&#13;&#10;";
    Report report;
    // TitleBeforeHeader False puts the page header above the title on the first sheet too, so
    // every sheet starts with the header.
    QVERIFY(report.loadFromData(page(
        "<TfrxPageHeader Name=\"Head\" Top=\"0\" Height=\"30\"><TfrxMemoView Name=\"H\" Left=\"0\" Top=\"0\" "
        "Width=\"300\" Height=\"20\" Text=\"Шапка\"/></TfrxPageHeader>"
        "<TfrxReportTitle Name=\"Title\" Top=\"40\" Height=\"20\" Stretched=\"True\">"
        "<TfrxMemoView Name=\"Long\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"20\" StretchMode=\"smActualHeight\" "
        "Frame.Typ=\"15\" Text=\""
            + text
            + "\"/></TfrxReportTitle>"
              "<TfrxReportSummary Name=\"Sum\" Top=\"80\" Height=\"20\"><TfrxMemoView Name=\"End\" Left=\"0\" "
              "Top=\"0\" "
              "Width=\"300\" Height=\"20\" Text=\"Конец\"/></TfrxReportSummary>"
              "<TfrxPageFooter Name=\"Foot\" Top=\"120\" Height=\"30\"><TfrxMemoView Name=\"F\" Left=\"0\" Top=\"0\" "
              "Width=\"300\" Height=\"20\" Text=\"Лист [Page#]\"/></TfrxPageFooter>",
        "TitleBeforeHeader=\"False\"")));
    const PreparedReport r = report.prepare();
    QVERIFY2(r.pages.size() >= 3, qPrintable(QString::number(r.pages.size())));
    // The header is 30 px high at the top margin, and the footer's 30 px end at the bottom margin.
    const qreal headBottom = 10 * Mm + 30;
    const qreal footTop = (297 - 10) * Mm - 30;
    QStringList lines;
    for (size_t n = 0; n < r.pages.size(); ++n) {
        const PreparedPage& p = r.pages[n];
        // When the header or footer is missing, the message lists that sheet's texts in reading
        // order.
        QVERIFY2(firstText(p, QStringLiteral("H")) && firstText(p, QStringLiteral("F")),
                 qPrintable(QStringLiteral("sheet %1: %2").arg(n + 1).arg(reading(p).join(QLatin1Char('|')))));
        QCOMPARE(firstText(p, QStringLiteral("F"))->text, QStringLiteral("Лист %1").arg(n + 1));
        const auto own = texts(p, QStringLiteral("Long"));
        for (const PreparedItem* i : own) {
            QVERIFY2(i->rect.top() >= headBottom - 0.01 && i->rect.bottom() <= footTop + 0.01,
                     qPrintable(QStringLiteral("%1 at %2 on sheet %3").arg(i->text).arg(i->rect.top()).arg(n + 1)));
            lines << i->text;
        }
        // Every sheet before the last must carry part of the text. There its frame reaches at
        // least the last line and stops short of the footer.
        if (n + 1 < r.pages.size()) {
            QVERIFY(!own.empty());
            const PreparedItem* frame = box(p, QStringLiteral("Long"));
            QVERIFY(frame); // the frame goes on with the text, down to the footer's room
            QVERIFY(frame->rect.bottom() <= footTop + 0.01);
            QVERIFY(frame->rect.bottom() >= own.back()->rect.bottom() - 0.01);
        }
    }
    // Collected across all sheets, the lines come back once each and in order.
    QCOMPARE(lines.size(), 150);
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(lines[i], QStringLiteral("Строка %1").arg(i + 1));
    QCOMPARE(firstText(r.pages.back(), QStringLiteral("End"))->text, QStringLiteral("Конец"));
}

void TestReportLayout::splittingBandBeginsWhereItFits_data()
{
    QTest::addColumn<bool>("allowSplit");
    // The number of memo lines in the final, tall row.
    QTest::addColumn<int>("lines"); // of the tall row
    QTest::addColumn<int>("sheets");
    QTest::addColumn<bool>("beginsOnFirst");
    // Without AllowSplit a 40-line row that fits on one sheet moves whole to the second.
    QTest::newRow("whole band to the next sheet") << false << 40 << 2 << false;
    QTest::newRow("split band begins here") << true << 40 << 2 << true;
    // No sheet holds 100 lines: moving it would only leave the first sheet's room empty.
    QTest::newRow("taller than a sheet begins here") << false << 100 << 3 << true;
}

// A tall row after 50 short rows: with AllowSplit it begins on the first sheet, without it on the second,
// unless no sheet could hold it whole.
void TestReportLayout::splittingBandBeginsWhereItFits()
{
    QFETCH(bool, allowSplit);
    QFETCH(int, lines);
    QFETCH(int, sheets);
    QFETCH(bool, beginsOnFirst);
    // 50 short rows of 20 px take 1000 of the roughly 1047 px between 10 mm margins, leaving less
    // room than the tall row needs.
    QList<QVariantMap> rows;
    for (int i = 0; i < 50; ++i)
        rows << QVariantMap{ { QStringLiteral("T"), QStringLiteral("ряд %1").arg(i + 1) } };
    QString tall;
    // One memo line per newline; the newline after the last line adds none, as the final count
    // shows.
    for (int i = 1; i <= lines; ++i)
        tall += QStringLiteral("длинная %1\n").arg(i);
    rows << QVariantMap{ { QStringLiteral("T"), tall } };
    ListSource source(QStringLiteral("L"), rows);
    Report report;
    report.addDataSource(&source);
    // The master band starts at Top 0 and is the only band, so the short rows begin at the top
    // margin.
    QVERIFY(report.loadFromData(page("<TfrxMasterData Name=\"M\" Top=\"0\" Height=\"20\" Stretched=\"True\" "
                                     "DataSetName=\"L\" AllowSplit=\""
                                     + QByteArray(allowSplit ? "True" : "False")
                                     + "\"><TfrxMemoView Name=\"X\" Left=\"0\" Top=\"0\" Width=\"300\" "
                                       "Height=\"20\" StretchMode=\"smActualHeight\" Text=\"[L.&#34;T&#34;]\"/>"
                                       "</TfrxMasterData>")));
    const PreparedReport r = report.prepare();
    QCOMPARE(int(r.pages.size()), sheets);
    QStringList first;
    for (const PreparedItem* i : texts(r.pages[0]))
        first << i->text;
    // Whether the tall row's first line is on sheet one shows where the row began.
    QCOMPARE(first.contains(QStringLiteral("длинная 1")), beginsOnFirst);
    QStringList all;
    for (const PreparedPage& p : r.pages)
        for (const PreparedItem* i : texts(p))
            all << i->text;
    // However the row was placed, each of its lines prints exactly once, the last included.
    const QStringList tallLines = all.filter(QStringLiteral("длинная"));
    QCOMPARE(tallLines.size(), lines);
    QCOMPARE(tallLines.last(), QStringLiteral("длинная %1").arg(lines));
}

void TestReportLayout::failingExpressionMarksOnlyItsMemo()
{
    Report report;
    // SummaToText is a function the report does not know, so only Bad's expression fails.
    QVERIFY(report.loadFromData(
        page("<TfrxReportTitle Name=\"T\" Top=\"20\" Height=\"60\">"
             "<TfrxMemoView Name=\"Bad\" Width=\"600\" Height=\"20\" Text=\"Сумма: [SummaToText(5)]\"/>"
             "<TfrxMemoView Name=\"Good\" Top=\"20\" Width=\"600\" Height=\"20\" Text=\"[2+2]\"/>"
             "<TfrxMemoView Name=\"Vertical\" Left=\"620\" Top=\"0\" Width=\"20\" Height=\"60\" "
             "Rotation=\"90\" Text=\"Вверх\"/>"
             "</TfrxReportTitle>")));
    const PreparedReport r = report.prepare();
    const PreparedPage& p = r.pages.at(0);
    // The failure marker replaces only the bracketed part; the rest of the memo still prints.
    QCOMPARE(firstText(p, QStringLiteral("Bad"))->text, QStringLiteral("Сумма: {ERROR: unknown function SummaToText}"));
    QCOMPARE(firstText(p, QStringLiteral("Good"))->text, QStringLiteral("4"));
    // errors names the memo and the failure, one entry for the one failing memo.
    QCOMPARE(r.errors, QStringList{ QStringLiteral("Bad: unknown function SummaToText") });
    // Turned text hangs from the memo's lower left corner and reads upwards.
    const PreparedItem* up = firstText(p, QStringLiteral("Vertical"));
    QCOMPARE(up->rotation, 90);
    COMPARE_NEAR(up->origin.x(), 20 * Mm + 620);
    COMPARE_NEAR(up->origin.y(), 10 * Mm + 60);
    // The rotated line runs along the memo's 60 px height, less a 2 px gap at each end.
    COMPARE_NEAR(up->rect.width(), 60.0 - 4);
}

// A memo far deeper than any template needs, even inside a total, prints its marker; one at the limit
// prints its value.
void TestReportLayout::deepExpressionsPrintTheirMarker()
{
    // Builds "1+1+…+1" with the given number of terms.
    auto sum = [](int terms) {
        QStringList ones;
        for (int i = 0; i < terms; ++i)
            ones << QStringLiteral("1");
        return ones.join(QLatin1Char('+')).toUtf8();
    };
    const QList<QVariantMap> rows = { { { QStringLiteral("N"), 1 } }, { { QStringLiteral("N"), 2 } } };
    ListSource src(QStringLiteral("Rows"), rows);
    Report report;
    // The data band has no objects; it only gives Data two records for SUM and COUNT to walk.
    QVERIFY(report.loadFromData(
        page("<TfrxMasterData Name=\"Data\" Top=\"20\" Height=\"20\" DataSetName=\"Rows\"/>"
             "<TfrxFooter Name=\"F\" Top=\"60\" Height=\"200\">"
             "<TfrxMemoView Name=\"Limit\" Width=\"600\" Height=\"20\" Text=\"["
             + sum(MaxExpressionDepth)
             + "]\"/>"
               "<TfrxMemoView Name=\"Deep\" Top=\"20\" Width=\"600\" Height=\"20\" Text=\"["
             + sum(20000)
             + "]\"/>"
               "<TfrxMemoView Name=\"Total\" Top=\"40\" Width=\"600\" Height=\"20\" Text=\"[SUM("
             + sum(20000)
             + ", Data)]\"/>"
               "<TfrxMemoView Name=\"Count\" Top=\"60\" Width=\"600\" Height=\"20\" Text=\"[COUNT(Data)]\"/>"
               "</TfrxFooter>")));
    report.addDataSource(&src);
    const PreparedReport r = report.prepare();
    QCOMPARE(r.pages.size(), size_t(1));
    const PreparedPage& p = r.pages.at(0);
    // The marker is longer than the memo is wide: its lines joined again at the blanks they broke at.
    auto whole = [&](const char* object) {
        QStringList lines;
        for (const PreparedItem* i : texts(p, QLatin1String(object)))
            lines << i->text;
        return lines.join(QLatin1Char(' '));
    };
    // Only the start is compared, so the rest of the echoed expression is not checked.
    const QString marker
        = QStringLiteral("{ERROR: expression nested deeper than %1 levels in [1+1+").arg(MaxExpressionDepth);
    // MaxExpressionDepth terms add up to MaxExpressionDepth, so a memo at the limit still
    // evaluates.
    QCOMPARE(whole("Limit"), QString::number(MaxExpressionDepth));
    QVERIFY2(whole("Deep").startsWith(marker), qPrintable(whole("Deep")));
    // Inside SUM the echoed expression starts with SUM(; the rest of the marker is the same.
    QVERIFY2(whole("Total").startsWith(QString(marker).replace(QLatin1String("[1+"), QLatin1String("[SUM(1+"))),
             qPrintable(whole("Total")));
    // The failing memos do not stop the other memos in the same band.
    QCOMPARE(whole("Count"), QStringLiteral("2"));
    // Two errors in all: one for Deep and one for Total, even though SUM's argument meets two
    // records.
    QCOMPARE(r.errors.size(), qsizetype(2));
}

// Variables that each name the one before twice: evaluated once each whenever the last is printed, not two to
// the power of their number; a variable reading the record still follows the record.
void TestReportLayout::variablesNamingTheSameOneEvaluateItOnce()
{
    const QList<QVariantMap> rows
        = { { { QStringLiteral("N"), 1 } }, { { QStringLiteral("N"), 2 } }, { { QStringLiteral("N"), 3 } } };
    ListSource src(QStringLiteral("Rows"), rows);
    Report report;
    QVERIFY(report.loadFromData(
        page("<TfrxReportTitle Name=\"T\" Top=\"20\" Height=\"20\">"
             "<TfrxMemoView Name=\"Doubled\" Width=\"600\" Height=\"20\" Text=\"[V20]\"/></TfrxReportTitle>"
             "<TfrxMasterData Name=\"Data\" Top=\"60\" Height=\"20\" DataSetName=\"Rows\">"
             "<TfrxMemoView Name=\"Row\" Width=\"600\" Height=\"20\" Text=\"[R3]\"/></TfrxMasterData>")));
    report.addDataSource(&src);
    int evaluations = 0;
    // Tick counts its calls and returns 1, so evaluations shows how often V1 and R1 are worked
    // out.
    report.addFunction(QStringLiteral("Tick"), [&evaluations](const QVector<Value>&) {
        ++evaluations;
        return Value(1);
    });
    report.setVariable(QStringLiteral("V1"), QStringLiteral("Tick()"));
    // V1 is 1, and each Vi adds V(i-1) to itself, naming it once in angle brackets and once bare.
    // So V20 is 2 to the 19th, 524288.
    for (int i = 2; i <= 20; ++i)
        report.setVariable(QStringLiteral("V%1").arg(i), QStringLiteral("<V%1> + V%1").arg(i - 1));
    // R1 is the record's N (N + 1 - 1). R2 = 11 × R1 and R3 = 101 × R2 = 1111 × N, so rows 1, 2
    // and 3 print 1111, 2222 and 3333.
    report.setVariable(QStringLiteral("R1"), QStringLiteral("<Rows.\"N\"> + Tick() - 1"));
    report.setVariable(QStringLiteral("R2"), QStringLiteral("R1 * 10 + R1"));
    report.setVariable(QStringLiteral("R3"), QStringLiteral("R2 * 100 + R2"));
    const PreparedReport r = report.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    const PreparedPage& p = r.pages.at(0);
    QCOMPARE(firstText(p, QStringLiteral("Doubled"))->text, QString::number(1 << 19));
    QStringList printed;
    for (const PreparedItem* i : texts(p, QStringLiteral("Row")))
        printed << i->text;
    QCOMPARE(printed, QStringList({ QStringLiteral("1111"), QStringLiteral("2222"), QStringLiteral("3333") }));
    // Once for the title's memo and once for each row's, each memo laid out at most twice (measured, then
    // placed): four memos in all.
    QVERIFY2(evaluations <= 2 * 4, qPrintable(QString::number(evaluations)));
}

void TestReportLayout::overlongWordWrapsInLinearWork_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("minLines");
    const QString word = QStringLiteral("Освидетельствование");
    // The word has 19 letters, so 20000 copies make 380 000 letters with no blank; at 300 px they
    // need at least 1000 lines.
    QTest::newRow("380 000 letters without a blank") << word.repeated(20000) << 300 << 1000;
    // 2000 copies separated by blanks, each wider than 50 px, so every word breaks at least once:
    // at least 4000 lines.
    QTest::newRow("a long paragraph of words wider than the line")
        << (word + QLatin1Char(' ')).repeated(2000).trimmed() << 50 << 4000;
}

// A text pasted without blanks, many lines long, and a long paragraph of words too wide for a narrow memo are
// cut into lines from the widths of their letters, each letter measured once: the work grows with the text's
// length. Every line fits the memo and the lines give the whole text back.
void TestReportLayout::overlongWordWrapsInLinearWork()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, minLines);
    // A bare memo with word wrap on and its default font; no report or XML is involved.
    ReportObject memo;
    memo.kind = ObjectKind::Memo;
    memo.wordWrap = true;
    LayoutInternal::FontCache fonts;
    // Lays the text out directly, with an empty second argument. The font cache is shared with the
    // checks below and records the work it does.
    const LayoutInternal::TextBlock block = LayoutInternal::layoutText(text, {}, memo, width, fonts);
    // No full paragraph layout runs; the cache records none.
    QCOMPARE(fonts.work().laidOut, qint64(0));
    // Measuring stays within 64 calls however long the text is.
    QVERIFY2(fonts.work().measured <= 64, qPrintable(QString::number(fonts.work().measured)));
    QString joined;
    for (const LayoutInternal::TextLine& line : block.lines) {
        QCOMPARE(line.spans.size(), size_t(1));
        joined += line.spans.front().text;
        // A break between words drops the blank there, so one is put back. A break inside a word
        // joins directly, and nothing follows the last line.
        if (!line.brokeInWord && &line != &block.lines.back())
            joined += QLatin1Char(' ');
        // No line is wider than the memo width it was laid out for.
        QVERIFY(line.width <= width);
    }
    QCOMPARE(joined, text);
    QVERIFY2(int(block.lines.size()) >= minLines, qPrintable(QString::number(block.lines.size())));
    // Each piece but a word's last fills its line as far as another letter would not fit.
    const qreal widest = fonts.get(memo.font).metrics.maxWidth();
    for (size_t i = 0; i + 1 < block.lines.size(); ++i)
        if (block.lines[i].brokeInWord)
            QVERIFY(block.lines[i].width > width - widest);
}

void TestReportLayout::pageHeaderAndFooterOptions()
{
    // A one-sheet act: a header not on the first sheet and a footer not on the last are not printed;
    // a child band follows its parent; an invisible band is not printed.
    Report report;
    // PrintOnFirstPage False and PrintOnLastPage False both apply to the only sheet, so neither
    // band prints. Child C prints under its parent T, and the invisible summary prints nothing.
    QVERIFY(report.loadFromData(page(
        "<TfrxPageHeader Name=\"PH\" Top=\"10\" Height=\"20\" PrintOnFirstPage=\"False\"><TfrxMemoView Name=\"PHT\" "
        "Width=\"100\" Height=\"20\" Text=\"шапка\"/></TfrxPageHeader>"
        "<TfrxReportTitle Name=\"T\" Top=\"40\" Height=\"20\" Child=\"C\"><TfrxMemoView Name=\"TT\" Width=\"100\" "
        "Height=\"20\" Text=\"заголовок\"/></TfrxReportTitle>"
        "<TfrxChild Name=\"C\" Top=\"70\" Height=\"25\"><TfrxMemoView Name=\"CT\" Width=\"100\" Height=\"20\" "
        "Text=\"продолжение\"/></TfrxChild>"
        "<TfrxReportSummary Name=\"S\" Top=\"100\" Height=\"20\" Visible=\"False\"><TfrxMemoView Name=\"ST\" "
        "Width=\"100\" Height=\"20\" Text=\"скрыто\"/></TfrxReportSummary>"
        "<TfrxPageFooter Name=\"PF\" Top=\"200\" Height=\"20\" PrintOnLastPage=\"False\"><TfrxMemoView Name=\"PFT\" "
        "Width=\"100\" Height=\"20\" Text=\"подвал\"/></TfrxPageFooter>")));
    const PreparedPage p = report.prepare().pages.at(0);
    QCOMPARE(reading(p), (QStringList{ QStringLiteral("заголовок"), QStringLiteral("продолжение") }));
    // With no page header printed, the title starts at the top margin and the child follows right
    // under its 20 px, plus the 1 px text gap.
    COMPARE_NEAR(firstText(p, QStringLiteral("CT"))->rect.top(), 10 * Mm + 20 + 1);
}

void TestReportLayout::titleRunningOntoSecondSheetGetsOneHeader()
{
    // An act whose title band and its chained items run onto a second sheet: that sheet gets its page
    // header once, at its top, and not a second time when the title is done.
    Report report;
    // Title and child are 600 px each, 1200 px in all, more than a sheet's roughly 1047 px, so the
    // child lands on sheet two.
    QVERIFY(report.loadFromData(
        page("<TfrxPageHeader Name=\"PH\" Top=\"10\" Height=\"20\"><TfrxMemoView Name=\"PHT\" Width=\"100\" "
             "Height=\"20\" Text=\"шапка\"/></TfrxPageHeader>"
             "<TfrxReportTitle Name=\"T\" Top=\"40\" Height=\"600\" Child=\"C\"><TfrxMemoView Name=\"TT\" "
             "Width=\"100\" Height=\"20\" Text=\"заголовок\"/></TfrxReportTitle>"
             "<TfrxChild Name=\"C\" Top=\"700\" Height=\"600\"><TfrxMemoView Name=\"CT\" Width=\"100\" "
             "Height=\"20\" Text=\"продолжение\"/></TfrxChild>",
             "TitleBeforeHeader=\"True\"")));
    const PreparedReport prepared = report.prepare();
    QCOMPARE(int(prepared.pages.size()), 2);
    // The header appears on sheet two exactly once.
    QCOMPARE(int(texts(prepared.pages.at(1), QStringLiteral("PHT")).size()), 1);
    // That one copy sits at the sheet's top margin, plus the 1 px text gap.
    COMPARE_NEAR(firstText(prepared.pages.at(1), QStringLiteral("PHT"))->rect.top(), 10 * Mm + 1);
}

void TestReportLayout::sheetTooSmallForAnythingStillEnds()
{
    // A damaged page size must not make the layout run forever: each row gets a sheet of its own.
    QList<QVariantMap> rows;
    for (int i = 0; i < 5; ++i)
        rows.append({ { QStringLiteral("N"), i } });
    ListSource src(QStringLiteral("Rows"), rows);
    Report report;
    // PaperHeight 15 leaves 15 mm of sheet against 20 mm of margins. The header has a child, the
    // repeated header's child HC names itself as its child, and every record starts a new sheet.
    QVERIFY(report.loadFromData(
        page("<TfrxPageHeader Name=\"PH\" Top=\"1\" Height=\"30\" Child=\"PHC\"/><TfrxChild Name=\"PHC\" Top=\"40\" "
             "Height=\"30\"/>"
             "<TfrxHeader Name=\"H\" Top=\"50\" Height=\"30\" ReprintOnNewPage=\"True\" Child=\"HC\"/>"
             "<TfrxChild Name=\"HC\" Top=\"60\" Height=\"30\" Child=\"HC\"/>"
             "<TfrxMasterData Name=\"M\" Top=\"100\" Height=\"50\" DataSetName=\"Rows\" StartNewPage=\"True\">"
             "<TfrxMemoView Name=\"R\" Width=\"300\" Height=\"20\" Text=\"[Rows.&#34;N&#34;]\"/></TfrxMasterData>"
             "<TfrxPageFooter Name=\"PF\" Top=\"500\" Height=\"40\"/>")
            .replace("PaperHeight=\"297\"", "PaperHeight=\"15\"")));
    report.addDataSource(&src);
    const PreparedReport r = report.prepare();
    QStringList printed;
    for (const PreparedPage& p : r.pages)
        for (const PreparedItem* i : texts(p, QStringLiteral("R")))
            printed << i->text;
    // Every record still prints once and in order, despite the sheet having no room.
    QCOMPARE(printed,
             (QStringList{ QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                           QStringLiteral("4") }));
    QVERIFY(r.pages.size() < 10); // a sheet per row, and the header and its child before them
}

void TestReportLayout::pageCountWherePrinted_data()
{
    QTest::addColumn<QByteArray>("bands");
    QTest::addColumn<QString>("object");
    // The count in the page footer alone is filled in afterwards; anywhere else the report is built twice.
    QTest::newRow("page footer") << QByteArray("<TfrxPageFooter Name=\"PF\" Top=\"500\" Height=\"20\"><TfrxMemoView "
                                               "Name=\"Count\" Width=\"300\" Height=\"20\" "
                                               "Text=\"Лист [Page#] из [TotalPages#]\"/></TfrxPageFooter>")
                                 << QStringLiteral("Count");
    QTest::newRow("page footer reading data") << QByteArray(
        "<TfrxPageFooter Name=\"PF\" Top=\"500\" Height=\"20\"><TfrxMemoView Name=\"Count\" Width=\"300\" "
        "Height=\"20\" Text=\"Лист [Page#] из [TotalPages#] [Rows.&#34;N&#34;]\"/></TfrxPageFooter>")
                                              << QStringLiteral("Count");
    // In the title the count appears only on the first sheet.
    QTest::newRow("report title") << QByteArray("<TfrxReportTitle Name=\"T\" Top=\"10\" Height=\"20\"><TfrxMemoView "
                                                "Name=\"Count\" Width=\"300\" Height=\"20\" "
                                                "Text=\"Лист [Page#] из [TotalPages#]\"/></TfrxReportTitle>")
                                  << QStringLiteral("Count");
}

void TestReportLayout::pageCountWherePrinted()
{
    QFETCH(QByteArray, bands);
    QFETCH(QString, object);
    QList<QVariantMap> rows;
    for (int i = 0; i < 120; ++i)
        rows.append({ { QStringLiteral("N"), i } });
    ListSource src(QStringLiteral("Rows"), rows);
    Report report;
    QVERIFY(report.loadFromData(page(bands
                                     + "<TfrxMasterData Name=\"M\" Top=\"100\" Height=\"20\" DataSetName=\"Rows\">"
                                       "<TfrxMemoView Name=\"R\" Width=\"300\" Height=\"20\" "
                                       "Text=\"[Rows.&#34;N&#34;]\"/></TfrxMasterData>")));
    report.addDataSource(&src);
    const PreparedReport r = report.prepare();
    // 120 rows of 20 px on sheets of roughly 1047 px take three sheets.
    QCOMPARE(int(r.pages.size()), 3);
    // startsWith leaves room for the record value that the second row appends.
    QVERIFY(firstText(r.pages[0], object)->text.startsWith(QStringLiteral("Лист 1 из 3")));
    if (QByteArray(QTest::currentDataTag()) != "report title")
        QVERIFY(firstText(r.pages[2], object)->text.startsWith(QStringLiteral("Лист 3 из 3")));
    int rowsPrinted = 0;
    for (const PreparedPage& p : r.pages)
        rowsPrinted += int(texts(p, QStringLiteral("R")).size());
    // Every record prints once across the three sheets.
    QCOMPARE(rowsPrinted, 120);
}

namespace {

// A master band printing field N of Rows, followed by any extra band XML given.
QByteArray masterRows(const QByteArray& extra = QByteArray())
{
    return "<TfrxMasterData Name=\"M\" Top=\"100\" Height=\"20\" DataSetName=\"Rows\"><TfrxMemoView Name=\"R\" "
           "Width=\"300\" Height=\"20\" Text=\"[Rows.&#34;N&#34;]\"/></TfrxMasterData>"
        + extra;
}

// Records with N running from 0 to count - 1.
QList<QVariantMap> numbered(int count)
{
    QList<QVariantMap> rows;
    for (int i = 0; i < count; ++i)
        rows.append({ { QStringLiteral("N"), i } });
    return rows;
}

// The texts of every sheet, to tell two preparings of a report apart.
QList<QStringList> allTexts(const PreparedReport& r)
{
    QList<QStringList> out;
    for (const PreparedPage& p : r.pages)
        out << reading(p);
    return out;
}

} // namespace

// The progress of preparing counts the records of the outer data bands (a detail band's records are part of
// its master's), of the page itself when it is repeated per record, each twice when the report is built twice
// for its page count; it hears 0 first and the total last, and the pages are those laid out without it.
void TestReportLayout::progressCountsOuterRecords_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("records");
    QTest::newRow("master band") << page(masterRows()) << 120;
    // Detail records are not counted: three details under each master record leave the total at
    // 120.
    QTest::newRow("master band with details")
        << page(masterRows("<TfrxDetailData Name=\"D\" Top=\"140\" Height=\"20\" DataSetName=\"Details\">"
                           "<TfrxMemoView Name=\"DR\" Width=\"300\" Height=\"20\" Text=\"деталь\"/>"
                           "</TfrxDetailData>"))
        << 120;
    // RowCount 7 with no data set gives seven counted records.
    QTest::newRow("rows without a data set")
        << page("<TfrxMasterData Name=\"M\" Top=\"100\" Height=\"20\" RowCount=\"7\"><TfrxMemoView Name=\"R\" "
                "Width=\"300\" Height=\"20\" Text=\"[Line]\"/></TfrxMasterData>")
        << 7;
    // DataSetName on the page repeats the whole page once per record, 120 times.
    QTest::newRow("page per record") << page(
        "<TfrxReportTitle Name=\"T\" Top=\"10\" Height=\"20\"><TfrxMemoView Name=\"R\" Width=\"300\" "
        "Height=\"20\" Text=\"[Rows.&#34;N&#34;]\"/></TfrxReportTitle>",
        "DataSetName=\"Rows\"") << 120;
    // [TotalPages#] in a title has the report built twice, so its 120 records count twice.
    QTest::newRow("built twice for the page count")
        << page("<TfrxReportTitle Name=\"T\" Top=\"10\" Height=\"20\"><TfrxMemoView Name=\"Count\" "
                "Width=\"300\" Height=\"20\" Text=\"Листов: [TotalPages#]\"/></TfrxReportTitle>"
                + masterRows())
        << 240;
    // With no data band there is nothing to count, so the progress hears 0 of 0 twice.
    QTest::newRow("no data band") << page("<TfrxReportTitle Name=\"T\" Top=\"10\" Height=\"20\"><TfrxMemoView "
                                          "Name=\"R\" Width=\"300\" Height=\"20\" Text=\"один\"/></TfrxReportTitle>")
                                  << 0;
}

void TestReportLayout::progressCountsOuterRecords()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, records);
    ListSource rows(QStringLiteral("Rows"), numbered(120));
    // Details is attached in every row, but only the detail band reads it.
    ListSource details(QStringLiteral("Details"), numbered(3));
    Report report;
    QVERIFY2(report.loadFromData(xml), qPrintable(report.errorString()));
    report.addDataSource(&rows);
    report.addDataSource(&details);
    report.setNow([this] { return m_clock.now(); });
    // Prepared once without progress, to compare against the watched run.
    const PreparedReport unwatched = report.prepare();

    QList<QPair<int, int>> told;
    // This overload returns an optional that is empty when preparing is stopped. Here the progress
    // always answers true.
    const std::optional<PreparedReport> watched = report.prepare([&told](int done, int total) {
        told.append({ done, total });
        return true;
    });
    QVERIFY(watched);
    QCOMPARE(allTexts(*watched), allTexts(unwatched));
    QVERIFY(!unwatched.pages.empty());
    // 0 first, then each record, then the whole once more when the report is complete.
    QCOMPARE(told.size(), records + 2);
    for (int i = 0; i < told.size(); ++i)
        QCOMPARE(told[i], qMakePair(qMin(i, records), records));
}

// A progress that answers false stops the preparing there, at the start, after some records or at the very
// end: no report comes out and the progress hears nothing more.
void TestReportLayout::stoppedPreparingLeavesNoReport_data()
{
    QTest::addColumn<int>("stopAt");
    QTest::newRow("at the start") << 0;
    QTest::newRow("midway") << 50;
    // With 120 records the progress hears 122 calls, so index 121 is the final one that reports
    // the complete report.
    QTest::newRow("complete") << 121;
}

void TestReportLayout::stoppedPreparingLeavesNoReport()
{
    QFETCH(int, stopAt);
    ListSource rows(QStringLiteral("Rows"), numbered(120));
    Report report;
    QVERIFY(report.loadFromData(page(masterRows())));
    report.addDataSource(&rows);
    int calls = 0;
    const std::optional<PreparedReport> prepared
        = report.prepare([&calls, stopAt](int, int) { return calls++ != stopAt; });
    QVERIFY(!prepared);
    // No call follows the false answer.
    QCOMPARE(calls, stopAt + 1);
    // Another preparing of the same report is whole.
    QCOMPARE(int(report.prepare().pages.size()), 3);
}

// Supplies main, which runs the fixture's slots.
QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
