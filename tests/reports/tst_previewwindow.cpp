// The preview window on its own: whole pages at first, navigation, zoom, the export commands it is given,
// and pages drawn by the report painter.
#include "TestEnvironment.h"
#include "reports/PreviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QTest>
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
};

QTEST_MAIN(TestPreviewWindow)
#include "tst_previewwindow.moc"
