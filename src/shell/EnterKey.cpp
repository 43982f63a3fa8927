#include "EnterKey.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

void EnterPressesButton::install(QCoreApplication& app)
{
    if (app.findChild<EnterPressesButton*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app.installEventFilter(new EnterPressesButton(&app));
}

bool EnterPressesButton::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (!button)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // A dialog's button that takes Enter itself does so (once); so does one that is not the focus.
    if (button->autoDefault() || button->isDefault() || !button->hasFocus() || !button->isEnabled())
        return false;
    // Held down, Enter presses the button once.
    if (!key->isAutoRepeat())
        button->click();
    return true;
}
