#pragma once

struct AppContext;
class TMainForm;

// The act windows a crash, a killed program or a power cut closed unsaved come back at the next start.
namespace DraftRecovery {

enum class Answer { None, Restored, Kept, Discarded };

// When the user's data folder holds drafts, asks "Найдены несохранённые акты (N). Восстановить?":
// "Восстановить" (the default) reopens each act in its window of journal as it was; "Не сейчас" keeps
// the drafts for the next start; "Удалить" drops them once the user has confirmed it (without the
// confirmation the question comes again). A draft whose act cannot be opened any more (a postponed act
// not in the journal's period) is told about and kept. The journal itself is never written here.
Answer offer(AppContext& ctx, TMainForm& journal);

} // namespace DraftRecovery
