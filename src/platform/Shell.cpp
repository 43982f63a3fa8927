#include "Shell.h"

#include "MessageBoxes.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

QByteArray DesktopShell::localUrl(const QString& path)
{
    QString absolute = QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (!absolute.startsWith(QLatin1Char('/')))
        absolute.prepend(QLatin1Char('/')); // a drive letter: file:///C:/...
    return QByteArrayLiteral("file://") + QUrl::toPercentEncoding(absolute, QByteArrayLiteral("/"));
}

QStringList DesktopShell::showItemsArguments(const QString& path)
{
    return { QStringLiteral("--session"),
             QStringLiteral("--print-reply"),
             QStringLiteral("--dest=org.freedesktop.FileManager1"),
             QStringLiteral("/org/freedesktop/FileManager1"),
             QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
             QStringLiteral("array:string:") + QString::fromLatin1(localUrl(path)),
             QStringLiteral("string:") };
}

bool DesktopShell::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

#ifndef Q_OS_WIN
namespace {

// Opens a local file or folder in the application the desktop has for its type. xdg-open is started only
// when xdg-mime names such an application: without one xdg-open fails after the program has gone on, and
// the user would see nothing at all. Without xdg-open, Qt looks for an opener of its own.
bool openLocal(const QString& path)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!query.isEmpty()) {
        QProcess asked;
        asked.start(query, { QStringLiteral("query"), QStringLiteral("default"), type });
        if (asked.waitForFinished(10000) && asked.exitStatus() == QProcess::NormalExit && asked.exitCode() == 0
            && asked.readAllStandardOutput().trimmed().isEmpty())
            return false; // the desktop has no application for this type
        if (asked.state() != QProcess::NotRunning) {
            asked.kill();
            asked.waitForFinished();
        }
    }
    return QProcess::startDetached(opener, { QString::fromLatin1(DesktopShell::localUrl(path)) });
}

} // namespace
#endif

bool DesktopShell::openFile(const QString& path)
{
#ifdef Q_OS_WIN
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#else
    return openLocal(path);
#endif
}

bool DesktopShell::showInFolder(const QString& path)
{
#ifdef Q_OS_WIN
    // Explorer selects the file when asked with /select.
    return QProcess::startDetached(QStringLiteral("explorer.exe"),
                                   { QStringLiteral("/select,") + QDir::toNativeSeparators(path) });
#else
    // Ask a freedesktop file manager to select the file; fall back to opening the folder.
    const QString dbusSend = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (!dbusSend.isEmpty() && QProcess::execute(dbusSend, showItemsArguments(path)) == 0)
        return true;
    return openLocal(QFileInfo(path).absolutePath());
#endif
}

void presentWrittenFile(Shell& shell, MessageBoxes& boxes, QWidget* parent, const QString& path, bool open)
{
    if (open ? shell.openFile(path) : shell.showInFolder(path))
        return;
    const QString reason = open
        ? QStringLiteral("Открыть его не удалось: в системе не найдена программа для файлов этого типа.")
        : QStringLiteral("Открыть папку не удалось: в системе не найден файловый менеджер.");
    boxes.show({ parent, MessageBoxes::Icon::Information, QStringLiteral("Экспорт"),
                 QStringLiteral("Файл сохранён:\n") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())
                     + QStringLiteral("\n\n") + reason,
                 MessageBoxes::Ok, MessageBoxes::Ok, false });
}
