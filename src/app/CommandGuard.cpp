/*
 * Keeps an exception thrown by a command from ending the program and turns it into an error box.
 * runCommand runs the command and passes any std::exception to showCommandError, which picks out a
 * DbError by dynamic_cast and words it through databaseErrorText. Any other exception is shown by
 * its what() text.
 */
#include "CommandGuard.h"

#include "db/DbError.h"
#include "platform/MessageBoxes.h"

QString applicationTitle()
{
    return QStringLiteral("Медицинское освидетельствование на состояние опьянения");
}

QString databaseFailure()
{
    return QStringLiteral("Ошибка при обращении к базе данных.");
}

QString databaseErrorText(const QString& failure, const DbError& error)
{
    const QString sentence = failure.isEmpty() ? databaseFailure() : failure;
    const QString engine = error.text().trimmed();
    // The database text is trimmed, so a message of only whitespace adds no empty second line. For
    // example, an empty failure with engine text "syntax error" gives the default sentence, a
    // newline, then "syntax error".
    return engine.isEmpty() ? sentence : sentence + QLatin1Char('\n') + engine;
}

void showCommandError(MessageBoxes& boxes, QWidget* parent, const std::exception& error, const QString& failure)
{
    if (const auto* refused = dynamic_cast<const DbError*>(&error))
        boxes.error(parent, applicationTitle(), databaseErrorText(failure, *refused));
    else
        boxes.error(parent, applicationTitle(), QString::fromLocal8Bit(error.what()));
}

bool runCommand(MessageBoxes& boxes, QWidget* parent, const std::function<void()>& command, const QString& failure)
{
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        showCommandError(boxes, parent, e, failure);
    }
    return false;
}
