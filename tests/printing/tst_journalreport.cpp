// The journal report from the journal window: the template and its band, which acts it lists and in which
// order, the journal's current act kept, the title and print settings, and the four exports of its preview
// with their options dialog and save dialog, each file read back by a real reader.
#include "../app/JournalTestData.h"
#include "Doubles.h"
#include "ExportReaders.h"
#include "ModalRunner.h"
#include "ScriptedFileDialogs.h"
#include "ScriptedMessageBoxes.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "app/JournalColumns.h"
#include "app/JournalModel.h"
#include "app/Mainunit.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/Printers.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"
#include "printing/ActReports.h"
#include "printing/ExportOptionsDialog.h"
#include "printing/JournalReport.h"
#include "printing/JournalReportRows.h"
#include "printing/ResultSetDataSource.h"
#include "reports/Report.h"
#include "reports/view/PreviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace Printing;
using namespace Reports;

namespace {

// Six patients for acts No. 1 to 6, act i+1 getting Patients[i]; the names are not in alphabetical
// order, so sorting the journal by the person's name must change the shown order, which listedActs
// checks before relying on it.
const QStringList Patients{ QStringLiteral("Яковлев Яков"),        QStringLiteral("Борисов Борис"),
                            QStringLiteral("Ёлкина Елена"),        QStringLiteral("Андреев Андрей"),
                            QStringLiteral("Владимиров Владимир"), QStringLiteral("Григорьев Григорий") };

// The journal window on its own database, with Jurnal.frx in its program folder and six acts, No. 1 to 6.
class JournalWindow
{
public:
    // Every fake is put into the shared context before make() builds the form from it, and the
    // acts are written before any window opens, so the first OpenJournal already sees all six.
    JournalWindow()
    {
        ctx.db = &data.db();
        ctx.settings = &settings;
        ctx.boxes = &boxes;
        ctx.fileDialogs = &fileDialogs;
        ctx.shell = &shell;
        ctx.clock = &clock;
        ctx.folders.programFolder = program.path();
        data.fillOrganisation(QStringLiteral("ГБУЗ «Диспансер»"), QStringLiteral("Энск"), QStringLiteral("Энск"),
                              QStringLiteral("ЛО-1"));
        // Act i+1 is dated 1+i March at (9+i):30 with result i % 3: i = 0 gives act 1 on
        // 2024-03-01 09:30 with result 0, and i = 5 gives act 6 on 2024-03-06 14:30 with result 2.
        // The XLS check in exportFromThePreview derives its dates from this same rule.
        for (int i = 0; i < Patients.size(); ++i)
            data.addAct(i + 1, QDateTime(QDate(2024, 3, 1 + i), QTime(9 + i, 30)), i % 3, Patients[i]);
        // The journal template is copied from the folder named by ZELKAVO_TEMPLATES into the
        // temporary program folder, where the report looks for Jurnal.frx; brokenTemplate then
        // replaces or removes this copy.
        QFile::copy(qEnvironmentVariable("ZELKAVO_TEMPLATES") + QStringLiteral("/Jurnal.frx"),
                    QDir(program.path()).filePath(QStringLiteral("Jurnal.frx")));
    }

    // The form is destroyed first, before the journal and act reports attached to it; plain
    // declaration order would destroy those two before the form instead.
    ~JournalWindow() { form.reset(); }

    // The order is fixed: the act reports are attached first because the journal report is given
    // them, and the print settings are loaded only after the journal is open. Setup rows changed
    // before make() are therefore seen, and rows changed afterwards are not re-read. Each call
    // replaces the form.
    TMainForm& make()
    {
        form = std::make_unique<TMainForm>(ctx);
        acts = ActReports::attach(ctx, *form, &printers);
        journal = JournalReport::attach(ctx, *form, acts);
        form->OpenJournal(true);
        acts->loadPrintSettings(); // as the first show does
        return *form;
    }

    // The form's main query, whose current row is the journal's current act.
    ResultSet& set() { return form->MainADOQuery(); }
    // The ID of the current row, used to prove the journal shows the same act after the report
    // closes.
    qint64 currentId() { return set().fieldValue(QStringLiteral("ID")).toLongLong(); }

    // The act numbers the report lists, in its order.
    static QStringList numbers(const PreparedReport& report)
    {
        // Walks the pages in order and each page's items in order, so the list follows the
        // report's own order; only text items named Cell1 count.
        QStringList found;
        for (const PreparedPage& page : report.pages)
            for (const PreparedItem& item : page.items)
                if (item.kind == PreparedItem::Kind::Text && item.objectName == QLatin1String("Cell1"))
                    found << item.text;
        return found;
    }
    // The act numbers of the journal's rows, in the order shown.
    QStringList shownNumbers(const QList<int>& rows = {})
    {
        // The result follows the set's row order, not the order of rows: {4, 0, 2} yields the
        // numbers of rows 0, 2 and 4 in that order. An empty list takes every row.
        QStringList found;
        for (int r = 0; r < set().rowCount(); ++r)
            if (rows.isEmpty() || rows.contains(r))
                found << set().value(r, QStringLiteral("Number")).toString();
        return found;
    }

    // Serves as the program folder of the context, so each window gets its own Jurnal.frx and
    // Акт.fr3.
    QTemporaryDir program;
    JournalTestData data;
    SettingsStore settings;
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs fileDialogs;
    RecordingShell shell;
    // Fixed at 14 March 2024 noon; this is where the "14.03.2024" in every expected title and file
    // name comes from.
    FixedClock clock{ QDateTime(QDate(2024, 3, 14), QTime(12, 0)) };
    // Two printers with Kyocera as the default; with PrinterIndex=0 in Setup the journal must pick
    // HP LaserJet instead of the default.
    ListedPrinters printers{ { QStringLiteral("HP LaserJet"), QStringLiteral("Kyocera") }, QStringLiteral("Kyocera") };
    AppContext ctx;
    std::unique_ptr<TMainForm> form;
    std::shared_ptr<ActReports> acts;
    std::shared_ptr<JournalReport> journal;
};

// Acts No. 7 onwards, enough for the journal to fill several sheets.
void addActs(JournalTestData& data, int count)
{
    // Act 7+i is dated (7 + i % 7) March at 8:(i % 60): i = 0 gives act 7 on 7 March at 08:00, and
    // i = 8 gives act 15 on 8 March at 08:08. Thirty added acts make 36 in all and eighty make 86,
    // the counts the tests compare.
    for (int i = 0; i < count; ++i)
        data.addAct(7 + i, QDateTime(QDate(2024, 3, 7 + i % 7), QTime(8, i % 60)), i % 3,
                    QStringLiteral("Пациент %1").arg(7 + i));
}

// The progress windows that come up while it lives: each one's caption, text, button and range and the values
// its bar shows; its "Отмена" is pressed, as a user would, once cancelWhen says so of a value.
class ProgressWatch : public QObject
{
public:
    // What one progress window showed; maximum stays -1 and values stays empty if nothing is read
    // from it.
    struct Seen
    {
        QString caption;
        QString text;
        QString button; // empty without one
        bool modal = false;
        int maximum = -1;
        QList<int> values;
    };

