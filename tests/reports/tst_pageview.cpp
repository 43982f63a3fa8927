// The preview's view of the pages: a long report whose pages lie in the store's temporary file is shown
// without holding a picture of every sheet, each sheet is drawn where it belongs with its own content, and
// the current page follows the commands and the scrolling.
#include "TestEnvironment.h"
#include "layout/PreparedReport.h"
#include "view/PageView.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace Reports;

namespace {

const int Bands = 5;

// count A4 sheets; sheet i is blank but for a black band across the (i % 5)-th fifth of its height.
PreparedReport banded(int count)
{
    PreparedReport r;
    for (int i = 0; i < count; ++i) {
        PreparedPage page;
        PreparedItem band;
        band.kind = PreparedItem::Kind::Rect;
        const qreal h = page.size().height() / Bands;
        band.rect = QRectF(0, (i % Bands) * h, page.size().width(), h);
        band.fill = Qt::black;
        band.penColor = Qt::black;
        page.items.push_back(band);
        r.pages.push_back(std::move(page));
    }
    return r;
}

// Shows the report's sheets in the view at the given size; false when the view does not come up.
bool showSheets(PageView& view, const PreparedReport& report, const QSize& size)
{
    view.resize(size);
    view.setPages(&report.pages);
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

// Waits until every sheet in view is drawn, then the viewport as the screen shows it; a null image when
// the drawing does not end.
QImage shown(PageView& view)
{
    view.viewport()->grab(); // the first painting finds the sheets not yet drawn
    if (!QTest::qWaitFor([&view] { return !view.drawing(); }, 20000))
        return QImage();
    return view.viewport()->grab().toImage();
}

// Which fifth of the sheet's height is dark, looking down the middle of the sheet's part in view; -1 when
// none or more than one is.
int darkBand(const QImage& image, const QRectF& sheet)
{
    const QRect seen = sheet.toAlignedRect().intersected(image.rect());
    if (seen.isEmpty())
        return -1;
    const int x = seen.center().x();
    int band = -1;
    for (int b = 0; b < Bands; ++b) {
        const int y = qRound(sheet.top() + sheet.height() * (b + 0.5) / Bands);
        if (y < seen.top() || y > seen.bottom())
            continue;
        if (qGray(image.pixel(x, y)) < 60) {
            if (band >= 0)
                return -1;
            band = b;
        }
    }
    return band;
}

} // namespace

class TestPageView : public QObject
{
    Q_OBJECT

    PageStore::Limits m_limits;

private slots:
    void initTestCase()
    {
        TestEnvironment::setUp();
        // Small limits: the reports below spill to the store's file after a few pages.
        m_limits = PageStore::setLimits({ 8, 4, 2 });
    }
    void cleanupTestCase() { PageStore::setLimits(m_limits); }

    // Paging through a spilled report one sheet at a time keeps a bounded set of pictures (a picture of every
    // sheet grew with the report) and never more pages in memory than the store keeps.
    void longReportHoldsWhatIsInView()
    {
        const PreparedReport report = banded(240);
        QVERIFY(report.pages.spilled());
        PageView view;
        QVERIFY(showSheets(view, report, QSize(800, 600)));
        PageCount::resetMost();
        // The grid of all 240: every sheet in view, apart from its neighbours even this small.
        QVERIFY(!shown(view).isNull());
        QCOMPARE(view.cachedPages(), 240);
        QVERIFY(QRectF(view.viewport()->rect()).contains(view.sheetRect(240)));
        QVERIFY(view.sheetRect(2).left() - view.sheetRect(1).right() >= 1.9);
        QVERIFY(view.sheetRect(17).top() - view.sheetRect(1).bottom() >= 1.9);

        view.setViewMode(PageView::SinglePageView);
        view.fitInView();
        for (int page = 1; page <= 240; page += 3) {
            view.setCurrentPage(page);
            const QImage image = shown(view);
            QCOMPARE(darkBand(image, view.sheetRect(page)), (page - 1) % Bands);
            QVERIFY2(view.cachedBytes() <= 24 * 1024 * 1024, qPrintable(QString::number(view.cachedBytes())));
        }
        QVERIFY2(view.cachedPages() < 40, qPrintable(QString::number(view.cachedPages())));
        // The store's cached and last pages, and the one being read back (twice for a moment).
        QVERIFY2(PageCount::most() <= 4 + 2 + 2, qPrintable(QString::number(PageCount::most())));
    }

