#include "app/CommandGuard.h"
#include "app/Mainunit.h"
#include "db/Database.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"
#include "platform/gui/QtFileDialogs.h"
#include "platform/gui/QtMessageBoxes.h"
#include "platform/gui/QtTranslations.h"
#include "shell/DraftRecovery.h"
#include "shell/EnterKey.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLocale>
#include <QScreen>

namespace {

// An error that no command handled itself is shown in a box captioned with the application title,
// and the program goes on.
class ZelkavoApplication final : public QApplication
{
public:
    ZelkavoApplication(int& argc, char** argv, MessageBoxes& boxes)
        : QApplication(argc, argv)
        , m_boxes(boxes)
    {
    }

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            showCommandError(m_boxes, activeWindow(), e);
        }
        return false;
    }

private:
    MessageBoxes& m_boxes;
};

} // namespace

int main(int argc, char* argv[])
{
    // The command line is not read: the program always finds its database in its own folders.
    QtMessageBoxes boxes;
    ZelkavoApplication app(argc, argv, boxes);
    EnterPressesButton::install(app);
    QApplication::setOrganizationName(QStringLiteral("kovrel"));
    QApplication::setApplicationName(QStringLiteral("Zelkavo"));
    // The menu entry's icon, drawn at the build in every size, marks the windows and the task bar button.
    QIcon icon;
    const QDir icons(QStringLiteral(":/icons/zelkavo"));
    for (const QString& name : icons.entryList(QDir::Files))
        icon.addFile(icons.filePath(name));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("ru.zelkavo.Zelkavo"));
    // Qt's own dialogs and buttons speak Russian like the rest of the program, whatever the system's language.
    if (QtTranslations::installRussian(app).isEmpty())
        qWarning("Qt's Russian translations were not found: its own dialogs and buttons stay in English.");
    // The program speaks Russian; a system left on the neutral C locale gets Russian dates too.
    if (QLocale().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    SystemClock clock;
    SettingsStore settings;
    DesktopShell shell;
    QtFileDialogs fileDialogs;
    Database db;
    AppContext ctx;
    ctx.db = &db;
    ctx.settings = &settings;
    ctx.boxes = &boxes;
    ctx.fileDialogs = &fileDialogs;
    ctx.shell = &shell;
    ctx.clock = &clock;
    ctx.folders = Folders::system();

    Startup startup(ctx);
    if (!startup.run())
        return 1;
    // Without a window manager a maximised window keeps its designed size: give it the screen first.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        startup.mainForm()->setGeometry(screen->availableGeometry());
    startup.mainForm()->showMaximized();
    // Acts left unsaved by a crash come back once the journal is open.
    DraftRecovery::offer(ctx, *startup.mainForm());
    return app.exec();
}
