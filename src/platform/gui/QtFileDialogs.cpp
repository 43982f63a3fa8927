/*
 * Shows a modal QFileDialog for each request: nullopt when the user cancels, otherwise the first
 * selected path.
 */
#include "QtFileDialogs.h"

#include "platform/Folders.h"

#include <QFileDialog>

std::optional<QString> QtFileDialogs::chooseFolder(QWidget* parent, const QString& caption, const QString& startFolder)
{
    QFileDialog chooser(parent, caption, startFolder);
    chooser.setObjectName(QStringLiteral("ExportFolderDialog"));
    // Directory mode with ShowDirsOnly makes this a folder chooser that lists no files.
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    if (chooser.exec() != QDialog::Accepted)
        return std::nullopt;
    // value(0) yields an empty string when nothing is selected, so an accepted result can still be
    // empty.
    return chooser.selectedFiles().value(0);
}

std::optional<QString> QtFileDialogs::saveFileName(QWidget* parent, const QString& caption, const QString& startFolder,
                                                   const QString& fileName, const QString& filter,
                                                   const QString& defaultSuffix)
{
    QFileDialog saver(parent, caption, startFolder, filter);
    saver.setObjectName(QStringLiteral("ExportSaveDialog"));
    saver.setAcceptMode(QFileDialog::AcceptSave);
    saver.setFileMode(QFileDialog::AnyFile);
    saver.setOption(QFileDialog::DontConfirmOverwrite); // the caller asks, through the program's own boxes
    saver.setDefaultSuffix(defaultSuffix);
    // Preselects the proposed name inside startFolder, or the bare name when no start folder is
    // given; the dialog adds defaultSuffix to a typed name without one.
    saver.selectFile(startFolder.isEmpty() ? fileName : Folders::join(startFolder, fileName));
    if (saver.exec() != QDialog::Accepted)
        return std::nullopt;
    return saver.selectedFiles().value(0);
}
