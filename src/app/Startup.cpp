#include "Startup.h"

#include "CommandGuard.h"
#include "DatabaseLocator.h"
#include "Mainunit.h"
#include "about/Abautunit.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "editor/Editunit.h"
#include "platform/AppContext.h"
#include "platform/MessageBoxes.h"
#include "platform/SettingsStore.h"
#include "reports/ActReports.h"
#include "reports/JournalReport.h"
#include "setup/Setupunit.h"

Startup::Startup(AppContext& ctx)
    : m_ctx(ctx)
{
}

Startup::~Startup()
{
    // The About window is parented to nothing; the main window saves its layout when destroyed.
    m_aboutForm.reset();
    m_mainForm.reset();
}

bool Startup::run()
{
    m_databaseOpened = true;
    if (!DatabaseLocator::searchDatabase(*m_ctx.db, m_ctx.folders, m_ctx.settings->databasePassword(), &m_lastPath)) {
        m_databaseOpened = false;
        m_ctx.boxes->show({ nullptr, MessageBoxes::Icon::Error, QStringLiteral("Ошибка!"),
                            QStringLiteral("Ошибка открытия файла базы данных '") + m_lastPath + QStringLiteral("'!"),
                            MessageBoxes::Ok, MessageBoxes::Ok, false });
        return false;
    }
    try {
        Schema::UpgradeSetupTable(*m_ctx.db);
        Schema::UpgradeActsTable(*m_ctx.db);
        m_mainForm = std::make_unique<TMainForm>(m_ctx);
        m_mainForm->RestoreJournalLayout();
        // Every act opens in a window of its own, which deletes itself when closed.
        m_mainForm->actWindowFactory
            = [this](qint64 id, QAction* item) -> QWidget* { return new TEditForm(m_ctx, m_mainForm.get(), id, item); };
        // The settings window, made once and kept by the main window; the journal is re-read after "Сохранить".
        auto* setupForm = new TSetupForm(m_ctx, m_mainForm.get());
        m_mainForm->settingsDialog = [setupForm] { return setupForm->execute(); };
        // The act's preview and print, and the print settings read when the journal is first shown; the
        // journal report prints with those settings.
        Reports::JournalReport::attach(m_ctx, *m_mainForm, Reports::ActReports::attach(m_ctx, *m_mainForm));
        m_aboutForm = std::make_unique<TAbautForm>(m_ctx);
        m_mainForm->setAboutForm(m_aboutForm.get());
    } catch (const DbError& e) {
        fail(e.text());
        return false;
    } catch (const std::exception& e) {
        fail(QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}

void Startup::fail(const QString& text)
{
    m_aboutForm.reset();
    m_mainForm.reset();
    m_databaseOpened = false;
    m_ctx.boxes->error(nullptr, applicationTitle(), text);
}
