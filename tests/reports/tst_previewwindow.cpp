// The preview window on its own: whole pages at first, navigation, zoom, the export commands it is given,
// pages drawn by the report painter, and "Печать" telling in the status line what became of the job, on
// real CUPS queues.
#include "TestEnvironment.h"
#include "reports/Report.h"
#include "reports/view/PreviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace Reports;

namespace {

// pages sheets, each with a black box in its top-left quarter.
PreparedReport boxes(int pages)
{
    PreparedReport r;
    r.title = QStringLiteral("Журнал актов");
    for (int i = 0; i < pages; ++i) {
        PreparedPage page;
        PreparedItem box;
        box.kind = PreparedItem::Kind::Rect;
        box.rect = QRectF(0, 0, page.size().width() / 2, page.size().height() / 2);
        box.fill = Qt::black;
        box.penColor = Qt::black;
        page.items.push_back(box);
        r.pages.push_back(page);
    }
    return r;
}

QAction* toolAction(PreviewWindow& w, const QString& text)
{
    for (QAction* a : w.findChild<QToolBar*>(QStringLiteral("PreviewToolBar"))->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Runs a CUPS command; true when it succeeded.
bool cups(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString cupsOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Presses "Печать" in a shown preview and gives what the window told.
PrintOutcome printFromPreview(PreviewWindow& w)
{
    PrintOutcome told;
    QObject::connect(&w, &PreviewWindow::printed, &w, [&told](const PrintOutcome& outcome) { told = outcome; });
    w.printAction()->trigger();
    return told;
}

} // namespace

class TestPreviewWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::setUp(); }

    void wholePagesAtFirstAndNavigation()
    {
        PreviewWindow w(boxes(3), {}, {});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("Журнал актов"));
        QCOMPARE(w.pageCount(), 3);
        QCOMPARE(w.pageView()->viewMode(), PageView::AllPagesView);
        QCOMPARE(w.pageView()->zoomMode(), PageView::FitInView);
        QVERIFY(!w.exportButton()->isEnabled()); // nothing to export to

        QCOMPARE(w.currentPage(), 1);
        toolAction(w, QStringLiteral(">>"))->trigger();
        QCOMPARE(w.currentPage(), 3);
        toolAction(w, QStringLiteral(">"))->trigger();
        QCOMPARE(w.currentPage(), 3);
        toolAction(w, QStringLiteral("<"))->trigger();
        QCOMPARE(w.currentPage(), 2);
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("PageLabel"))->text(), QStringLiteral("2 из 3"));
        toolAction(w, QStringLiteral("<<"))->trigger();
        QCOMPARE(w.currentPage(), 1);

        toolAction(w, QStringLiteral("Страница целиком"))->trigger();
        const qreal whole = w.pageView()->zoomFactor();
        toolAction(w, QStringLiteral("Увеличить"))->trigger();
        QVERIFY(w.pageView()->zoomFactor() > whole);
        toolAction(w, QStringLiteral("Уменьшить"))->trigger();
        toolAction(w, QStringLiteral("Уменьшить"))->trigger();
        QVERIFY(w.pageView()->zoomFactor() < whole);
    }

    void exportCommandsAsGiven()
    {
        QList<int> called;
        PreviewWindow w(boxes(1), {},
                        { { QStringLiteral("Документ PDF"), 1, [&] { called << 1; } },
                          { QStringLiteral("Документ HTML (табличный)"), 3, [&] { called << 3; } } });
        QVERIFY(w.exportButton()->isEnabled());
        QCOMPARE(w.exportButton()->menu(), w.exportMenu());
        const QList<QAction*> actions = w.exportActions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions[0]->text(), QStringLiteral("Документ PDF"));
        QCOMPARE(actions[1]->data().toInt(), 3);
        actions[1]->trigger();
        actions[0]->trigger();
        QCOMPARE(called, (QList<int>{ 3, 1 }));
    }

    void pagesDrawnByTheReportPainter()
    {
        PreviewWindow w(boxes(1), {}, {});
        w.resize(600, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        toolAction(w, QStringLiteral("Страница целиком"))->trigger();
        // Sheets in view are drawn between events after the first showing.
        w.pageView()->grab();
        QTRY_VERIFY(!w.pageView()->drawing());
        const QImage shot = w.pageView()->grab().toImage();
        // The page's box shows as a dark area; the rest of the sheet stays light.
        int dark = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < 40)
                    ++dark;
        QVERIFY2(dark > shot.width() * shot.height() / 40, qPrintable(QString::number(dark)));
    }

    // Page set-up lays the report out again on the chosen sheet: what the preview shows and prints follows it.
    void pageSetupLaysTheReportOutAgain()
    {
        // Sixty rows of 10 mm: one A4 sheet holds 27 of them.
        int row = 0;
        CallbackDataSource::Callbacks moves;
        moves.first = [&row] { row = 0; };
        moves.next = [&row] { ++row; };
        moves.eof = [&row] { return row >= 60; };
        CallbackDataSource rows(QStringLiteral("Rows"), moves);
        Report report;
        report.addDataSource(&rows);
        QVERIFY(report.loadFromData(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"4.15\"><TfrxReportPage Name=\"Page1\" "
            "PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"20\" RightMargin=\"10\" TopMargin=\"10\" "
            "BottomMargin=\"10\"><TfrxMasterData Name=\"M\" Top=\"0\" Height=\"37.8\" DataSetName=\"Rows\">"
            "<TfrxMemoView Name=\"X\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"20\" Text=\"[Line#]\"/>"
            "</TfrxMasterData></TfrxReportPage></TfrxReport>"));
        QVERIFY(report.bindDataBand(QStringLiteral("M"), QStringLiteral("Rows")));
        report.setTitle(QStringLiteral("Акт 7 (Иванов)"));
        const QPageLayout a4 = report.pageLayout();
        QCOMPARE(a4.pageSize().id(), QPageSize::A4);
        QCOMPARE(a4.orientation(), QPageLayout::Portrait);
        QCOMPARE(a4.margins(QPageLayout::Millimeter), QMarginsF(20, 10, 10, 10));

        PreviewWindow plain(report.prepare(), {}, {});
        QVERIFY(!plain.pageSetupAction()->isVisible()); // nothing to lay out again with

        PreviewWindow w(report.prepare(), {}, {});
        w.setPageSetup(a4, [&report](const QPageLayout& sheet) {
            report.setPageLayout(sheet);
            return report.prepare();
        });
        QVERIFY(w.pageSetupAction()->isVisible());
        QCOMPARE(w.pageCount(), 3);

        // The dialog opens on the report's own sheet; cancelling it changes nothing.
        QPageLayout shown;
        QTimer::singleShot(0, &w, [&shown] {
            auto* dialog = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = dialog->printer()->pageLayout();
            dialog->reject();
        });
        w.pageSetupAction()->trigger();
        QCOMPARE(shown.pageSize().id(), QPageSize::A4);
        QCOMPARE(shown.margins(QPageLayout::Millimeter), QMarginsF(20, 10, 10, 10));
        QCOMPARE(w.pageCount(), 3);

        const QPageLayout a5(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(15, 15, 15, 15),
                             QPageLayout::Millimeter);
        w.applyPageLayout(a5);
        QCOMPARE(int(w.report().pages.size()), 6); // 11 rows of 10 mm on 118 mm
        QCOMPARE(w.pageCount(), int(w.report().pages.size()));
        QCOMPARE(w.report().title, QStringLiteral("Акт 7 (Иванов)"));
        for (const PreparedPage& page : w.report().pages) {
            QCOMPARE(qRound(page.widthMm), 210);
            QCOMPARE(qRound(page.heightMm), 148);
        }
        const PreparedItem& first = w.report().pages.front().items.front();
        QCOMPARE(qRound((first.rect.left() - 2) / PixelsPerMm), 15); // the new left margin, then the memo's gap
        QCOMPARE(w.pageLayout().orientation(), QPageLayout::Landscape);
    }

    void printTellsWhatBecameOfTheJob_data();
    void printTellsWhatBecameOfTheJob();
    void printWithoutAnyPrinter();
};

