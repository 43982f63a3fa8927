/*
 * Reads and writes the single row of the Setup table, building every statement on it from the
 * column-name constants below. read takes whatever the first row holds through the query's by-name
 * accessors. write sends all columns in one UPDATE and falls back to an INSERT when no row
 * changed. The act counter has its own pair, readActNumberForUpdate and writeActNumber, for use
 * inside one write transaction, so that the lock taken by the read lasts until the raised number
 * is written.
 */
#include "SetupRow.h"

#include "Database.h"
#include "DbError.h"
#include "Query.h"

#include <QStringList>
#include <QVariantList>

#include <limits>

namespace {

const QString Table = QStringLiteral("Setup");

namespace Column {
const QString ActNumber = QStringLiteral("ActNumber");
const QString Name = QStringLiteral("Name");
const QString Place = QStringLiteral("Place");
const QString Address = QStringLiteral("Address");
const QString License = QStringLiteral("License");
const QString AfterSave = QStringLiteral("AfterSave");
const QString AutoFloatTime = QStringLiteral("AutoFloatTime");
const QString ReportName = QStringLiteral("ReportName");
const QString Copies = QStringLiteral("Copies");
const QString PrintProperty = QStringLiteral("PrintProperty");
const QString AfterExport = QStringLiteral("AfterExport");
const QString ViewingPeriod = QStringLiteral("ViewingPeriod");
const QString DefaultMedic = QStringLiteral("DefaultMedic");
const QString PrinterIndex = QStringLiteral("PrinterIndex");
const QString COMPort = QStringLiteral("COMPort");
const QString COMPort2 = QStringLiteral("COMPort2");
} // namespace Column

// Returns count question marks joined by commas: 3 gives "?,?,?", and 0 gives an empty string.
QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QLatin1Char(','));
}

} // namespace

SetupRow SetupRow::newJournal()
{
    SetupRow row;
    row.actNumber = 1;
    // Empty but not null strings, so write stores '' rather than NULL for the blank organisation
    // fields.
    row.name = row.place = row.address = row.license = QStringLiteral("");
    row.reportName = QStringLiteral("Акт");
    row.copies = 1;
    // -1 stands for no default medical worker.
    row.defaultMedic = -1;
    row.comPort = row.comPort2 = QStringLiteral("COM1");
    return row;
}

SetupRow SetupRow::read(Database& db)
{
    // Every column by name: one the journal lacks reads as empty, like an empty table.
    Query q(db);
    q.setSql(QStringLiteral("SELECT * FROM ") + Table);
    q.open();
    SetupRow row;
    // The counter stays without a number when the column is NULL or missing, rather than reading
    // as 0 like the other integers.
    const QVariant counter = q.value(Column::ActNumber);
    if (!counter.isNull())
        row.actNumber = counter.toLongLong();
    row.name = q.asString(Column::Name);
    row.place = q.asString(Column::Place);
    row.address = q.asString(Column::Address);
    row.license = q.asString(Column::License);
    row.afterSave = q.asInteger(Column::AfterSave);
    row.autoFloatTime = q.asInteger(Column::AutoFloatTime);
    row.reportName = q.asString(Column::ReportName);
    row.copies = q.asInteger(Column::Copies);
    row.printProperty = q.asBoolean(Column::PrintProperty);
    row.afterExport = q.asInteger(Column::AfterExport);
    row.viewingPeriod = q.asInteger(Column::ViewingPeriod);
    // Read through value().toLongLong() so an ID beyond 32 bits is kept whole. NULL gives 0.
    row.defaultMedic = q.value(Column::DefaultMedic).toLongLong();
    row.printerIndex = q.asInteger(Column::PrinterIndex);
    row.comPort = q.asString(Column::COMPort);
    row.comPort2 = q.asString(Column::COMPort2);
    return row;
}

bool SetupRow::isComplete() const
{
    // Only these four fields are checked, and a field of spaces alone counts as empty.
    for (const QString* s : { &name, &place, &address, &license }) {
        if (s->trimmed().isEmpty())
            return false;
    }
    return true;
}

