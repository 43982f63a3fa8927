#pragma once

#include <QStringList>

class QCoreApplication;

// Qt's own texts (the buttons of message boxes, the file, print and page set-up dialogs, the context menus
// of edit fields) in Russian, whatever language the system speaks: the program's interface is Russian.
namespace QtTranslations {

// Where the catalogues are looked for, in order: the "translations" folder beside the executable (where a
// Windows build carries them), then Qt's own translations folder.
QStringList folders();

// Installs Qt's Russian catalogues into app, each from the first folder that holds it, and gives the files
// loaded (none when no folder holds them: Qt's texts then stay English).
QStringList installRussian(QCoreApplication& app, const QStringList& searched = folders());

} // namespace QtTranslations
