// Where a window goes on its screen: the designed size where it fits with the frame, smaller where it does
// not but never below what its layout needs, centred on its parent, and inside the available area with the
// title bar first. The placement on a real window manager is tested in tests/placement.
#include "platform/gui/WindowFit.h"

#include <QTest>

class TestWindowFit : public QObject
{
    Q_OBJECT

private slots:
    void frameRect_data()
    {
        QTest::addColumn<QSize>("designed");
        QTest::addColumn<QSize>("least");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("over");
        QTest::addColumn<QRect>("expected");

        const QMargins frame(8, 32, 8, 8);
        // 1366 by 768 with a 40-pixel task bar at the bottom.
        const QRect laptop(0, 0, 1366, 728);

        QTest::newRow("fits: designed size, centred")
            << QSize(640, 480) << QSize() << frame << laptop << laptop << QRect(355, 104, 656, 520);
        QTest::newRow("too tall: the height gives way, the width stays")
            << QSize(1100, 760) << QSize() << frame << laptop << laptop << QRect(125, 0, 1116, 728);
        QTest::newRow("too wide and too tall")
            << QSize(1500, 900) << QSize() << frame << laptop << laptop << QRect(0, 0, 1366, 728);
        QTest::newRow("the task bar on top") << QSize(1100, 760) << QSize() << frame << QRect(0, 40, 1366, 728)
                                             << QRect(0, 40, 1366, 728) << QRect(125, 40, 1116, 728);
        QTest::newRow("never below the least: the title bar stays on the screen")
            << QSize(800, 900) << QSize(800, 700) << frame << QRect(0, 0, 1024, 600) << QRect(0, 0, 1024, 600)
            << QRect(104, 0, 816, 740);
        QTest::newRow("centred on the parent")
            << QSize(400, 300) << QSize() << frame << laptop << QRect(200, 100, 600, 400) << QRect(292, 130, 416, 340);
        QTest::newRow("a parent near the corner: moved inside")
            << QSize(400, 300) << QSize() << frame << laptop << QRect(1000, 500, 300, 200) << QRect(942, 388, 416, 340);
        QTest::newRow("a parent off the top-left corner")
            << QSize(400, 300) << QSize() << frame << laptop << QRect(-300, -200, 300, 200) << QRect(0, 0, 416, 340);
        QTest::newRow("the second screen") << QSize(640, 480) << QSize() << frame << QRect(1366, 0, 1920, 1040)
                                           << QRect(1366, 0, 1920, 1040) << QRect(1998, 260, 656, 520);
        QTest::newRow("no frame") << QSize(600, 800) << QSize() << QMargins() << QRect(0, 0, 800, 600)
                                  << QRect(0, 0, 800, 600) << QRect(100, 0, 600, 600);
    }

    void frameRect()
    {
        QFETCH(QSize, designed);
        QFETCH(QSize, least);
        QFETCH(QMargins, frame);
        QFETCH(QRect, available);
        QFETCH(QRect, over);
        QFETCH(QRect, expected);
        const QRect placed = WindowFit::frameRect(designed, least, frame, available, over);
        QCOMPARE(placed, expected);
        // The title bar can always be reached.
        QVERIFY(available.contains(placed.topLeft()));
    }
};

QTEST_GUILESS_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
