#include "SetupRules.h"

#include <QDir>

namespace SetupRules {

int itemNumber(const QString& text, int fallback)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? n : fallback;
}

int findPortName(const QStringList& listed, const QString& stored)
{
    const QString wanted = stored.trimmed().toLower();
    int found = -1;
    for (int i = 0; i < listed.size(); ++i) {
        if (listed.at(i).trimmed().toLower() == wanted)
            found = i;
    }
    return found;
}

QStringList reportNames(const QString& folder)
{
    QStringList names;
    const QDir dir(folder);
    const QStringList files = dir.entryList({ QStringLiteral("*.fr3") }, QDir::Files, QDir::Unsorted);
    for (const QString& file : files)
        names.append(file.left(file.size() - 4));
    return names;
}

} // namespace SetupRules
