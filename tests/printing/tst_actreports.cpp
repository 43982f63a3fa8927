// The act's preview and print from the journal: the template rule and its errors, the variables as the
// form prints them, the preview window, PDF export from it, and a real print through CUPS.
#include "../app/JournalTestData.h"
#include "Doubles.h"
#include "ExportReaders.h"
#include "ModalRunner.h"
#include "ScriptedFileDialogs.h"
#include "ScriptedMessageBoxes.h"
#include "TestEnvironment.h"
#include "app/Mainunit.h"
#include "db/Database.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/Printers.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"
#include "platform/gui/SystemPrinters.h"
#include "printing/ActReports.h"
#include "reports/output/ReportExport.h"
#include "reports/view/PreviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include <unistd.h>

using namespace Printing;
using namespace Reports;

namespace {

// A small act form: the organisation, the act and its person.
const QByteArray ActForm
    = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"4.15\" ReportOptions.Name=\"Форма акта\">"
      "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"20\" RightMargin=\"10\" "
      "TopMargin=\"10\" BottomMargin=\"10\">"
      "<TfrxReportTitle Name=\"Title\" Top=\"20\" Height=\"200\">"
      "<TfrxMemoView Name=\"Org\" Left=\"0\" Top=\"0\" Width=\"680\" Height=\"20\" Text=\"[SetupName]\"/>"
      "<TfrxMemoView Name=\"Addr\" Left=\"0\" Top=\"20\" Width=\"680\" Height=\"20\" Text=\"[SetupAddress]\"/>"
      "<TfrxMemoView Name=\"Lic\" Left=\"0\" Top=\"40\" Width=\"680\" Height=\"20\" Text=\"[SetupLicense]\"/>"
      "<TfrxMemoView Name=\"Head\" Left=\"0\" Top=\"70\" Width=\"680\" Height=\"20\" "
      "Text=\"АКТ № [frxMainDBDataset.&#34;Number&#34;]\"/>"
      "<TfrxMemoView Name=\"Person\" Left=\"0\" Top=\"100\" Width=\"680\" Height=\"20\" "
      "Text=\"Освидетельствуемый: [frxMainDBDataset.&#34;Patient&#34;]\"/>"
      "</TfrxReportTitle></TfrxReportPage></TfrxReport>";

// The apostrophe and the guillemets are here on purpose: the preview, the exports and the printed
// PDF compare their text with this exact string, so any change to a quote character fails those
// checks.
const QString Licence = QStringLiteral("Лицензия ЛО-77 от 01.02.2020, ООО «Д'Артаньян»");

// The journal window on its own database and program folder, with the act commands plugged in.
class Journal
{
public:
    // Every double is wired into ctx before any form exists, because make() builds the form from
    // ctx. The members are declared before ctx, so they are already constructed when this body
    // runs. Of the two listed printers, the default is the second one, index 1.
    Journal()
    {
        ctx.db = &data.db();
        ctx.settings = &settings;
        ctx.boxes = &boxes;
        ctx.fileDialogs = &fileDialogs;
        ctx.shell = &shell;
        ctx.clock = &clock;
        ctx.folders.programFolder = program.path();
        printers.list = QStringList{ QStringLiteral("HP LaserJet"), QStringLiteral("Kyocera") };
        printers.defaultPrinter = QStringLiteral("Kyocera");
        data.fillOrganisation(QStringLiteral("ГБУЗ «Наркологический диспансер»"), QStringLiteral("Энск"),
                              QStringLiteral("г. Энск, ул. Щорса, 5"), Licence);
        // Two acts with different numbers and people, so the tests can tell which row the preview
        // reads: No. 15 is the newest, and it is current after OpenJournal.
        data.addAct(14, QDateTime(QDate(2024, 3, 1), QTime(10, 0)), 0, QStringLiteral("Петров Пётр Петрович"));
        data.addAct(15, QDateTime(QDate(2024, 3, 2), QTime(11, 0)), 1, QStringLiteral("Иванов Иван Иванович"));
        // Every Journal starts with the small ActForm in its program folder. Tests that need
        // another file name rename it, and tests that need the real template replace it.
        writeForm(QStringLiteral("Акт.fr3"));
    }

    // The form is destroyed explicitly first, while reports and every double it was given still
    // exist. Without this, reverse declaration order would destroy reports before form.
    ~Journal() { form.reset(); }

    // The form file goes into the program folder that ctx points at. A failed open or a short
    // write marks the test failed instead of leaving a partial form behind.
    void writeForm(const QString& name)
    {
        QFile f(QDir(program.path()).filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(ActForm) != ActForm.size())
            QTest::qFail("the act form is not written", __FILE__, __LINE__);
    }

    // columns is pasted after "UPDATE Setup SET" with no WHERE, so every Setup row changes, and
    // values bind to the '?' marks in order. For example, setup("Copies=?, PrinterIndex=?", {3,
    // 0}) sets both columns at once.
    void setup(const QString& columns, const QVariantList& values)
    {
        data.db().exec(QStringLiteral("UPDATE Setup SET ") + columns, values);
    }

    // Each call builds a new form and a new ActReports. A null withPrinters means the two listed
    // printers, and tests pass their own list or the system printers to override them.
    TMainForm& make(const Printers* withPrinters = nullptr)
    {
        // Reassigning destroys the previous form only after the new one is built, so calling make
        // twice is allowed but leaves only the last form attached.
        form = std::make_unique<TMainForm>(ctx);
        reports = ActReports::attach(ctx, *form, withPrinters ? withPrinters : &printers);
        form->OpenJournal(true); // the newest act, No. 15, is current
        return *form;
    }

