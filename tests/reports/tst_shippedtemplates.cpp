/*
 * Checks the report templates shipped with the program against the engine. Each must load with no
 * notes and one page of the expected orientation and paper size, contain the named objects, and
 * keep every object inside the printable width. The journal test fills a temporary database with
 * 60 acts and drives the journal's master band through a callback source over a ResultSet. It then
 * inspects the laid-out items page by page, exports a PDF and reads it back with pdftotext. The
 * act test prepares the act for a single record and checks one item's wording against the act's
 * creation time.
 */
#include "support/TestEnvironment.h"

#include "db/Database.h"
#include "db/ResultSet.h"
#include "printing/ActDocument.h"
#include "printing/ResultSetDataSource.h"
#include "reports/DataSource.h"
#include "reports/Report.h"
#include "reports/output/ReportPainter.h"

#include <QDateTime>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Reports;
using Printing::ResultSetDataSource;

namespace {

// Templates are looked up in the folder named by the ZELKAVO_TEMPLATES environment variable;
// initTestCase fails at once when the journal template is not found there.
QString templatePath(const QString& name)
{
    return qEnvironmentVariable("ZELKAVO_TEMPLATES") + QLatin1Char('/') + name;
}

// Texts of the items an object of the template made on a page, in drawing order.
QStringList textsOf(const PreparedPage& page, const QString& objectName)
{
    QStringList texts;
    for (const PreparedItem& i : page.items)
        if (i.kind == PreparedItem::Kind::Text && i.objectName == objectName)
            texts << i.text;
    return texts;
}

// Runs the external pdftotext tool with -layout and "-" so the text arrives on standard output. A
// tool that does not start, runs past 60 seconds or exits non-zero yields an empty string, which
// then fails the contains and count checks that use it.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// The templates the program ships, read and laid out by our own engine.
class TestShippedTemplates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void templatesLoadCleanly_data();
    void templatesLoadCleanly();
    void journalListsEveryActOnceWithHeadingsOnEveryPage();
    void actStatesTheIntervalOfItsDate_data();
    void actStatesTheIntervalOfItsDate();
};

void TestShippedTemplates::initTestCase()
{
    TestEnvironment::setUp();
    QVERIFY(QFileInfo::exists(templatePath(QStringLiteral("Jurnal.frx"))));
}

// Landscape rows expect a 297 × 210 mm sheet and portrait rows 210 × 297 mm, compared in
// millimetres by templatesLoadCleanly.
void TestShippedTemplates::templatesLoadCleanly_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QStringList>("names"); // bands and objects the program or the layout relies on

    QTest::newRow("act") << QString::fromUtf8("Акт.fr3") << false
                         << QStringList{ QStringLiteral("ActTitle"), QStringLiteral("Item1"), QStringLiteral("Item17"),
                                         QStringLiteral("Signatures"), QStringLiteral("PageNumber") };
    QTest::newRow("journal") << QStringLiteral("Jurnal.frx") << true
                             << QStringList{ QStringLiteral("JurnalMasterData"), QStringLiteral("JurnalColumnHeader"),
                                             QStringLiteral("PageNumbers"), QStringLiteral("JournalTitle") };
}

void TestShippedTemplates::templatesLoadCleanly()
{
    QFETCH(QString, file);
    QFETCH(bool, landscape);
    QFETCH(QStringList, names);

    Report report;
    QVERIFY2(report.loadFromFile(templatePath(file)), qPrintable(report.errorString()));
    // Nothing of our own templates may be passed over: whatever is there, the engine prints.
    QVERIFY2(report.notes().isEmpty(), qPrintable(report.notes().join(QLatin1Char('\n'))));
    const Template& t = report.reportTemplate();
    QCOMPARE(int(t.pages.size()), 1);
    const Page& page = t.pages.front();
    QCOMPARE(page.landscape, landscape);
    QCOMPARE(page.paperWidth, landscape ? 297.0 : 210.0);
    QCOMPARE(page.paperHeight, landscape ? 210.0 : 297.0);
    // Each listed name must exist somewhere in the loaded template; the failure message names the
    // one that is missing.
    for (const QString& name : names)
        QVERIFY2(report.hasObject(name), qPrintable(name));

    // Every band fits the printable width and every object lies inside its band's width.
    for (const Band& band : page.bands)
        for (const ReportObject& o : band.objects)
            QVERIFY2(o.geometry.left() >= 0 && o.geometry.right() <= page.printableWidth() + 0.5, qPrintable(o.name));
}

