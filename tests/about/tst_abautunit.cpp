#include "about/Abautunit.h"

#include "BuildConfig.h"
#include "ScriptedMessageBoxes.h"
#include "TestEnvironment.h"
#include "platform/AppContext.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <functional>

namespace {

// Records what the window asks of the desktop instead of starting a browser or a mail program.
class RecordingShell final : public Shell
{
public:
    bool openUrl(const QUrl& url) override
    {
        urls.append(url);
        return true;
    }
    bool openFile(const QString& path) override
    {
        other.append(path);
        return true;
    }
    bool showInFolder(const QString& path) override
    {
        other.append(path);
        return true;
    }

    QList<QUrl> urls;
    QStringList other;
};

QSettings machineStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("kovrel"),
                     QStringLiteral("Zelkavo"));
}

// A short close timer keeps the start-up cases quick; the default is checked separately.
constexpr int ShortInterval = 150;
// Only a broken window waits this long: it is closed so the test fails instead of hanging.
constexpr int WatchdogMs = 20000;

} // namespace

class TestAbautUnit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readsShowLogo_data();
    void readsShowLogo();
    void windowShape_data();
    void windowShape();
    void logoPicture_data();
    void logoPicture();
    void checkBoxWritesAtOnce();
    void checkBoxWithoutWriteRights();
    void startupDisplayClosesItself_data();
    void startupDisplayClosesItself();
    void startupDisplaySkippedWhenSwitchedOff();
    void closingByHandStopsTimer_data();
    void closingByHandStopsTimer();
    void linksLightUpUnderMouse_data();
    void linksLightUpUnderMouse();
    void linkClicksOpenAddresses();

private:
    AppContext context();
    template <typename T> T* child(TAbautForm& form, const char* name);
    // Shows the window through show and runs whileOpen from inside its modal loop after delayMs.
    // False when the window did not close and the watchdog had to.
    bool runModal(TAbautForm& form, void (TAbautForm::*show)(), const std::function<void()>& whileOpen = {},
                  int delayMs = 0);
    QString logoPath() const { return m_programDir.filePath(QStringLiteral("logo.jpg")); }

    QTemporaryDir m_programDir;
    SettingsStore m_settings;
    ScriptedMessageBoxes m_boxes;
    RecordingShell m_shell;
};

AppContext TestAbautUnit::context()
{
    AppContext ctx;
    ctx.settings = &m_settings;
    ctx.boxes = &m_boxes;
    ctx.shell = &m_shell;
    ctx.folders.programFolder = m_programDir.path();
    return ctx;
}

template <typename T> T* TestAbautUnit::child(TAbautForm& form, const char* name)
{
    T* widget = form.findChild<T*>(QLatin1String(name));
    if (!widget)
        QTest::qFail(qPrintable(QStringLiteral("no control %1").arg(QLatin1String(name))), __FILE__, __LINE__);
    return widget;
}

bool TestAbautUnit::runModal(TAbautForm& form, void (TAbautForm::*show)(), const std::function<void()>& whileOpen,
                             int delayMs)
{
    QObject guard; // cancels the pending calls when show returns without opening the window
    bool watchdogFired = false;
    if (whileOpen)
        QTimer::singleShot(delayMs, &guard, whileOpen);
    QTimer::singleShot(WatchdogMs, &guard, [&] {
        watchdogFired = true;
        form.done(QDialog::Rejected);
    });
    (form.*show)();
    return !watchdogFired;
}

void TestAbautUnit::initTestCase()
{
    TestEnvironment::setUp();
    QVERIFY(m_programDir.isValid());
}

void TestAbautUnit::init()
{
    TestEnvironment::clearSettings();
    QFile::remove(logoPath());
    m_boxes.clear();
    m_shell.urls.clear();
    m_shell.other.clear();
}

void TestAbautUnit::cleanup()
{
    QCOMPARE(m_boxes.asked().size(), 0);
    QCOMPARE(m_shell.other, QStringList());
}

void TestAbautUnit::readsShowLogo_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("checked");

    QTest::newRow("missing") << QVariant() << true;
    QTest::newRow("0") << QVariant(0) << false;
    QTest::newRow("1") << QVariant(1) << true;
    QTest::newRow("other number") << QVariant(7) << true;
    QTest::newRow("not a number") << QVariant(QStringLiteral("yes")) << true;
}