    // The filter goes on the application object, so the Show event of every progress dialog passes
    // through it, whoever creates that dialog. cancelWhen may be empty, and then the watch only
    // records.
    explicit ProgressWatch(std::function<bool(int value, int maximum)> cancelWhen = {})
        : m_cancelWhen(std::move(cancelWhen))
    {
        qApp->installEventFilter(this);
    }
    // Taken off again on destruction, so a watch never outlives its test.
    ~ProgressWatch() override { qApp->removeEventFilter(this); }

    QList<Seen> seen;

protected:
    // Records a dialog once, on its first Show. The "watched" property stops a dialog that is
    // shown again from being added twice. The filter always returns false, so the dialog behaves
    // as it would without the watch.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* dialog = qobject_cast<QProgressDialog*>(object);
        if (event->type() != QEvent::Show || !dialog || dialog->property("watched").toBool())
            return false;
        dialog->setProperty("watched", true);
        // The lambda below writes through this index rather than a reference, because later
        // dialogs append to seen.
        const int index = int(seen.size());
        Seen s;
        s.caption = dialog->windowTitle();
        s.text = dialog->labelText();
        // The first push button found in the dialog is taken as its cancel button; if there is
        // none, button stays null and the entry's button is empty.
        auto* button = dialog->findChild<QPushButton*>();
        s.button = button ? button->text() : QString();
        // Only application-modal counts as modal here; a window-modal dialog is recorded as not
        // modal.
        s.modal = dialog->windowModality() == Qt::ApplicationModal;
        s.maximum = dialog->maximum();
        seen.append(s);
        connect(dialog->findChild<QProgressBar*>(), &QProgressBar::valueChanged, this,
                [this, index, dialog, button](int value) {
                    if (value < 0)
                        return; // the dialog's own reset when cancelled
                    seen[index].values.append(value);
                    // m_pressed allows one press for the whole life of the watch, not one per
                    // dialog. In exportCancelledMidwayLeavesNoFile that leaves the second export's
                    // window unpressed even though its values pass half of its maximum.
                    if (m_cancelWhen && button && !m_pressed && m_cancelWhen(value, dialog->maximum())) {
                        m_pressed = true;
                        // Pressed from the event loop that the progress lets run, as a click would be.
                        QTimer::singleShot(0, button, [button] { button->click(); });
                    }
                });
        return false;
    }

private:
    std::function<bool(int, int)> m_cancelWhen;
    bool m_pressed = false;
};

} // namespace

class TestJournalReport : public QObject
{
    Q_OBJECT

private slots:
    // Sets up the shared test environment once; init clears stored settings before every row, so
    // no export path or other setting carries over between rows.
    void initTestCase() { TestEnvironment::setUp(); }
    void init() { TestEnvironment::clearSettings(); }

