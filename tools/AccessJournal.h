#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

// The journal file of the previous program: a Microsoft Access database (Jet 3 or Jet 4, Access 97 to
// 2003), read through mdbtools' libmdb. Opening checks the file before anything else is done with it, so a
// copy is refused before its target is made: an Access 2007 or later file, a file whose pages are coded with
// a key, a cut-off file, and a file without the journal's tables and columns each throw CommandError saying
// which. A database password does not stop reading: it guards the file only in Access itself.
class AccessJournal
{
public:
    // True when the file starts with the signature of an Access database (any version); reads its first
    // page only.
    static bool looksLikeAccess(const QString& path);

    explicit AccessJournal(const QString& path);
    ~AccessJournal();
    AccessJournal(const AccessJournal&) = delete;
    AccessJournal& operator=(const AccessJournal&) = delete;

    // One table read row by row, in the file's order.
    class Table
    {
    public:
        ~Table();
        Table(const Table&) = delete;
        Table& operator=(const Table&) = delete;

        // The column names as the file spells them.
        QStringList columns() const { return m_columns; }
        // The rows the table's definition counts.
        int rowCount() const { return m_rowCount; }
        // The next row's values in columns() order: NULL as an invalid QVariant, integers as qlonglong,
        // dates as local QDateTime to the second, texts as QString (an empty text stays an empty string),
        // yes/no as bool. False after the last row. Throws CommandError when the table holds fewer rows
        // than its definition counts (a damaged or cut-off file).
        bool next(QVector<QVariant>& values);

    private:
        friend class AccessJournal;
        Table() = default;
        struct Private;
        std::unique_ptr<Private> d;
        QStringList m_columns;
        int m_rowCount = 0;
        int m_read = 0;
        QString m_file;
    };

    // The table by name (without regard to case). Throws CommandError when the file has no such table.
    std::unique_ptr<Table> table(const QString& name);

private:
    void checkJournal();

    QString m_path;
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};
