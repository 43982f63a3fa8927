#pragma once

#include <QString>
#include <QStringList>

namespace Printing {

// The act templates ("*.fr3") of a folder, as the settings window lists them and every act document loads
// them. Templates come from Windows machines and flash drives as "Акт.FR3" or "акт.Fr3": the list and the
// loaders agree on them whatever the letter case, also on a file system that tells cases apart.

// The templates of folder by name: the file's name without its extension, an extension ".fr3" in any letter
// case, hidden files left out, in the order the file system gives them.
QStringList actTemplateNames(const QString& folder);

// The file of the template reportName (a listed name, or one stored with an extension, which is replaced by
// ".fr3") in folder: the file of exactly that name when there is one; otherwise the one file whose name
// differs from it only in letter case (in its extension, or then anywhere). When none or several such files
// are there, the path of exactly that name, which then fails to load with its own name in the message.
QString findActTemplate(const QString& folder, const QString& reportName);

} // namespace Printing