// The machine-wide choice decides the start-up display; only 0 switches it off.
void TestAbautUnit::readsShowLogo()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, checked);
    if (stored.isValid()) {
        QSettings s = machineStore();
        s.setValue(QStringLiteral("ShowLogo"), stored);
    }

    AppContext ctx = context();
    TAbautForm form(ctx);

    QCOMPARE(form.autoShow(), checked);
    QCOMPARE(child<QCheckBox>(form, "AutoShowCheckBox")->isChecked(), checked);
    // Opening the window is not a choice: nothing is written back.
    QCOMPARE(machineStore().value(QStringLiteral("ShowLogo")), stored);
}

void TestAbautUnit::windowShape_data()
{
    QTest::addColumn<bool>("atStartup");

    QTest::newRow("from the menu") << false;
    QTest::newRow("at start-up") << true;
}

// Caption, fixed controls and the tool-window shape, centred on the screen (not over the main
// window) when shown.
void TestAbautUnit::windowShape()
{
    QFETCH(bool, atStartup);
    QWidget mainWindow;
    mainWindow.setGeometry(0, 0, 240, 160);
    mainWindow.show();
    AppContext ctx = context();
    TAbautForm form(ctx, &mainWindow);

    QCOMPARE(form.windowTitle(), QStringLiteral("Zelkavo v3.00"));
    QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(form.windowType(), Qt::Tool);
    QVERIFY(form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.minimumSize(), form.maximumSize());

    QTimer* timer = form.startViewTimer();
    QCOMPARE(timer->objectName(), QStringLiteral("StartViewTimer"));
    QCOMPARE(timer->interval(), 5000);
    QVERIFY(timer->isSingleShot());
    QVERIFY(!timer->isActive());

    auto* logo = child<QLabel>(form, "LogoImage");
    auto* site = child<QLabel>(form, "SiteLabel");
    auto* email = child<QLabel>(form, "EmailLabel");
    auto* box = child<QCheckBox>(form, "AutoShowCheckBox");
    auto* close = child<QPushButton>(form, "CloseButton");
    QVERIFY(logo && site && email && box && close);
    QVERIFY(logo->hasScaledContents());
    QCOMPARE(site->text(), QStringLiteral(ZELKAVO_SITE_URL));
    QCOMPARE(email->text(), QStringLiteral(ZELKAVO_SUPPORT_EMAIL));
    QCOMPARE(site->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(email->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(box->text(), QStringLiteral("Показывать окно при старте"));
    QCOMPARE(close->text(), QStringLiteral("Закрыть"));
    QVERIFY(close->isDefault());

    QStringList captions;
    for (const QLabel* label : form.findChildren<QLabel*>())
        captions.append(label->text());
    QVERIFY(captions.contains(QStringLiteral("Сайт:")));
    QVERIFY(captions.contains(QStringLiteral("e-mail:")));

    QRect shownGeometry;
    QRect logoGeometry;
    const bool closed = runModal(form, atStartup ? &TAbautForm::showAtStartup : &TAbautForm::showFromMenu, [&] {
        shownGeometry = form.frameGeometry();
        logoGeometry = logo->geometry();
        close->click();
    });
    QVERIFY(closed);
    QCOMPARE(logoGeometry.size(), QSize(600, 400));
    QCOMPARE(logoGeometry.topLeft(), QPoint(0, 0));
    // Window frames differ between platforms; a few pixels either way are still centred.
    const QPoint screenCentre = form.screen()->availableGeometry().center();
    QVERIFY2((shownGeometry.center() - screenCentre).manhattanLength() <= 16,
             qPrintable(QStringLiteral("window centre %1,%2, screen centre %3,%4")
                            .arg(shownGeometry.center().x())
                            .arg(shownGeometry.center().y())
                            .arg(screenCentre.x())
                            .arg(screenCentre.y())));
}

void TestAbautUnit::logoPicture_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("present");

    QTest::newRow("no file") << QStringLiteral("none") << false;
    QTest::newRow("empty file") << QStringLiteral("empty") << false;
    QTest::newRow("not a picture") << QStringLiteral("garbage") << false;
    QTest::newRow("product logo") << QStringLiteral("product") << true;
    QTest::newRow("small picture") << QStringLiteral("small") << true;
}

// The picture is optional: without a readable logo.jpg the window still opens, with an empty area
// and no message; a picture of another size is stretched over the whole area.
void TestAbautUnit::logoPicture()
{
    QFETCH(QString, kind);
    QFETCH(bool, present);

    if (kind == QLatin1String("empty") || kind == QLatin1String("garbage")) {
        QFile file(logoPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("garbage"))
            file.write(QByteArray("\xFF\xD8\xFF\xE0 this is not really a JPEG picture", 40));
    } else if (kind == QLatin1String("product")) {
        QVERIFY(QFile::copy(QStringLiteral(ZELKAVO_TEMPLATES_DIR "/logo.jpg"), logoPath()));
    } else if (kind == QLatin1String("small")) {
        QImage small(60, 40, QImage::Format_RGB32);
        small.fill(QColor(200, 30, 30));
        QVERIFY(small.save(logoPath(), "JPG"));
    }

    AppContext ctx = context();
    TAbautForm form(ctx);
    auto* logo = child<QLabel>(form, "LogoImage");
    QVERIFY(logo);
    QCOMPARE(!logo->pixmap().isNull(), present);
    if (kind == QLatin1String("product"))
        QCOMPARE(logo->pixmap().size(), QSize(600, 400));

    bool shown = false;
    QList<QWidget*> otherWindows;
    QImage rendered;
    const bool closed = runModal(form, &TAbautForm::showFromMenu, [&] {
        shown = form.isVisible();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w != &form)
                otherWindows.append(w);
        }
        rendered = logo->grab().toImage();
        form.close();
    });
    QVERIFY(closed);
    QVERIFY(shown);
    QVERIFY(otherWindows.isEmpty());

    if (kind == QLatin1String("small")) {
        QCOMPARE(rendered.size(), QSize(600, 400));
        for (const QPoint& p : { QPoint(3, 3), QPoint(596, 3), QPoint(3, 396), QPoint(596, 396), QPoint(300, 200) }) {
            const QColor c = rendered.pixelColor(p);
            QVERIFY2(c.red() > 160 && c.green() < 80 && c.blue() < 80,
                     qPrintable(QStringLiteral("pixel %1,%2 is %3").arg(p.x()).arg(p.y()).arg(c.name())));
        }
    }
}

