#pragma once

#include <QIcon>

// The journal window's command icons. They are drawn here rather than taken from the desktop's icon
// theme, so the tool bar looks the same on every system, including those without a theme.
namespace JournalIcons {

QIcon newAct();
QIcon editAct();
QIcon previewAct();
QIcon printAct();
QIcon settings();
QIcon about();

} // namespace JournalIcons
