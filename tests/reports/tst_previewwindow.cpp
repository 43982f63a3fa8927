// The preview window on its own: whole pages at first, navigation, zoom, the export commands it is given,
// and pages drawn by the report painter.
#include "TestEnvironment.h"
#include "reports/Report.h"
#include "reports/view/PreviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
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
        QCOMPARE(w.previewWidget()->viewMode(), QPrintPreviewWidget::AllPagesView);
        QCOMPARE(w.previewWidget()->zoomMode(), QPrintPreviewWidget::FitInView);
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
        const qreal whole = w.previewWidget()->zoomFactor();
        toolAction(w, QStringLiteral("Увеличить"))->trigger();
        QVERIFY(w.previewWidget()->zoomFactor() > whole);
        toolAction(w, QStringLiteral("Уменьшить"))->trigger();
        toolAction(w, QStringLiteral("Уменьшить"))->trigger();
        QVERIFY(w.previewWidget()->zoomFactor() < whole);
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
        QApplication::processEvents();
        const QImage shot = w.previewWidget()->grab().toImage();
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
};

QTEST_MAIN(TestPreviewWindow)
#include "tst_previewwindow.moc"
