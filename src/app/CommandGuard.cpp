#include "CommandGuard.h"

#include "db/DbError.h"
#include "platform/MessageBoxes.h"

QString applicationTitle()
{
    return QStringLiteral("Медицинское освидетельствование на состояние опьянения");
}

bool runCommand(MessageBoxes& boxes, QWidget* parent, const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const DbError& e) {
        boxes.error(parent, applicationTitle(), e.text());
    } catch (const std::exception& e) {
        boxes.error(parent, applicationTitle(), QString::fromLocal8Bit(e.what()));
    }
    return false;
}
