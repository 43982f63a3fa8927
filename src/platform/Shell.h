#pragma once

#include <QString>
#include <QUrl>

// What the program asks of the desktop shell: links, files and folders.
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
};
