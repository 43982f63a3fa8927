/*
 * Query runs a statement through Database and keeps one row at a time, already turned by the
 * dialect's fromDb into the kinds that describe reported for its columns. setSql stores the text
 * and values, open runs them and reads the first row, and next moves on and rereads. Values are
 * looked up by column name, and give an empty QVariant past the last row.
 */
#include "Query.h"

#include "Database.h"

#include <QSqlRecord>

Query::Query(Database& db)
    : m_db(db)
{
}

void Query::setSql(const QString& sql, const QVariantList& params)
{
    close();
    m_sql = sql;
    m_params = params;
}

void Query::open()
{
    close();
    m_query = m_db.run(m_sql, m_params);
    m_columns = m_db.dialect().describe(m_query);
    m_open = true;
    // A statement that returns no rows is both empty and at its end as soon as it opens.
    m_eof = !m_query.next();
    m_empty = m_eof;
    readRow();
}

int Query::execute()
{
    close();
    return m_db.exec(m_sql, m_params);
}

void Query::close()
{
    m_query = QSqlQuery();
    m_columns.clear();
    m_row.clear();
    m_open = false;
    m_empty = true;
    m_eof = true;
}

bool Query::next()
{
    if (eof())
        return false;
    m_eof = !m_query.next();
    readRow();
    return !m_eof;
}

void Query::readRow()
{
    m_row.clear();
    if (m_eof)
        return;
    m_row.reserve(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i)
        m_row.append(m_db.dialect().fromDb(m_query.value(i), m_columns.at(i).kind));
}

int Query::columnIndex(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        // The first of two columns with the same name wins.
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Query::value(const QString& name) const
{
    const int i = columnIndex(name);
    if (i < 0 || m_eof)
        return QVariant();
    return m_row.at(i);
}

QString Query::asString(const QString& name) const
{
    const QVariant v = value(name);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v.toString();
}

int Query::asInteger(const QString& name) const
{
    // A 64-bit value is cut down to int here.
    return int(value(name).toLongLong());
}

bool Query::asBoolean(const QString& name) const
{
    const QVariant v = value(name);
    // Text counts as true if it is "true" in any case or a nonzero number, so "yes" is false.
    if (v.typeId() == QMetaType::QString)
        return v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v.toString().toInt() != 0;
    return v.toLongLong() != 0;
}

QDateTime Query::asDateTime(const QString& name) const
{
    return value(name).toDateTime();
}