    void brokenTemplate_data()
    {
        // Three broken templates: "missing" has empty content, so the file is removed and not
        // rewritten; "damaged" is cut off inside its first tag; "without the band" is valid XML
        // whose only master band is OtherData and not JurnalMasterData. Only the last case has its
        // own message.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("Ошибка загрузки формы журнала!\n");
        QTest::newRow("damaged") << QByteArray("<TfrxReport") << QStringLiteral("Ошибка загрузки формы журнала!\n");
        QTest::newRow("without the band")
            << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"4.15\">"
                          "<TfrxReportPage Name=\"Page1\"><TfrxMasterData Name=\"OtherData\" Height=\"20\"/>"
                          "</TfrxReportPage></TfrxReport>")
            << QStringLiteral("Ошибка структуры формы журнала!\n");
    }
    void brokenTemplate()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        JournalWindow j;
        const QString path = QDir(j.program.path()).filePath(QStringLiteral("Jurnal.frx"));
        // Removed first so that the "missing" row really finds no file.
        QFile::remove(path);
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        TMainForm& form = j.make();
        // Row 2 is made current so the test can see that a failed load leaves the current row
        // where it was.
        j.set().setCurrentRow(2);
        // The scripted box expects exactly this message and answers OK; pending() reaching 0 later
        // proves it was asked.
        j.boxes.expect(MessageBoxes::Ok, message);
        bool previewed = false;
        // If the preview opened, it is closed at once so the click still returns, and the flag
        // records that it opened.
        const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            previewed = true;
            w->reject();
        });
        form.NJurnalPrintClick();
        QCOMPARE(j.boxes.pending(), 0);
        const MessageBoxes::Request& box = j.boxes.asked().front();
        QCOMPARE(box.text, message);
        QCOMPARE(box.caption, QStringLiteral("Ошибка"));
        QCOMPARE(box.icon, MessageBoxes::Icon::Error);
        QVERIFY(!previewed);
        QCOMPARE(j.set().currentRow(), 2);
        // The journal's controls must be enabled again even though the report failed to load.
        QVERIFY(!j.set().controlsDisabled());
    }

    // Without ticked rows every act is listed in the journal's order (here sorted by the person's name);
    // with three ticked, exactly those, in the order shown, each once. Either way the journal is still
    // while the report is open and shows the same act afterwards.
    void listedActs_data()
    {
        QTest::addColumn<QList<int>>("ticked");
        QTest::newRow("none ticked") << QList<int>();
        QTest::newRow("three ticked") << QList<int>{ 4, 0, 2 };
    }
    void listedActs()
    {
        QFETCH(QList<int>, ticked);
        JournalWindow j;
        TMainForm& form = j.make();
        // Sorting by the patient column: one sort key, and an order different from 1 to 6, so a
        // report that ignored the sort and listed by number would fail the comparison below.
        form.MainDBGridEhTitleClick(Journal::PatientColumn, false);
        QCOMPARE(j.set().sortKeys().size(), 1);
        QVERIFY(j.shownNumbers()
                != (QStringList{ QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                 QStringLiteral("5"), QStringLiteral("6") }));
        for (const int row : ticked)
            form.journalModel().setSelected(row, true);
        // Row 3 is current and is not among the ticked rows, so keeping it shows that ticking does
        // not move the current act.
        j.set().setCurrentRow(3);
        const qint64 current = j.currentId();

        QStringList listed, relaid;
        bool frozen = false;
        bool pageSetup = false;
        qreal relaidWidth = 0;
        const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            listed = JournalWindow::numbers(w->report());
            // Read while the preview is open: the journal's controls must be disabled then, and
            // enabled again after the preview closes.
            frozen = j.set().controlsDisabled();
            // Page set-up lays the same rows out again on the chosen sheet.
            pageSetup = w->pageSetupAction()->isVisible();
            // An A5 portrait sheet is 148 mm wide, which qRound of the new page width must give;
            // the numbers must come out in the same order after the new layout.
            w->applyPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                           QPageLayout::Millimeter));
            relaid = JournalWindow::numbers(w->report());
            relaidWidth = w->report().pages.front().widthMm;
            w->reject();
        });
        form.NJurnalPrintClick();
        QCOMPARE(listed, j.shownNumbers(ticked));
        QVERIFY(pageSetup);
        QCOMPARE(relaid, listed);
        QCOMPARE(qRound(relaidWidth), 148);
        QVERIFY(frozen);
        QVERIFY(!j.set().controlsDisabled());
        QCOMPARE(j.currentId(), current);
        QCOMPARE(j.set().currentRow(), 3);
        // No message box at all in either case.
        QCOMPARE(j.boxes.asked().size(), 0);

        // The act report afterwards still covers the current act only.
        QStringList actTitle;
        // A second preview, this time for the act report; it needs its own template, written just
        // below.
        const auto act = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            actTitle << w->windowTitle();
            w->reject();
        });
        QFile form3(QDir(j.program.path()).filePath(QStringLiteral("Акт.fr3")));
        QVERIFY(form3.open(QIODevice::WriteOnly));
        // A minimal act template: one master band on frxMainDBDataset with one memo showing the
        // Number field; the &#34; entities are the quotes around the field name inside the XML
        // attribute.
        form3.write(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"4.15\"><TfrxReportPage "
            "Name=\"Page1\"><TfrxMasterData Name=\"D\" Height=\"20\" DataSetName=\"frxMainDBDataset\">"
            "<TfrxMemoView Name=\"N\" Width=\"100\" Height=\"20\" Text=\"[frxMainDBDataset.&#34;Number&#34;]\"/>"
            "</TfrxMasterData></TfrxReportPage></TfrxReport>");
        form3.close();
        form.NPreviewClick();
        QCOMPARE(actTitle.size(), 1);
        // The title starts with "Акт " and the current act's number, so the act report was built
        // for the current act, not for the journal's ticked or sorted rows.
        QVERIFY(actTitle.front().startsWith(QStringLiteral("Акт ")
                                            + j.set().fieldValue(QStringLiteral("Number")).toString()));
    }

    // The title carries the day; the print options are the main window's copy, not re-read.
    void titleAndPrintSettings()
    {
        JournalWindow j;
        // Setup before the window exists: 3 copies, printer 0, PrintProperty 1; the asserts below
        // expect HP LaserJet, 3 copies and the print dialog shown.
        j.data.db().exec(QStringLiteral("UPDATE Setup SET Copies=3, PrinterIndex=0, PrintProperty=1"));
        TMainForm& form = j.make();
        // Changed in the settings after the window was shown: the journal keeps the earlier ones.
        j.data.db().exec(QStringLiteral("UPDATE Setup SET Copies=5, PrinterIndex=1, PrintProperty=0"));
        QString title;
        PrintOptions options;
        QStringList exports;
        // Everything is read from the open preview, because the preview window is gone once it is
        // rejected, as the last check confirms.
        const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            title = w->windowTitle();
            options = w->printOptions();
            for (QAction* a : w->exportActions())
                exports << a->text();
            w->reject();
        });
        form.NJurnalPrintClick();
        QCOMPARE(title, QStringLiteral("Журнал актов медицинского освидетельствования от 14.03.2024"));
        QCOMPARE(options.printerName, QStringLiteral("HP LaserJet"));
        QCOMPARE(options.copies, 3);
        QVERIFY(options.showDialog);
        // Four export actions in this order; the export tests pick one by its ExportFormat value
        // as an index into this list.
        QCOMPARE(exports,
                 (QStringList{ QStringLiteral("Документ PDF"), QStringLiteral("Документ Word (табличный)"),
                               QStringLiteral("Документ HTML (табличный)"), QStringLiteral("Таблица Excel (XLS)") }));
        QVERIFY(!j.journal->previewWindow());
    }

    // Each export: the options dialog (open afterwards as the settings say, changeable), then the save
    // dialog in the last export folder with the day's name; the folder itself is not changed.
    void exportFromThePreview_data()
    {
        // Each row gives the format, the expected file name from the fixed clock, the state the
        // user leaves the "open afterwards" box in, and the save dialog's filter and default
        // suffix.
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("openAfter");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("PDF") << int(ExportFormat::Pdf) << QStringLiteral("Журнал от 14.03.2024.pdf") << false
                             << QStringLiteral("Документ PDF (*.pdf)") << QStringLiteral("pdf");
        QTest::newRow("RTF") << int(ExportFormat::Rtf) << QStringLiteral("Журнал от 14.03.2024.rtf") << true
                             << QStringLiteral("Документ RTF (*.rtf)") << QStringLiteral("rtf");
        QTest::newRow("HTML") << int(ExportFormat::Html) << QStringLiteral("Журнал от 14.03.2024.html") << false
                              << QStringLiteral("Документ HTML (*.html *.htm)") << QStringLiteral("html");
        QTest::newRow("XLS") << int(ExportFormat::Xls) << QStringLiteral("Журнал от 14.03.2024.xls") << true
                             << QStringLiteral("Книга Excel 97-2003 (*.xls)") << QStringLiteral("xls");
    }
    void exportFromThePreview()
    {
        QFETCH(int, format);
        QFETCH(QString, fileName);
        QFETCH(bool, openAfter);
        QFETCH(QString, filter);
        QFETCH(QString, suffix);
        JournalWindow j;
        // AfterExport=1 is why the options dialog must open with its "open afterwards" box already
        // ticked.
        j.data.db().exec(QStringLiteral("UPDATE Setup SET AfterExport=1"));
        QTemporaryDir out;
        // The last export folder, which the save dialog must start in and which must still be this
        // folder after the export.
        j.settings.setExportPath(out.path());
        TMainForm& form = j.make();

        bool flagShown = false;
        bool overThePreview = false;
        const QString path = QDir(out.path()).filePath(fileName);
        j.fileDialogs.expectSaveFile(path);
        // Records whether the save dialog's parent is the preview window, so it comes up over the
        // preview and not over the main window.
        j.fileDialogs.onShow = [&](const ScriptedFileDialogs::Request& r) {
            overThePreview = r.parent && r.parent == j.journal->previewWindow();
        };
        const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            // The nested watch handles the options dialog that the export action opens while the
            // preview is still up; it reports the box's initial state, sets it from the row and
            // presses OK.
            const auto options = watchModal<ExportOptionsDialog>([&](ExportOptionsDialog* d) {
                auto* open = d->findChild<QCheckBox*>(QStringLiteral("OpenAfterExportCheckBox"));
                flagShown = open && open->isChecked();
                if (open)
                    open->setChecked(openAfter);
                d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            });
            // The action chosen by index runs the whole export before the preview is closed on the
            // next line.
            w->exportActions().value(format)->trigger();
            w->reject();
        });
        form.NJurnalPrintClick();
        QVERIFY(flagShown);
        QCOMPARE(j.fileDialogs.pending(), 0);
        QCOMPARE(j.fileDialogs.asked().size(), 1);
        const ScriptedFileDialogs::Request& saver = j.fileDialogs.asked().front();
        QCOMPARE(saver.kind, ScriptedFileDialogs::Kind::SaveFile);
        QVERIFY(overThePreview);
        QVERIFY(saver.caption.isEmpty());
        QCOMPARE(saver.startFolder, out.path());
        QCOMPARE(saver.fileName, fileName);
        QCOMPARE(saver.filter, filter);
        QCOMPARE(saver.defaultSuffix, suffix);
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QCOMPARE(j.settings.exportPath(), out.path());
        // The shell records each file it is asked to open; only rows that left the box ticked may
        // open the file. Nothing may be shown in a file manager.
        QCOMPARE(j.shell.opened, openAfter ? QStringList{ path } : QStringList());
        QVERIFY(j.shell.shown.isEmpty());

        // Every act, in the journal's order, with Cyrillic intact.
        QString text;
        // Each format is read back by a real reader; PDF, RTF and XLS are skipped when their tool
        // is missing, and HTML is read directly.
        switch (ExportFormat(format)) {
        case ExportFormat::Pdf:
            if (!ExportReaders::hasPoppler())
                QSKIP("poppler-utils are not installed (scripts/install-deps.sh installs them)");
            text = ExportReaders::run(QStringLiteral("pdftotext"), { path, QStringLiteral("-") });
            break;
        case ExportFormat::Rtf:
            if (!ExportReaders::hasLibreOffice())
                QSKIP("LibreOffice is not installed (scripts/install-deps.sh installs it)");
            text = ExportReaders::textsByLibreOffice({ path }).value(0);
            break;
        case ExportFormat::Html:
            text = ExportReaders::htmlTexts(path).join(QLatin1Char('\n'));
            break;
        case ExportFormat::Xls: {
            if (!ExportReaders::hasXlrd())
                QSKIP("python3-xlrd is not installed (scripts/install-deps.sh installs it)");
            // The first sheet holds a header row and one row per act. Act r has day r at hour 8+r:
            // r = 3 gives "2024-03-03T11:30:00", which follows from the constructor's dates with
            // no sort applied. The fourth cell must start with that act's patient.
            const QJsonArray rows
                = ExportReaders::xlsSheets(path)[0].toObject().value(QStringLiteral("rows")).toArray();
            QCOMPARE(rows.size(), 1 + Patients.size());
            QCOMPARE(rows[0].toArray()[0].toObject().value(QStringLiteral("value")).toString(),
                     QStringLiteral("Номер акта"));
            for (int r = 1; r < rows.size(); ++r) {
                const QJsonArray row = rows[r].toArray();
                QCOMPARE(row[0].toObject().value(QStringLiteral("type")).toString(), QStringLiteral("number"));
                QCOMPARE(row[0].toObject().value(QStringLiteral("value")).toInt(), r);
                QCOMPARE(row[1].toObject().value(QStringLiteral("type")).toString(), QStringLiteral("date"));
                QCOMPARE(row[1].toObject().value(QStringLiteral("value")).toString(),
                         QStringLiteral("2024-03-%1T%2:30:00")
                             .arg(r, 2, 10, QLatin1Char('0'))
                             .arg(8 + r, 2, 10, QLatin1Char('0')));
                QVERIFY(row[3].toObject().value(QStringLiteral("value")).toString().startsWith(Patients[r - 1]));
            }
            // The cells were already checked in order, so the joined names simply let the common
            // order check below pass for XLS.
            text = Patients.join(QLatin1Char('\n'));
            break;
        }
        }
        // Each name is searched from the position of the previous hit, so the names must appear in
        // the order of acts 1 to 6.
        int at = 0;
        for (const QString& patient : Patients) {
            const int found = int(text.indexOf(patient, at));
            QVERIFY2(found >= 0, qPrintable(patient + QStringLiteral(" not in order in:\n") + text));
            at = found;
        }
    }

    // To be opened, with no application on the desktop for it: the user is told the file was written, and
    // where.
    void desktopWithoutViewerTellsWhereTheFileIs()
    {
        JournalWindow j;
        j.data.db().exec(QStringLiteral("UPDATE Setup SET AfterExport=1"));
        // The shell is made to fail opening, which is the case of no application on the desktop
        // for the file type.
        j.shell.works = false;
        QTemporaryDir root;
        // The folder name has a comma, spaces and Cyrillic, and is turned into native separators
        // in the expected message.
        const QString path = QDir(QDir(root.path()).filePath(QStringLiteral("Выгрузка, март 2024")))
                                 .filePath(QStringLiteral("Журнал от 14.03.2024.xls"));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        TMainForm& form = j.make();
        j.fileDialogs.expectSaveFile(path);
        // The full text checked at the end is longer than the text given here; the box is answered
        // OK.
        j.boxes.expect(MessageBoxes::Ok, QStringLiteral("Файл сохранён"));
        bool overThePreview = false;
        j.boxes.onShow = [&](const MessageBoxes::Request& r) {
            overThePreview = r.parent && r.parent == j.journal->previewWindow();
        };
        const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            const auto options = watchModal<ExportOptionsDialog>([&](ExportOptionsDialog* d) {
                d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            });
            w->exportActions().value(int(ExportFormat::Xls))->trigger();
            w->reject();
        });
        form.NJurnalPrintClick();
        QCOMPARE(j.boxes.pending(), 0);
        QVERIFY(QFileInfo::exists(path));
        // The open is still attempted, and recorded, before the user is told it failed.
        QCOMPARE(j.shell.opened, QStringList{ path });
        QCOMPARE(j.boxes.asked().size(), 1);
        const MessageBoxes::Request& box = j.boxes.asked().front();
        QCOMPARE(box.caption, QStringLiteral("Экспорт"));
        QCOMPARE(box.icon, MessageBoxes::Icon::Information);
        QVERIFY(overThePreview);
        // The message gives the full path of the written file and the reason it could not be
        // opened.
        QCOMPARE(box.text,
                 QStringLiteral("Файл сохранён:\n") + QDir::toNativeSeparators(path)
                     + QStringLiteral("\n\nОткрыть его не удалось: в системе не найдена программа для "
                                      "файлов этого типа."));
    }

    // Cancelled in the options dialog (no file name is asked then) or in the save dialog: nothing is
    // written or opened.
    void cancelledExportWritesNothing_data()
    {
        // false cancels the options dialog; true accepts it and cancels the save dialog instead.
        QTest::addColumn<bool>("optionsAccepted");
        QTest::newRow("options cancelled") << false;
        QTest::newRow("save dialog cancelled") << true;
    }
    void cancelledExportWritesNothing()
    {
        QFETCH(bool, optionsAccepted);
        JournalWindow j;
        j.data.db().exec(QStringLiteral("UPDATE Setup SET AfterExport=1"));
        QTemporaryDir out;
        j.settings.setExportPath(out.path());
        TMainForm& form = j.make();
        // A save-dialog cancel is scripted only when the options are accepted; otherwise no save
        // dialog may be asked at all, which the count below checks.
        if (optionsAccepted)
            j.fileDialogs.expectCancel(ScriptedFileDialogs::Kind::SaveFile);
        const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            const auto options = watchModal<ExportOptionsDialog>([&](ExportOptionsDialog* d) {
                if (optionsAccepted)
                    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                else
                    d->reject();
            });
            w->exportActions().value(int(ExportFormat::Xls))->trigger();
            w->reject();
        });
        form.NJurnalPrintClick();
        QCOMPARE(j.fileDialogs.pending(), 0);
        QCOMPARE(j.fileDialogs.asked().size(), optionsAccepted ? 1 : 0);
        // The export folder must have no files at all afterwards, not even a partial one.
        QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(j.shell.opened.isEmpty());
        QCOMPARE(j.boxes.asked().size(), 0);
    }

    // The save dialog does not ask about an existing file: the program's own box does, and the file is
    // replaced only when allowed.
    void existingFileIsReplacedOnlyWhenAllowed_data()
    {
        // The program's own replace question is answered Yes in one row and No in the other.
        QTest::addColumn<int>("answer");
        QTest::newRow("replace") << int(MessageBoxes::Yes);
        QTest::newRow("keep") << int(MessageBoxes::No);
    }
    void existingFileIsReplacedOnlyWhenAllowed()
    {
        QFETCH(int, answer);
        JournalWindow j;
        QTemporaryDir out;
        // The export path is not set here; the scripted save dialog returns this path whatever
        // folder it starts in.
        const QString path = QDir(out.path()).filePath(QStringLiteral("Журнал от 14.03.2024.html"));
        {
            // An existing file holding "old", so the No row can prove the file is untouched.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        TMainForm& form = j.make();
        j.fileDialogs.expectSaveFile(path);
        // Only part of the question's text is given; the answer decides whether the existing file
        // is overwritten.
        j.boxes.expect(MessageBoxes::Button(answer), QStringLiteral("уже существует"));
        const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            const auto options = watchModal<ExportOptionsDialog>([](ExportOptionsDialog* d) {
                d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            });
            w->exportActions().value(int(ExportFormat::Html))->trigger();
            w->reject();
        });
        form.NJurnalPrintClick();
        QCOMPARE(j.fileDialogs.pending(), 0);
        QCOMPARE(j.boxes.pending(), 0);
        if (answer == MessageBoxes::Yes) {
            // When replaced, the file is real HTML again and contains the first patient's name.
            const QString text = ExportReaders::htmlTexts(path).join(QLatin1Char('\n'));
            QVERIFY2(text.contains(Patients.front()), qPrintable(text));
        } else {
            QFile kept(path);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("old"));
        }
    }

    // Preparing shows its progress in a modal window with "Отмена" (here at once; a journal that takes less
    // than half a second shows none) up to the whole journal, and the preview follows. Cancelled at its
    // start or midway, no preview comes, nothing is said, and the journal is as it was.
    void progressWhilePreparing_data()
    {
        // Three rows: no cancel, a cancel on the first value the bar shows, and a cancel once the
        // bar reaches half.
        QTest::addColumn<QString>("cancel");
        QTest::newRow("not cancelled") << QString();
        QTest::newRow("cancelled at once") << QStringLiteral("at once");
        QTest::newRow("cancelled midway") << QStringLiteral("midway");
    }
    void progressWhilePreparing()
    {
        QFETCH(QString, cancel);
        JournalWindow j;
        addActs(j.data, 30);
        TMainForm& form = j.make();
        // A zero delay makes the progress window show even though 36 acts prepare quickly.
        j.journal->setProgressDelay(0);
        j.set().setCurrentRow(2);
        const qint64 current = j.currentId();
        const int acts = j.set().rowCount();
        QCOMPARE(acts, 36);

        // "at once" presses on the first value, which is 0; "midway" presses once value >= maximum
        // / 2, which is 18 of 36.
        ProgressWatch progress([&cancel](int value, int maximum) {
            return cancel == QLatin1String("at once") || (cancel == QLatin1String("midway") && value >= maximum / 2);
        });
        QStringList listed;
        const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            listed = JournalWindow::numbers(w->report());
            w->reject();
        });
        form.NJurnalPrintClick();

        // Exactly one window, because preparing makes one and the preview never exports here.
        QCOMPARE(progress.seen.size(), 1);
        const ProgressWatch::Seen& seen = progress.seen.front();
        QCOMPARE(seen.caption, QStringLiteral("Журнал"));
        QCOMPARE(seen.text, QStringLiteral("Подготовка журнала к просмотру..."));
        QCOMPARE(seen.button, QStringLiteral("Отмена"));
        QVERIFY(seen.modal);
        QCOMPARE(seen.maximum, acts);
        QVERIFY(!seen.values.isEmpty());
        QCOMPARE(seen.values.front(), 0);
        // The bar only moves forward; for the uncancelled row it ends at all 36 acts and the
        // preview lists all 36.
        QVERIFY(std::is_sorted(seen.values.begin(), seen.values.end()));
        if (cancel.isEmpty()) {
            QCOMPARE(seen.values.back(), acts);
            QCOMPARE(listed.size(), acts);
        } else {
            QVERIFY(listed.isEmpty());
            // A cancelled run stops short of the whole and no preview is shown; the midway row has
            // reached at least half first.
            QVERIFY(seen.values.back() < acts);
            if (cancel == QLatin1String("midway"))
                QVERIFY(seen.values.back() >= acts / 2);
        }
        QCOMPARE(j.boxes.asked().size(), 0);
        QVERIFY(!j.journal->previewWindow());
        QVERIFY(!j.set().controlsDisabled());
        QCOMPARE(j.currentId(), current);
        // No wait cursor is left behind on any row, cancelled or not.
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // Exporting shows its progress over the preview; cancelled midway it leaves no file and no temporary one
    // beside it, a file of that name already there stays as it was, nothing is said or opened, and the
    // preview stays open: the next export, not cancelled, runs to the whole and writes the file.
    void exportCancelledMidwayLeavesNoFile_data()
    {
        // Eight rows: each of the four formats, both with and without a file of that name already
        // in the folder.
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("existing");
        const QList<QPair<const char*, ExportFormat>> formats{ { "PDF", ExportFormat::Pdf },
                                                               { "RTF", ExportFormat::Rtf },
                                                               { "HTML", ExportFormat::Html },
                                                               { "XLS", ExportFormat::Xls } };
        for (const auto& [name, format] : formats) {
            QTest::addRow("%s", name) << int(format) << false;
            QTest::addRow("%s over an existing file", name) << int(format) << true;
        }
    }
    void exportCancelledMidwayLeavesNoFile()
    {
        QFETCH(int, format);
        QFETCH(bool, existing);
        JournalWindow j;
        addActs(j.data, 30);
        // AfterExport=1 together with the box ticked below means a finished export must be opened
        // by the shell.
        j.data.db().exec(QStringLiteral("UPDATE Setup SET AfterExport=1"));
        QTemporaryDir out;
        j.settings.setExportPath(out.path());
        TMainForm& form = j.make();
        j.journal->setProgressDelay(0);
        // exportExtension gives the format's file suffix, so the name matches what the save dialog
        // is scripted to return.
        const QString fileName = QStringLiteral("Журнал от 14.03.2024") + exportExtension(ExportFormat(format));
        const QString path = QDir(out.path()).filePath(fileName);
        if (existing) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
            // Two replace questions, one for each export, are answered Yes; without an existing
            // file none may be asked.
            j.boxes.expect(MessageBoxes::Yes, QStringLiteral("уже существует"));
            j.boxes.expect(MessageBoxes::Yes, QStringLiteral("уже существует"));
        }
        // Two save dialogs, one for each export.
        j.fileDialogs.expectSaveFile(path);
        j.fileDialogs.expectSaveFile(path);

        int exports = 0;
        // exports is 0 while the journal is being prepared, so that window is never pressed; only
        // during the first export does the predicate press, once the bar is past half.
        ProgressWatch progress([&exports](int value, int maximum) { return exports == 1 && value >= maximum / 2; });
        QStringList afterCancel;
        QByteArray oldContent;
        bool previewOpen = false;
        const auto watch = watchModal<PreviewWindow>([&](PreviewWindow* w) {
            // The first export is cancelled midway and the second is left to finish; both run from
            // the same open preview.
            for (exports = 1; exports <= 2; ++exports) {
                const auto options = watchModal<ExportOptionsDialog>([](ExportOptionsDialog* d) {
                    d->findChild<QCheckBox*>(QStringLiteral("OpenAfterExportCheckBox"))->setChecked(true);
                    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                });
                w->exportActions().value(format)->trigger();
                if (exports == 1) {
                    // Listed with hidden files too, so a leftover temporary file beside the target
                    // would show up here.
                    afterCancel = QDir(out.path()).entryList(QDir::Files | QDir::Hidden);
                    QFile old(path);
                    // The open fails when no file exists, leaving oldContent empty, which is what
                    // the row without an existing file expects.
                    if (old.open(QIODevice::ReadOnly))
                        oldContent = old.readAll();
                    previewOpen = w->isVisible();
                }
            }
            w->reject();
        });
        form.NJurnalPrintClick();

        // Preparing showed its own window first; then the two exports.
        QCOMPARE(progress.seen.size(), 3);
        // Index 0 is the preparing window; 1 and 2 are the cancelled and the whole export.
        const ProgressWatch::Seen& cancelled = progress.seen[1];
        const ProgressWatch::Seen& whole = progress.seen[2];
        for (const ProgressWatch::Seen& seen : { cancelled, whole }) {
            QCOMPARE(seen.caption, QStringLiteral("Экспорт"));
            QCOMPARE(seen.text, QStringLiteral("Экспорт журнала в файл\n") + fileName);
            QCOMPARE(seen.button, QStringLiteral("Отмена"));
            QVERIFY(seen.modal);
            // A maximum of at least 4 shows the export counts several sheets, so halfway is a real
            // point in the middle.
            QVERIFY2(seen.maximum >= 4, "the journal fills several sheets");
            QVERIFY(std::is_sorted(seen.values.begin(), seen.values.end()));
        }
        // The cancelled export stopped at or after half of its maximum but before the end.
        QVERIFY(cancelled.values.back() >= cancelled.maximum / 2);
        QVERIFY(cancelled.values.back() < cancelled.maximum);
        QCOMPARE(whole.values.back(), whole.maximum);

        QVERIFY(previewOpen);
        // After the cancel the folder holds only the existing file, if any, with its old content.
        QCOMPARE(afterCancel, existing ? QStringList{ fileName } : QStringList());
        QCOMPARE(oldContent, existing ? QByteArray("old") : QByteArray());
        // Only the second export was opened, and nothing but the replace questions was asked.
        QCOMPARE(j.shell.opened, QStringList{ path });
        QCOMPARE(j.boxes.pending(), 0);
        QCOMPARE(j.boxes.asked().size(), existing ? 2 : 0);
        QCOMPARE(j.fileDialogs.pending(), 0);
        // At the end exactly one file of the expected name exists, with no temporary file beside
        // it, and its size shows real content.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{ fileName });
        QVERIFY(QFileInfo(path).size() > 100);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // A long journal is written page by page as it is laid out, its acts read one at a time, never holding more
    // than the page being made and the one being written: the file says what the whole document made from the
    // journal's result set says (the same sheets and text in the PDF, the same workbook in the XLS, read back
    // by LibreOffice), and the counting pass and the writing pass each tell their records.
    // On a server the report's rows come through a cursor a chunk at a time (the driver would read them all
    // before the first): every row once and in order, whether the last chunk is full or not, the walk
    // started again from the top, other statements free to run meanwhile, and no cursor left behind.
    void serverRowsComeInChunks_data()
    {
        // With acts 3 to 23 the walk gives 21 rows, four chunks of 5 and one of 1; with 4 to 23 it
        // gives 20 rows, four full chunks.
        QTest::addColumn<int>("from"); // the first act number asked for
        QTest::newRow("a part chunk last") << 3;
        QTest::newRow("full chunks only") << 4;
    }
    void serverRowsComeInChunks()
    {
        QFETCH(int, from);
        TestDb::Fresh fresh(TestDb::Engine::Postgres);
        // The test ends without failing when no server database can be created.
        if (!fresh.create())
            return;
        Database db;
        QVERIFY(fresh.open(db));
        // Acts 1 to 23 with "Пациент n" as the patient, so each row's patient can be checked
        // against its number.
        for (int n = 1; n <= 23; ++n)
            db.exec(QStringLiteral("INSERT INTO Acts (Number, Patient, ResultVal) VALUES (?, ?, 0)"),
                    { n, QStringLiteral("Пациент %1").arg(n) });
        // Counts the server's open cursors; -1 if the query gives no row.
        const auto cursors = [&db] {
            QSqlQuery q = db.run(QStringLiteral("SELECT count(*) FROM pg_cursors"));
            return q.next() ? q.value(0).toInt() : -1;
        };
        QList<int> expected;
        for (int n = from; n <= 23; ++n)
            expected << n;
        {
            // Chunks of 5 rows; the act number from which the walk starts is bound as a parameter.
            JournalReportRows rows(ActDataSet, db, QStringLiteral("SELECT * FROM Acts WHERE Number >= ? ORDER BY Number"),
                                   { from }, 5);
            // Two passes prove that first() starts the walk again from the top.
            for (int pass = 0; pass < 2; ++pass) {
                QList<int> seen;
                for (rows.first(); !rows.eof(); rows.next()) {
                    // Asked as "number" while the column is Number; the Patient read beside it
                    // must belong to the same row.
                    seen << rows.fieldValue(QStringLiteral("number")).toInt();
                    QCOMPARE(rows.fieldValue(QStringLiteral("Patient")).toString(),
                             QStringLiteral("Пациент %1").arg(seen.last()));
                    // At the seventh row the second chunk is being read, and exactly one cursor is
                    // open then.
                    if (seen.size() == 7)
                        QCOMPARE(cursors(), 1);
                }
                QCOMPARE(seen, expected);
            }
            // The count of rows equals the walked list: 21 or 20.
            QCOMPARE(rows.rowCount(), expected.size());
        }
        // Once the rows object is destroyed, no cursor remains.
        QCOMPARE(cursors(), 0);

        // A statement the server refuses leaves no cursor either.
        {
            // An unknown column makes the server refuse the statement; first() throws DbError, the
            // walk is at its end, and still no cursor remains.
            JournalReportRows rows(ActDataSet, db, QStringLiteral("SELECT NoSuchColumn FROM Acts"), {}, 5);
            QVERIFY_THROWS_EXCEPTION(DbError, rows.first());
            QVERIFY(rows.eof());
        }
        QCOMPARE(cursors(), 0);
    }

    void pageByPageAsTheWholeDocument_data()
    {
        // PDF and XLS rows: PDF is compared by pages and text, XLS by its bytes.
        QTest::addColumn<int>("format");
        QTest::newRow("PDF") << int(ExportFormat::Pdf);
        QTest::newRow("XLS") << int(ExportFormat::Xls);
    }
    void pageByPageAsTheWholeDocument()
    {
        QFETCH(int, format);
        JournalWindow j;
        // Eighty more acts, 86 in all, enough for at least five sheets.
        addActs(j.data, 80);
        Report report;
        QVERIFY(report.loadFromFile(QDir(j.program.path()).filePath(QStringLiteral("Jurnal.frx"))));
        const QString sql = QStringLiteral("SELECT * FROM Acts ORDER BY CreateDate, ID");
        ResultSet set(j.data.db());
        set.open(sql);
        // The whole result set as the data source, bound to the journal's band, for the reference
        // document prepared whole.
        ResultSetDataSource acts(ActDataSet, &set, ResultSetDataSource::Range::AllRows);
        report.addDataSource(&acts);
        QVERIFY(report.bindDataBand(QStringLiteral("JurnalMasterData"), ActDataSet));
        // Title and time are fixed so the two exports cannot differ by the moment they were made.
        report.setTitle(JournalReport::title(QDate(2024, 3, 14)));
        report.setNow([] { return QDateTime(QDate(2024, 3, 14), QTime(12, 0)); });
        QTemporaryDir dir;
        const QString extension = exportExtension(ExportFormat(format));
        const QString whole = dir.filePath(QStringLiteral("whole") + extension);
        const QString byPage = dir.filePath(QStringLiteral("by-page") + extension);

        // PageCount tracks how many pages are alive at once; most() is the highest count since the
        // last reset.
        PageCount::resetMost();
        const PreparedReport prepared = report.prepare();
        const int sheets = int(prepared.pages.size());
        QVERIFY2(sheets >= 5, qPrintable(QString::number(sheets)));
        // Prepared whole, the peak reaches at least the number of sheets, which shows the counter
        // sees every page.
        QVERIFY(PageCount::most() >= sheets); // the counter sees a document held whole
        QVERIFY(exportReport(ExportFormat(format), prepared, whole, nullptr, &report.reportTemplate(),
                             QStringLiteral("JurnalMasterData")));

        // The same SQL read row by row; added under the same data set name, it takes the result
        // set's place in the report.
        JournalReportRows rows(ActDataSet, j.data.db(), sql);
        report.addDataSource(&rows); // in the place of the result set
        QList<QPair<int, int>> counted;
        QList<QPair<int, int>> written;
        const int before = PageCount::alive();
        PageCount::resetMost();
        QString error;
        // Both callbacks return true so the export runs to the end; the first reports the counting
        // pass and the second the writing pass.
        QVERIFY2(report.exportByPage(
                     ExportFormat(format), byPage, &error, QStringLiteral("JurnalMasterData"),
                     [&counted](int done, int total) {
                         counted.append({ done, total });
                         return true;
                     },
                     [&written](int done, int total) {
                         written.append({ done, total });
                         return true;
                     }),
                 qPrintable(error));
        // Exporting page by page may raise the peak by at most two pages over those already alive:
        // the page being made and the page being written.
        QVERIFY2(PageCount::most() - before <= 2, qPrintable(QString::number(PageCount::most() - before)));
        const int records = set.rowCount();
        QCOMPARE(records, 86);
        QCOMPARE(rows.rowCount(), records);
        // Both passes start at (0, 86) and end at (86, 86).
        for (const auto* told : { &counted, &written }) {
            QCOMPARE(told->front(), qMakePair(0, records));
            QCOMPARE(told->back(), qMakePair(records, records));
        }

        if (ExportFormat(format) == ExportFormat::Pdf) {
            if (!ExportReaders::hasPoppler())
                QSKIP("poppler-utils are not installed (scripts/install-deps.sh installs them)");
            // Same page count and same text as the whole document, including the last patient and
            // the "из" total of sheets.
            QCOMPARE(ExportReaders::pdfPages(byPage), sheets);
            const QString text = ExportReaders::pdfText(byPage);
            QVERIFY(text.contains(QStringLiteral("Пациент 86")));
            QVERIFY(text.contains(QStringLiteral("из %1").arg(sheets)));
            QCOMPARE(text, ExportReaders::pdfText(whole));
            return;
        }
        // For XLS the two files must be identical byte for byte, and LibreOffice must then read
        // the same text from both.
        QFile a(whole);
        QFile b(byPage);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QVERIFY(a.readAll() == b.readAll());
        if (!ExportReaders::hasLibreOffice())
            QSKIP("LibreOffice is not installed (scripts/install-deps.sh installs it)");
        const QStringList read = ExportReaders::textsByLibreOffice({ whole, byPage });
        QCOMPARE(read.size(), 2);
        QVERIFY(read[0].contains(QStringLiteral("Пациент 86")));
        QCOMPARE(read[1], read[0]);
    }

    void pageRanges_data()
    {
        // Page-range text with the expected zero-based pages, for a document of 5 pages.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("one") << QStringLiteral("2") << QList<int>{ 1 };
        // Numbers in the text count from 1 while the result counts from 0: "1-3, 5" gives {0, 1,
        // 2, 4}. Overlaps are merged, and "4-6", a backwards range, a word or zero give an empty
        // list.
        QTest::newRow("range and page") << QStringLiteral("1-3, 5") << QList<int>{ 0, 1, 2, 4 };
        QTest::newRow("overlapping") << QStringLiteral("2-3,3,1") << QList<int>{ 0, 1, 2 };
        QTest::newRow("beyond the last") << QStringLiteral("4-6") << QList<int>();
        QTest::newRow("backwards") << QStringLiteral("3-1") << QList<int>();
        QTest::newRow("not a number") << QStringLiteral("один") << QList<int>();
        QTest::newRow("zero") << QStringLiteral("0") << QList<int>();
    }
    void pageRanges()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, pages);
        // The static parser and the dialog's own field must agree; a 5-page dialog with its range
        // choice ticked gets the same text.
        QCOMPARE(ExportOptionsDialog::parsePageRange(text, 5), pages);
        ExportOptionsDialog d(QStringLiteral("Документ PDF"), 5, false);
        d.findChild<QRadioButton*>(QStringLiteral("PageRangeRadioButton"))->setChecked(true);
        d.findChild<QLineEdit*>(QStringLiteral("PageRangeEdit"))->setText(text);
        QCOMPARE(d.pages(), pages);
        // OK is enabled only when the range gives at least one page.
        QCOMPARE(d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled(), !pages.isEmpty());
    }
};

// Creates the application object the widgets need and runs every slot above in order.
QTEST_MAIN(TestJournalReport)
#include "tst_journalreport.moc"
