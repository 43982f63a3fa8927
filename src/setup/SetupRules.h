#pragma once

#include <QString>
#include <QStringList>

class SetupRow;

// The settings window's rules that need no window: how stored values meet the lists they are chosen from.
namespace SetupRules {

// A list item read as a number ("15", "2"); fallback when it is not one ("Нет").
int itemNumber(const QString& text, int fallback);

// The position of the listed port that the stored name stands for: letter case and the blanks around
// either name do not count; of several equal entries the last wins. -1 when none matches.
int findPortName(const QStringList& listed, const QString& stored);

// The act templates ("*.fr3", the extension in any letter case) of the folders by name without the extension,
// folder by folder in the order the file system gives them; hidden files are left out, and so is a name an
// earlier folder already listed. The act loaders find each listed name again through Printing::findActTemplate.
QStringList reportNames(const QStringList& folders);

// Whether two readings of the settings row hold the same settings. The act counter and the default worker
// do not count: the act windows of every workstation write them in the course of their work.
bool sameSettings(const SetupRow& a, const SetupRow& b);

} // namespace SetupRules
