#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

struct Folders;

// What an open act window holds that its act does not have yet: written as the user works, so a crash,
// a killed program or a power cut loses nothing the save would have written. A draft never reaches the
// journal; it is the window's own state, read back by the window when the act is reopened from it.
struct ActDraft
{
    QString id; // the draft's own key, one per act window
    qint64 actId = -1; // the act's ID when a saved (postponed) act was reopened; -1 for a new act
    int number = -1; // the act's number, already taken from the counter (-1: none yet)
    QString createDate; // the act's creation time as the window shows it
    QDateTime opened; // when the window was opened: drafts come back in this order
    QMap<QString, QString> fields; // every field's text by the field's object name
    QString firstResult; // the first test as the act stores it
    QString firstShown; // ... as its box shows it
    QString firstHint; // ... as its hint tells it
    QString secondResult;
    QString secondShown;
    QString secondHint;
    QString firstSerial; // the breathalyzer of the first test
    QDateTime firstTestTime; // when the first test was accepted; invalid without one
    int floatMinutes = 0; // the waiting time for the second test, as it was at the first test
    QString medicName;
    QString result; // the conclusion chosen, empty for none
    int resultVal = -1;

    bool operator==(const ActDraft& other) const;
    bool operator!=(const ActDraft& other) const { return !(*this == other); }
};

// The drafts of this workstation and user: an SQLite file in the per-user data folder, beside (never
// inside) the journal. Every write is one transaction on a file in WAL mode with synchronous=FULL, so a
// draft on disk is always either the one before or the one after a write, whatever stops the program.
// Each store has a connection of its own; several stores may work on the same file. Failures throw DbError.
class ActDraftStore
{
public:
    // Opens the file at path, making it (and its folder) when missing.
    explicit ActDraftStore(const QString& path);
    ~ActDraftStore();
    ActDraftStore(const ActDraftStore&) = delete;
    ActDraftStore& operator=(const ActDraftStore&) = delete;

    // The drafts' file of the user: "Zelkavo/actDrafts.sqlite" in the per-user data folder; empty when the
    // system names no such folder (then nothing is kept).
    static QString pathIn(const Folders& folders);

    // Writes the draft whole, replacing the one with its id.
    void save(const ActDraft& draft);
    void remove(const QString& id);
    void removeAll();
    // Every draft, the earliest opened first.
    QList<ActDraft> drafts() const;
    int count() const;

private:
    QString m_connection;
};
