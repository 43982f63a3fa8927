#pragma once

#include "Column.h"
#include "DbError.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <memory>

class Database;
class QSqlError;
class QSqlQuery;

// Receives the rows of a bulk read, cell by cell, in column order.
class RowSink
{
public:
    virtual ~RowSink() = default;
    virtual void setColumns(const ColumnList& columns) = 0;
    virtual void beginRow() = 0;
    virtual void setNull(int column) = 0;
    virtual void setInteger(int column, qint64 value) = 0;
    virtual void setFloat(int column, double value) = 0;
    virtual void setUtf8(int column, const char* text, int length) = 0;
    virtual void setText(int column, const QString& text) = 0;
    virtual void setDateKey(int column, qint64 key) = 0;
    virtual void endRow() = 0;
};

// Everything that differs between database engines lives behind this interface.
class Dialect
{
public:
    virtual ~Dialect() = default;

    virtual QString name() const = 0;
    virtual QString driverName() const = 0;

    // Points the connection at its target and opens it. False when it does not open; nothing is shown.
    virtual bool open(QSqlDatabase& db, const QString& target, const QString& password) = 0;

    // A parameter value in the form the engine compares and stores (dates above all).
    virtual QVariant toDb(const QVariant& value) const = 0;
    // A value read from the engine, in the program's form for a column of this kind.
    virtual QVariant fromDb(const QVariant& value, ColumnKind kind) const = 0;

    // The columns of an executed query with their kinds.
    virtual ColumnList describe(const QSqlQuery& query) const = 0;

    // True when statements with values go through runBound(): the engine gets the values apart from the
    // statement's text, so they reach neither its log nor its error messages.
    virtual bool bindsValues() const { return false; }
    // Runs a statement with its values bound by the engine itself; the query holds the rows it gave.
    // Throws DbError.
    virtual QSqlQuery runBound(Database& db, const QString& sql, const QVariantList& params);

    // True when the connection to the engine is gone (a server that closed it, was restarted or went away).
    // Looks only at what has already come in on the connection: nothing is sent.
    virtual bool connectionLost(Database& db)
    {
        Q_UNUSED(db);
        return false;
    }

    // The engine's own words for a refused statement, without any value the statement carried, and
    // what kind of refusal it was (from the engine's error code).
    virtual QString messageOf(const QSqlError& error) const;
    virtual DbError::Cause causeOf(const QSqlError& error) const
    {
        Q_UNUSED(error);
        return DbError::Cause::Other;
    }

    // Runs a query and hands every row to the sink. Throws DbError.
    virtual void fetch(Database& db, const QString& sql, const QVariantList& params, RowSink& sink) = 0;

    // Inserts one row and gives back the ID the database assigned. Throws DbError.
    virtual qint64 insertRow(Database& db, const QString& table, const QStringList& columns, const QVariantList& values)
        = 0;

    // Schema changes of the upgrades. Throw DbError.
    virtual void addTextColumn(Database& db, const QString& table, const QString& column, int length) = 0;
    virtual void widenToLongText(Database& db, const QString& table, const QStringList& columns) = 0;

    // Starts a transaction that is going to write: it waits for other writers up front, so a value read
    // inside it (the next act number) cannot be read by another connection before this one writes it back.
    virtual void beginWriteTransaction(Database& db) = 0;

    // True when a transaction the program begins should reach the engine only with its first write
    // (writes() tells which statements write): on an engine where an open reading transaction keeps
    // other connections from writing, a long transaction then blocks nobody until it writes.
    virtual bool defersTransactions() const { return false; }
    virtual bool writes(Database& db, const QString& sql)
    {
        Q_UNUSED(db);
        Q_UNUSED(sql);
        return true;
    }

    // A SELECT inside a write transaction whose rows are going to be written back: on an engine that
    // locks rows, they stay locked against other writers until the transaction ends.
    virtual QString lockForUpdate(const QString& select) const { return select; }

    // Creates the five tables in the current layout. Throws DbError.
    virtual void createSchema(Database& db) = 0;

    // The tables of the database, in the engine's spelling.
    virtual QStringList tableNames(Database& db) = 0;

    // The first of the journal's tables that the connected role may not use as a workstation does (see
    // WorkstationRights), with *missing set when the table is not there at all; empty when every table
    // is there and usable. An engine without roles has nothing to refuse. Throws DbError.
    virtual QString tableWithoutRights(Database& db, bool* missing)
    {
        Q_UNUSED(db);
        *missing = false;
        return QString();
    }

    // Gives a role of the server the workstation's rights on the journal's tables. The role's name is
    // passed as a quoted identifier, whatever it holds. Throws DbError.
    virtual void grantWorkstationRights(Database& db, const QString& role)
    {
        Q_UNUSED(db);
        Q_UNUSED(role);
        throw DbError(QStringLiteral("%1 has no roles to give rights to").arg(name()));
    }

    // After rows were written with their own IDs: new rows are numbered past the highest ID of the table.
    virtual void moveIdentityPastRows(Database& db, const QString& table)
    {
        Q_UNUSED(db);
        Q_UNUSED(table);
    }
};

std::unique_ptr<Dialect> makeSqliteDialect();
std::unique_ptr<Dialect> makePostgresDialect();