    // Every sheet is drawn at its own place with its own content: a grid of all sheets, one column at a zoom,
    // and a zoom so large that the sheet is painted straight on the screen rather than kept.
    void eachSheetWhereItBelongs()
    {
        const PreparedReport report = banded(30);
        PageView view;
        QVERIFY(showSheets(view, report, QSize(900, 700)));

        // All 30 in a grid of 6 columns, fitted.
        QCOMPARE(view.viewMode(), PageView::AllPagesView);
        QCOMPARE(view.zoomMode(), PageView::FitInView);
        QImage image = shown(view);
        for (int page = 1; page <= 30; ++page) {
            QVERIFY(QRectF(image.rect()).contains(view.sheetRect(page)));
            QCOMPARE(darkBand(image, view.sheetRect(page)), (page - 1) % Bands);
        }
        // Fitted: nothing to scroll, at whatever size the window takes.
        for (int side = 500; side < 700; side += 3) {
            view.resize(side + 200, side);
            QCOMPARE(view.verticalScrollBar()->maximum(), 0);
            view.resize(side, side + 200);
            QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
        }
        view.resize(900, 700);
        image = shown(view);
        QCOMPARE(view.sheetRect(7).left(), view.sheetRect(1).left()); // the second row
        QVERIFY(view.sheetRect(2).left() > view.sheetRect(1).right());
        QCOMPARE(view.cachedPages(), 30);

        view.setViewMode(PageView::SinglePageView);
        view.setZoomFactor(1);
        view.setCurrentPage(18);
        image = shown(view);
        QCOMPARE(darkBand(image, view.sheetRect(18)), 17 % Bands);
        QVERIFY(view.sheetRect(18).top() >= 0 && view.sheetRect(18).top() < 20);

        view.setZoomFactor(8);
        QCOMPARE(view.currentPage(), 18);
        image = shown(view);
        QCOMPARE(view.cachedPages(), 0); // painted each time, not kept
        // Sheet 18's band is its third fifth: the top of the sheet in view is white, the band is below.
        const QRectF sheet = view.sheetRect(18);
        QVERIFY(sheet.top() >= 0 && sheet.top() < 100);
        const int x = image.width() / 2;
        QVERIFY(qGray(image.pixel(x, int(sheet.top()) + 20)) > 200);
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + int(sheet.height() * 0.5));
        image = shown(view);
        QVERIFY(!image.isNull());
        QVERIFY(qGray(image.pixel(x, image.height() / 2)) < 60);
    }

    // A grid whose sheets are a few pixels wide shows them blank at once: nothing to read there, and drawing a
    // hundred thousand of them would keep the view busy for minutes.
    void sheetsTooSmallToReadStayBlank()
    {
        const PreparedReport report = banded(2000);
        PageView view;
        QVERIFY(showSheets(view, report, QSize(300, 300)));
        const QImage image = view.viewport()->grab().toImage();
        QVERIFY(!view.drawing());
        QCOMPARE(view.cachedPages(), 0);
        const QRectF last = view.sheetRect(2000);
        QVERIFY(QRectF(image.rect()).contains(last));
        QVERIFY(last.width() < 8);
        QCOMPARE(image.pixelColor(last.center().toPoint()), QColor(Qt::white));
    }

    // The current page: set by the commands (clamped), kept through a zoom, and taken from the scrolling.
    void currentPageFollowsCommandsAndScrolling()
    {
        const PreparedReport report = banded(12);
        PageView view;
        QVERIFY(showSheets(view, report, QSize(700, 500)));
        view.setViewMode(PageView::SinglePageView);
        view.fitToWidth();
        QSignalSpy changed(&view, &PageView::currentPageChanged);

        QCOMPARE(view.currentPage(), 1);
        view.setCurrentPage(99);
        QCOMPARE(view.currentPage(), 12);
        view.setCurrentPage(0);
        QCOMPARE(view.currentPage(), 1);
        view.setCurrentPage(5);
        QCOMPARE(changed.last().first().toInt(), 5);
        view.zoomOut();
        QCOMPARE(view.zoomMode(), PageView::CustomZoom);
        QCOMPARE(view.currentPage(), 5);
        QVERIFY(view.sheetRect(5).top() >= 0 && view.sheetRect(5).top() < 20);

        QScrollBar* bar = view.verticalScrollBar();
        bar->setValue(bar->maximum());
        QCOMPARE(view.currentPage(), 12);
        bar->setValue(0);
        QCOMPARE(view.currentPage(), 1);
        // Half way down the column: the sheet taking most of the view.
        bar->setValue(qRound(view.sheetRect(7).top()) + 5);
        QCOMPARE(view.currentPage(), 7);
        QCOMPARE(changed.last().first().toInt(), 7);
    }
};

QTEST_MAIN(TestPageView)
#include "tst_pageview.moc"
