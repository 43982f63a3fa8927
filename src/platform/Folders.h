#pragma once

#include <QString>

// The folders the program works with. An empty data folder means the system could not name one.
struct Folders
{
    QString programFolder; // the executable's folder: templates, logo, the first database candidate
    QString userDataFolder; // per-user application data (LOCALAPPDATA on Windows, XDG data home on Linux)
    QString machineDataFolder; // machine-wide application data (ProgramData on Windows, first XDG data dir on Linux)

    static Folders system();

    // folder + separator (only when the folder does not end in one) + relative
    static QString join(const QString& folder, const QString& relative);
};
