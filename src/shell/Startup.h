#pragma once

#include <QString>

#include <memory>

struct AppContext;
class TAbautForm;
class TMainForm;

// The program's start-up: find and open the database, bring its tables up to date, build the main window
// and the windows that live as long as the program. Failures are told to the user here. On a computer where
// no folder holds a journal or a connection file at all, the user is offered a new empty journal in their
// own data folder and, on yes, the program starts on it.
class Startup
{
public:
    explicit Startup(AppContext& ctx);
    ~Startup();

    // False when start-up failed; the user has been told and no window was shown.
    bool run();

    bool databaseOpened() const { return m_databaseOpened; } // DatabaseOpened
    QString lastPath() const { return m_lastPath; }
    TMainForm* mainForm() const { return m_mainForm.get(); }
    TAbautForm* aboutForm() const { return m_aboutForm.get(); }

private:
    enum class NewJournalOffer { Declined, Made, Failed };

    NewJournalOffer offerNewJournal();
    void fail(const QString& text);

    AppContext& m_ctx;
    bool m_databaseOpened = false;
    QString m_lastPath;
    std::unique_ptr<TMainForm> m_mainForm;
    std::unique_ptr<TAbautForm> m_aboutForm;
};
