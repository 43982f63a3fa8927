/*
 * True only when each of the four fields holds something besides whitespace.
 */
#include "SetupCheck.h"

bool SetupIsComplete(const QString& name, const QString& place, const QString& address, const QString& license)
{
    for (const QString* s : { &name, &place, &address, &license }) {
        if (s->trimmed().isEmpty())
            return false;
    }
    return true;
}