void TestShippedTemplates::journalListsEveryActOnceWithHeadingsOnEveryPage()
{
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("actsDB.mdb"));
    TestEnvironment::createDatabase(dbPath);
    Database db(QStringLiteral("journal-report"));
    QVERIFY(db.open(dbPath));
    // Acts get numbers 1001 to 1060, created an hour apart from the start time and ending half an
    // hour after creation, so CreateDate order equals insertion order.
    const int acts = 60;
    const QDateTime start(QDate(2026, 3, 14), QTime(8, 0));
    for (int n = 1; n <= acts; ++n) {
        // Every third act has long texts, so that rows of different heights share the pages.
        const QString words
            = n % 3 == 0 ? QStringLiteral(" очень подробное описание обстоятельств").repeated(6) : QString();
        // For n divisible by 3 (20 of the 60 acts) the address and reason get the long phrase six
        // times. The address also ends with "итог" plus the act number, the marker the PDF check
        // at the end looks for.
        db.exec(
            QStringLiteral("INSERT INTO Acts (Number, CreateDate, EndTime, Patient, Birthday, HomeAddress, FromInfo,"
                           " Reason, Result, BioResult, FirstResult, SecondResult, ResultVal)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { 1000 + n, start.addSecs(n * 3600), start.addSecs(n * 3600 + 1800),
              QStringLiteral("Обследуемый%1 Иван Петрович").arg(n), QStringLiteral("01.02.1980"),
              QStringLiteral("г. Энск, ул. Садовая, д. %1").arg(n) + words
                  + (words.isEmpty() ? QString() : QStringLiteral(" итог%1").arg(n)),
              QStringLiteral("паспорт 45 06 123456"), QStringLiteral("протокол о направлении") + words,
              QStringLiteral("Состояние опьянения не установлено"), QStringLiteral("не проводилось"),
              QStringLiteral("0.00 мг/л"), QStringLiteral("0.00 мг/л"), 0 });
    }

    ResultSet set(db);
    // Sorting by CreateDate, then ID, keeps rows in insertion order, so the Cell1 texts across all
    // pages must read 1001 to 1060 in sequence.
    set.open(QStringLiteral("SELECT * FROM Acts\nORDER BY CreateDate, ID"));
    QCOMPARE(set.rowCount(), acts);

    // The journal's selected rows: every row, driven from outside as the journal window does.
    int position = 0;
    // The callbacks share position with the ResultSet: next and prior move the set's current row
    // only while position stays within 0..acts-1. After the last row the set stays on row 59,
    // while eof reports true because position has reached 60.
    CallbackDataSource::Callbacks moves;
    moves.first = [&] {
        position = 0;
        set.setCurrentRow(0);
    };
    moves.next = [&] {
        if (++position < acts)
            set.setCurrentRow(position);
    };
    moves.prior = [&] {
        if (--position >= 0)
            set.setCurrentRow(position);
    };
    moves.eof = [&] { return position >= acts; };
    // The master band iterates frxMainUserDataSet; frxMainDBDataset exposes whichever ResultSet
    // row the callbacks last made current. Both are added to the report before the band is bound.
    CallbackDataSource selected(QStringLiteral("frxMainUserDataSet"), moves);
    ResultSetDataSource journal(QStringLiteral("frxMainDBDataset"), &set);

    Report report;
    QVERIFY(report.loadFromFile(templatePath(QStringLiteral("Jurnal.frx"))));
    report.addDataSource(&selected);
    report.addDataSource(&journal);
    QVERIFY(report.bindDataBand(QStringLiteral("JurnalMasterData"), QStringLiteral("frxMainUserDataSet")));
    const PreparedReport prepared = report.prepare();
    QVERIFY2(prepared.errors.isEmpty(), qPrintable(prepared.errors.join(QLatin1Char('\n'))));
    const int pages = int(prepared.pages.size());
    // More than two sheets means at least one sheet holds neither the first nor the last row, so
    // the per-page heading and numbering checks also cover a middle sheet.
    QVERIFY(pages > 2);

    QStringList numbers;
    for (int i = 0; i < pages; ++i) {
        const PreparedPage& page = prepared.pages.at(size_t(i));
        QVERIFY2(
            textsOf(page, QStringLiteral("JournalTitle")).join(QLatin1Char(' ')).contains(QStringLiteral("ЖУРНАЛ")),
            qPrintable(QString::number(i + 1)));
        QCOMPARE(textsOf(page, QStringLiteral("Head1")).join(QLatin1Char(' ')), QStringLiteral("Номер акта"));
        // Every sheet carries exactly one page-number text with its 1-based index and the total;
        // for example, the second of five sheets reads "Лист 2 из 5".
        QCOMPARE(textsOf(page, QStringLiteral("PageNumbers")),
                 QStringList{ QStringLiteral("Лист %1 из %2").arg(i + 1).arg(pages) });
        numbers += textsOf(page, QStringLiteral("Cell1"));

        // The cells of a row stand side by side with one height: their frames share top and bottom.
        QMap<qreal, QSet<qreal>> bottomsByTop;
        // Frame tops and bottoms are rounded to 0.1 px before grouping, so 123.46 and 123.54 both
        // become 123.5. A top that maps to two different bottoms means cells of one row ended at
        // different heights.
        for (const PreparedItem& item : page.items)
            if (item.objectName.startsWith(QLatin1String("Cell")) && item.kind == PreparedItem::Kind::Rect)
                bottomsByTop[qRound(item.rect.top() * 10) / 10.0].insert(qRound(item.rect.bottom() * 10) / 10.0);
        QVERIFY(!bottomsByTop.isEmpty());
        for (auto it = bottomsByTop.cbegin(); it != bottomsByTop.cend(); ++it)
            QVERIFY2(it.value().size() == 1, qPrintable(QStringLiteral("page %1, row at %2").arg(i + 1).arg(it.key())));
    }
    // The lines of a cell (name, date of birth, address) stand one under the other.
    std::vector<QRectF> lines;
    // Cell4 text items of the first sheet are taken in drawing order. At least three lines are
    // required, and each may start at most 0.5 px above the bottom of the one before.
    for (const PreparedItem& item : prepared.pages.front().items)
        if (item.objectName == QLatin1String("Cell4") && item.kind == PreparedItem::Kind::Text)
            lines.push_back(item.rect);
    QVERIFY(lines.size() >= 3);
    QVERIFY(lines.at(1).top() >= lines.at(0).bottom() - 0.5);
    QVERIFY(lines.at(2).top() >= lines.at(1).bottom() - 0.5);

    QStringList expected;
    for (int n = 1; n <= acts; ++n)
        expected << QString::number(1000 + n);
    // The numbers gathered from all pages must match exactly, so a row that is dropped, printed on
    // two sheets or printed out of order fails here.
    QCOMPARE(numbers, expected);

    // The long rows are printed whole: the last words of their addresses reach the PDF.
    const QString pdf = dir.filePath(QStringLiteral("journal.pdf"));
    QString error;
    QVERIFY2(exportPdf(prepared, pdf, &error), qPrintable(error));
    const QString text = pdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("ЖУРНАЛ")));
    QCOMPARE(text.count(QStringLiteral("Обследуемый")), acts);
    for (int n = 1; n <= acts; ++n) {
        // The trailing space keeps act 1's check from matching the names of acts 10 to 19. Only
        // every third act also has its "итог" marker, and that marker sits at the end of a long
        // address.
        QVERIFY2(text.contains(QStringLiteral("Обследуемый%1 ").arg(n)), qPrintable(QString::number(n)));
        if (n % 3 == 0)
            QVERIFY2(text.contains(QStringLiteral("итог%1").arg(n)), qPrintable(QString::number(n)));
    }
}

