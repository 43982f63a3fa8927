#pragma once

// Stand-ins for the desktop's printers and shell, for the tests of the commands that print and export.
#include "platform/Printers.h"
#include "platform/Shell.h"

#include <QStringList>
#include <QUrl>

// The system's printers as a fixed list.
class ListedPrinters final : public Printers
{
public:
    ListedPrinters() = default;
    ListedPrinters(const QStringList& names, const QString& defaultName)
        : list(names)
        , defaultPrinter(defaultName)
    {
    }
    QStringList names() const override { return list; }
    QString defaultName() const override { return defaultPrinter; }

    QStringList list;
    QString defaultPrinter;
};

// Records what a command asks of the desktop instead of starting a browser, viewer or file manager.
// With works false it plays a desktop that has nothing to do any of it with.
class RecordingShell final : public Shell
{
public:
    bool openUrl(const QUrl& url) override
    {
        urls << url;
        return works;
    }
    bool openFile(const QString& path) override
    {
        opened << path;
        return works;
    }
    bool showInFolder(const QString& path) override
    {
        shown << path;
        return works;
    }

    bool works = true;
    QList<QUrl> urls;
    QStringList opened;
    QStringList shown;
};
