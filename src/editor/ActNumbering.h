#pragma once

#include <QString>

class Database;

// The act number counter kept in the Setup row (ActNumber: the number the next new act takes).
namespace ActNumbering {

// Takes the counter's number for a new act and stores the counter raised by one. Reading and writing
// happen in one write transaction, so two programs sharing the database never hand out the same
// number. An empty ActNumber counts as 0. Without a Setup row, or with a stored counter that is not a
// number an act can carry (0 or less, past 2147483647), nothing can be counted: DbError, and no number is
// handed out. Any DbError leaves the counter as it was. While the connection already has a
// transaction open (the settings window's) the number is refused with DbError and that transaction is left
// alone.
// When another workstation holds the counter for longer than the engine waits (a few seconds), DbError with
// BusyMessage() (Cause::Locked), nothing taken.
int TakeNextNumber(Database& db);
QString BusyMessage();

// "Запомнить для следующего": the act after this one gets number + 1. Throws DbError.
void SaveNumberForNext(Database& db, int number);

// The number typed in the number dialog; 0 when it is refused (empty, not a whole number, 0 or less,
// or beyond the integer range).
int TypedNumber(const QString& text);

} // namespace ActNumbering
