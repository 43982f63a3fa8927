/*
 * Declares the journal's table layout as static lists built once on first use, derives a
 * case-insensitive name lookup from it, and runs two start-up upgrades through the database's
 * dialect. tables() reuses actColumns() for both Acts and Sample, so those two tables always have
 * the same columns. columnSpelling() and the SQLite dialect's createSchema read the same list, so
 * a column added here reaches both. Each upgrade opens a query to inspect the current table,
 * closes it, and only then changes the table.
 */
#include "Schema.h"

#include "Database.h"
#include "Dialect.h"
#include "Query.h"

#include <QHash>

namespace Schema {

namespace {

// These helpers build a column entry with length 0. Only the kind differs among the three.
ColumnInfo text(const char* name)
{
    return { QString::fromLatin1(name), ColumnKind::LongText, 0 };
}
ColumnInfo integer(const char* name)
{
    return { QString::fromLatin1(name), ColumnKind::Integer, 0 };
}
ColumnInfo date(const char* name)
{
    return { QString::fromLatin1(name), ColumnKind::DateTime, 0 };
}

} // namespace

const ColumnList& actColumns()
{
    // Built once on the first call as a function-local static and returned by reference, so every
    // caller shares the same list.
    static const ColumnList columns = {
        integer("Number"),
        date("CreateDate"),
        date("EndTime"),
        text("Patient"),
        text("Birthday"),
        text("HomeAddress"),
        text("FromInfo"),
        text("Reason"),
        text("Appearance"),
        text("Claim"),
        text("Mental"),
        text("Schulte"),
        text("VegetativeReaction"),
        text("Pupils"),
        text("LightReaction"),
        text("Sclera"),
        text("Nystagm"),
        text("Motion"),
        text("Speech"),
        text("Step"),
        text("Stability"),
        text("Accuracy"),
        text("Taschen"),
        text("Nerves"),
        text("LastDrink"),
        text("BioResult"),
        text("BioTime"),
        text("OtherResult"),
        text("FirstResult"),
        text("SecondResult"),
        text("DoctorName"),
        text("DoctorInfo"),
        text("DoctorPosition"),
        text("Place"),
        text("Result"),
        integer("ResultVal"),
    };
    return columns;
}

const QVector<TableDef>& tables()
{
    // Setup is the only entry with hasId false: it holds a single settings row and gets no
    // numbered ID column. PrintProperty is spelled out because no helper makes a Boolean column.
    static const QVector<TableDef> defs = {
        { QStringLiteral("Acts"), true, actColumns() },
        { QStringLiteral("Medics"),
          true,
          { text("Name"), text("Position"), text("Speciality"), text("OutDocument"), date("OutDocumentDate") } },
        { QStringLiteral("Results"), true, { text("ResultText"), integer("ResultVal") } },
        { QStringLiteral("Setup"),
          false,
          { integer("ActNumber"),
            text("Name"),
            text("Place"),
            text("Address"),
            text("License"),
            integer("AfterSave"),
            integer("AutoFloatTime"),
            text("ReportName"),
            integer("Copies"),
            { QStringLiteral("PrintProperty"), ColumnKind::Boolean, 0 },
            integer("AfterExport"),
            integer("ViewingPeriod"),
            integer("DefaultMedic"),
            integer("PrinterIndex"),
            text("COMPort"),
            text("COMPort2") } },
        { QStringLiteral("Sample"), true, actColumns() },
    };
    return defs;
}

QString columnSpelling(const QString& name)
{
    // Filled once from tables(). Each table and column name is keyed by its lower-case form, plus
    // "id" mapped to "ID", so "resultval" gives "ResultVal". Names shared by several tables
    // (ResultVal, Name, Place) map to the same spelling, so the later inserts change nothing.
    static const QHash<QString, QString> spellings = [] {
        QHash<QString, QString> h;
        h.insert(QStringLiteral("id"), QStringLiteral("ID"));
        for (const TableDef& t : tables()) {
            h.insert(t.name.toLower(), t.name);
            for (const ColumnInfo& c : t.columns)
                h.insert(c.name.toLower(), c.name);
        }
        return h;
    }();
    // An unknown name comes back as given, not lower-cased.
    return spellings.value(name.toLower(), name);
}

void UpgradeSetupTable(Database& db)
{
    Query q(db);
    q.setSql(QStringLiteral("SELECT * FROM Setup"));
    q.open();
    // The column check needs an open result. The query is closed before Setup is altered.
    const bool present = q.hasColumn(QStringLiteral("ComPort2"));
    q.close();
    if (present)
        return;
    // The column is added as text of length 255 and filled at once, so existing rows take the
    // first port as their second port instead of NULL.
    db.dialect().addTextColumn(db, QStringLiteral("Setup"), QStringLiteral("ComPort2"), 255);
    FillSecondPort(db);
}

void FillSecondPort(Database& db)
{
    db.exec(QStringLiteral("UPDATE Setup SET ComPort2=ComPort"));
}

void UpgradeActsTable(Database& db)
{
    Query q(db);
    // WHERE 1=0 returns no rows. Only the column descriptions are needed, so the query reads no
    // data even on a large journal.
    q.setSql(QStringLiteral("SELECT * FROM Acts WHERE 1=0"));
    q.open();
    QStringList limited;
    for (const ColumnInfo& c : q.columns()) {
        if (c.kind == ColumnKind::LimitedText)
            limited.append(c.name);
    }
    q.close();
    // Nothing is rebuilt when no text column of Acts has a declared length, so the upgrade does
    // nothing on a current journal.
    if (!limited.isEmpty())
        db.dialect().widenToLongText(db, QStringLiteral("Acts"), limited);
}

} // namespace Schema