// "Печать" on real CUPS queues, each made for the case (printing nowhere) and removed again: one that
// takes the job, one that rejects jobs and a stopped one that holds them. The job on ZelkavoPDF itself,
// PDF and all, is printed by the act preview's test in tests/printing.
void TestPreviewWindow::printTellsWhatBecameOfTheJob_data()
{
    QTest::addColumn<QString>("command"); // that brings the new queue into its state
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("jobs"); // the queue's jobs afterwards, done or waiting
    QTest::addColumn<QString>("message"); // %1: the queue

    QTest::newRow("a queue that takes the job")
        << QStringLiteral("cupsaccept") << true << 1 << QStringLiteral("Задание отправлено на принтер «%1».");
    QTest::newRow("a queue that rejects jobs")
        << QStringLiteral("cupsreject") << false << 0
        << QStringLiteral("Печать не выполнена: принтер «%1» не принимает задания.");
    QTest::newRow("a stopped queue") << QStringLiteral("cupsdisable") << true << 1
                                     << QStringLiteral("Задание отправлено на принтер «%1». Принтер остановлен: "
                                                       "задание ждёт в очереди.");
}

void TestPreviewWindow::printTellsWhatBecameOfTheJob()
{
    QFETCH(QString, command);
    QFETCH(bool, sent);
    QFETCH(int, jobs);
    QFETCH(QString, message);
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("no CUPS scheduler with printers: run scripts/test-services.sh as root");

    const QString queue = QStringLiteral("ZelkavoQueue%1").arg(QCoreApplication::applicationPid());
    if (!cups(QStringLiteral("lpadmin"),
              { QStringLiteral("-p"), queue, QStringLiteral("-v"), QStringLiteral("file:/dev/null"),
                QStringLiteral("-E") }))
        QSKIP("cannot add a CUPS queue (lpadmin needs root)");
    const auto removeQueue = qScopeGuard([&queue] {
        cups(QStringLiteral("lpadmin"), { QStringLiteral("-x"), queue });
    });
    QVERIFY(cups(command, { queue }));

    PrintOptions options;
    options.printerName = queue;
    PreviewWindow w(boxes(2), options, {});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.statusText().isEmpty());
    const PrintOutcome outcome = printFromPreview(w);
    QCOMPARE(outcome.sent(), sent);
    QCOMPARE(outcome.printer, queue);
    QCOMPARE(outcome.message, message.arg(queue));
    QCOMPARE(w.statusText(), message.arg(queue));
    QVERIFY(w.findChild<QStatusBar*>(QStringLiteral("PreviewStatusBar"))->isVisible());
    // What the print system holds agrees.
    const QString listed = cupsOutput(QStringLiteral("lpstat"),
                                      { QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), queue });
    QCOMPARE(int(listed.count(queue + QLatin1Char('-'))), jobs);
}

// With no printer in the system (the print system's address leads to no scheduler): the status line says
// so, and nothing is painted in vain.
void TestPreviewWindow::printWithoutAnyPrinter()
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("the system has printers; this case runs with CUPS_SERVER pointing at no scheduler");
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter")));
    PreviewWindow w(boxes(1), {}, {});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const PrintOutcome outcome = printFromPreview(w);
    QCOMPARE(outcome.status, PrintOutcome::Status::NoPrinter);
    QCOMPARE(w.statusText(), QStringLiteral("Печать не выполнена: в вашей системе не установлено принтеров."));
}

QTEST_MAIN(TestPreviewWindow)
#include "tst_previewwindow.moc"
