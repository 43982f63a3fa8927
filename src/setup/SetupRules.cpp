/*
 * Rules of the settings window that work on plain texts, lists and SetupRow values, with no
 * widgets.
 */
#include "SetupRules.h"

#include "db/SetupRow.h"
#include "printing/ActTemplates.h"

#include <tuple>

namespace SetupRules {

int itemNumber(const QString& text, int fallback)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    // Anything toInt rejects, an empty text included, gives the fallback.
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

bool sameSettings(const SetupRow& a, const SetupRow& b)
{
    const auto settings = [](const SetupRow& r) {
        // std::tie compares these members one by one, so a setting added to SetupRow needs adding
        // here before a change to it can stop a save.
        return std::tie(r.name, r.place, r.address, r.license, r.afterSave, r.autoFloatTime, r.reportName, r.copies,
                        r.printProperty, r.afterExport, r.viewingPeriod, r.printerIndex, r.comPort, r.comPort2);
    };
    return settings(a) == settings(b);
}

} // namespace SetupRules
