/*
 * Lists, per journal table, the SQL privileges a workstation's role is granted, as one list built
 * on the first call and returned by reference after that.
 */
#include "WorkstationRights.h"

namespace WorkstationRights {

const QList<TableRights>& tables()
{
    // Sample is read-only, and only Medics and Results are given DELETE.
    static const QList<TableRights> rights = {
        { QStringLiteral("Setup"), { QStringLiteral("SELECT"), QStringLiteral("UPDATE") } },
        { QStringLiteral("Acts"), { QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE") } },
        { QStringLiteral("Medics"),
          { QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE") } },
        { QStringLiteral("Results"),
          { QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE") } },
        { QStringLiteral("Sample"), { QStringLiteral("SELECT") } },
    };
    return rights;
}

} // namespace WorkstationRights