// Unticking the box is stored at once, machine-wide, and a window created later reads it back.
void TestAbautUnit::checkBoxWritesAtOnce()
{
    AppContext ctx = context();
    TAbautForm form(ctx);

    QList<QVariant> storedAfterClicks;
    QList<bool> autoShowAfterClicks;
    const bool closed = runModal(form, &TAbautForm::showFromMenu, [&] {
        auto* box = child<QCheckBox>(form, "AutoShowCheckBox");
        QVERIFY(box && box->isEnabled() && box->isVisible());
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(box, Qt::LeftButton);
            storedAfterClicks.append(machineStore().value(QStringLiteral("ShowLogo")));
            autoShowAfterClicks.append(form.autoShow());
            if (i == 0)
                QCOMPARE(SettingsStore().showLogo(), false);
        }
        QTest::mouseClick(box, Qt::LeftButton);
        form.close();
    });
    QVERIFY(closed);
    QCOMPARE(storedAfterClicks, (QList<QVariant>{ QVariant(0), QVariant(1) }));
    QCOMPARE(autoShowAfterClicks, (QList<bool>{ false, true }));

    // The third click left it cleared: the next run does not show the window at start-up.
    AppContext next = context();
    TAbautForm later(next);
    QCOMPARE(later.autoShow(), false);
    QCOMPARE(child<QCheckBox>(later, "AutoShowCheckBox")->isChecked(), false);
}

// Without rights to the machine-wide store the choice holds for this run only, and nobody is told.
void TestAbautUnit::checkBoxWithoutWriteRights()
{
    // A folder where the settings file belongs cannot be written, even by an administrator.
    const QString file = machineStore().fileName();
    QFile::remove(file);
    QVERIFY(QDir().mkpath(file));
    const auto restore = qScopeGuard([&] { QDir(file).removeRecursively(); });

    AppContext ctx = context();
    TAbautForm form(ctx);
    QVERIFY(form.autoShow());

    const bool closed = runModal(form, &TAbautForm::showFromMenu, [&] {
        QTest::mouseClick(child<QCheckBox>(form, "AutoShowCheckBox"), Qt::LeftButton);
        form.close();
    });
    QVERIFY(closed);
    QCOMPARE(form.autoShow(), false);
    QCOMPARE(SettingsStore().showLogo(), true);
}

