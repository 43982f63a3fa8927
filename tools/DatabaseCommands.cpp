#include "DatabaseCommands.h"

#include "AccessJournal.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/DemoData.h"
#include "db/JournalTables.h"
#include "db/JournalWriter.h"
#include "db/NewJournal.h"
#include "db/ResultSet.h"
#include "db/Schema.h"
#include "db/ServerConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <utility>

namespace DatabaseCommands {

namespace {

// Makes the file and runs fill inside one transaction; anything that fails leaves no file at path.
void createAndFill(const QString& path, const std::function<void(Database&)>& fill)
{
    try {
        NewJournal::createFile(path, fill);
    } catch (const NewJournal::CreateError& e) {
        const QString shown = QDir::toNativeSeparators(path);
        switch (e.reason()) {
        case NewJournal::CreateError::Reason::Exists:
            throw CommandError(QStringLiteral("%1 already exists; it is left as it is").arg(shown));
        case NewJournal::CreateError::Reason::NoFolder:
            throw CommandError(QStringLiteral("cannot create %1: the folder %2 does not exist")
                                   .arg(shown, QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
        case NewJournal::CreateError::Reason::Failed:
            break;
        }
        throw CommandError(QStringLiteral("cannot create %1: %2").arg(shown, e.detail()));
    }
}

// The connection text as messages may show it: not when it names a password, which is then not shown.
QString shownConnInfo(const QString& conninfo)
{
    return conninfo.contains(QLatin1String("password"), Qt::CaseInsensitive) ? QStringLiteral("(not shown)")
                                                                             : QStringLiteral("\"%1\"").arg(conninfo);
}

void rollbackQuietly(Database& db)
{
    if (!db.inTransaction())
        return;
    try {
        db.rollback();
    } catch (const DbError&) {
        // The first error is the one worth reporting.
    }
}

void openServer(Database& db, const QString& conninfo)
{
    ServerConnection server;
    try {
        server = ServerConnection::fromConnInfo(conninfo);
    } catch (const DbError& e) {
        throw CommandError(
            QStringLiteral("cannot use the server connection %1: %2").arg(shownConnInfo(conninfo), e.text()));
    }
    if (!db.openServer(server))
        throw CommandError(
            QStringLiteral("cannot connect to the server %1: %2").arg(server.describe(), db.lastError().trimmed()));
}

// Rows of the journal's tables in a database; -1 for a table it does not have.
QList<QPair<QString, int>> journalRows(Database& db)
{
    const QStringList present = db.dialect().tableNames(db);
    QList<QPair<QString, int>> rows;
    for (const Schema::TableDef& t : Schema::tables()) {
        int n = -1;
        if (present.contains(t.name, Qt::CaseInsensitive)) {
            QSqlQuery q = db.run(QStringLiteral("SELECT count(*) FROM %1").arg(t.name));
            n = q.next() ? q.value(0).toInt() : 0;
        }
        rows.append({ t.name, n });
    }
    return rows;
}

// The rows of one table of a source journal, whatever reads them.
struct SourceRows
{
    QStringList columns; // as the source spells them
    int count = 0;
    // Fills the next row's values in columns' order; false after the last.
    std::function<bool(QVector<QVariant>&)> next;
};

int sourceIndex(const SourceRows& source, const QString& name)
{
    for (int i = 0; i < source.columns.size(); ++i) {
        if (source.columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The columns of a table that source and target both have, in the target's layout order (ID first).
QStringList sharedColumns(const Schema::TableDef& table, const SourceRows& source)
{
    QStringList names;
    if (table.hasId && sourceIndex(source, QStringLiteral("ID")) >= 0)
        names.append(QStringLiteral("ID"));
    for (const ColumnInfo& c : table.columns) {
        if (sourceIndex(source, c.name) >= 0)
            names.append(c.name);
    }
    return names;
}

int copyRows(SourceRows& source, Database& to, const Schema::TableDef& table, const CopyProgress& progress)
{
    const QStringList columns = sharedColumns(table, source);
    QVector<int> fromIndex;
    QVector<bool> truthValue; // kept as 0/1 by one engine, as a boolean by the other
    QStringList marks;
    for (const QString& c : columns) {
        fromIndex.append(sourceIndex(source, c));
        bool boolean = false;
        for (const ColumnInfo& info : table.columns)
            boolean = boolean || (info.kind == ColumnKind::Boolean && info.name == c);
        truthValue.append(boolean);
        marks.append(QStringLiteral("?"));
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table.name, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    const Dialect& dialect = to.dialect();
    // A server gets the values apart from the statement (through the database layer), so they reach neither
    // its log nor its messages; a file takes them through one prepared statement.
    const bool bound = dialect.bindsValues();
    QSqlQuery insert(to.connection());
    if (!bound && !insert.prepare(sql))
        throw DbError(dialect.messageOf(insert.lastError()));
    QVariantList row;
    if (progress)
        progress(table.name, 0, source.count);
    QVector<QVariant> values;
    int done = 0;
    const int idAt = sourceIndex(source, QStringLiteral("ID"));
    while (source.next(values)) {
        for (int i = 0; i < fromIndex.size(); ++i) {
            QVariant v = values.at(fromIndex.at(i));
            // A text with NUL in an old journal is not carried over, nor cut silently: the copy stops and
            // names the value, which is mended in the source and the copy run again.
            if (v.typeId() == QMetaType::QString && v.toString().contains(QChar(0)))
                throw CommandError(QStringLiteral("%1, %2, column %3: the text holds a NUL character, which a "
                                                  "journal cannot keep; nothing was copied")
                                       .arg(table.name,
                                            idAt >= 0 ? QStringLiteral("row ID %1").arg(values.at(idAt).toString())
                                                      : QStringLiteral("row %1").arg(done + 1),
                                            columns.at(i)));
            if (truthValue.at(i) && v.isValid())
                v = v.toBool();
            // NULL stays NULL, typed as the target column expects nothing in particular.
            const QVariant value = v.isValid() ? dialect.toDb(v) : QVariant(QMetaType(QMetaType::QString));
            if (bound)
                row.append(value);
            else
                insert.bindValue(i, value);
        }
        if (bound)
            to.exec(sql, std::exchange(row, {}));
        else if (!insert.exec())
            throw DbError(dialect.messageOf(insert.lastError()));
        ++done;
        if (progress)
            progress(table.name, done, std::max(done, source.count));
    }
    if (table.hasId)
        to.dialect().moveIdentityPastRows(to, table.name);
    // A journal from before the second port: the copy gets it the way the start-up upgrade would.
    if (table.name == QLatin1String("Setup") && sourceIndex(source, QStringLiteral("COMPort2")) < 0)
        Schema::FillSecondPort(to);
    return done;
}

int copyTable(Database& from, Database& to, const Schema::TableDef& table, const CopyProgress& progress)
{
    ResultSet rows(from);
    rows.open(QStringLiteral("SELECT * FROM %1").arg(table.name));
    SourceRows source;
    for (int i = 0; i < rows.columnCount(); ++i)
        source.columns.append(rows.column(i).name);
    source.count = rows.rowCount();
    int row = 0;
    source.next = [&rows, &row](QVector<QVariant>& values) {
        if (row >= rows.rowCount())
            return false;
        values.resize(rows.columnCount());
        for (int i = 0; i < rows.columnCount(); ++i)
            values[i] = rows.value(row, i);
        ++row;
        return true;
    };
    return copyRows(source, to, table, progress);
}

int copyAccessTable(AccessJournal& from, Database& to, const Schema::TableDef& table, const CopyProgress& progress)
{
    const std::unique_ptr<AccessJournal::Table> rows = from.table(table.name);
    SourceRows source;
    source.columns = rows->columns();
    source.count = rows->rowCount();
    source.next = [&rows](QVector<QVariant>& values) { return rows->next(values); };
    return copyRows(source, to, table, progress);
}

} // namespace

void init(const QString& path)
{
    createAndFill(path, NewJournal::fill);
}

void initServer(const QString& conninfo, const QString& grantTo)
{
    Database db(QStringLiteral("zelkavo-admin"));
    openServer(db, conninfo);
    if (!db.dialect().tableNames(db).isEmpty())
        throw CommandError(QStringLiteral("%1 already holds tables; it is left as it is").arg(journalName(conninfo)));
    db.beginWriteTransaction();
    try {
        db.dialect().createSchema(db);
        NewJournal::fill(db);
        if (!grantTo.isEmpty())
            db.dialect().grantWorkstationRights(db, grantTo);
        db.commit();
    } catch (...) {
        rollbackQuietly(db);
        throw;
    }
}

bool isServerArgument(const QString& argument)
{
    return argument.contains(QLatin1Char('='));
}

QString journalName(const QString& argument)
{
    if (!isServerArgument(argument))
        return QDir::toNativeSeparators(argument);
    try {
        return QStringLiteral("the server ") + ServerConnection::fromConnInfo(argument).describe();
    } catch (const DbError&) {
        return QStringLiteral("the server ") + shownConnInfo(argument);
    }
}

void openServerOnly(Database& db, const QString& conninfo)
{
    openServer(db, conninfo);
}

void openJournal(Database& db, const QString& argument)
{
    if (isServerArgument(argument)) {
        openServer(db, argument);
        if (JournalTables::noneThere(db)) {
            db.close();
            throw CommandError(QStringLiteral("%1: %2").arg(journalName(argument), JournalTables::noneThereMessage()));
        }
        return;
    }
    if (!QFileInfo(argument).isFile())
        throw CommandError(QStringLiteral("no database file %1").arg(QDir::toNativeSeparators(argument)));
    if (!db.open(argument))
        throw CommandError(
            QStringLiteral("cannot open %1: %2").arg(QDir::toNativeSeparators(argument), db.lastError()));
}

QList<QPair<QString, int>> copy(const QString& from, const QString& to, const CopyProgress& progress)
{
    // The previous program's Access journal is read through its own reader, checked before the target is
    // made; any other source is a journal of this program.
    std::unique_ptr<AccessJournal> access;
    Database source(QStringLiteral("zelkavo-admin-from"));
    if (!isServerArgument(from) && AccessJournal::looksLikeAccess(from))
        access = std::make_unique<AccessJournal>(from);
    else
        openJournal(source, from);

    Database target(QStringLiteral("zelkavo-admin-to"));
    const bool toServer = isServerArgument(to);
    const QString targetName = journalName(to);
    bool needsSchema = false;
    if (toServer) {
        openServer(target, to);
        const QList<QPair<QString, int>> present = journalRows(target);
        bool anyTable = false;
        for (const auto& [table, rows] : present) {
            if (rows > 0)
                throw CommandError(QStringLiteral("%1 already holds a journal (%2 rows in %3); it is left as it is")
                                       .arg(targetName)
                                       .arg(rows)
                                       .arg(table));
            anyTable = anyTable || rows == 0;
        }
        const QStringList all = target.dialect().tableNames(target);
        if (anyTable) {
            for (const auto& [table, rows] : present) {
                if (rows < 0)
                    throw CommandError(
                        QStringLiteral("%1 has some of the journal's tables but not %2; it is left as it is")
                            .arg(targetName, table));
            }
        } else if (!all.isEmpty()) {
            throw CommandError(QStringLiteral("%1 holds other tables; it is left as it is").arg(targetName));
        }
        needsSchema = !anyTable;
    }

    QList<QPair<QString, int>> copied;
    const auto copyTables = [&](Database& into) {
        for (const Schema::TableDef& table : Schema::tables())
            copied.append({ table.name,
                            access ? copyAccessTable(*access, into, table, progress)
                                   : copyTable(source, into, table, progress) });
    };
    if (!toServer) {
        // A new journal file is built under a passing name and takes its own only once every row is in:
        // a full disk or a stopped copy leaves nothing at the path to block the next attempt.
        createAndFill(to, copyTables);
        return copied;
    }
    try {
        target.beginWriteTransaction();
        if (needsSchema)
            target.dialect().createSchema(target);
        copyTables(target);
        target.commit();
    } catch (...) {
        rollbackQuietly(target);
        throw;
    }
    return copied;
}

void demo(const QString& path, const DemoOptions& options)
{
    createAndFill(path, [&options](Database& db) {
        JournalWriter writer(db);
        const DemoData::Organisation organisation = DemoData::demoOrganisation();
        const QVector<DemoData::Medic> staff = DemoData::demoStaff(options.today);

        qint64 firstMedic = -1;
        for (const DemoData::Medic& medic : staff) {
            const qint64 id = writer.addMedic(medic);
            if (firstMedic < 0)
                firstMedic = id;
        }
        NewJournal::addConclusionsAndSamples(writer);

        DemoData::ActGenerator generator(options.seed, options.today, organisation.place, staff);
        const QVector<QDateTime> dates = generator.createDates(options.acts);
        int number = 1;
        if (options.progress)
            options.progress(0, int(dates.size()));
        for (int i = 0; i < dates.size(); ++i) {
            if (i > 0)
                number = generator.nextNumber(number);
            writer.addAct(generator.make(number, dates.at(i)));
            if (options.progress)
                options.progress(i + 1, int(dates.size()));
        }

        SetupRow setup = SetupRow::newJournal();
        setup.actNumber = dates.isEmpty() ? 1 : generator.nextNumber(number);
        setup.name = organisation.name;
        setup.place = organisation.place;
        setup.address = organisation.address;
        setup.license = organisation.license;
        setup.afterSave = 2;
        setup.autoFloatTime = 15;
        setup.copies = 2;
        setup.printProperty = true;
        setup.defaultMedic = int(firstMedic);
        writer.addSetup(setup);
    });
}

} // namespace DatabaseCommands
