#pragma once

#include <QString>
#include <QStringList>

class SettingsStore;

// The autocomplete lists of the act's drop-down fields: one list per Acts column, kept per user in the
// settings store as values "0" to "9" (0 is the top of the list).
namespace HistoryLists {

// The size of every list.
constexpr int FHistoryMax = 10;

// The text without spaces and control characters at either end.
QString trimmed(const QString& text);
// Nothing but spaces and control characters.
bool isBlank(const QString& text);

// The stored list of column: positions from "0" up to the first missing one; blank values are skipped,
// the others kept exactly as stored.
QStringList LoadHistory(const SettingsStore& store, const QString& column);

// Add mode: puts text (as typed) at the top of the stored list when it is not blank, not already there
// in any letter case, and the list is not full; then the whole list is written again from "0".
// Gives whether the list was written.
bool SaveHistoryAdd(SettingsStore& store, const QString& column, const QString& text);

// Rewrite mode: entries become the values "0", "1", …; every position beyond them is deleted.
void SaveHistoryRewrite(SettingsStore& store, const QString& column, const QStringList& entries);

} // namespace HistoryLists