void TestAbautUnit::startupDisplayClosesItself_data()
{
    QTest::addColumn<bool>("untick");

    QTest::newRow("left alone") << false;
    QTest::newRow("box unticked meanwhile") << true;
}

// The start-up display closes by itself, also when the user only unticks the box meanwhile.
void TestAbautUnit::startupDisplayClosesItself()
{
    QFETCH(bool, untick);
    AppContext ctx = context();
    TAbautForm form(ctx);
    QCOMPARE(form.startViewTimer()->interval(), 5000);
    form.startViewTimer()->setInterval(ShortInterval);

    bool shown = false;
    bool timerRunning = false;
    QVariant storedMeanwhile;
    const bool closed = runModal(form, &TAbautForm::showAtStartup, [&] {
        shown = form.isVisible();
        timerRunning = form.startViewTimer()->isActive();
        if (untick) {
            QTest::mouseClick(child<QCheckBox>(form, "AutoShowCheckBox"), Qt::LeftButton);
            storedMeanwhile = machineStore().value(QStringLiteral("ShowLogo"));
        }
    });
    QVERIFY2(closed, "the start-up display did not close by itself");
    QVERIFY(shown);
    QVERIFY(timerRunning);
    QVERIFY(!form.isVisible());
    QVERIFY(!form.startViewTimer()->isActive());
    QCOMPARE(storedMeanwhile, untick ? QVariant(0) : QVariant());
    QCOMPARE(form.autoShow(), !untick);
}

// Switched off, the window is not shown at start-up but still opens from the menu, box cleared.
void TestAbautUnit::startupDisplaySkippedWhenSwitchedOff()
{
    QVERIFY(m_settings.setShowLogo(false));
    AppContext ctx = context();
    TAbautForm form(ctx);

    bool shownAtStartup = false;
    runModal(form, &TAbautForm::showAtStartup, [&] {
        shownAtStartup = true;
        form.close();
    });
    QVERIFY(!shownAtStartup);
    QVERIFY(!form.isVisible());
    QVERIFY(!form.startViewTimer()->isActive());

    bool boxChecked = true;
    bool shownFromMenu = false;
    const bool closed = runModal(form, &TAbautForm::showFromMenu, [&] {
        shownFromMenu = form.isVisible();
        boxChecked = child<QCheckBox>(form, "AutoShowCheckBox")->isChecked();
        form.close();
    });
    QVERIFY(closed);
    QVERIFY(shownFromMenu);
    QVERIFY(!boxChecked);
}

void TestAbautUnit::closingByHandStopsTimer_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("Esc") << QStringLiteral("esc");
    QTest::newRow("Enter") << QStringLiteral("enter");
    QTest::newRow("Enter on the check box") << QStringLiteral("enter-box");
    QTest::newRow("Закрыть") << QStringLiteral("button");
    QTest::newRow("close box") << QStringLiteral("closebox");
}

// A start-up display closed by hand leaves no timer behind: opened later from the menu, the
// window stays until the user closes it.
void TestAbautUnit::closingByHandStopsTimer()
{
    QFETCH(QString, how);
    AppContext ctx = context();
    TAbautForm form(ctx);
    form.startViewTimer()->setInterval(ShortInterval);

    bool timerRunning = false;
    bool closed = runModal(form, &TAbautForm::showAtStartup, [&] {
        timerRunning = form.startViewTimer()->isActive();
        QWidget* focus = form.focusWidget() ? form.focusWidget() : &form;
        if (how == QLatin1String("esc")) {
            QTest::keyClick(focus, Qt::Key_Escape);
        } else if (how == QLatin1String("enter")) {
            QTest::keyClick(focus, Qt::Key_Return);
        } else if (how == QLatin1String("enter-box")) {
            auto* box = child<QCheckBox>(form, "AutoShowCheckBox");
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Return);
        } else if (how == QLatin1String("button")) {
            auto* button = child<QPushButton>(form, "CloseButton");
            QVERIFY(button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            form.close();
        }
        // Closed by hand, not by the timer.
        QVERIFY(!form.isVisible());
    });
    QVERIFY(closed);
    QVERIFY(timerRunning);
    QVERIFY(!form.startViewTimer()->isActive());

    // Well past the start-up interval the window opened from the menu is still there.
    bool stillOpen = false;
    closed = runModal(
        form, &TAbautForm::showFromMenu,
        [&] {
            stillOpen = form.isVisible();
            form.close();
        },
        ShortInterval * 4);
    QVERIFY(closed);
    QVERIFY(stillOpen);
}

