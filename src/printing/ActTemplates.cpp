/*
 * Finds act template files ("*.fr3") across an ordered list of folders, tolerating letter-case
 * differences in both the name and the extension. actTemplateNames lists the names, skipping ones
 * an earlier folder already gave. findActTemplate asks each folder in turn through findInFolder,
 * which prefers the exact file, then a single file differing only in the extension's case, then a
 * single file differing in case anywhere. Both share templateFiles and hasTemplateExtension, so
 * the list and the loader agree on which files count.
 */
#include "ActTemplates.h"

#include "PrintSettings.h"

#include <QDir>
#include <QFileInfo>

namespace Printing {

namespace {

const QString Extension = QStringLiteral(".fr3");

bool hasTemplateExtension(const QString& file)
{
    // The size check rejects a file named only ".fr3", which would give an empty template name.
    return file.size() > Extension.size() && file.endsWith(Extension, Qt::CaseInsensitive);
}

QStringList templateFiles(const QDir& dir)
{
    // QDir's name filters ignore letter case unless told otherwise: "*.fr3" also lists "Ещё.FR3".
    return dir.entryList({ QStringLiteral("*") + Extension }, QDir::Files, QDir::Unsorted);
}

// The template's file in folder; empty when the folder has none, or several (ambiguous is then set).
QString findInFolder(const QString& folder, const QString& reportName, bool* ambiguous)
{
    const QString exact = QDir(folder).filePath(PrintSettings::templateFileName(reportName));
    if (QFileInfo(exact).isFile())
        return exact;
    const QFileInfo wanted(exact);
    // templateFileName yields a name ending in ".fr3", so chopping that length leaves the bare
    // name, e.g. "Акт.fr3" -> "Акт".
    const QString base = wanted.fileName().chopped(Extension.size());
    QStringList sameName; // only the extension's letter case differs
    QStringList sameLetters; // the name's letter case differs as well
    for (const QString& file : templateFiles(wanted.absoluteDir())) {
        if (!hasTemplateExtension(file))
            continue;
        const QString fileBase = file.chopped(Extension.size());
        if (fileBase == base)
            sameName.append(file);
        else if (fileBase.compare(base, Qt::CaseInsensitive) == 0)
            sameLetters.append(file);
    }
    // sameName is tried first, so an extension-only case difference wins. Two files in the first
    // non-empty list set ambiguous and stop, e.g. "Акт.FR3" and "Акт.Fr3", even when the other
    // list holds one file.
    for (const QStringList* found : { &sameName, &sameLetters }) {
        if (found->size() == 1)
            return wanted.dir().filePath(found->first());
        if (found->size() > 1) {
            *ambiguous = true;
            break;
        }
    }
    return QString();
}

} // namespace

QStringList actTemplateNames(const QStringList& folders)
{
    QStringList names;
    for (const QString& folder : folders) {
        QStringList own;
        for (const QString& file : templateFiles(QDir(folder))) {
            if (!hasTemplateExtension(file))
                continue;
            const QString name = file.left(file.size() - Extension.size());
            // Only earlier folders are checked, because own joins names after its folder's loop:
            // one folder holding "Акт.fr3" and "Акт.FR3" lists "Акт" twice.
            if (!names.contains(name, Qt::CaseInsensitive))
                own.append(name);
        }
        names.append(own);
    }
    return names;
}

QString findActTemplate(const QStringList& folders, const QString& reportName)
{
    for (const QString& folder : folders) {
        bool ambiguous = false;
        const QString found = findInFolder(folder, reportName, &ambiguous);
        if (!found.isEmpty())
            return found;
        // An ambiguous folder ends the search, so a later folder's match is not used.
        if (ambiguous)
            return QDir(folder).filePath(PrintSettings::templateFileName(reportName));
    }
    return QDir(folders.value(0)).filePath(PrintSettings::templateFileName(reportName));
}

} // namespace Printing
