#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The rights a workstation's role needs on a journal kept on a server, and nothing beyond them: the program
// reads every table, takes act numbers from the settings row and stores the settings there, adds and edits
// acts, and keeps the staff and conclusion lists. Nothing in it deletes an act, so no role of a workstation
// may. IDs are identity columns, which need no rights on a sequence.
namespace WorkstationRights {

struct TableRights
{
    QString table;
    QStringList privileges; // SQL privilege names
};

// In the order start-up needs the tables.
const QList<TableRights>& tables();

} // namespace WorkstationRights
