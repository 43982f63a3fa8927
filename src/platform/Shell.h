#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

class MessageBoxes;
class QWidget;

// What the program asks of the desktop shell: links, files and folders. Each gives false when the desktop
// has nothing to do it with.
class Shell
{
public:
    virtual ~Shell() = default;
    virtual bool openUrl(const QUrl& url) = 0; // web address or mailto: link
    virtual bool openFile(const QString& path) = 0; // in its registered application
    virtual bool showInFolder(const QString& path) = 0; // the folder with the file selected where possible
};

class DesktopShell final : public Shell
{
public:
    bool openUrl(const QUrl& url) override;
    bool openFile(const QString& path) override;
    bool showInFolder(const QString& path) override;

    // A local file or folder as the address handed to the desktop's file manager and opener: a file: URL
    // with every character but ASCII letters, digits, "-._~" and the "/" between folders percent-encoded, so
    // blanks, Cyrillic and commas (which would split the list of items the file manager is handed) survive.
    static QByteArray localUrl(const QString& path);
    // The arguments of dbus-send asking a freedesktop file manager to show path selected in its folder.
    static QStringList showItemsArguments(const QString& path);
};

// After an export: the written file opened in its application (open) or shown in its folder. When the
// desktop cannot do that, a box tells the user that the file was written and where.
void presentWrittenFile(Shell& shell, MessageBoxes& boxes, QWidget* parent, const QString& path, bool open);