void TestAbautUnit::linksLightUpUnderMouse_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("site") << QStringLiteral("SiteLabel");
    QTest::newRow("e-mail") << QStringLiteral("EmailLabel");
}

// Links rest in the menus' highlight colour and light up, underlined, under the mouse.
void TestAbautUnit::linksLightUpUnderMouse()
{
    QFETCH(QString, name);

    // Distinct colours for menus and the rest, so the two states can be told apart.
    const QPalette appPalette = QApplication::palette();
    const QColor menuHighlight(10, 90, 160);
    const QColor highlight(200, 120, 20);
    QPalette menuPalette = QApplication::palette("QMenu");
    menuPalette.setColor(QPalette::Highlight, menuHighlight);
    QPalette mainPalette = appPalette;
    mainPalette.setColor(QPalette::Highlight, highlight);
    QApplication::setPalette(mainPalette);
    QApplication::setPalette(menuPalette, "QMenu");
    const auto restore = qScopeGuard([&] {
        QApplication::setPalette(appPalette);
        QApplication::setPalette(appPalette, "QMenu");
    });

    AppContext ctx = context();
    TAbautForm form(ctx);
    auto* link = form.findChild<QLabel*>(name);
    QVERIFY(link);

    QCOMPARE(link->palette().color(QPalette::WindowText), menuHighlight);
    QVERIFY(!link->font().underline());

    const QPointF inside(2, 2);
    QEnterEvent enter(inside, inside, link->mapToGlobal(inside));
    QApplication::sendEvent(link, &enter);
    QCOMPARE(link->palette().color(QPalette::WindowText), highlight);
    QVERIFY(link->font().underline());

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    QCOMPARE(link->palette().color(QPalette::WindowText), menuHighlight);
    QVERIFY(!link->font().underline());
}

// The links hand exact addresses to the desktop: the site, and a mail link whose subject the mail
// program shows as "Zelkavo v.3.00".
void TestAbautUnit::linkClicksOpenAddresses()
{
    AppContext ctx = context();
    TAbautForm form(ctx);

    bool openAfterClicks = false;
    const bool closed = runModal(form, &TAbautForm::showFromMenu, [&] {
        auto* site = child<QLabel>(form, "SiteLabel");
        auto* email = child<QLabel>(form, "EmailLabel");
        QVERIFY(site && email);
        QTest::mouseClick(site, Qt::LeftButton);
        QTest::mouseClick(email, Qt::LeftButton);
        // Only the left button follows a link.
        QTest::mouseClick(site, Qt::RightButton);
        openAfterClicks = form.isVisible();
        form.close();
    });
    QVERIFY(closed);
    QVERIFY(openAfterClicks);

    QCOMPARE(m_shell.urls.size(), 2);
    const QUrl site = m_shell.urls.at(0);
    QVERIFY(site.isValid());
    QCOMPARE(site, QUrl::fromUserInput(QStringLiteral(ZELKAVO_SITE_URL)));

    const QUrl mail = m_shell.urls.at(1);
    QVERIFY(mail.isValid());
    QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
    QCOMPARE(mail.path(), QStringLiteral(ZELKAVO_SUPPORT_EMAIL));
    QCOMPARE(QUrlQuery(mail).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
             QStringLiteral("Zelkavo v.3.00"));
    QCOMPARE(mail.toEncoded(), QByteArray("mailto:" ZELKAVO_SUPPORT_EMAIL "?subject=Zelkavo%20v.3.00"));
}

QTEST_MAIN(TestAbautUnit)
#include "tst_abautunit.moc"
