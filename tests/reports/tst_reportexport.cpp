// The RTF, HTML and XLS exporters and the Excel workbook writer, each file opened by a real reader:
// LibreOffice for RTF and XLS, python3-xlrd cell by cell for XLS, Python's HTML parser, poppler for PDF.
// Every format must give the same texts in reading order with Cyrillic intact.
#include "ExportReaders.h"
#include "TestEnvironment.h"
#include "platform/Clock.h"
#include "reports/Report.h"
#include "reports/output/CompoundFile.h"
#include "reports/output/HtmlExport.h"
#include "reports/output/ReportExport.h"
#include "reports/output/RtfExport.h"
#include "reports/output/XlsExport.h"
#include "reports/output/XlsWriter.h"
#include "reports/view/ReportPrinter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Reports;

namespace {

// Empty when each of parts appears in text, one after another; else what is missing.
QString missingInOrder(const QString& text, const QStringList& parts)
{
    // The search position: each part is looked for only from the end of the previous match on, so
    // the parts must occur in this order. With text "ab ab" and parts {"ab", "ab"} the first match
    // is at 0 and the second at 3. A third "ab" would fail.
    int at = 0;
    for (const QString& part : parts) {
        const int found = int(text.indexOf(part, at));
        // Only the first part that cannot be found is reported, together with the whole text so
        // the failure message shows what was searched.
        if (found < 0)
            return QStringLiteral("\"%1\" not found in order in:\n%2").arg(part, text);
        // Moving past the whole match means one occurrence can satisfy only one part, so a
        // repeated expected text must really appear twice.
        at = found + int(part.size());
    }
    // An empty result means every part was found. An empty parts list also gives an empty result.
    return QString();
}

// This is a macro rather than a function because QVERIFY2 returns from the function it expands in.
// Here that is the test slot itself, so a missing part ends the test. The do-while makes the
// expansion a single statement.
#define VERIFY_IN_ORDER(text, parts)                                                                                   \
    do {                                                                                                               \
        const QString missing = missingInOrder(text, parts);                                                           \
        QVERIFY2(missing.isEmpty(), qPrintable(missing));                                                              \
    } while (false)

// Rows in memory, known to the template as "Rows".
class Rows final : public ReportDataSource
{
public:
    // Registers under the name "Rows", the dataset name the templates below refer to. The rows are
    // moved in, and the cursor starts at the first row.
    explicit Rows(QList<QVariantMap> rows)
        : ReportDataSource(QStringLiteral("Rows"))
        , m_rows(std::move(rows))
    {
    }
    // first() only resets the cursor and next() advances it without a bound. eof() is what stops
    // the band, and with an empty list it is true at once.
    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    bool eof() const override { return m_row >= m_rows.size(); }
    // Fields are known from the first row only. With no rows, value(0) is an empty map, so no
    // field is known. Later rows may leave a field out.
    bool hasField(const QString& field) const override { return m_rows.value(0).contains(field); }
    // A missing field or a cursor past the end gives an invalid QVariant rather than failing.
    QVariant fieldValue(const QString& field) const override { return m_rows.value(m_row).value(field); }

private:
    QList<QVariantMap> m_rows;
    int m_row = 0;
};

// Builds one memo element with a fixed font. text and extra are pasted in unescaped, so callers
// write XML entities themselves (&lt;, &quot;, &amp;). For example, memo("A", 0, 40, 200, 20, "x")
// gives Left="0" Top="40" Width="200" Height="20" Text="x".
QByteArray memo(const char* name, int left, int top, int width, int height, const char* text, const char* extra = "")
{
    return QByteArray("<TfrxMemoView Name=\"") + name + "\" Left=\"" + QByteArray::number(left) + "\" Top=\""
        + QByteArray::number(top) + "\" Width=\"" + QByteArray::number(width) + "\" Height=\""
        + QByteArray::number(height) + "\" Font.Name=\"Times New Roman\" Font.Height=\"-13\" " + extra + " Text=\""
        + text + "\"/>";
}

// A form with a heading, labels beside values, a framed wrapped paragraph, characters that every format
// escapes, and a table whose memos are listed out of their left-to-right order.
QByteArray form()
{
    // An A4 page with margins of 20 mm on the left and 10 mm on the other sides. The report name
    // is set in the template.
    QByteArray x = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"4.15\" "
                   "ReportOptions.Name=\"Форма\"><TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" "
                   "PaperHeight=\"297\" LeftMargin=\"20\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">";
    // The title band holds the heading, a label beside its value at top 40, the row of awkward
    // characters at 70 and a framed 300x80 paragraph at 100.
    x += "<TfrxReportTitle Name=\"Title\" Top=\"0\" Height=\"200\">";
    x += memo("Heading", 0, 0, 680, 24, "АКТ № 15", "Font.Style=\"1\" HAlign=\"haCenter\"");
    x += memo("NameLabel", 0, 40, 200, 20, "Фамилия, имя, отчество:");
    x += memo("NameValue", 200, 40, 480, 20, "Иванов Иван Иванович");
    // The XML loader turns the entities into < > & and the C++ escapes give single backslashes.
    // This is why ReadingOrder expects "<тег> & …" and "\обратная\". The doubled apostrophes must
    // also survive as written.
    x += memo("Odd", 0, 70, 680, 20, "Знаки: {скобки} \\обратная\\ &lt;тег&gt; &amp; «кавычки» 'O''Neil'");
    // Its text is far wider than 300 pixels, so it wraps onto several lines inside the frame. The
    // word checks therefore go through collapse().
    x += memo("Long", 0, 100, 300, 80,
              "Сознание ясное, ориентирован в месте, времени и собственной личности, контакту доступен",
              "Frame.Typ=\"15\"");
    x += "</TfrxReportTitle>";
    // The header memos are declared out of order: "Дата и время" at left 60 comes before "Номер"
    // at left 0. Every reader must still see Номер, Дата и время, День, Освидетельствуемый, which
    // holds only if the exporters order cells by their position.
    x += "<TfrxHeader Name=\"Head\" Top=\"220\" Height=\"20\">";
    x += memo("HeadDate", 60, 0, 150, 20, "Дата и время", "Frame.Typ=\"15\"");
    x += memo("HeadNumber", 0, 0, 60, 20, "Номер", "Frame.Typ=\"15\"");
    x += memo("HeadDay", 210, 0, 100, 20, "День", "Frame.Typ=\"15\"");
    x += memo("HeadName", 310, 0, 370, 20, "Освидетельствуемый", "Frame.Typ=\"15\"");
    x += "</TfrxHeader>";
    // The data band draws once per row of "Rows". Its cells are again listed out of left-to-right
    // order, and the name cell stretches with the band.
    x += "<TfrxMasterData Name=\"Data\" Top=\"260\" Height=\"20\" DataSetName=\"Rows\" Stretched=\"True\">";
    // After XML decoding this reads [Rows."Name"], the current row's Name field.
    x += memo("CellName", 310, 0, 370, 20, "[Rows.&quot;Name&quot;]", "StretchMode=\"smMaxHeight\" Frame.Typ=\"15\"");
    x += memo("CellNumber", 0, 0, 60, 20, "[Rows.&quot;Number&quot;]", "StretchMode=\"smMaxHeight\" Frame.Typ=\"15\"");
    // For the first row (1 March 2024, 9:05·0) this gives "01.03.2024 09:00". The day column below
    // drops the time and gives "01.03.2024". The CSV and XLS checks expect exactly these.
    x += memo("CellDate", 60, 0, 150, 20, "[FormatDateTime('dd.mm.yyyy hh:nn', &lt;Rows.&quot;Made&quot;&gt;)]",
              "Frame.Typ=\"15\"");
    x += memo("CellDay", 210, 0, 100, 20, "[FormatDateTime('dd.mm.yyyy', &lt;Rows.&quot;Made&quot;&gt;)]",
              "Frame.Typ=\"15\"");
    x += "</TfrxMasterData></TfrxReportPage></TfrxReport>";
    return x;
}

// Three names for the three rows. Ё and ё lie outside the А–я range, so they check that Cyrillic
// is kept beyond the common letters.
const QStringList Names{ QStringLiteral("Петров Пётр Петрович"), QStringLiteral("Сидорова Анна"),
                         QStringLiteral("Ёлкин Семён Юрьевич") };

// The helper cannot use QVERIFY because it returns a value, so a form that fails to load stops the
// whole test program with qFatal. rows is only read during prepare(), so it must stay alive just
// for this call.
PreparedReport prepareForm(Rows& rows)
{
    Report report;
    if (!report.loadFromData(form()))
        qFatal("the test form does not load: %s", qPrintable(report.errorString()));
    report.addDataSource(&rows);
    report.setTitle(QStringLiteral("Акт 15 (Иванов Иван Иванович)"));
    return report.prepare();
}

// A separate Report gives the form's template. It is passed to the exporters together with the
// name "Data", and the table-shaped formats use the two to build their rows.
Template formTemplate()
{
    Report report;
    report.loadFromData(form());
    return report.reportTemplate();
}

// Row i holds number 101+i, made on 1+i March 2024 at (9+i):(5·i), and name Names[i]. For i = 2
// that is 103, 03.03.2024 11:10, Ёлкин Семён Юрьевич, the last CSV line checked below.
QList<QVariantMap> formRows()
{
    QList<QVariantMap> rows;
    for (int i = 0; i < Names.size(); ++i)
        rows << QVariantMap{ { QStringLiteral("Number"), 101 + i },
                             { QStringLiteral("Made"), QDateTime(QDate(2024, 3, 1 + i), QTime(9 + i, 5 * i)) },
                             { QStringLiteral("Name"), Names[i] } };
    // Three rows, one per name.
    return rows;
}

// The texts every format must hold, in reading order.
const QStringList ReadingOrder{ QStringLiteral("АКТ № 15"),
                                QStringLiteral("Фамилия, имя, отчество:"),
                                QStringLiteral("Иванов Иван Иванович"),
                                QStringLiteral("{скобки} \\обратная\\ <тег> & «кавычки» 'O''Neil'"),
                                QStringLiteral("Сознание ясное"),
                                QStringLiteral("Номер"),
                                QStringLiteral("Дата и время"),
                                QStringLiteral("День"),
                                QStringLiteral("Освидетельствуемый"),
                                QStringLiteral("101"),
                                QStringLiteral("Петров Пётр Петрович"),
                                QStringLiteral("102"),
                                QStringLiteral("Сидорова Анна"),
                                QStringLiteral("103"),
                                QStringLiteral("Ёлкин Семён Юрьевич") };

// simplified() trims the text and turns every run of blanks and line breaks into one space. Words
// wrapped onto new lines then compare as one line.
QString collapse(QString text)
{
    return text.simplified();
}

} // namespace

