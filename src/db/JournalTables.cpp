/*
 * Compares the engine's list of tables with the journal's table definitions, and gives the user's
 * message for a database where none of them are present.
 */
#include "JournalTables.h"

#include "Database.h"
#include "Schema.h"

#include <QStringList>

namespace JournalTables {

bool noneThere(Database& db)
{
    const QStringList present = db.dialect().tableNames(db);
    for (const Schema::TableDef& t : Schema::tables()) {
        // Names are compared case-insensitively because the engine may spell them differently from
        // the layout, and a single match means the journal is there.
        if (present.contains(t.name, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

QString noneThereMessage()
{
    return QStringLiteral("в базе данных нет таблиц журнала — создайте их командой zelkavo-admin db init --postgres");
}

} // namespace JournalTables
