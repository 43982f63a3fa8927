#pragma once

#include "Column.h"

#include <QStringList>

class Database;

// The five tables of the journal database in their current layout, and the start-up upgrades
// that bring an older file to it.
namespace Schema {

struct TableDef
{
    QString name;
    bool hasId = true; // an ID column numbered by the database
    ColumnList columns; // without ID
};

// Acts and Sample share these columns (after ID).
const ColumnList& actColumns();
const QVector<TableDef>& tables();

// A column or table name as the layout spells it ("createdate" gives "CreateDate"); a name the layout
// does not have comes back as it is.
QString columnSpelling(const QString& name);

// Adds ComPort2 to Setup when it is missing and fills it from ComPort.
void UpgradeSetupTable(Database& db);
// The second breath test's port for a journal from before it: the first test's port.
void FillSecondPort(Database& db);
// Turns every limited-length text column of Acts into long text, keeping rows and IDs.
void UpgradeActsTable(Database& db);

} // namespace Schema
