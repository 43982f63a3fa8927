#pragma once

#include "platform/FileDialogs.h"

// The file dialogs as QFileDialog shows them, modal over their parent. The folder chooser is named
// "ExportFolderDialog" and the save dialog "ExportSaveDialog", so a window test can find them.
class QtFileDialogs final : public FileDialogs
{
public:
    std::optional<QString> chooseFolder(QWidget* parent, const QString& caption, const QString& startFolder) override;
    std::optional<QString> saveFileName(QWidget* parent, const QString& caption, const QString& startFolder,
                                        const QString& fileName, const QString& filter,
                                        const QString& defaultSuffix) override;
};