class TestReportExport : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test slot.
    void initTestCase() { TestEnvironment::setUp(); }

    void everyFormatReadsBackInReadingOrder()
    {
        // The same rows feed prepareForm. prepared is a value, so it no longer needs rows after
        // this.
        Rows rows(formRows());
        const PreparedReport prepared = prepareForm(rows);
        // Any preparation error would make every format's check meaningless, so the errors are
        // printed and the test stops here.
        QVERIFY2(prepared.errors.isEmpty(), qPrintable(prepared.errors.join(QLatin1Char('\n'))));
        // Only the table-shaped formats use the template.
        const Template t = formTemplate();
        QTemporaryDir dir;
        QStringList files;
        // The files list keeps this order, PDF, RTF, HTML, XLS, and the checks below pick files by
        // these positions.
        for (const ExportFormat format :
             { ExportFormat::Pdf, ExportFormat::Rtf, ExportFormat::Html, ExportFormat::Xls }) {
            // The file name holds Cyrillic and a blank. exportExtension adds the format's own
            // extension.
            const QString path = dir.filePath(QStringLiteral("Акт 15") + exportExtension(format));
            QString error;
            // On failure exportReport fills error, which becomes the failure message.
            QVERIFY2(exportReport(format, prepared, path, &error, &t, QStringLiteral("Data")), qPrintable(error));
            files << path;
        }

        // Without poppler the PDF check is passed over silently and the test goes on.
        if (ExportReaders::hasPoppler()) {
            // The wrapped paragraph breaks its lines, so its words are compared without the breaks.
            VERIFY_IN_ORDER(
                collapse(ExportReaders::run(QStringLiteral("pdftotext"), { files[0], QStringLiteral("-") })),
                ReadingOrder);
        }

        // HTML is always read back. The texts must be non-empty and the reader must report no
        // error, since a file that parses only partly could still yield some text.
        QString htmlError;
        const QStringList html = ExportReaders::htmlTexts(files[2], &htmlError);
        QVERIFY2(!html.isEmpty(), qPrintable(htmlError));
        QVERIFY2(htmlError.isEmpty(), qPrintable(htmlError));
        VERIFY_IN_ORDER(collapse(html.join(QLatin1Char(' '))), ReadingOrder);
        // The HTML file is still there and can be opened after reading it back.
        QVERIFY(QFile(files[2]).open(QIODevice::ReadOnly));

        // From here on the test needs LibreOffice. QSKIP ends it as skipped, after the PDF and
        // HTML checks above have already run.
        if (!ExportReaders::hasLibreOffice())
            QSKIP("LibreOffice is not installed (scripts/install-deps.sh installs it)");
        // The results come back in the order of the files given: texts[0] is the RTF as text,
        // texts[1] is the XLS as CSV. SkipEmptyParts drops a trailing empty line.
        const QStringList texts = ExportReaders::textsByLibreOffice({ files[1], files[3] });
        QVERIFY2(!texts[0].isEmpty(), "LibreOffice did not open the RTF file");
        VERIFY_IN_ORDER(collapse(texts[0]), ReadingOrder);
        // The table of the data band: the title row, then one line per row, columns left to right.
        const QStringList csv = texts[1].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The columns follow the memos' left positions, not the order in the template.
        QCOMPARE(csv.value(0), QStringLiteral("Номер,Дата и время,День,Освидетельствуемый"));
        // The first row, i = 0, is made at 9:00, with 5·0 minutes.
        QCOMPARE(csv.value(1), QStringLiteral("101,01.03.2024 09:00,01.03.2024,Петров Пётр Петрович"));
        QCOMPARE(csv.value(3), QStringLiteral("103,03.03.2024 11:10,03.03.2024,Ёлкин Семён Юрьевич"));
        QCOMPARE(csv.size(), 4);
    }

    // The RTF is built in memory here, without a file or a reader.
    void rtfForWordProcessors()
    {
        Rows rows(formRows());
        const QByteArray rtf = rtfDocument(prepareForm(rows));
        // The document must open with the RTF header naming the ANSI character set.
        QVERIFY(rtf.startsWith("{\\rtf1\\ansi"));
        // The font table names the form's font with a charset declared for it.
        QVERIFY(rtf.contains("\\fcharset204 Times New Roman;"));
        QVERIFY(rtf.contains("{\\info{\\title \\u1040?\\u1082?\\u1090? 15 ("));
        // "А" of "АКТ" as a Unicode escape with its fallback; RTF's own characters escaped.
        QVERIFY(rtf.contains("\\u1040?\\u1050?\\u1058? \\u8470? 15"));
        // The braces and backslashes of the awkward-characters memo appear escaped.
        QVERIFY(rtf.contains("\\{"));
        QVERIFY(rtf.contains("\\\\"));
        // No page breaks, no pictures, and nothing outside ASCII.
        QVERIFY(!rtf.contains("\\page"));
        QVERIFY(!rtf.contains("\\pict"));
        for (const char c : rtf)
            QVERIFY(uchar(c) < 0x80);
        int depth = 0;
        for (int i = 0; i < rtf.size(); ++i) {
            // Skipping one character is enough for control words as well, since only a brace right
            // after the backslash could be miscounted.
            if (rtf[i] == '\\') {
                ++i;
                continue;
            }
            depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
            // A "}" before its "{" would make the depth negative.
            QVERIFY(depth >= 0);
        }
        // Every group opened is closed.
        QCOMPARE(depth, 0);
        // The label and its value share a row of a table: one row with two cells.
        QVERIFY(rtf.contains("\\trowd"));
    }

    // A two-sheet act as RTF, which has no sheets: LibreOffice lays it out on as many pages as the act has
    // sheets, with the sheet header once at the top when it prints on the first sheet, and with no sheet
    // footer ("Лист 1 из 2") anywhere in the text.
    void rtfWithoutRunningHeadersAndFooters_data()
    {
        // Each row decides whether the running header also prints on the first sheet.
        QTest::addColumn<bool>("headerOnFirstSheet");
        QTest::newRow("header from the second sheet on") << false;
        QTest::newRow("header on every sheet") << true;
    }
    void rtfWithoutRunningHeadersAndFooters()
    {
        QFETCH(bool, headerOnFirstSheet);
        // A page header that repeats, a title, one data line per item, a summary at the end, and a
        // page footer with the sheet number and total.
        QByteArray x = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"4.15\">"
                       "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"20\" "
                       "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">";
        x += "<TfrxPageHeader Name=\"Continued\" Top=\"0\" Height=\"24\" PrintOnFirstPage=\""
            + QByteArray(headerOnFirstSheet ? "True" : "False") + "\">";
        x += memo("ContinuedText", 0, 0, 680, 20, "Продолжение акта № 15");
        x += "</TfrxPageHeader><TfrxReportTitle Name=\"Title\" Top=\"40\" Height=\"30\">";
        x += memo("Heading", 0, 0, 680, 24, "АКТ № 15", "HAlign=\"haCenter\"");
        x += "</TfrxReportTitle><TfrxMasterData Name=\"Data\" Top=\"90\" Height=\"20\" DataSetName=\"Rows\">";
        x += memo("Item", 0, 0, 680, 20, "[Rows.&quot;Name&quot;]");
        x += "</TfrxMasterData><TfrxReportSummary Name=\"Summary\" Top=\"130\" Height=\"20\">";
        x += memo("Signature", 0, 0, 680, 20, "Подпись врача");
        x += "</TfrxReportSummary><TfrxPageFooter Name=\"Footer\" Top=\"170\" Height=\"24\">";
        x += memo("PageNumber", 480, 2, 200, 20, "Лист [Page#] из [TotalPages#]", "HAlign=\"haRight\"");
        x += "</TfrxPageFooter></TfrxReportPage></TfrxReport>";
        QList<QVariantMap> list;
        QStringList items;
        // Sixty short items, kept in items so the order check below can list them all.
        for (int i = 1; i <= 60; ++i) {
            items << QStringLiteral("Пункт %1.").arg(i);
            list << QVariantMap{ { QStringLiteral("Name"), items.back() } };
        }
        Rows rows(list);
        Report report;
        QVERIFY2(report.loadFromData(x), qPrintable(report.errorString()));
        report.addDataSource(&rows);
        const PreparedReport prepared = report.prepare();
        // The act must fill exactly two printed sheets. Otherwise the two-page expectations below
        // would test something else.
        QCOMPARE(int(prepared.pages.size()), 2);

        // The RTF can only be judged page by page through LibreOffice and pdftotext.
        if (!ExportReaders::hasLibreOffice() || !ExportReaders::hasPoppler())
            QSKIP("LibreOffice or poppler-utils are not installed (scripts/install-deps.sh installs them)");
        QTemporaryDir dir;
        const QString rtf = dir.filePath(QStringLiteral("Акт 15.rtf"));
        QString error;
        QVERIFY2(exportReport(ExportFormat::Rtf, prepared, rtf, &error), qPrintable(error));
        // LibreOffice converts the RTF to PDF in the same folder. value(0) is empty when no PDF
        // came out.
        const QString pdf = ExportReaders::pdfsByLibreOffice({ rtf }, dir.path()).value(0);
        QVERIFY2(!pdf.isEmpty(), "LibreOffice did not convert the RTF file");
        // LibreOffice must also lay it out on two pages.
        QCOMPARE(ExportReaders::pdfPages(pdf), 2);
        QStringList pages;
        // pdftotext reads one page at a time, from page N to page N, so each page's text can be
        // checked on its own.
        for (int page = 1; page <= 2; ++page)
            pages << ExportReaders::run(QStringLiteral("pdftotext"),
                                        { QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), pdf, QStringLiteral("-") });
        const QString all = pages.join(QLatin1Char('\n'));
        // No page footer text reaches the RTF on any page.
        QVERIFY2(!all.contains(QStringLiteral("Лист")), qPrintable(all));
        // The header appears at most once. Even without PrintOnFirstPage, where the printed second
        // sheet would show it, the count must be zero: the RTF has no running header.
        QCOMPARE(all.count(QStringLiteral("Продолжение акта")), headerOnFirstSheet ? 1 : 0);
        // The title prints above the sheet header (TitleBeforeHeader), as on the printed sheet.
        QStringList top{ QStringLiteral("АКТ № 15"), items.front() };
        // On the first page the order is title, then header if it prints there, then the first
        // item.
        if (headerOnFirstSheet)
            top.insert(1, QStringLiteral("Продолжение акта № 15"));
        VERIFY_IN_ORDER(pages[0].simplified(), top);
        // All sixty items follow in order, then the summary.
        VERIFY_IN_ORDER(all.simplified(), items + QStringList{ QStringLiteral("Подпись врача") });
        // The summary falls on the second page.
        QVERIFY(pages[1].contains(QStringLiteral("Подпись врача")));
    }

    // A memo one line high holding three lines' worth of text: the RTF holds the lines the printed sheet
    // shows at least in part, whole, and none that the sheet cuts off; the memo below follows it.
    void rtfHoldsWhatTheSheetShowsOfACutText()
    {
        // Tight is one 20-pixel line high and 200 wide but holds a long sentence. Below sits right
        // under it at top 40.
        const QByteArray x = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"4.15\">"
                             "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"20\" "
                             "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">"
                             "<TfrxReportTitle Name=\"Title\" Top=\"0\" Height=\"100\">"
            + memo("Tight", 0, 20, 200, 20,
                   "Жалобы: головная боль, тошнота и слабость после бессонной ночи на дежурстве")
            + memo("Below", 0, 40, 200, 20, "Пульс 80") + "</TfrxReportTitle></TfrxReportPage></TfrxReport>";
        Report report;
        QVERIFY2(report.loadFromData(x), qPrintable(report.errorString()));
        const PreparedReport prepared = report.prepare();
        QStringList shown;
        // Collects what the prepared first sheet keeps of Tight, as text items.
        for (const PreparedItem& item : prepared.pages.at(0).items)
            if (item.kind == PreparedItem::Kind::Text && item.objectName == QLatin1String("Tight"))
                shown << item.text;
        QVERIFY(!shown.isEmpty());
        // This establishes the cut: the sentence's last word must already be gone on the prepared
        // sheet, or the RTF check below would prove nothing.
        QVERIFY2(!shown.join(QLatin1Char(' ')).contains(QStringLiteral("дежурстве")),
                 qPrintable(shown.join(QLatin1Char('|'))));

        if (!ExportReaders::hasLibreOffice())
            QSKIP("LibreOffice is not installed (scripts/install-deps.sh installs it)");
        QTemporaryDir dir;
        const QString rtf = dir.filePath(QStringLiteral("cut.rtf"));
        QString error;
        QVERIFY2(exportReport(ExportFormat::Rtf, prepared, rtf, &error), qPrintable(error));
        const QString text = collapse(ExportReaders::textsByLibreOffice({ rtf }).value(0));
        // The RTF has exactly the kept texts in order, followed by the memo below.
        VERIFY_IN_ORDER(text, shown + QStringList{ QStringLiteral("Пульс 80") });
        QVERIFY2(!text.contains(QStringLiteral("дежурстве")), qPrintable(text));
    }

    // Two pages, made by copying the first, must follow each other in one HTML document.
    void htmlPagesOneUnderAnother()
    {
        Rows rows(formRows());
        PreparedReport prepared = prepareForm(rows);
        prepared.pages.push_back(prepared.pages.front());
        // htmlDocument returns UTF-8 bytes, matching the declared charset checked below.
        const QString html = QString::fromUtf8(htmlDocument(prepared));
        // Each page is its own div.
        QCOMPARE(html.count(QStringLiteral("<div class=\"page\"")), 2);
        QVERIFY(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
        QVERIFY(html.contains(QStringLiteral("<title>Акт 15 (Иванов Иван Иванович)</title>")));
        // The characters decoded from the template's entities are escaped again for HTML, and
        // never appear raw.
        QVERIFY(html.contains(QStringLiteral("&lt;тег&gt; &amp; «кавычки»")));
        QVERIFY(!html.contains(QStringLiteral("<тег>")));
        // An A4 sheet at 96 dpi.
        QVERIFY(html.contains(QStringLiteral("width:793.7px;min-height:1122.52px")));
    }

    // The XLS is read back cell by cell with its type, not as CSV.
    void xlsCellsByType()
    {
        if (!ExportReaders::hasXlrd())
            QSKIP("python3-xlrd is not installed (scripts/install-deps.sh installs it)");
        Rows rows(formRows());
        const PreparedReport prepared = prepareForm(rows);
        const Template t = formTemplate();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("table.xls"));
        // This export goes through exportXls directly, with the template and the data band.
        QVERIFY(exportXls(prepared, &t, QStringLiteral("Data"), path));
        QString error;
        const QJsonArray sheets = ExportReaders::xlsSheets(path, &error);
        // A single sheet, or the reader's error as the message.
        QVERIFY2(sheets.size() == 1, qPrintable(error));
        const QJsonArray table = sheets[0].toObject().value(QStringLiteral("rows")).toArray();
        // The header row plus three data rows.
        QCOMPARE(table.size(), 4);
        // Each cell comes as an object with a "type" and a "value".
        auto cell = [&](int r, int c) { return table[r].toArray()[c].toObject(); };
        const QStringList titles{ QStringLiteral("Номер"), QStringLiteral("Дата и время"), QStringLiteral("День"),
                                  QStringLiteral("Освидетельствуемый") };
        for (int c = 0; c < titles.size(); ++c) {
            QCOMPARE(cell(0, c).value(QStringLiteral("type")).toString(), QStringLiteral("text"));
            QCOMPARE(cell(0, c).value(QStringLiteral("value")).toString(), titles[c]);
        }
        // Row r comes from formRows with i = r−1: number 100+r, made at (8+r):(5·(r−1)) on r
        // March. For r = 3 that is 103 at 11:10.
        for (int r = 1; r <= 3; ++r) {
            QCOMPARE(cell(r, 0).value(QStringLiteral("type")).toString(), QStringLiteral("number"));
            QCOMPARE(cell(r, 0).value(QStringLiteral("value")).toDouble(), 100.0 + r);
            QCOMPARE(cell(r, 1).value(QStringLiteral("type")).toString(), QStringLiteral("date"));
            QCOMPARE(cell(r, 1).value(QStringLiteral("value")).toString(),
                     QDateTime(QDate(2024, 3, r), QTime(8 + r, 5 * (r - 1))).toString(Qt::ISODate));
            // The day column is a date at midnight, since its format drops the time.
            QCOMPARE(cell(r, 2).value(QStringLiteral("type")).toString(), QStringLiteral("date"));
            QCOMPARE(cell(r, 2).value(QStringLiteral("value")).toString(),
                     QDateTime(QDate(2024, 3, r), QTime(0, 0)).toString(Qt::ISODate));
            // For the name only the text is compared.
            QCOMPARE(cell(r, 3).value(QStringLiteral("value")).toString(), Names[r - 1]);
        }
    }

    // Each row puts one text in the narrow number column and names the cell type it must get.
    void xlsTextsThatOnlyLookLikeValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::newRow("whole number") << QStringLiteral("15") << QStringLiteral("number");
        // A decimal comma still makes a number.
        QTest::newRow("decimal comma") << QStringLiteral("0,35") << QStringLiteral("number");
        // A leading zero keeps the text, so "007" does not turn into 7.
        QTest::newRow("leading zero") << QStringLiteral("007") << QStringLiteral("text");
        QTest::newRow("number with a suffix") << QStringLiteral("15/2024") << QStringLiteral("text");
        // 31 February cannot exist and stays text. 29 February 2024 is a leap day and becomes a
        // date.
        QTest::newRow("impossible date") << QStringLiteral("31.02.2024") << QStringLiteral("text");
        QTest::newRow("date") << QStringLiteral("29.02.2024") << QStringLiteral("date");
        // A date and time split by a line break still counts as a date.
        QTest::newRow("date on two lines") << QStringLiteral("29.02.2024\n23:59") << QStringLiteral("date");
        QTest::newRow("sentence") << QStringLiteral("Трезв") << QStringLiteral("text");
        // Wrapped in the narrow cell; the cell holds the text as written.
        QTest::newRow("wrapped at blanks") << QStringLiteral("Иван Петрович Сидоров") << QStringLiteral("text");
        // Texts that wrap in the 60-pixel column must come back unbroken.
        QTest::newRow("wrapped after dashes") << QStringLiteral("Ростов-на-Дону") << QStringLiteral("text");
        QTest::newRow("wrapped inside a word") << QStringLiteral("Достопримечательность") << QStringLiteral("text");
    }
    void xlsTextsThatOnlyLookLikeValues()
    {
        QFETCH(QString, text);
        QFETCH(QString, type);
        if (!ExportReaders::hasXlrd())
            QSKIP("python3-xlrd is not installed (scripts/install-deps.sh installs it)");
        // One row. Only Number varies, with an empty name and a fixed date.
        Rows rows({ QVariantMap{ { QStringLiteral("Number"), text },
                                 { QStringLiteral("Made"), QDateTime(QDate(2024, 1, 1), QTime(0, 0)) },
                                 { QStringLiteral("Name"), QString() } } });
        const Template t = formTemplate();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("one.xls"));
        QVERIFY(exportXls(prepareForm(rows), &t, QStringLiteral("Data"), path));
        const QJsonArray table = ExportReaders::xlsSheets(path)[0].toObject().value(QStringLiteral("rows")).toArray();
        // The header row and one data row.
        QCOMPARE(table.size(), 2);
        QCOMPARE(table[1].toArray()[0].toObject().value(QStringLiteral("type")).toString(), type);
        // Only text cells are compared as written. Numbers and dates come back converted by the
        // reader.
        if (type == QLatin1String("text"))
            QCOMPARE(table[1].toArray()[0].toObject().value(QStringLiteral("value")).toString(), text);
    }

    // A table of 70,000 rows of distinct texts: the shared strings need many CONTINUE records (and strings
    // cut across them), the file's allocation table needs more than 109 sectors and so DIFAT sectors, and
    // the rows go on in a second sheet.
    void bigTableReadsBack()
    {
        if (!ExportReaders::hasXlrd())
            QSKIP("python3-xlrd is not installed (scripts/install-deps.sh installs it)");
        // More rows than one sheet holds, so the table goes on in a second sheet.
        const int count = 70000;
        // The template is built by hand: a header band and a data band at top 100, each with three
        // 100-pixel columns at left 0, 100 and 200.
        Template t;
        t.pages.emplace_back();
        Band head;
        head.kind = BandKind::Header;
        head.name = QStringLiteral("Head");
        Band data;
        data.kind = BandKind::MasterData;
        data.name = QStringLiteral("Data");
        data.top = 100;
        for (int c = 0; c < 3; ++c) {
            ReportObject title;
            title.name = QStringLiteral("Title%1").arg(c);
            title.geometry = QRectF(c * 100, 0, 100, 20);
            head.objects.push_back(title);
            ReportObject cell;
            cell.name = QStringLiteral("Cell%1").arg(c);
            cell.geometry = QRectF(c * 100, 0, 100, 20);
            data.objects.push_back(cell);
        }
        t.pages.front().bands = { head, data };

        // The prepared report is built directly, with no layout. Titles carry band 0 and data row
        // r carries band r+1, so the items are grouped into rows by band number.
        PreparedReport report;
        report.pages.emplace_back();
        auto text = [](int band, const QString& name, const QString& value) {
            PreparedItem i;
            i.band = band;
            i.objectName = name;
            i.text = value;
            return i;
        };
        std::vector<PreparedItem>& items = report.pages.back().items;
        for (int c = 0; c < 3; ++c)
            items.push_back(text(0, QStringLiteral("Title%1").arg(c), QStringLiteral("Столбец %1").arg(c + 1)));
        // A text longer than one record is cut across CONTINUE records by itself.
        const QString huge = QString(9000, QChar(0x0416)) + QStringLiteral("конец");
        for (int r = 0; r < count; ++r) {
            items.push_back(text(r + 1, QStringLiteral("Cell0"), QString::number(r + 1)));
            items.push_back(text(r + 1, QStringLiteral("Cell1"),
                                 r == 5 ? huge : QStringLiteral("Освидетельствуемый номер %1 из журнала").arg(r)));
            items.push_back(text(r + 1, QStringLiteral("Cell2"), QStringLiteral("Ёж %1 ёлка").arg(count - r)));
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.xls"));
        QVERIFY(exportXls(report, &t, QStringLiteral("Data"), path));
        // 109 × 128 × 512 = 7,143,424 bytes: the header's 109 allocation sectors, each listing 128
        // sectors of 512 bytes. A larger file cannot be described without DIFAT sectors.
        QVERIFY2(QFileInfo(path).size() > 109 * 128 * 512, "not big enough to need DIFAT sectors");

        QString error;
        const QJsonArray sheets = ExportReaders::xlsSheets(path, &error);
        // Two sheets, or the reader's error as the message.
        QVERIFY2(sheets.size() == 2, qPrintable(error));
        const QJsonArray first = sheets[0].toObject().value(QStringLiteral("rows")).toArray();
        const QJsonArray second = sheets[1].toObject().value(QStringLiteral("rows")).toArray();
        // With MaxRows as M, the first sheet is full: the header plus data rows 0 to M−2.
        QCOMPARE(first.size(), XlsWorkbook::MaxRows);
        // The second sheet repeats the header and holds the remaining 70000 − (M−1) data rows.
        QCOMPARE(second.size(), count - (XlsWorkbook::MaxRows - 1) + 1);
        auto value = [](const QJsonArray& rows, int r, int c) {
            return rows[r].toArray()[c].toObject().value(QStringLiteral("value")).toVariant();
        };
        QCOMPARE(value(first, 0, 1).toString(), QStringLiteral("Столбец 2"));
        // The second sheet starts with the same column titles.
        QCOMPARE(value(second, 0, 2).toString(), QStringLiteral("Столбец 3"));
        QCOMPARE(value(first, 1, 0).toDouble(), 1.0);
        // Sheet row 6 is data row 5, the huge text.
        QCOMPARE(value(first, 6, 1).toString(), huge);
        QCOMPARE(value(first, 7, 1).toString(), QStringLiteral("Освидетельствуемый номер 6 из журнала"));
        // The first sheet's last row, index M−1, is data row M−2, whose third column reads count −
        // (M−2).
        QCOMPARE(value(first, XlsWorkbook::MaxRows - 1, 2).toString(),
                 QStringLiteral("Ёж %1 ёлка").arg(count - (XlsWorkbook::MaxRows - 2)));
        // The second sheet's first data row is data row M−1, numbered M.
        QCOMPARE(value(second, 1, 0).toDouble(), double(XlsWorkbook::MaxRows));
        // The very last row, r = 69999, gives count − r = 1.
        QCOMPARE(value(second, second.size() - 1, 2).toString(), QStringLiteral("Ёж 1 ёлка"));
    }

    void smallWorkbookInAFullSizedFile()
    {
        if (!ExportReaders::hasXlrd())
            QSKIP("python3-xlrd is not installed (scripts/install-deps.sh installs it)");
        // The workbook writer is used directly, without a report.
        XlsWorkbook book;
        // The colon and brackets are replaced in the sheet name. The reader sees "Журнал_ _март_",
        // with the blank kept.
        const int sheet = book.addSheet(QStringLiteral("Журнал: [март]"));
        book.setText(sheet, 0, 0, QStringLiteral("Один"));
        book.setNumber(sheet, 0, 1, -2.5);
        // A date with noon. It must read back as 1900-03-01T12:00:00.
        book.setDate(sheet, 1, 0, QDateTime(QDate(1900, 3, 1), QTime(12, 0)), true);
        // Outside the sheet: passed over.
        book.setText(sheet, XlsWorkbook::MaxRows, 0, QStringLiteral("нет"));
        book.setText(sheet, 0, XlsWorkbook::MaxColumns, QStringLiteral("нет"));
        const QByteArray file = book.fileData();
        // The stream is padded to 4096 bytes so that it lives in ordinary sectors.
        QCOMPARE(file.left(8), QByteArray::fromHex("D0CF11E0A1B11AE1"));
        // The lower bound counts the 512-byte header, the stream padded to 4096 bytes, and two
        // more 512-byte sectors.
        QVERIFY(file.size() >= 512 + 4096 + 512 + 512);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("small.xls"));
        QVERIFY(book.save(path));
        const QJsonArray sheets = ExportReaders::xlsSheets(path);
        QCOMPARE(sheets.size(), 1);
        // The name as stored, after the replacements.
        QCOMPARE(sheets[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Журнал_ _март_"));
        const QJsonArray rows = sheets[0].toObject().value(QStringLiteral("rows")).toArray();
        QCOMPARE(rows.size(), 2);
        // Row 0 holds just the text and the number. The cell at MaxColumns added nothing.
        QCOMPARE(rows[0].toArray().size(), 2);
        QCOMPARE(rows[0].toArray()[1].toObject().value(QStringLiteral("value")).toDouble(), -2.5);
        QCOMPARE(rows[1].toArray()[0].toObject().value(QStringLiteral("value")).toString(),
                 QStringLiteral("1900-03-01T12:00:00"));
    }

    // Each format tells its progress page by page (RTF and XLS go over them twice) up to the whole, and can be
    // stopped at any step, the last one just before the file is kept included: it then says so, and leaves
    // neither the file nor a temporary one beside it, and a file of that name already there as it was.
    void progressAndStop_data()
    {
        // format and perPage are kept as ints so they can sit in test data columns.
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<QString>("stopAt");
        QTest::addColumn<bool>("existing");
        const QList<QPair<const char*, int>> formats{ { "PDF", int(ExportFormat::Pdf) },
                                                      { "RTF", int(ExportFormat::Rtf) },
                                                      { "HTML", int(ExportFormat::Html) },
                                                      { "XLS", int(ExportFormat::Xls) } };
        for (const auto& [name, format] : formats) {
            // RTF and XLS make two passes over the pages, so each page counts twice. For example,
            // 5 pages give 10 steps.
            const int perPage = format == int(ExportFormat::Rtf) || format == int(ExportFormat::Xls) ? 2 : 1;
            // Each format gets four stop points plus one midway stop over an existing file: five
            // rows per format, twenty in all.
            for (const char* stop : { "never", "start", "midway", "end" })
                QTest::addRow("%s, stopped %s", name, stop) << format << perPage << QString::fromLatin1(stop) << false;
            QTest::addRow("%s, stopped midway over an existing file", name)
                << format << perPage << QStringLiteral("midway") << true;
        }
    }
    void progressAndStop()
    {
        QFETCH(int, format);
        QFETCH(int, perPage);
        QFETCH(QString, stopAt);
        QFETCH(bool, existing);
        QList<QVariantMap> many;
        // 150 rows so the report spans at least four pages and a midway stop falls between pages.
        for (int i = 0; i < 150; ++i)
            many << QVariantMap{ { QStringLiteral("Number"), i + 1 },
                                 { QStringLiteral("Made"), QDateTime(QDate(2024, 3, 1), QTime(9, 0)) },
                                 { QStringLiteral("Name"), Names[i % Names.size()] } };
        Rows rows(many);
        const PreparedReport prepared = prepareForm(rows);
        QVERIFY(prepared.pages.size() >= 4);
        // The total every progress call must report.
        const int total = perPage * int(prepared.pages.size());
        const Template t = formTemplate();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Журнал") + exportExtension(ExportFormat(format)));
        // A file already at the destination, holding "old", which a stopped export must leave
        // alone.
        if (existing) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        // The calls an export makes when nobody stops it; then stopped at the first, the middle or the last.
        QList<QPair<int, int>> told;
        // −1 never matches a call index, so the rehearsal runs to the end.
        int stop = -1;
        const Progress progress = [&](int done, int of) {
            told.append({ done, of });
            // told.size()−1 is this call's index. Returning false at the chosen index asks the
            // export to stop.
            return told.size() - 1 != stop;
        };
        // The rehearsal writes to another folder under the same file name, to learn the full
        // sequence of calls without touching path.
        QTemporaryDir rehearsal;
        QVERIFY(exportReport(ExportFormat(format), prepared, rehearsal.filePath(QFileInfo(path).fileName()), nullptr,
                             &t, QStringLiteral("Data"), progress));
        // At least one call per step plus the first. The first reports (0, total), the last
        // (total, total), the total never changes, and done never goes back.
        QVERIFY(told.size() >= total + 1);
        QCOMPARE(told.front(), qMakePair(0, total));
        QCOMPARE(told.back(), qMakePair(total, total));
        for (int i = 1; i < told.size(); ++i) {
            QCOMPARE(told[i].second, total);
            QVERIFY(told[i].first >= told[i - 1].first);
        }
        if (stopAt == QLatin1String("never")) {
            const QString file = QFileInfo(path).fileName();
            // A finished export leaves exactly its own file and no hidden temporary one.
            QCOMPARE(QDir(rehearsal.path()).entryList(QDir::Files | QDir::Hidden), QStringList{ file });
            QVERIFY(QFileInfo(rehearsal.filePath(file)).size() > 100);
            return;
        }
        // The first call, the middle one or the last. For example, with 11 calls the middle index
        // is 5.
        stop = stopAt == QLatin1String("start") ? 0
            : stopAt == QLatin1String("midway") ? int(told.size()) / 2
                                                : int(told.size()) - 1;
        // Kept before clearing, to compare with the stopped run's last call.
        const QPair<int, int> stoppedAt = told[stop];
        told.clear();

        QString error;
        // The stopped export reports failure, and its error says the file was not written.
        QVERIFY(!exportReport(ExportFormat(format), prepared, path, &error, &t, QStringLiteral("Data"), progress));
        QVERIFY2(error.contains(QLatin1String("not written")), qPrintable(error));
        // The call that answered false is the last one made.
        QCOMPARE(told.size(), stop + 1); // nothing more once told to stop
        QCOMPARE(told.back(), stoppedAt);
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        if (!existing) {
            // Without an earlier file the folder must be empty, temporary files included.
            QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
            return;
        }
        // The earlier file is still the only one and keeps its contents.
        QCOMPARE(left, QStringList{ QFileInfo(path).fileName() });
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }

    void unwritableFileIsAFailure_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("PDF") << int(ExportFormat::Pdf);
        QTest::newRow("RTF") << int(ExportFormat::Rtf);
        QTest::newRow("HTML") << int(ExportFormat::Html);
        QTest::newRow("XLS") << int(ExportFormat::Xls);
    }
    // The path runs through a folder that does not exist, so every format must fail with a
    // message.
    void unwritableFileIsAFailure()
    {
        QFETCH(int, format);
        Rows rows(formRows());
        const Template t = formTemplate();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("нет такой папки/файл"));
        QString error;
        QVERIFY(!exportReport(ExportFormat(format), prepareForm(rows), path, &error, &t, QStringLiteral("Data")));
        QVERIFY(!error.isEmpty());
        // The missing folder is not created along the way.
        QVERIFY(!QFileInfo::exists(path));
    }

    // A disk filled to the last byte: every format, and the print dialog's printing to a PDF file, fails
    // with the system's reason and leaves the folder as it was: no broken file, no temporary file, and a
    // file of that name already there untouched.
    void fullDiskIsAFailure_data()
    {
        // Any negative value selects printing to a PDF file instead of an export.
        QTest::addColumn<int>("format"); // -1: printed to a file
        QTest::newRow("PDF") << int(ExportFormat::Pdf);
        QTest::newRow("RTF") << int(ExportFormat::Rtf);
        QTest::newRow("HTML") << int(ExportFormat::Html);
        QTest::newRow("XLS") << int(ExportFormat::Xls);
        QTest::newRow("printed to a PDF file") << -1;
    }
    void fullDiskIsAFailure()
    {
        QFETCH(int, format);
        // Mounting needs root. Without it the case is skipped.
        if (geteuid() != 0)
            QSKIP("mounting a small tmpfs to fill needs root");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A 256 KB tmpfs is mounted over the temporary folder. A nonzero exit code from mount
        // skips the case.
        if (QProcess::execute(QStringLiteral("mount"),
                              { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                QStringLiteral("size=256k"), QStringLiteral("tmpfs"), dir.path() })
            != 0)
            QSKIP("cannot mount a tmpfs");
        // Declared after dir, the guard unmounts before QTemporaryDir removes the folder, and it
        // does so on every exit, failed checks included.
        const auto unmount = qScopeGuard([&dir] { QProcess::execute(QStringLiteral("umount"), { dir.path() }); });
        const QString path = dir.filePath(QStringLiteral("Акт 15"));
        // The same name that the PDF export and the printer write to, so both cases meet a file
        // that is already there.
        const QString kept = dir.filePath(QStringLiteral("Акт 15.pdf"));
        {
            // The block closes both files before the listing below is taken.
            QFile old(kept);
            QVERIFY(old.open(QIODevice::WriteOnly));
            QCOMPARE(old.write("old"), 3);
            QVERIFY(old.flush());
            QFile filler(dir.filePath(QStringLiteral("filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            // One byte at a time with a flush after each, since buffered writes would succeed
            // without reaching the disk. The loop ends when the disk has no byte left.
            while (filler.write("z", 1) == 1 && filler.flush()) { }
        }
        // The listing sorted by name, compared again after the failed write.
        const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);

        Rows rows(formRows());
        const Template t = formTemplate();
        const PreparedReport prepared = prepareForm(rows);
        // Exports get the extension appended, so the PDF target is the existing "Акт 15.pdf".
        if (format >= 0) {
            const QString target = path + exportExtension(ExportFormat(format));
            QString error;
            QVERIFY(!exportReport(ExportFormat(format), prepared, target, &error, &t, QStringLiteral("Data")));
            // The system's own reason for the failure must reach the message.
            QVERIFY2(error.contains(QLatin1String("No space left on device")), qPrintable(error));
        } else {
            // Printing goes straight to the output file, with no dialog. The outcome must be
            // Refused, with a message that the file was not written.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFileName(kept);
            PrintOptions options;
            options.showDialog = false;
            const PrintOutcome outcome = printReport(prepared, options, nullptr, &printer);
            QCOMPARE(int(outcome.status), int(PrintOutcome::Status::Refused));
            QVERIFY2(outcome.message.contains(QStringLiteral("не записан")), qPrintable(outcome.message));
        }
        // The same files as before, with the old one's contents untouched.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), before);
        QFile old(kept);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));

        // With room again the same writing makes the whole file.
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("filler"))));
        // With the filler gone the same calls must now succeed.
        if (format >= 0) {
            const QString target = path + exportExtension(ExportFormat(format));
            QVERIFY(exportReport(ExportFormat(format), prepared, target, nullptr, &t, QStringLiteral("Data")));
            QVERIFY(QFileInfo(target).size() > 0);
        } else {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFileName(kept);
            PrintOptions options;
            options.showDialog = false;
            // Printing to the file now succeeds, and the file that was kept through the failure is
            // replaced by a PDF.
            QCOMPARE(int(printReport(prepared, options, nullptr, &printer).status), int(PrintOutcome::Status::Sent));
            QFile pdf(kept);
            QVERIFY(pdf.open(QIODevice::ReadOnly));
            QVERIFY(pdf.readAll().startsWith("%PDF"));
        }
    }
};

// Creates the application and runs every private slot in order.
QTEST_MAIN(TestReportExport)
#include "tst_reportexport.moc"