// Item 13.2 of the shipped act, laid out as the program prints it, states the interval between the breath
// tests of the rule in force on the act's date: an old act reprinted keeps the wording of its time.
void TestShippedTemplates::actStatesTheIntervalOfItsDate_data()
{
    QTest::addColumn<QDateTime>("created");
    QTest::addColumn<QString>("interval");

    // The first two rows lie one minute apart across the change of wording. EndTime is 30 minutes
    // after creation, so for the first row the end time already falls on the later day, and only
    // the creation time gives 15–20.
    QTest::newRow("31 August 2025, late evening")
        << QDateTime(QDate(2025, 8, 31), QTime(23, 59)) << QStringLiteral("15–20");
    QTest::newRow("1 September 2025, at midnight")
        << QDateTime(QDate(2025, 9, 1), QTime(0, 0)) << QStringLiteral("15–25");
    QTest::newRow("2016") << QDateTime(QDate(2016, 3, 14), QTime(9, 0)) << QStringLiteral("15–20");
    QTest::newRow("2026") << QDateTime(QDate(2026, 3, 14), QTime(9, 0)) << QStringLiteral("15–25");
}

void TestShippedTemplates::actStatesTheIntervalOfItsDate()
{
    QFETCH(QDateTime, created);
    QFETCH(QString, interval);

    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("actsDB.mdb"));
    TestEnvironment::createDatabase(dbPath);
    Database db(QStringLiteral("act-interval"));
    QVERIFY(db.open(dbPath));
    // Only the fields this check needs are filled; SecondResult is the value the item line ends
    // with.
    db.exec(
        QStringLiteral("INSERT INTO Acts (Number, CreateDate, EndTime, Patient, SecondResult, ResultVal)"
                       " VALUES (?, ?, ?, ?, ?, ?)"),
        { 77, created, created.addSecs(1800), QStringLiteral("Иванов Иван Иванович"), QStringLiteral("0.30 мг/л"), 0 });
    ResultSet acts(db);
    acts.open(QStringLiteral("SELECT * FROM Acts"));
    QCOMPARE(acts.rowCount(), 1);
    // The data source reads the ResultSet's current row, so the set is moved onto its only row
    // before preparing.
    acts.first();

    ResultSetDataSource source(Printing::ActDataSet, &acts);
    Report report;
    QString error;
    // Prepares the report from the shipped act template and this source, as the program does; on
    // failure the message comes back through error.
    QVERIFY2(Printing::prepareActDocument(report, templatePath(QString::fromUtf8("Акт.fr3")), source,
                                          { QStringLiteral("ГБУЗ"), QStringLiteral("г. Энск"), QStringLiteral("Л-1") },
                                          QString(), &error),
             qPrintable(error));
    const PreparedReport prepared = report.prepare();
    QVERIFY2(prepared.errors.isEmpty(), qPrintable(prepared.errors.join(QLatin1Char('\n'))));
    QStringList item;
    // Texts of Item13Line3 are collected from every page and joined with spaces, so the comparison
    // holds whether the line comes out as one text item or several.
    for (const PreparedPage& page : prepared.pages)
        item += textsOf(page, QStringLiteral("Item13Line3"));
    QCOMPARE(item.join(QLatin1Char(' ')),
             QStringLiteral("13.2. Второе исследование через %1 минут: 0.30 мг/л").arg(interval));
}

QTEST_MAIN(TestShippedTemplates)
#include "tst_shippedtemplates.moc"
