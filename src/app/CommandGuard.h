#pragma once

#include <QString>

#include <exception>
#include <functional>

class DbError;
class MessageBoxes;
class QWidget;

// The application title: caption of the main window and of the box for errors no command handles itself.
QString applicationTitle();

// The sentence that opens the box of a database error when the command says nothing more precise of what
// failed: "Ошибка при обращении к базе данных."
QString databaseFailure();

// What the user reads of a database error: a Russian sentence saying what failed (failure, or the one above
// when failure is empty), then on a line of its own the database's own words.
QString databaseErrorText(const QString& failure, const DbError& error);

// Shows an error that no command handled itself in an error box captioned with the application title: a
// database error as databaseErrorText(failure, ...), any other by its own text.
void showCommandError(MessageBoxes& boxes, QWidget* parent, const std::exception& error,
                      const QString& failure = QString());

// Runs a command; an error it does not handle itself (a statement the database refuses, say) is shown by
// showCommandError, opened by failure, the command is abandoned and the program goes on. Gives false when
// the command failed that way.
bool runCommand(MessageBoxes& boxes, QWidget* parent, const std::function<void()>& command,
                const QString& failure = QString());
