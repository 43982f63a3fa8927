#pragma once

#include <QString>
#include <QStringList>

// The folders the program works with. An empty folder means the system could not name one.
struct Folders
{
    QString programFolder; // the executable's folder: shipped files of a build or Windows install, the first database
                           // candidate
    QString sharedDataFolder; // shipped files of an installed program: <executable's folder>/../share/zelkavo
    QString userDataFolder; // per-user application data (LOCALAPPDATA on Windows, XDG data home on Linux)
    QString machineDataFolder; // machine-wide application data (ProgramData on Windows, first XDG data dir on Linux)

    static Folders system();

    // folder + separator (only when the folder does not end in one) + relative
    static QString join(const QString& folder, const QString& relative);

    // Where the files shipped with the program (Jurnal.frx, logo.jpg, the act templates) are looked for,
    // first wins: beside the executable (a build folder, a Windows install), then the installed data folder.
    QStringList shippedFileFolders() const;
    // The shipped file's path in the first of shippedFileFolders() holding it; the path beside the executable
    // when none does (it then fails to load with that path in the message).
    QString shippedFile(const QString& fileName) const;
    // Where act templates are listed from, first wins for a name found in several: a clinic's own in the
    // per-user and then the machine-wide Zelkavo data folder (where the journal is looked for as well), then
    // shippedFileFolders().
    QStringList actTemplateFolders() const;
};
