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

// The list of "Сведения на основании" (FromInfo) keeps the kind of a person's document, never its series or
// number: "паспорт 4510 123456" is kept as "паспорт". documentKind() makes the cut: the text up to the first
// digit, "№", "#" or the word "серия"/"серии"/"сер."/"номер"/"номера"/"ном."; then short capitals or Roman
// numerals left just before the cut (a series such as "УА", "IV-АБ", "N") are dropped, but for the
// abbreviations "РФ", "СССР", "РСФСР" and "ВУ"; then spaces and punctuation at the end. A text with none of
// these markers is kept whole; one that becomes empty is not stored. Entries stored before the cut was made
// are cut when the list is read and when it is written again.
QString documentKind(const QString& text);
// Whether column's entries are cut by documentKind().
bool keepsDocumentKindOnly(const QString& column);

// The stored list of column: positions from "0" up to the first missing one; blank values are skipped,
// the others kept exactly as stored (FromInfo's cut to the document's kind, repeats left out).
QStringList LoadHistory(const SettingsStore& store, const QString& column);

// Add mode: puts text (as typed) at the top of the stored list when it is not blank, not already there
// in any letter case, and the list is not full; then the whole list is written again from "0".
// Gives whether the list was written. FromInfo's text and stored entries are cut first; the list is written
// again when cutting its stored entries changed them, even if the text is not added.
bool SaveHistoryAdd(SettingsStore& store, const QString& column, const QString& text);

// Rewrite mode: entries become the values "0", "1", …; every position beyond them is deleted. FromInfo's
// entries are cut, and those left empty or repeated are not written.
void SaveHistoryRewrite(SettingsStore& store, const QString& column, const QStringList& entries);

} // namespace HistoryLists