    // Walks every page in order and keeps only text items whose objectName matches, so a memo
    // repeated on several pages yields several entries, and an unknown name yields an empty list.
    QStringList texts(const PreparedReport& report, const QString& object) const
    {
        QStringList found;
        for (const PreparedPage& page : report.pages)
            for (const PreparedItem& item : page.items)
                if (item.kind == PreparedItem::Kind::Text && item.objectName == object)
                    found << item.text;
        return found;
    }

    // Its path is ctx's program folder, where the act form is looked up. The folder and everything
    // in it are deleted when the Journal goes.
    QTemporaryDir program;
    JournalTestData data;
    SettingsStore settings;
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs fileDialogs;
    RecordingShell shell;
    // A fixed time, so anything the program derives from the clock gives the same result on every
    // run.
    FixedClock clock{ QDateTime(QDate(2024, 3, 31), QTime(12, 0)) };
    ListedPrinters printers;
    // ctx only points at the members above, so a form made from it must not outlive this Journal.
    AppContext ctx;
    std::unique_ptr<TMainForm> form;
    // Shared with whatever attach keeps. Tests read previewWindow() and printSettings() from it to
    // see the state behind the form.
    std::shared_ptr<ActReports> reports;
};

} // namespace

// Each test builds its own Journal, so no database rows, files or doubles carry over between
// tests. Only the engine row and the cleared settings come from the hooks below.
class TestActReports : public QObject
{
    Q_OBJECT

private slots:
    // Every test runs on an SQLite file and on the PostgreSQL server.
    void initTestCase_data() { TestDb::addEngines(); }
    // Done once per engine row, before any test of that row runs.
    void initTestCase() { TestEnvironment::setUp(); }
    void init()
    {
        // Picks the database engine of the current initTestCase_data row for this test.
        TestDb::fetchGlobalEngine();
        // Clears the stored settings, so an export folder chosen by one test is never the start
        // folder of the next.
        TestEnvironment::clearSettings();
    }

