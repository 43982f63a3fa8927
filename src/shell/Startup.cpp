#include "Startup.h"

#include "Wiring.h"
#include "about/Abautunit.h"
#include "app/CommandGuard.h"
#include "app/DatabaseLocator.h"
#include "app/Mainunit.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/NewJournal.h"
#include "db/Schema.h"
#include "platform/AppContext.h"
#include "platform/MessageBoxes.h"
#include "platform/PrivateFiles.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>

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
    const QString password = m_ctx.settings->databasePassword();
    bool found = DatabaseLocator::searchDatabase(*m_ctx.db, m_ctx.folders, password, &m_lastPath, &reason);
    if (!found && DatabaseLocator::nothingFound(m_ctx.folders)) {
        switch (offerNewJournal()) {
        case NewJournalOffer::Made:
            found = DatabaseLocator::searchDatabase(*m_ctx.db, m_ctx.folders, password, &m_lastPath, &reason);
            break;
        case NewJournalOffer::Declined:
            break;
        case NewJournalOffer::Failed:
            m_databaseOpened = false;
            return false;
        }
    }
    if (!found) {
        m_databaseOpened = false;
        // A connection file that did not connect is named with the reason on the next line.
        QString text = QStringLiteral("Ошибка открытия файла базы данных '") + m_lastPath + QStringLiteral("'!");
        if (!reason.isEmpty())
            text += QLatin1Char('\n') + reason;
        // The journal of the previous program is never opened here, but the user is told how to bring it over.
        const QStringList access = DatabaseLocator::accessJournals(m_ctx.folders);
        if (!access.isEmpty())
            text += QLatin1Char('\n') + DatabaseLocator::moveHint(m_ctx.folders, access.first());
        m_ctx.boxes->show({ nullptr, MessageBoxes::Icon::Error, QStringLiteral("Ошибка!"), text, MessageBoxes::Ok,
                            MessageBoxes::Ok, false });
        return false;
    }
    // Another journal opened: an Access file passed over on the way is named once for whoever looks at the
    // program's error output.
    for (const QString& path : DatabaseLocator::candidatePaths(m_ctx.folders)) {
        if (path == m_lastPath || DatabaseLocator::connectionFileBeside(path) == m_lastPath)
            break;
        if (DatabaseLocator::isAccessFile(path))
            qWarning("%s", qPrintable(DatabaseLocator::moveHint(m_ctx.folders, path)));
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

// A first start on this computer: nothing in any folder. A file that is there but does not open is never
// replaced this way, and a journal the administrator put in the machine's folder is found before any
// question, so a user's own journal never hides it.
Startup::NewJournalOffer Startup::offerNewJournal()
{
    const QString path = DatabaseLocator::newJournalPath(m_ctx.folders);
    if (path.isEmpty())
        return NewJournalOffer::Declined;
    const QString shown = QDir::toNativeSeparators(path);
    const MessageBoxes::Button answer
        = m_ctx.boxes->show({ nullptr, MessageBoxes::Icon::Question, applicationTitle(),
                              QStringLiteral("Журнал не найден. Создать новый пустой журнал в '%1'?").arg(shown),
                              MessageBoxes::Yes | MessageBoxes::No, MessageBoxes::Yes, false });
    if (answer != MessageBoxes::Yes)
        return NewJournalOffer::Declined;

    const QString failure = QStringLiteral("Не удалось создать журнал '%1'.").arg(shown);
    const QString folder = QFileInfo(path).absolutePath();
    const QString shownFolder = QDir::toNativeSeparators(folder);
    QString why;
    if (!PrivateFiles::makeFolders(folder)) {
        why = QStringLiteral("Не удалось создать папку '%1'.").arg(shownFolder);
    } else {
        try {
            NewJournal::create(path);
            return NewJournalOffer::Made;
        } catch (const NewJournal::CreateError& e) {
            if (!QFileInfo(folder).isWritable())
                why = QStringLiteral("Нет прав на запись в папку '%1'.").arg(shownFolder);
            else if (e.reason() == NewJournal::CreateError::Reason::Exists)
                why = QStringLiteral("Файл с этим именем уже есть.");
            else
                why = e.detail();
        } catch (const DbError& e) {
            why = e.text();
        } catch (const std::exception& e) {
            why = QString::fromLocal8Bit(e.what());
        }
    }
    fail(why.isEmpty() ? failure : failure + QLatin1Char('\n') + why);
    return NewJournalOffer::Failed;
}

void Startup::fail(const QString& text)
{
    m_aboutForm.reset();
    m_mainForm.reset();
    m_databaseOpened = false;
    m_ctx.boxes->error(nullptr, applicationTitle(), text);
}
