#pragma once

#include <QDateTime>
#include <QString>

// The act's creation time as the act window shows it and stores it: the locale's short date, a blank,
// hours and minutes, the form of the journal's "Дата и время" column.
namespace ActDateTime {

QString format(const QDateTime& moment);

// The text read back to the minute. A short date with a two-digit year is put in the century nearest to
// reference. Invalid when the text is not in that form.
QDateTime parse(const QString& text, const QDateTime& reference);

} // namespace ActDateTime
