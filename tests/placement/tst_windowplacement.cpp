// The big windows on a 1366 by 768 screen under a real window manager (openbox, on Xvfb, with 40 pixels
// kept for a task bar; on-xvfb.sh starts both): each window's frame, title bar included, lies inside the
// screen's available area, the designed size is kept in each direction where it fits with a frame, and
// the buttons stay in view. Runs at the desktop scales 1 and 1.25 (QT_SCALE_FACTOR).
#include "ModalRunner.h"
#include "SetupFixture.h"
#include "TestEnvironment.h"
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
        QTRY_VERIFY_WITH_TIMEOUT(screen->availableGeometry().height() < screen->geometry().height(), 20000);
        m_available = screen->availableGeometry();

        // The journal, maximised as the program shows it.
        m_journal.setWindowTitle(QStringLiteral("Журнал"));
        m_journal.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&m_journal));
        QTRY_VERIFY_WITH_TIMEOUT(m_journal.frameGeometry() != m_journal.geometry(), 10000);
    }

    void previewFitsTheScreen()
    {
        Reports::PreviewWindow window(sheets(2), {}, {}, &m_journal);
        const QSize designed = window.size();
        QCOMPARE(designed, QSize(1100, 760));
        QRect frame;
        QRect status;
        const int result = runModal(window, [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_VERIFY_WITH_TIMEOUT(window.frameGeometry() != window.geometry(), 10000);
            frame = window.frameGeometry();
            auto* bar = window.findChild<QStatusBar*>(QStringLiteral("PreviewStatusBar"));
            QVERIFY(bar && bar->isVisible());
            status = QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
            window.reject();
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY2(m_available.contains(frame), qPrintable(text(frame) + QStringLiteral(" in ") + text(m_available)));
        QVERIFY2(m_available.contains(status), qPrintable(text(status)));
        expectLength(window.width(), designed.width(), m_available.width(), FrameWidth, QStringLiteral("width"));
        expectLength(window.height(), designed.height(), m_available.height(), FrameHeight, QStringLiteral("height"));
        // Centred on the journal, left and right.
        QVERIFY2(qAbs(frame.center().x() - m_journal.frameGeometry().center().x()) <= 8, qPrintable(text(frame)));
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
            QTRY_VERIFY_WITH_TIMEOUT(form.frameGeometry() != form.geometry(), 10000);
            frame = form.frameGeometry();
            auto* saveButton = f.child<QPushButton>("SaveButton");
            auto* cancelButton = f.child<QPushButton>("CancelButton");
            QVERIFY(saveButton && cancelButton && saveButton->isVisible() && cancelButton->isVisible());
            save = QRect(saveButton->mapToGlobal(QPoint(0, 0)), saveButton->size());
            cancel = QRect(cancelButton->mapToGlobal(QPoint(0, 0)), cancelButton->size());
            auto* pages = f.child<QScrollArea>("PageControlScroll");
            QVERIFY(pages);
            scrolled = pages->verticalScrollBar()->isVisible();
            QVERIFY(f.click("CancelButton"));
        });
        QVERIFY2(m_available.contains(frame), qPrintable(text(frame) + QStringLiteral(" in ") + text(m_available)));
        QVERIFY2(m_available.contains(save) && m_available.contains(cancel), qPrintable(text(save)));
        expectLength(form.width(), designed.width(), m_available.width(), FrameWidth, QStringLiteral("width"));
        expectLength(form.height(), designed.height(), m_available.height(), FrameHeight, QStringLiteral("height"));
        // The pages scroll exactly when the window is shorter than designed.
        QCOMPARE(scrolled, form.height() < designed.height());
    }

private:
    QRect m_available;
    QMainWindow m_journal;
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
