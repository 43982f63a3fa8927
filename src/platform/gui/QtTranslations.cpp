#include "QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

// One catalogue each, under the names it may carry: Qt's widgets, dialogs and database drivers are in
// "qtbase"; a deployed Windows build merges the modules it ships into one "qt" file instead.
const QList<QStringList>& catalogues()
{
    static const QList<QStringList> list = {
        { QStringLiteral("qtbase"), QStringLiteral("qt") },
        { QStringLiteral("qtserialport") },
    };
    return list;
}

QString findCatalogue(const QStringList& names, const QStringList& searched)
{
    for (const QString& folder : searched) {
        if (folder.isEmpty())
            continue;
        for (const QString& name : names) {
            const QString file = QDir(folder).filePath(name + QStringLiteral("_ru.qm"));
            if (QFileInfo(file).isFile())
                return file;
        }
    }
    return QString();
}

} // namespace

namespace QtTranslations {

QStringList folders()
{
    return { QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
             QLibraryInfo::path(QLibraryInfo::TranslationsPath) };
}

QStringList installRussian(QCoreApplication& app, const QStringList& searched)
{
    QStringList loaded;
    for (const QStringList& names : catalogues()) {
        const QString file = findCatalogue(names, searched);
        if (file.isEmpty())
            continue;
        auto translator = std::make_unique<QTranslator>(&app);
        if (!translator->load(file) || !QCoreApplication::installTranslator(translator.get()))
            continue;
        translator.release(); // lives as long as the application, its parent
        loaded << file;
    }
    return loaded;
}

} // namespace QtTranslations
