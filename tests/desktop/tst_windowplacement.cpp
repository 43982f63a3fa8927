// The big windows on a 1366 by 768 screen under a real window manager (openbox, on Xvfb, with 40 pixels
// kept for a task bar; on-xvfb.sh starts both): each window's frame, title bar included, lies inside the
// work area as the X server has them, the designed size is kept in each direction where it fits with a
// frame, and the buttons stay in view. Runs at the desktop scales 1 and 1.25 (QT_SCALE_FACTOR).
#include "ModalRunner.h"
#include "SetupFixture.h"
#include "TestEnvironment.h"
#include "platform/gui/WindowFit.h"
#include "reports/layout/PreparedReport.h"
#include "reports/view/PreviewWindow.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace {

// A frame of at most 8 pixels at the sides and bottom and a title bar of at most 32 pixels.
constexpr int FrameWidth = 16;
constexpr int FrameHeight = 40;

QString text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

Reports::PreparedReport sheets(int pages)
{
    Reports::PreparedReport report;
    report.title = QStringLiteral("Акт 7 (Иванов)");
    report.pages.resize(size_t(pages));
    return report;
}

xcb_connection_t* server()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow()
{
    return xcb_setup_roots_iterator(xcb_get_setup(server())).data->root;
}

// A property of 32-bit numbers, empty when the window does not have it.
std::vector<quint32> cardinals(xcb_window_t window, const char* name)
{
    xcb_connection_t* c = server();
    xcb_intern_atom_reply_t* atom
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
    std::vector<quint32> values;
    if (!atom)
        return values;
    xcb_get_property_reply_t* reply
        = xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 64), nullptr);
    if (reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32) {
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    std::free(atom);
    return values;
}

// The work area the window manager announces, in the screen's pixels.
QRect workArea()
{
    const std::vector<quint32> area = cardinals(rootWindow(), "_NET_WORKAREA");
    return area.size() >= 4 ? QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3])) : QRect();
}

// The window's frame on the screen, in the screen's pixels: where the X server has the client area, grown
// by the frame the window manager announces for it. Empty until the window manager has framed it.
QRect frameOnScreen(QWidget& window)
{
    xcb_connection_t* c = server();
    const auto id = xcb_window_t(window.winId());
    const std::vector<quint32> extents = cardinals(id, "_NET_FRAME_EXTENTS"); // left, right, top, bottom
    if (extents.size() != 4)
        return QRect();
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    xcb_translate_coordinates_reply_t* origin
        = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, rootWindow(), 0, 0), nullptr);
    QRect frame;
    if (size && origin)
        frame = QRect(origin->dst_x, origin->dst_y, size->width, size->height)
                    .adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
    std::free(size);
    std::free(origin);
    return frame;
}

// Where a child lies in its window's client area.
QRect inWindow(QWidget* child)
{
    return QRect(child->mapTo(child->window(), QPoint(0, 0)), child->size());
}

// The designed length where it fits the available length with a frame, a shorter one where it does not.
void expectLength(int shown, int designed, int available, int frame, const QString& what)
{
    if (designed + frame <= available)
        QVERIFY2(shown == designed,
                 qPrintable(QStringLiteral("%1 %2, designed %3").arg(what).arg(shown).arg(designed)));
    else
        QVERIFY2(
            shown < designed && shown + frame <= available,
            qPrintable(
                QStringLiteral("%1 %2, designed %3, available %4").arg(what).arg(shown).arg(designed).arg(available)));
}

} // namespace

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestEnvironment::setUp();
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        // The window manager has taken the screen once the task bar's strip is off the work area.
        QTRY_VERIFY2_WITH_TIMEOUT(workArea().isValid()
                                      && screen->availableGeometry().height() < screen->geometry().height(),
                                  qPrintable(QStringLiteral("no work area from the window manager: %1 on %2")
                                                 .arg(text(screen->availableGeometry()), text(screen->geometry()))),
                                  20000);
        m_available = screen->availableGeometry();
        m_workArea = workArea();

        // The journal, maximised as the program shows it.
        m_journal.setWindowTitle(QStringLiteral("Журнал"));
        m_journal.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&m_journal));
        QTRY_VERIFY_WITH_TIMEOUT(!frameOnScreen(m_journal).isEmpty(), 10000);
    }

    void previewFitsTheScreen()
    {
        Reports::PreviewWindow window(sheets(2), {}, {}, &m_journal);
        WindowFit::fitOnShow(&window); // as every command that opens a preview does
        const QSize designed = window.size();
        QCOMPARE(designed, QSize(1100, 760));
        QRect frame;
        QRect status;
        const int result = runModal(window, [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_VERIFY_WITH_TIMEOUT(!frameOnScreen(window).isEmpty(), 10000);
            frame = frameOnScreen(window);
            auto* bar = window.findChild<QStatusBar*>(QStringLiteral("PreviewStatusBar"));
            QVERIFY(bar && bar->isVisible());
            status = inWindow(bar);
            window.reject();
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY2(m_workArea.contains(frame), qPrintable(text(frame) + QStringLiteral(" in ") + text(m_workArea)));
        QVERIFY2(window.rect().contains(status), qPrintable(text(status)));
        expectLength(window.width(), designed.width(), m_available.width(), FrameWidth, QStringLiteral("width"));
        expectLength(window.height(), designed.height(), m_available.height(), FrameHeight, QStringLiteral("height"));
        // Centred on the journal, left and right.
        const QRect journal = frameOnScreen(m_journal);
        QVERIFY2(qAbs(frame.center().x() - journal.center().x()) <= 10,
                 qPrintable(text(frame) + QStringLiteral(" over ") + text(journal)));
    }

    void settingsWindowFitsTheScreen()
    {
        SetupFixture f;
        f.fillOrganisation();
        TSetupForm& form = f.make();
        const QSize designed = form.size();
        QVERIFY(designed.width() >= 760);
        QRect frame;
        QRect save;
        QRect cancel;
        bool scrolled = true;
        f.run([&] {
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QTRY_VERIFY_WITH_TIMEOUT(!frameOnScreen(form).isEmpty(), 10000);
            frame = frameOnScreen(form);
            auto* saveButton = f.child<QPushButton>("SaveButton");
            auto* cancelButton = f.child<QPushButton>("CancelButton");
            QVERIFY(saveButton && cancelButton && saveButton->isVisible() && cancelButton->isVisible());
            save = inWindow(saveButton);
            cancel = inWindow(cancelButton);
            auto* pages = f.child<QScrollArea>("PageControlScroll");
            QVERIFY(pages);
            scrolled = pages->verticalScrollBar()->isVisible();
            QVERIFY(f.click("CancelButton"));
        });
        QVERIFY2(m_workArea.contains(frame), qPrintable(text(frame) + QStringLiteral(" in ") + text(m_workArea)));
        QVERIFY2(form.rect().contains(save) && form.rect().contains(cancel), qPrintable(text(save)));
        expectLength(form.width(), designed.width(), m_available.width(), FrameWidth, QStringLiteral("width"));
        expectLength(form.height(), designed.height(), m_available.height(), FrameHeight, QStringLiteral("height"));
        // The pages scroll exactly when the window is shorter than designed.
        QCOMPARE(scrolled, form.height() < designed.height());
    }

private:
    QRect m_available; // in Qt's coordinates, which the desktop scale divides
    QRect m_workArea; // in the screen's pixels
    QMainWindow m_journal;
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
