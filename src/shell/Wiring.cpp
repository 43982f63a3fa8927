#include "Wiring.h"

#include "about/Abautunit.h"
#include "app/Mainunit.h"
#include "editor/Editunit.h"
#include "printing/ActReports.h"
#include "printing/JournalReport.h"
#include "setup/Setupunit.h"

namespace Wiring {

void attachAbout(TMainForm& journal, TAbautForm& about)
{
    journal.aboutAtStart = [&about] {
        if (about.autoShow())
            about.showAtStartup();
    };
    journal.showAbout = [&about] { about.showFromMenu(); };
}

void attachWindows(AppContext& ctx, TMainForm& journal)
{
    // Every act opens in a window of its own, which deletes itself when closed.
    journal.actWindowFactory
        = [&ctx, &journal](qint64 id, QAction* item) -> QWidget* { return new TEditForm(ctx, &journal, id, item); };
    // The settings window, made once and kept by the main window; the journal is re-read after "Сохранить".
    auto* setupForm = new TSetupForm(ctx, &journal);
    journal.settingsDialog = [setupForm] { return setupForm->execute(); };
    // The act's preview and print, and the print settings read when the journal is first shown; the
    // journal report prints with those settings.
    Printing::JournalReport::attach(ctx, journal, Printing::ActReports::attach(ctx, journal));
}

} // namespace Wiring
