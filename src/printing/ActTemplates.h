#pragma once

#include <QString>
#include <QStringList>

namespace Printing {

// The act templates ("*.fr3") of a folder, as the settings window lists them and every act document loads
// them. Templates come from Windows machines and flash drives as "Акт.FR3" or "акт.Fr3": the list and the
// loaders agree on them whatever the letter case, also on a file system that tells cases apart.

// Several folders are searched in their order (a clinic's own templates before the shipped ones): the first
// folder that has a template of a name wins, so a clinic's "Акт" replaces the shipped "Акт".

// The templates of the folders by name: the file's name without its extension, an extension ".fr3" in any
// letter case, hidden files left out, each folder's in the order the file system gives them. A name that an
// earlier folder already listed (in any letter case) is left out.
QStringList actTemplateNames(const QStringList& folders);

// The file of the template reportName (a listed name, or one stored with an extension, which is replaced by
// ".fr3") in the first folder that has it: the file of exactly that name when there is one; otherwise the one
// file whose name differs from it only in letter case (in its extension, or then anywhere). When a folder holds
// several such files and none of exactly that name, or no folder holds one, the path of exactly that name in
// that folder (or in the first folder), which then fails to load with its own name in the message.
QString findActTemplate(const QStringList& folders, const QString& reportName);

} // namespace Printing
