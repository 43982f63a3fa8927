// The act window on a screen of 1366x768: at the designed size where that fits, and with the pages
// scrolling inside a window that fits where it does not (a desktop scaled to 125 %). The test program
// runs once per scale; QT_SCALE_FACTOR tells which.
#include "ActWindowFixture.h"
#include "ModalRunner.h"
#include "TestEnvironment.h"

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Where a widget lies on the screen.
QRect onScreen(const QWidget* w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// Whether a widget inside a page lies wholly in the part of the page in sight.
bool inSight(QScrollArea* area, QWidget* w)
{
    const QRect shown(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
    return shown.contains(onScreen(w));
}

} // namespace

class TestActWindowFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TestEnvironment::setUp();
        quietOffscreenPlatform();
    }

    void fitsTheScreen();
};

void TestActWindowFit::fitsTheScreen()
{
    const bool scaled = qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("1.25");
    Journal j;
    j.make();
    TEditForm* act = j.newAct();
    QVERIFY(act);
    const QRect room = act->screen()->availableGeometry();
    QCOMPARE(room.size() * act->devicePixelRatio(), QSize(1366, 768));

    // A window of fixed size, title bar and all inside the screen's free area.
    QCOMPARE(act->minimumSize(), act->maximumSize());
    QVERIFY2(room.contains(act->frameGeometry()),
             qPrintable(QStringLiteral("%1x%2 at %3,%4 on %5x%6")
                            .arg(act->frameGeometry().width())
                            .arg(act->frameGeometry().height())
                            .arg(act->frameGeometry().x())
                            .arg(act->frameGeometry().y())
                            .arg(room.width())
                            .arg(room.height())));
    // Everything outside the pages is in sight.
    for (const char* name : { "NumberEdit", "MedicComboBox", "FirstTestButton", "SecondTestButton", "ResultComboBox",
                              "CancelButton", "SaveButton" }) {
        QWidget* w = child<QWidget>(act, name);
        QVERIFY2(w->isVisible() && room.contains(onScreen(w)), name);
        QVERIFY2(act->rect().contains(QRect(w->mapTo(act, QPoint(0, 0)), w->size())), name);
    }

    auto* pages = child<QTabWidget>(act, "PageControl");
    struct Page
    {
        const char* area;
        const char* first;
        const char* last;
        bool scrollsScaled; // the page is too high for the room left at 125 %
    };
    const Page all[] = { { "FirstPartScrollArea", "PatientEdit", "NystagmComboBox", true },
                         { "SecondPartScrollArea", "MotionComboBox", "OtherResultComboBox", false } };
    for (const Page& page : all) {
        auto* area = child<QScrollArea>(act, page.area);
        pages->setCurrentWidget(area->parentWidget());
        // The page shown lays itself out as the window system's next events come.
        QCoreApplication::processEvents();
        QCOMPARE(area->focusPolicy(), Qt::NoFocus);
        QWidget* contents = area->widget();
        // The fields always keep their whole width.
        QVERIFY(!area->horizontalScrollBar()->isVisible());
        QVERIFY2(contents->width() >= contents->minimumSizeHint().width(), page.area);
        if (!scaled || !page.scrollsScaled) {
            // The whole page in sight, nothing to scroll.
            QVERIFY2(!area->verticalScrollBar()->isVisible(), page.area);
            QVERIFY2(contents->height() <= area->viewport()->height(), page.area);
            QVERIFY(inSight(area, child<QWidget>(act, page.first)));
            QVERIFY(inSight(area, child<QWidget>(act, page.last)));
            continue;
        }
        // Too high for the screen: the page scrolls, and the field the keyboard goes to comes into sight.
        QVERIFY2(area->verticalScrollBar()->isVisible(), page.area);
        QVERIFY2(contents->height() > area->viewport()->height(), page.area);
        QWidget* first = child<QWidget>(act, page.first);
        QWidget* last = child<QWidget>(act, page.last);
        first->setFocus(Qt::TabFocusReason);
        QVERIFY2(inSight(area, first), page.first);
        QVERIFY2(!inSight(area, last), page.last);
        // Enter goes from field to field down to the page's last one.
        QWidget* at = first;
        for (int i = 0; i < 20 && at != last; ++i) {
            QTest::keyClick(at, Qt::Key_Return);
            at = QApplication::focusWidget();
            QVERIFY2(at && inSight(area, at), at ? qPrintable(at->objectName()) : "no focus");
        }
        QCOMPARE(at, last);
        QVERIFY(area->verticalScrollBar()->value() > 0);
    }

    act->close();
}

QTEST_MAIN(TestActWindowFit)
#include "tst_actwindowfit.moc"
