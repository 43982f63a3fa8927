#include "SetupRules.h"

#include "printing/ActTemplates.h"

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

QStringList reportNames(const QStringList& folders)
{
    return Printing::actTemplateNames(folders);
}

} // namespace SetupRules
