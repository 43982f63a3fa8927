#pragma once

#include "platform/FileDialogs.h"

#include <QList>

#include <functional>

// Answers file dialogs from a script. Each expected dialog is of one kind and is answered with a path or
// cancelled; a dialog nobody expected, or one of another kind, fails the running test and is cancelled.
// Every dialog asked is kept, with what it was asked with.
class ScriptedFileDialogs final : public FileDialogs
{
public:
    enum class Kind { Folder, SaveFile };

    struct Request
    {
        Kind kind = Kind::Folder;
        QWidget* parent = nullptr;
        QString caption;
        QString startFolder;
        QString fileName; // the file offered; save dialogs only
        QString filter; // save dialogs only
        QString defaultSuffix; // save dialogs only
    };

    ~ScriptedFileDialogs() override;

    // Expect one more folder chooser, accepted with folder (which need not exist).
    void expectFolder(const QString& folder);
    // Expect one more save dialog, accepted with path.
    void expectSaveFile(const QString& path);
    // Expect one more dialog of kind, cancelled.
    void expectCancel(Kind kind);

    std::optional<QString> chooseFolder(QWidget* parent, const QString& caption, const QString& startFolder) override;
    std::optional<QString> saveFileName(QWidget* parent, const QString& caption, const QString& startFolder,
                                        const QString& fileName, const QString& filter,
                                        const QString& defaultSuffix) override;

    const QList<Request>& asked() const { return m_asked; }
    // Answers expected but not asked for yet.
    int pending() const { return m_script.size(); }
    void clear();

    // Called when a dialog is asked, before the answer is given (tests look at windows at that moment).
    std::function<void(const Request&)> onShow;

private:
    struct Expected
    {
        Kind kind;
        std::optional<QString> answer;
    };
    std::optional<QString> answer(const Request& request);

    QList<Expected> m_script;
    QList<Request> m_asked;
};
