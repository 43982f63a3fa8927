#pragma once

#include "Column.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

class Database;

// A query on the program's connection: set the statement and its bound values, open, read the current
// row's columns by name (without regard to case), move on, close. On a result without rows every read
// gives empty text, 0 or false.
class Query
{
public:
    explicit Query(Database& db);

    void setSql(const QString& sql, const QVariantList& params = {});
    QString sql() const { return m_sql; }

    void open(); // a statement with rows; positions on the first row. Throws DbError.
    int execute(); // a statement without rows; gives the rows changed. Throws DbError.
    void close();
    bool isOpen() const { return m_open; }

    bool isEmpty() const { return m_open && m_empty; }
    bool eof() const { return !m_open || m_eof; }
    bool next();

    bool hasColumn(const QString& name) const { return columnIndex(name) >= 0; }
    int columnIndex(const QString& name) const;
    const ColumnList& columns() const { return m_columns; }

    QVariant value(const QString& name) const;
    QVariant value(int column) const { return column < 0 || m_eof ? QVariant() : m_row.value(column); }
    QString asString(const QString& name) const;
    int asInteger(const QString& name) const;
    bool asBoolean(const QString& name) const;
    QDateTime asDateTime(const QString& name) const;

private:
    void readRow();

    Database& m_db;
    QString m_sql;
    QVariantList m_params;
    QSqlQuery m_query;
    ColumnList m_columns;
    QVariantList m_row;
    bool m_open = false;
    bool m_empty = true;
    bool m_eof = true;
};