    // The rows require the program to drop whatever extension the stored name has, add the form's
    // own extension, and match the file name regardless of case.
    void previewOfTheCurrentAct_data()
    {
        QTest::addColumn<QString>("reportName");
        QTest::addColumn<QString>("file"); // the form's file in the program's folder
        const QString form = QStringLiteral("Акт.fr3");
        QTest::newRow("name without extension") << QStringLiteral("Акт") << form;
        QTest::newRow("name with the form's extension") << QStringLiteral("Акт.fr3") << form;
        QTest::newRow("name with another extension") << QStringLiteral("Акт.doc") << form;
        // Forms copied from Windows machines and flash drives, on a file system that tells cases apart.
        QTest::newRow("upper-case extension") << QStringLiteral("Ещё") << QStringLiteral("Ещё.FR3");
        QTest::newRow("the whole name in another case") << QStringLiteral("Ещё.fr3") << QStringLiteral("ЕЩЁ.Fr3");
    }
    // The watcher inspects the preview while it is modal. A QCOMPARE that fails inside the
    // callback only returns from the callback, which is why reject() comes first and seen is
    // checked afterwards.
    void previewOfTheCurrentAct()
    {
        QFETCH(QString, reportName);
        QFETCH(QString, file);
        Journal j;
        // Only the case rows need the file under another name; the plain rows use the file as
        // writeForm left it.
        if (file != QStringLiteral("Акт.fr3")) {
            QVERIFY(QFile::rename(QDir(j.program.path()).filePath(QStringLiteral("Акт.fr3")),
                                  QDir(j.program.path()).filePath(file)));
        }
        // Two copies and index 1 must reach the preview's print options as the second listed
        // printer with two copies.
        j.setup(QStringLiteral("ReportName=?, Copies=?, PrinterIndex=?"), { reportName, 2, 1 });
        TMainForm& form = j.make();

        bool seen = false;
        const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            w->reject(); // closes once this answer returns, whatever it finds
            seen = true;
            QCOMPARE(w->windowTitle(), QStringLiteral("Акт 15 (Иванов Иван Иванович)"));
            QVERIFY(w->isModal());
            QVERIFY(!w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
            QCOMPARE(w->pageView()->viewMode(), PageView::AllPagesView);
            // ActForm has a single title band, so one page is all it can produce.
            QCOMPARE(w->pageCount(), 1);

            // Exactly the act's export targets, tagged by caption.
            const QList<QAction*> exports = w->exportActions();
            QCOMPARE(exports.size(), 3);
            const QStringList captions{ QStringLiteral("Документ PDF"), QStringLiteral("Документ Word (табличный)"),
                                        QStringLiteral("Документ HTML (табличный)") };
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(exports[i]->text(), captions[i]);
                // The tags run 1 to 3 in caption order, and exportToTheChosenFolder picks actions
                // by tag minus one.
                QCOMPARE(exports[i]->data().toInt(), i + 1);
            }
            // The toolbar's export button opens the same menu that holds these actions.
            QCOMPARE(w->exportButton()->menu(), w->exportMenu());

            // The print options come from the settings.
            QCOMPARE(w->printOptions().printerName, QStringLiteral("Kyocera"));
            QCOMPARE(w->printOptions().copies, 2);
            // PrintProperty is left at its default here, so printing from the preview goes
            // straight to the printer without a dialog.
            QVERIFY(!w->printOptions().showDialog);

            const PreparedReport& r = w->report();
            QCOMPARE(r.title, QStringLiteral("Акт 15 (Иванов Иван Иванович)"));
            QCOMPARE(j.texts(r, QStringLiteral("Org")), { QStringLiteral("ГБУЗ «Наркологический диспансер»") });
            QCOMPARE(j.texts(r, QStringLiteral("Addr")), { QStringLiteral("г. Энск, ул. Щорса, 5") });
            // The quote in the licence prints as it is.
            QCOMPARE(j.texts(r, QStringLiteral("Lic")), { Licence });
            QCOMPARE(j.texts(r, QStringLiteral("Head")), { QStringLiteral("АКТ № 15") });
            QCOMPARE(j.texts(r, QStringLiteral("Person")),
                     { QStringLiteral("Освидетельствуемый: Иванов Иван Иванович") });
            QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
            QVERIFY(j.reports->previewWindow() == w);
        });
        form.NPreviewClick();
        QVERIFY(seen);
        QVERIFY(!j.reports->previewWindow());
        // A successful preview shows no message box at all.
        QCOMPARE(j.boxes.asked().size(), 0);
    }

    // first() moves the query to the row of act No. 14, away from the newest act that OpenJournal
    // made current. The expected title and heading show the preview reads whichever row is
    // current.
    void previewFollowsTheCurrentRow()
    {
        Journal j;
        TMainForm& form = j.make();
        form.MainADOQuery().first();
        QString title;
        QStringList head;
        const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            w->reject(); // closes once this answer returns, whatever it finds
            title = w->windowTitle();
            head = j.texts(w->report(), QStringLiteral("Head"));
        });
        form.NPreviewClick();
        QCOMPARE(title, QStringLiteral("Акт 14 (Петров Пётр Петрович)"));
        QCOMPARE(head, { QStringLiteral("АКТ № 14") });
    }

    // The rows show both messages replacing any extension with ".fr3". The preview message quotes
    // the file name and the print message does not, and an empty stored name leaves only the
    // extension.
    void missingForm_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QString>("reportName");
        QTest::addColumn<QString>("message");
        QTest::newRow("preview") << true << QStringLiteral("Протокол.frx")
                                 << QStringLiteral("Ошибка загрузки формы акта!\n'Протокол.fr3'");
        QTest::newRow("print") << false << QStringLiteral("Протокол")
                               << QStringLiteral("Ошибка загрузки формы акта!\nПротокол.fr3");
        QTest::newRow("preview, empty name")
            << true << QString() << QStringLiteral("Ошибка загрузки формы акта!\n'.fr3'");
        QTest::newRow("print, empty name") << false << QString() << QStringLiteral("Ошибка загрузки формы акта!\n.fr3");
    }
    void missingForm()
    {
        QFETCH(bool, preview);
        QFETCH(QString, reportName);
        QFETCH(QString, message);
        Journal j;
        j.setup(QStringLiteral("ReportName=?"), { reportName });
        TMainForm& form = j.make();
        // A single scripted OK answers the error box. A second box would find no scripted answer,
        // and the count check below would fail.
        j.boxes.expect(MessageBoxes::Ok);
        bool opened = false;
        const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            w->reject(); // closes once this answer returns, whatever it finds
            opened = true;
        });
        if (preview)
            form.NPreviewClick();
        else
            form.NPrintClick();
        QCOMPARE(j.boxes.asked().size(), 1);
        const MessageBoxes::Request& box = j.boxes.asked().front();
        QCOMPARE(box.text, message);
        QCOMPARE(box.caption, QStringLiteral("Ошибка"));
        QCOMPARE(box.icon, MessageBoxes::Icon::Error);
        // Gives queued events time to run, so a preview opened late would still be seen by the
        // watcher before opened is checked.
        QTest::qWait(50);
        QVERIFY(!opened);
    }

    // The file is cut off inside an element, so it exists but cannot be parsed. It must give the
    // same quoted message as a missing form.
    void damagedFormIsAMissingForm()
    {
        Journal j;
        QFile f(QDir(j.program.path()).filePath(QStringLiteral("Акт.fr3")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?><TfrxReport><TfrxReportPage");
        f.close();
        TMainForm& form = j.make();
        j.boxes.expect(MessageBoxes::Ok, QStringLiteral("Ошибка загрузки формы акта!\n'Акт.fr3'"));
        form.NPreviewClick();
        QCOMPARE(j.boxes.asked().size(), 1);
    }

    void noPrinter()
    {
        Journal j;
        ListedPrinters none;
        // An empty printer list, passed in place of the two listed printers.
        TMainForm& form = j.make(&none);
        j.boxes.expect(MessageBoxes::Ok);
        form.NPrintClick();
        QCOMPARE(j.boxes.asked().size(), 1);
        // Printing stops at this message; the test expects no further message box from that call.
        QCOMPARE(j.boxes.asked().front().text, QStringLiteral("В вашей системе не установлено принтеров"));
        QCOMPARE(j.boxes.asked().front().caption, QStringLiteral("Ошибка"));
        QCOMPARE(j.boxes.asked().front().icon, MessageBoxes::Icon::Error);

        // The preview still opens, with nothing to print on.
        bool opened = false;
        const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            w->reject(); // closes once this answer returns, whatever it finds
            opened = true;
            QVERIFY(w->printOptions().printerName.isEmpty());
        });
        form.NPreviewClick();
        QVERIFY(opened);
        // The preview adds no message box of its own, so the count stays at the one from printing.
        QCOMPARE(j.boxes.asked().size(), 1);
    }

    // Only index 0 picks the first printer. Index 2, which equals the number of listed printers,
    // and -1 both fall to the default printer, the second listed.
    void printerPosition_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("printer");
        QTest::newRow("first") << 0 << QStringLiteral("HP LaserJet");
        QTest::newRow("equal to the count") << 2 << QStringLiteral("Kyocera");
        QTest::newRow("negative") << -1 << QStringLiteral("Kyocera");
    }
    void printerPosition()
    {
        QFETCH(int, index);
        QFETCH(QString, printer);
        Journal j;
        j.setup(QStringLiteral("PrinterIndex=?"), { index });
        TMainForm& form = j.make();
        // Read at the first show, and again at every preview.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(j.reports->printSettings().printerName, printer);
        j.setup(QStringLiteral("PrinterIndex=?"), { 1 });
        QCOMPARE(j.reports->printSettings().printerName, printer);
        QString inPreview;
        const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            w->reject(); // closes once this answer returns, whatever it finds
            inPreview = w->printOptions().printerName;
        });
        // Opening the preview rereads the setup, so every row ends on index 1, the second listed
        // printer, both in the preview and in printSettings.
        form.NPreviewClick();
        QCOMPARE(inPreview, QStringLiteral("Kyocera"));
        QCOMPARE(j.reports->printSettings().printerName, QStringLiteral("Kyocera"));
    }

    // A licence stored in two lines, on the program's own act form: a text that reads as an expression is one,
    // any other prints as it stands, line by line, in the laid-out page and in the PDF made from it.
    void licenceWithALineBreak_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("printed"); // the licence memo's lines
        // The stored text is two quoted strings joined by + across a line break. The form
        // evaluates it as an expression, so it prints as one line after the memo's own "Лицензия:
        // ".
        QTest::newRow("expression of the form's own")
            << QStringLiteral("'ЛО-1'\n+ ' от 2020'") << QStringList{ QStringLiteral("Лицензия: ЛО-1 от 2020") };
        const QStringList twoLines{ QStringLiteral("Лицензия: ЛО-62-01-002345"), QStringLiteral("от 01.02.2020") };
        QTest::newRow("plain text in two lines") << QStringLiteral("ЛО-62-01-002345\nот 01.02.2020") << twoLines;
        // A carriage return before the line break must not change the result: CR LF gives the same
        // two lines as a bare LF.
        QTest::newRow("plain text, CR LF") << QStringLiteral("ЛО-62-01-002345\r\nот 01.02.2020") << twoLines;
    }
    void licenceWithALineBreak()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, printed);
        Journal j;
        QFile::remove(QDir(j.program.path()).filePath(QStringLiteral("Акт.fr3")));
        // Swaps in the program's real act template from the folder named by the environment, since
        // ActForm has no memo named OrgLicense.
        QVERIFY(QFile::copy(qEnvironmentVariable("ZELKAVO_TEMPLATES") + QStringLiteral("/Акт.fr3"),
                            QDir(j.program.path()).filePath(QStringLiteral("Акт.fr3"))));
        // Overwrites the organisation filled in by the constructor, so the licence memo gets the
        // stored value of this row.
        j.data.fillOrganisation(QStringLiteral("ГБУЗ"), QStringLiteral("Энск"), QStringLiteral("Энск"), stored);
        TMainForm& form = j.make();
        QStringList licence;
        QStringList everything;
        QStringList errors;
        const QString pdf = QDir(j.program.path()).filePath(QStringLiteral("Акт 15.pdf"));
        QString exportError;
        bool exported = false;
        const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            w->reject(); // closes once this answer returns, whatever it finds
            licence = j.texts(w->report(), QStringLiteral("OrgLicense"));
            for (const PreparedPage& page : w->report().pages)
                for (const PreparedItem& item : page.items)
                    everything << item.text;
            errors = w->report().errors;
            // The export runs inside the callback, while the preview and its report are still
            // there. Its outcome is only checked after the preview has closed.
            exported = exportReport(ExportFormat::Pdf, w->report(), pdf, &exportError);
        });
        form.NPreviewClick();
        QCOMPARE(licence, printed);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        // Together with the empty errors list, this checks the laid-out texts as well as the
        // reported errors.
        QVERIFY(!everything.join(QLatin1Char('\n')).contains(QLatin1String("{ERROR")));

        QVERIFY2(exported, qPrintable(exportError));
        // The PDF has already been written and checked by now; only reading its text needs
        // poppler.
        if (!ExportReaders::hasPoppler())
            QSKIP("poppler-utils are not installed (scripts/install-deps.sh installs them)");
        // Each of the memo's lines begins a line of the sheet (the form's other column lies beside it).
        const QStringList lines = ExportReaders::pdfText(pdf).split(QLatin1Char('\n'));
        // simplified() collapses the spacing pdftotext adds, and startsWith allows the other
        // column's text to follow on the same line.
        for (const QString& line : printed)
            QVERIFY2(std::any_of(lines.begin(), lines.end(),
                                 [&](const QString& l) { return l.simplified().startsWith(line); }),
                     qPrintable(line + QStringLiteral(" is not a line of:\n") + lines.join(QLatin1Char('\n'))));
        QVERIFY(!lines.join(QLatin1Char('\n')).contains(QLatin1String("ERROR")));
    }

    // tag is the export action's data (1 PDF, 2 Word, 3 HTML). afterExport 0 shows the file in its
    // folder and 1 opens it. The Word export is written as .rtf.
    void exportToTheChosenFolder_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("afterExport");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("PDF, shown in its folder") << 1 << 0 << QStringLiteral("Акт 15.pdf");
        QTest::newRow("PDF, opened") << 1 << 1 << QStringLiteral("Акт 15.pdf");
        QTest::newRow("Word, shown in its folder") << 2 << 0 << QStringLiteral("Акт 15.rtf");
        QTest::newRow("HTML, opened") << 3 << 1 << QStringLiteral("Акт 15.html");
    }
    void exportToTheChosenFolder()
    {
        QFETCH(int, tag);
        QFETCH(int, afterExport);
        QFETCH(QString, fileName);
        Journal j;
        j.setup(QStringLiteral("AfterExport=?"), { afterExport });
        QTemporaryDir earlier;
        QTemporaryDir out;
        j.settings.setExportPath(earlier.path());
        TMainForm& form = j.make();

        bool stayedOpen = false;
        bool overThePreview = false;
        const QString chosen = out.path();
        j.fileDialogs.expectFolder(chosen);
        // Records whether the folder chooser was parented to the open preview rather than to the
        // journal window.
        j.fileDialogs.onShow = [&](const ScriptedFileDialogs::Request& r) {
            overThePreview = r.parent && r.parent == j.reports->previewWindow();
        };
        const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            // value() gives null for a tag outside the list. A null or disabled action is not
            // triggered, and the chooser checks after the preview then fail.
            QAction* command = w->exportActions().value(tag - 1);
            if (command && command->isEnabled())
                command->trigger();
            // The preview stays open for another export.
            stayedOpen = w->isVisible();
            // Closed only after visibility is read, so stayedOpen shows the export itself did not
            // close the preview.
            w->reject();
        });
        form.NPreviewClick();
        QVERIFY(stayedOpen);
        QCOMPARE(j.fileDialogs.pending(), 0);
        QCOMPARE(j.fileDialogs.asked().size(), 1);
        const ScriptedFileDialogs::Request& chooser = j.fileDialogs.asked().front();
        QCOMPARE(chooser.kind, ScriptedFileDialogs::Kind::Folder);
        QVERIFY(overThePreview);
        QCOMPARE(chooser.caption,
                 QStringLiteral("Выбирите папку для сохранения файла '") + fileName + QStringLiteral("'"));
        QCOMPARE(chooser.startFolder, earlier.path());
        QCOMPARE(j.settings.exportPath(), chosen);

        // One separator between the folder and the name.
        const QString path = out.path() + QLatin1Char('/') + fileName;
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QCOMPARE(j.shell.opened, afterExport ? QStringList{ path } : QStringList());
        QCOMPARE(j.shell.shown, afterExport ? QStringList() : QStringList{ path });
        QCOMPARE(j.boxes.asked().size(), 0);

        // What a reader of the format finds in it.
        QString text;
        if (tag == 1) {
            if (!ExportReaders::hasPoppler())
                QSKIP("poppler-utils are not installed (scripts/install-deps.sh installs them)");
            text = ExportReaders::run(QStringLiteral("pdftotext"), { path, QStringLiteral("-") });
            // pdfinfo prints the document title, which must be the act's title shown in the
            // preview.
            QVERIFY(ExportReaders::run(QStringLiteral("pdfinfo"), { path })
                        .contains(QStringLiteral("Акт 15 (Иванов Иван Иванович)")));
        } else if (tag == 2) {
            if (!ExportReaders::hasLibreOffice())
                QSKIP("LibreOffice is not installed (scripts/install-deps.sh installs it)");
            // LibreOffice converts the file to text, and the first entry belongs to the one file
            // passed in.
            text = ExportReaders::textsByLibreOffice({ path }).value(0);
        } else {
            QString error;
            text = ExportReaders::htmlTexts(path, &error).join(QLatin1Char('\n'));
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        QVERIFY2(text.contains(QStringLiteral("АКТ № 15")), qPrintable(text));
        QVERIFY2(text.contains(Licence), qPrintable(text));
        // The person's line is not checked on its own. If it were missing, indexOf would give -1
        // and this order check would fail.
        QVERIFY2(text.indexOf(QStringLiteral("АКТ № 15")) < text.indexOf(QStringLiteral("Освидетельствуемый: Иванов")),
                 qPrintable(text));
    }

    // Two exports from one preview: the second chooser starts where the first was confirmed; a cancelled
    // one writes nothing and keeps the folder.
    void folderRememberedAndCancel()
    {
        // Three scripted answers, consumed in order: a folder, the same folder, then a cancel.
        Journal j;
        QTemporaryDir out;
        TMainForm& form = j.make();
        j.fileDialogs.expectFolder(out.path());
        j.fileDialogs.expectFolder(out.path());
        j.fileDialogs.expectCancel(ScriptedFileDialogs::Kind::Folder);
        const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            // Round 0 exports PDF, round 1 HTML, and round 2 PDF again, which meets the cancel.
            for (int round = 0; round < 3; ++round)
                w->exportActions().value(round == 1 ? 2 : 0)->trigger();
            w->reject();
        });
        form.NPreviewClick();
        QCOMPARE(j.fileDialogs.pending(), 0);
        const QList<ScriptedFileDialogs::Request>& asked = j.fileDialogs.asked();
        QCOMPARE(asked.size(), 3);
        QCOMPARE(asked[1].caption, QStringLiteral("Выбирите папку для сохранения файла 'Акт 15.html'"));
        QCOMPARE(asked[2].caption, QStringLiteral("Выбирите папку для сохранения файла 'Акт 15.pdf'"));
        // The first chooser starts where the dialog likes (no folder yet); the next ones in the folder chosen.
        QVERIFY(asked[0].startFolder.isEmpty());
        QCOMPARE(asked[1].startFolder, out.path());
        QCOMPARE(asked[2].startFolder, out.path());
        QCOMPARE(j.settings.exportPath(), out.path());
        // entryList sorts by name, so the HTML file comes first. The cancelled round leaves only
        // the PDF of round 0.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files),
                 (QStringList{ QStringLiteral("Акт 15.html"), QStringLiteral("Акт 15.pdf") }));
        // The PDF and the HTML export are shown; nothing for the cancelled one.
        QCOMPARE(j.shell.shown.size(), 2);
        // The cancelled PDF round stopped at the chooser, so no "already exists" question was
        // asked for the existing PDF.
        QCOMPARE(j.boxes.asked().size(), 0);
    }

    // A desktop without a file manager or a viewer: the user is told the file was written, and where.
    void desktopThatCannotShowTellsWhereTheFileIs_data()
    {
        QTest::addColumn<int>("afterExport");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no file manager") << 0 << QStringLiteral("Открыть папку не удалось");
        QTest::newRow("no viewer") << 1 << QStringLiteral("Открыть его не удалось");
    }
    void desktopThatCannotShowTellsWhereTheFileIs()
    {
        QFETCH(int, afterExport);
        QFETCH(QString, reason);
        Journal j;
        j.setup(QStringLiteral("AfterExport=?"), { afterExport });
        // The shell double still records each request but reports failure, so the program must
        // fall back to telling the user.
        j.shell.works = false;
        QTemporaryDir root;
        // A folder name with a comma and spaces, to check that the path appears in the message
        // exactly as written.
        const QString folder = QDir(root.path()).filePath(QStringLiteral("Выгрузка, март 2024"));
        QVERIFY(QDir().mkpath(folder));
        TMainForm& form = j.make();
        j.fileDialogs.expectFolder(folder);
        // The scripted OK is matched against a box whose text contains this fragment.
        j.boxes.expect(MessageBoxes::Ok, QStringLiteral("Файл сохранён"));
        bool overThePreview = false;
        j.boxes.onShow = [&](const MessageBoxes::Request& r) {
            overThePreview = r.parent && r.parent == j.reports->previewWindow();
        };
        const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            w->exportActions().value(0)->trigger();
            w->reject();
        });
        form.NPreviewClick();
        QCOMPARE(j.boxes.pending(), 0);
        const QString path = QDir(folder).filePath(QStringLiteral("Акт 15.pdf"));
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(j.shell.opened, afterExport ? QStringList{ path } : QStringList());
        QCOMPARE(j.shell.shown, afterExport ? QStringList() : QStringList{ path });
        QCOMPARE(j.boxes.asked().size(), 1);
        const MessageBoxes::Request& box = j.boxes.asked().front();
        QCOMPARE(box.caption, QStringLiteral("Экспорт"));
        QCOMPARE(box.icon, MessageBoxes::Icon::Information);
        QCOMPARE(box.buttons, MessageBoxes::Buttons(MessageBoxes::Ok));
        QVERIFY(overThePreview);
        // The message begins with the native form of the full path on its own line, and the reason
        // follows after it.
        QVERIFY2(box.text.startsWith(QStringLiteral("Файл сохранён:\n") + QDir::toNativeSeparators(path)
                                     + QLatin1Char('\n')),
                 qPrintable(box.text));
        QVERIFY2(box.text.contains(reason), qPrintable(box.text));
    }

    void existingFileIsReplacedOnlyWhenAllowed_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("replace") << int(MessageBoxes::Yes);
        QTest::newRow("keep") << int(MessageBoxes::No);
    }
    void existingFileIsReplacedOnlyWhenAllowed()
    {
        QFETCH(int, answer);
        Journal j;
        QTemporaryDir out;
        const QString path = QDir(out.path()).filePath(QStringLiteral("Акт 15.html"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // A known old content, so the "keep" row can prove the file was not touched.
            old.write("old");
        }
        TMainForm& form = j.make();
        // The answer to the "already exists" question decides between writing the new HTML and
        // leaving the old file as it is.
        j.boxes.expect(MessageBoxes::Button(answer), QStringLiteral("уже существует"));
        j.fileDialogs.expectFolder(out.path());
        const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            w->exportActions().value(2)->trigger();
            w->reject();
        });
        form.NPreviewClick();
        QCOMPARE(j.boxes.pending(), 0);
        QCOMPARE(j.fileDialogs.pending(), 0);
        QFile now(path);
        QVERIFY(now.open(QIODevice::ReadOnly));
        const QByteArray content = now.readAll();
        // Only a replaced file is shown in its folder. A kept one is neither rewritten nor shown.
        if (answer == MessageBoxes::Yes) {
            QVERIFY(content.contains("<!DOCTYPE html>"));
            QCOMPARE(j.shell.shown, QStringList{ path });
        } else {
            QCOMPARE(content, QByteArray("old"));
            QVERIFY(j.shell.shown.isEmpty());
        }
    }

    // A file that cannot be written is reported and neither shown nor opened.
    void unwritableFileIsReported()
    {
        Journal j;
        QTemporaryDir out;
        // A folder in the way of the file.
        QVERIFY(QDir(out.path()).mkdir(QStringLiteral("Акт 15.rtf")));
        TMainForm& form = j.make();
        // A folder in the way counts as an existing file, so the replace question comes first.
        // Answering Yes then leads to the write error.
        j.boxes.expect(MessageBoxes::Yes, QStringLiteral("уже существует"));
        j.boxes.expect(MessageBoxes::Ok, QStringLiteral("Не удалось записать файл"));
        j.fileDialogs.expectFolder(out.path());
        const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            w->exportActions().value(1)->trigger();
            w->reject();
        });
        form.NPreviewClick();
        QCOMPARE(j.boxes.pending(), 0);
        QCOMPARE(j.fileDialogs.pending(), 0);
        QCOMPARE(j.boxes.asked().last().caption, QStringLiteral("Ошибка"));
        QVERIFY(j.shell.shown.isEmpty());
        QVERIFY(j.shell.opened.isEmpty());
        // The failed write leaves the folder in place.
        QVERIFY(QFileInfo(QDir(out.path()).filePath(QStringLiteral("Акт 15.rtf"))).isDir());
    }

    // On a full disk the export says it could not write the file, leaves no file (neither a broken one nor
    // its temporary file) and neither shows nor opens it.
    void fullDiskIsReported_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("PDF") << 0;
        QTest::newRow("Word") << 1;
        QTest::newRow("HTML") << 2;
    }
    void fullDiskIsReported()
    {
        QFETCH(int, command);
        // Mounting needs root, so other users skip the test instead of failing it.
        if (geteuid() != 0)
            QSKIP("mounting a small tmpfs to fill needs root");
        QTemporaryDir out;
        QVERIFY(out.isValid());
        // A 256 KiB tmpfs over the temporary folder gives a disk small enough to fill quickly.
        if (QProcess::execute(QStringLiteral("mount"),
                              { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                QStringLiteral("size=256k"), QStringLiteral("tmpfs"), out.path() })
            != 0)
            QSKIP("cannot mount a tmpfs");
        // Declared after out, so it unmounts before out's destructor removes the folder, on every
        // exit including a failed check.
        const auto unmount = qScopeGuard([&out] { QProcess::execute(QStringLiteral("umount"), { out.path() }); });
        {
            QFile filler(QDir(out.path()).filePath(QStringLiteral("filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            // One byte at a time with a flush after each, until a write or a flush fails, so no
            // free byte is left for the export.
            while (filler.write("z", 1) == 1 && filler.flush()) { }
        }

        // The Journal's own program folder is a separate temporary folder, not on the full tmpfs,
        // so only the export lands there.
        Journal j;
        TMainForm& form = j.make();
        j.boxes.expect(MessageBoxes::Ok, QStringLiteral("Не удалось записать файл"));
        j.fileDialogs.expectFolder(out.path());
        const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            w->exportActions().value(command)->trigger();
            w->reject();
        });
        form.NPreviewClick();
        QCOMPARE(j.boxes.pending(), 0);
        QCOMPARE(j.boxes.asked().last().caption, QStringLiteral("Ошибка"));
        QVERIFY(j.shell.shown.isEmpty());
        QVERIFY(j.shell.opened.isEmpty());
        // Hidden files are listed as well, so a leftover temporary or partial export file would
        // show up next to the filler.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList{ QStringLiteral("filler") });
    }

    // A place without a usable folder: the file goes to the user's Documents folder.
    void unusableFolderFallsBackToDocuments_data()
    {
        QTest::addColumn<QString>("answer"); // under the home folder; empty for an empty answer
        QTest::newRow("a folder that is not there") << QStringLiteral("нет такой папки");
        QTest::newRow("a file") << QStringLiteral("заметки.txt");
        QTest::newRow("an empty answer") << QString();
    }
    void unusableFolderFallsBackToDocuments()
    {
        QFETCH(QString, answer);
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(documents.startsWith(home.path()));
        QVERIFY(QDir().mkpath(documents));
        {
            // An empty file for the row that answers the chooser with a file instead of a folder.
            QFile notes(QDir(home.path()).filePath(QStringLiteral("заметки.txt")));
            QVERIFY(notes.open(QIODevice::WriteOnly));
        }

        Journal j;
        TMainForm& form = j.make();
        // The empty row answers with an empty string. The other rows give a path under the
        // temporary home.
        j.fileDialogs.expectFolder(answer.isEmpty() ? QString() : QDir(home.path()).filePath(answer));
        const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            w->exportActions().value(0)->trigger();
            w->reject();
        });
        form.NPreviewClick();
        // HOME is restored right after the preview, before any check can fail and return early.
        qputenv("HOME", oldHome);
        QCOMPARE(j.fileDialogs.pending(), 0);
        // Joined the same way the program joins folder and file, so the path matches the shell's
        // record exactly.
        const QString path = Folders::join(documents, QStringLiteral("Акт 15.pdf"));
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(j.settings.exportPath(), documents);
        QCOMPARE(j.shell.shown, QStringList{ path });
    }

    void printDialogFirstWhenAsked()
    {
        Journal j;
        // PrintProperty 1 makes printing show the system print dialog first. Rejecting it must not
        // bring up a message box.
        j.setup(QStringLiteral("PrintProperty=?"), { 1 });
        TMainForm& form = j.make();
        bool asked = false;
        const auto watch = watchModal<QPrintDialog>([&](QPrintDialog* d) {
            asked = true;
            d->reject();
        });
        form.NPrintClick();
        QVERIFY(asked);
        QCOMPARE(j.boxes.asked().size(), 0);
    }

    // The act window queues these after saving a finished act (AfterSave 1 print, 2 preview).
    void queuedAfterSave_data()
    {
        QTest::addColumn<bool>("print");
        QTest::newRow("AfterSave 1: print") << true;
        QTest::newRow("AfterSave 2: preview") << false;
    }
    void queuedAfterSave()
    {
        QFETCH(bool, print);
        Journal j;
        j.setup(QStringLiteral("PrintProperty=?"), { 1 });
        TMainForm& form = j.make();
        QString seen;
        // Any modal dialog counts, and the class name tells which one came up.
        const auto watch = watchModal<QDialog>([&](QDialog* d) {
            seen = QString::fromLatin1(d->metaObject()->className());
            d->reject();
        });
        // Queued, so the command runs from the event loop after this point, the way the act window
        // posts it after saving.
        if (print)
            QMetaObject::invokeMethod(&form, &TMainForm::NPrintClick, Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(&form, &TMainForm::NPreviewClick, Qt::QueuedConnection);
        // Spins the event loop until the queued command has shown a dialog, failing after
        // QTRY_VERIFY's default timeout.
        QTRY_VERIFY(!seen.isEmpty());
        // Printing asks first, as the settings say; the preview opens on the saved act.
        QCOMPARE(seen, print ? QStringLiteral("QPrintDialog") : QStringLiteral("Reports::PreviewWindow"));
    }

    void printOnCups_data()
    {
        QTest::addColumn<bool>("fromPreview");
        QTest::newRow("Печать") << false;
        QTest::newRow("from the preview") << true;
    }
    void printOnCups()
    {
        QFETCH(bool, fromPreview);
        const QString outDir = qEnvironmentVariable("ZELKAVO_CUPS_PDF_DIR");
        if (outDir.isEmpty())
            QSKIP("no CUPS PDF printer: run scripts/test-services.sh as root (ZELKAVO_CUPS_PDF_DIR is not set)");
        const QString queue = QStringLiteral("ZelkavoPDF");
        // The stored index is the queue's position in Qt's printer list. The printSettings check
        // below confirms the system printers resolve it to the same queue.
        const int position = int(QPrinterInfo::availablePrinterNames().indexOf(queue));
        if (position < 0)
            QSKIP("the CUPS printer ZelkavoPDF is not installed: run scripts/test-services.sh as root");

        Journal j;
        // Three copies must come out as a three-page PDF with each text three times.
        j.setup(QStringLiteral("Copies=?, PrinterIndex=?"), { 3, position });
        const SystemPrinters system;
        TMainForm& form = j.make(&system);
        // The PDFs already in the output folder, so the new file can be told apart from earlier
        // ones.
        const QStringList before = QDir(outDir).entryList({ QStringLiteral("*.pdf") }, QDir::Files);
        if (fromPreview) {
            const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
                w->printAction()->trigger();
                w->reject();
            });
            form.NPreviewClick();
        } else {
            form.NPrintClick();
        }
        QCOMPARE(j.reports->printSettings().printerName, queue);

        QString printed;
        // Polls until a new PDF exists and pdfinfo prints something for it, waiting up to two
        // minutes for the print system. If several new files appear, the last one listed wins.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QString& f : QDir(outDir).entryList({ QStringLiteral("*.pdf") }, QDir::Files))
                    if (!before.contains(f))
                        printed = QDir(outDir).filePath(f);
                return !printed.isEmpty() && !ExportReaders::run(QStringLiteral("pdfinfo"), { printed }).isEmpty();
            }(),
            120000);
        const QString info = ExportReaders::run(QStringLiteral("pdfinfo"), { printed });
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))), qPrintable(info));
        // On its way through PostScript some digits lose their character codes: the words are checked.
        const QString text = ExportReaders::run(QStringLiteral("pdftotext"), { printed, QStringLiteral("-") });
        QCOMPARE(text.count(QStringLiteral("Освидетельствуемый: Иванов Иван Иванович")), 3);
        QCOMPARE(text.count(QStringLiteral("ГБУЗ «Наркологический диспансер»")), 3);
        QCOMPARE(text.count(QStringLiteral("Д'Артаньян")), 3);
        QCOMPARE(text.count(QStringLiteral("АКТ №")), 3);
        // Removes the printed file; the next run only looks for PDFs that were not there before it
        // started.
        QFile::remove(printed);
    }
};

// QTEST_MAIN creates a full application object, which the form, the preview windows and the print
// dialogs need.
QTEST_MAIN(TestActReports)
#include "tst_actreports.moc"
