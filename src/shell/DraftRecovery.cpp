/*
 * At start-up, reads the drafts that unsaved act windows left in the user's data folder and offers
 * to reopen them. Drafts of new acts already written to the Acts table are removed before the
 * question, so the count shown covers only drafts still worth restoring. The store is read once
 * and kept open for the whole offer. A DbError while reading, checking or removing drafts is shown
 * as an error and ends with Answer::None.
 */
#include "DraftRecovery.h"

#include "app/CommandGuard.h"
#include "app/Mainunit.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/ResultSet.h"
#include "editor/ActDraftStore.h"
#include "editor/Editunit.h"
#include "platform/AppContext.h"
#include "platform/MessageBoxes.h"

namespace DraftRecovery {

namespace {

const QString Caption = QStringLiteral("Несохранённые акты");

// Returns the pressed button; offer treats anything but Yes or Discard, closing the box included,
// as "Не сейчас".
MessageBoxes::Button ask(AppContext& ctx, TMainForm& journal, int count)
{
    MessageBoxes::Request question;
    question.parent = &journal;
    question.icon = MessageBoxes::Icon::Question;
    question.caption = Caption;
    question.text = QStringLiteral("Найдены несохранённые акты (%1). Восстановить?").arg(count);
    question.buttons = MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Discard;
    question.defaultButton = MessageBoxes::Yes;
    question.buttonTexts = { { MessageBoxes::Yes, QStringLiteral("Восстановить") },
                             { MessageBoxes::No, QStringLiteral("Не сейчас") },
                             { MessageBoxes::Discard, QStringLiteral("Удалить") } };
    return ctx.boxes->show(question);
}

// No is the default, so a stray Enter never deletes; a false result sends offer back to the first
// question.
bool confirmDiscard(AppContext& ctx, TMainForm& journal, int count)
{
    MessageBoxes::Request question;
    question.parent = &journal;
    question.icon = MessageBoxes::Icon::Warning;
    question.caption = Caption;
    question.text = QStringLiteral("Удалить несохранённые акты (%1)?\nВсё, что в них введено, и результаты "
                                   "исследований будут потеряны безвозвратно.")
                        .arg(count);
    question.buttons = MessageBoxes::Yes | MessageBoxes::No;
    question.defaultButton = MessageBoxes::No;
    question.buttonTexts
        = { { MessageBoxes::Yes, QStringLiteral("Удалить") }, { MessageBoxes::No, QStringLiteral("Не удалять") } };
    return ctx.boxes->show(question) == MessageBoxes::Yes;
}

bool actExists(Database& db, qint64 id)
{
    Query q(db);
    q.setSql(QStringLiteral("SELECT COUNT(*) AS Found FROM Acts WHERE ID = ?"), { id });
    q.open();
    return q.asInteger(QStringLiteral("Found")) > 0;
}

void reopen(AppContext& ctx, TMainForm& journal, const ActDraft& draft)
{
    // Without a database, an act missing from the journal's query alone is enough to throw.
    runCommand(*ctx.boxes, &journal, [&] {
        // A postponed act is saved by its ID, shown in the journal's period or not; only an act gone from the
        // database keeps its draft for later.
        if (draft.actId > 0 && !journal.MainADOQuery().locateId(draft.actId)
            && (!ctx.db || !actExists(*ctx.db, draft.actId)))
            throw DbError(QStringLiteral("Акт № %1 не найден в базе данных; его несохранённые изменения "
                                         "сохранены до следующего запуска программы.")
                              .arg(draft.number));
        // An actId of zero or less is a new act, opened with -1; if the window made is not a
        // TEditForm, nothing is restored into it.
        auto* act = qobject_cast<TEditForm*>(journal.openActWindow(draft.actId > 0 ? draft.actId : -1));
        if (act)
            act->RestoreDraft(draft);
    });
}

// A new act's draft whose act is in the journal already: the program stopped after the save wrote the act and
// before it removed the draft. Offering it again would save the person twice under one number.
bool savedAlready(Database& db, const ActDraft& draft)
{
    // Drafts of existing acts and drafts with no number are never dropped here; a new act counts
    // as saved when one row matches both its number and the text of its PatientEdit field.
    if (draft.actId > 0 || draft.number <= 0)
        return false;
    Query q(db);
    q.setSql(QStringLiteral("SELECT COUNT(*) AS Saved FROM Acts WHERE Number = ? AND Patient = ?"),
             { draft.number, draft.fields.value(QStringLiteral("PatientEdit")) });
    q.open();
    return q.asInteger(QStringLiteral("Saved")) > 0;
}

} // namespace

Answer offer(AppContext& ctx, TMainForm& journal)
{
    const QString path = ActDraftStore::pathIn(ctx.folders);
    if (path.isEmpty())
        return Answer::None;
    QList<ActDraft> drafts;
    try {
        ActDraftStore store(path);
        drafts = store.drafts();
        // erase returns the next element, so the iterator advances only when the draft stays.
        for (auto it = drafts.begin(); it != drafts.end();) {
            if (ctx.db && savedAlready(*ctx.db, *it)) {
                store.remove(it->id);
                it = drafts.erase(it);
            } else {
                ++it;
            }
        }
        // For example, two drafts both found saved leave an empty list and no question at all.
        if (drafts.isEmpty())
            return Answer::None;
        // Repeats only after an unconfirmed "Удалить"; the break after the switch leaves it on
        // "Восстановить".
        for (;;) {
            switch (ask(ctx, journal, int(drafts.size()))) {
            case MessageBoxes::Yes:
                break;
            case MessageBoxes::Discard:
                if (!confirmDiscard(ctx, journal, int(drafts.size())))
                    continue;
                store.removeAll();
                return Answer::Discarded;
            default:
                return Answer::Kept;
            }
            break;
        }
    } catch (const DbError& e) {
        ctx.boxes->error(&journal, Caption, e.text());
        return Answer::None;
    }
    // Reopening is outside the try, and the drafts restored here are not removed from the store by
    // this code.
    for (const ActDraft& draft : std::as_const(drafts))
        reopen(ctx, journal, draft);
    return Answer::Restored;
}

} // namespace DraftRecovery
