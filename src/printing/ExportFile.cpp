/*
 * Writes a prepared report to a file for an export command. It asks through the program's message
 * boxes before replacing an existing file, and it reports a failed write.
 */
#include "ExportFile.h"

#include "platform/MessageBoxes.h"

#include <QFileInfo>

namespace Printing {

bool exportToFile(MessageBoxes& boxes, QWidget* parent, Reports::ExportFormat format,
                  const Reports::PreparedReport& report, const QString& path, const Reports::Template* reportTemplate,
                  const QString& dataBand, const Reports::Progress& progress)
{
    // Any answer other than Yes, including closing the box, leaves the existing file alone.
    if (QFileInfo::exists(path)
        && boxes.question(parent, QStringLiteral("Экспорт"),
                          QStringLiteral("Файл '") + path + QStringLiteral("' уже существует.\nЗаменить его?"),
                          MessageBoxes::Yes | MessageBoxes::No)
            != MessageBoxes::Yes)
        return false;
    QString error;
    bool stopped = false;
    Reports::Progress watched;
    if (progress) {
        // The wrapper records whether the caller asked to stop, so a failed export that was only a
        // stop shows no error.
        watched = [&progress, &stopped](int done, int total) {
            stopped = !progress(done, total);
            return !stopped;
        };
    }
    if (!Reports::exportReport(format, report, path, &error, reportTemplate, dataBand, watched)) {
        // A file that was not written is neither shown nor opened; an export the user stopped needs no word.
        if (stopped)
            return false;
        boxes.error(parent, QStringLiteral("Ошибка"),
                    QStringLiteral("Не удалось записать файл '") + path + QStringLiteral("'"));
        return false;
    }
    return true;
}

} // namespace Printing