void SetupRow::write(Database& db, ActNumber counter) const
{
    QStringList columns;
    QVariantList values;
    const auto put = [&](const QString& column, const QVariant& value) {
        columns.append(column);
        values.append(value);
    };
    // With Keep, ActNumber is left out of both the UPDATE and the INSERT, so a counter another
    // workstation raised meanwhile is not overwritten.
    if (counter == ActNumber::Store)
        put(Column::ActNumber,
            actNumber ? QVariant(qlonglong(*actNumber)) : QVariant(QMetaType::fromType<qlonglong>()));
    // put appends each column and its value together, so positions always match in both the SET
    // list and the INSERT.
    put(Column::Name, name);
    put(Column::Place, place);
    put(Column::Address, address);
    put(Column::License, license);
    put(Column::AfterSave, afterSave);
    put(Column::AutoFloatTime, autoFloatTime);
    put(Column::COMPort, comPort);
    put(Column::COMPort2, comPort2);
    put(Column::ReportName, reportName);
    put(Column::DefaultMedic, qlonglong(defaultMedic));
    put(Column::PrinterIndex, printerIndex);
    put(Column::Copies, copies);
    put(Column::PrintProperty, printProperty);
    put(Column::AfterExport, afterExport);
    put(Column::ViewingPeriod, viewingPeriod);

    // The settings are one row: it is updated as a whole, or made when the table is still empty (an UPDATE
    // without a condition changes no row only then).
    QStringList sets;
    for (const QString& c : std::as_const(columns))
        sets.append(c + QStringLiteral("=?"));
    // exec's result is taken as the count of changed rows. 0 means the table has no row yet, and
    // the same columns and values then go into an INSERT.
    if (db.exec(QStringLiteral("UPDATE %1 SET %2").arg(Table, sets.join(QLatin1Char(','))), values) > 0)
        return;
    db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(Table, columns.join(QLatin1Char(',')), placeholders(columns.size())),
            values);
}

void SetupRow::writeDefaultMedic(Database& db, qint64 medicId)
{
    // Has no WHERE, so it updates every row, which in this one-row table is the settings row. On
    // an empty table it changes nothing.
    db.exec(QStringLiteral("UPDATE %1 SET %2=?").arg(Table, Column::DefaultMedic), { qlonglong(medicId) });
}

std::optional<qint64> SetupRow::readActNumberForUpdate(Database& db)
{
    Query q(db);
    // The dialect adds its row lock to the plain SELECT. The lock lasts until the caller's
    // transaction ends.
    q.setSql(db.dialect().lockForUpdate(QStringLiteral("SELECT %1 FROM %2").arg(Column::ActNumber, Table)));
    q.open();
    // No row gives no number, while NULL gives 0, so the caller can tell an empty table from a
    // counter never set.
    if (q.isEmpty())
        return std::nullopt;
    const QVariant stored = q.value(Column::ActNumber);
    if (stored.isNull())
        return 0;
    // Read whole, never cut to 32 bits: a counter past the largest act number must not come back negative.
    bool ok = false;
    const qint64 counter = stored.toLongLong(&ok);
    // Accepted counters run from 1 to 2147483647. A stored 3000000000, -4 or non-numeric text
    // throws with the stored text in the message instead of being returned.
    if (!ok || counter <= 0 || counter > std::numeric_limits<qint32>::max())
        throw DbError(QStringLiteral("В таблице Setup неверный номер акта (%1): укажите номер нового акта в окне "
                                     "«Параметры программы», в поле «Номера нового акта:».")
                          .arg(stored.toString()));
    return counter;
}

void SetupRow::writeActNumber(Database& db, qint64 number)
{
    // Like writeDefaultMedic, this has no WHERE and so changes nothing when the table is empty.
    db.exec(QStringLiteral("UPDATE %1 SET %2=?").arg(Table, Column::ActNumber), { qlonglong(number) });
}
