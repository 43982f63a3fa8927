#pragma once

#include <QString>

#include <optional>

class QWidget;

// Every file dialog of the program goes through this seam: production shows QFileDialog, tests answer
// from a script and fail on a dialog nobody expected.
//
// Each question gives std::nullopt when the user cancelled it, and otherwise what the user accepted, as
// it is: the answer may still be empty or name something that does not exist, and the caller decides
// what to do with such an answer (cancelled and accepted-but-unusable are not the same thing).
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;

    // Asks for a folder (folders only are shown), starting in startFolder; an empty startFolder leaves
    // the start to the dialog. Gives the folder accepted.
    virtual std::optional<QString> chooseFolder(QWidget* parent, const QString& caption, const QString& startFolder)
        = 0;

    // Asks for the path of a file to write, starting in startFolder with fileName offered (fileName
    // alone when startFolder is empty, the start then left to the dialog). filter is one name filter
    // such as "Документ PDF (*.pdf)"; defaultSuffix (without the dot) is added to a name typed without
    // one. Replacing an existing file is not asked here: the caller asks through its message boxes.
    // Gives the path accepted.
    virtual std::optional<QString> saveFileName(QWidget* parent, const QString& caption, const QString& startFolder,
                                                const QString& fileName, const QString& filter,
                                                const QString& defaultSuffix)
        = 0;
};
