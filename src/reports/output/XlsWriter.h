#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;
class QTemporaryFile;

namespace Reports {

// An Excel 97-2003 workbook (BIFF8 records in an OLE compound file): worksheets of text, number and date
// cells in a few fixed styles, column widths, grid lines shown. Texts go to the shared string table once
// each. A sheet holds at most 65,536 rows and 256 columns.
class XlsWorkbook
{
public:
    enum class Style { Normal, Title, Text, Number, Date, DateTime };

    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;
    static constexpr int MaxTextLength = 32767;

    int addSheet(const QString& name);
    int sheetCount() const { return int(m_sheets.size()); }

    // Width in characters of the default font.
    void setColumnWidth(int sheet, int column, qreal characters);
    // Height in points of a row whose cells hold several lines.
    void setRowHeight(int sheet, int row, qreal points);
    // Cells outside a sheet's limits are passed over. Texts longer than a cell holds are cut.
    void setText(int sheet, int row, int column, const QString& text, Style style = Style::Text);
    void setNumber(int sheet, int row, int column, double value, Style style = Style::Number);
    void setDate(int sheet, int row, int column, const QDateTime& value, bool withTime);

    // The workbook stream ("Workbook") and the whole file.
    QByteArray workbookStream() const;
    QByteArray fileData() const;
    bool save(const QString& path, QString* error = nullptr) const;

    // Excel's day number (days since 30 December 1899, the time of day as the fraction).
    static double serialDate(const QDateTime& value);

private:
    struct Cell
    {
        quint16 row;
        quint16 column;
        quint16 xf;
        bool text;
        double number; // the value, or the index into the shared strings
    };
    struct Sheet
    {
        QString name;
        std::vector<Cell> cells;
        QHash<int, quint16> widths; // column -> width in 1/256 of a character
        QHash<int, quint16> heights; // row -> height in twips
    };

    void add(int sheet, Cell cell);
    quint32 sharedString(const QString& text);

    std::vector<Sheet> m_sheets;
    QStringList m_strings;
    QHash<QString, quint32> m_stringIndex;
    quint32 m_stringUses = 0;
};

// The same workbook written as its rows come, for tables of any length: each row's cells go to a temporary
// file beside the target once a later row begins, the texts to the shared string table in another, and save()
// puts the file together from them. The bytes are those XlsWorkbook writes of the same cells, as long as
// every cell and height goes to the last sheet added, rows in order (a cell of an earlier row is passed
// over), and the texts repeat no more than MaxRememberedTexts different ones (beyond, a text not among
// those remembered is stored again).
class XlsStream
{
public:
    using Style = XlsWorkbook::Style;
    static constexpr int MaxRememberedTexts = 200000;

    // Temporary files are made in the folder of path, the file the workbook is saved to.
    explicit XlsStream(const QString& path);
    ~XlsStream();
    XlsStream(XlsStream&&) noexcept;
    XlsStream& operator=(XlsStream&&) = delete;
    XlsStream(const XlsStream&) = delete;
    XlsStream& operator=(const XlsStream&) = delete;

    int addSheet(const QString& name);
    int sheetCount() const;
    void setColumnWidth(int sheet, int column, qreal characters);
    void setRowHeight(int sheet, int row, qreal points);
    void setText(int sheet, int row, int column, const QString& text, Style style = Style::Text);
    void setNumber(int sheet, int row, int column, double value, Style style = Style::Number);
    void setDate(int sheet, int row, int column, const QDateTime& value, bool withTime);

    // Writes the file (path), complete or not at all. False with a message when it cannot.
    bool save(QString* error = nullptr);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace Reports
