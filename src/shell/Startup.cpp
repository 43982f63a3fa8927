#include "Startup.h"

#include "Wiring.h"
#include "about/Abautunit.h"
#include "app/CommandGuard.h"
#include "app/DatabaseLocator.h"
#include "app/Mainunit.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "platform/AppContext.h"
#include "platform/MessageBoxes.h"
#include "platform/SettingsStore.h"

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
    QString reason;
    if (!DatabaseLocator::searchDatabase(*m_ctx.db, m_ctx.folders, m_ctx.settings->databasePassword(), &m_lastPath,
                                         &reason)) {
        m_databaseOpened = false;
        // A connection file that did not connect is named with the reason on the next line.
        QString text = QStringLiteral("Ошибка открытия файла базы данных '") + m_lastPath + QStringLiteral("'!");
        if (!reason.isEmpty())
            text += QLatin1Char('\n') + reason;
        m_ctx.boxes->show({ nullptr, MessageBoxes::Icon::Error, QStringLiteral("Ошибка!"), text, MessageBoxes::Ok,
                            MessageBoxes::Ok, false });
        return false;
    }
    try {
        Schema::UpgradeSetupTable(*m_ctx.db);
        Schema::UpgradeActsTable(*m_ctx.db);
        m_mainForm = std::make_unique<TMainForm>(m_ctx);
        m_mainForm->RestoreJournalLayout();
        Wiring::attachWindows(m_ctx, *m_mainForm);
        m_aboutForm = std::make_unique<TAbautForm>(m_ctx);
        Wiring::attachAbout(*m_mainForm, *m_aboutForm);
    } catch (const DbError& e) {
        fail(databaseErrorText(QStringLiteral("Не удалось подготовить базу данных к работе."), e));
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
