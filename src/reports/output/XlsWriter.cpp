#include "XlsWriter.h"

#include "output/CompoundFile.h"
#include "output/ReportExport.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace Reports {

namespace {

// Record types.
constexpr quint16 BofRecord = 0x0809;
constexpr quint16 EofRecord = 0x000A;
constexpr quint16 CodepageRecord = 0x0042;
constexpr quint16 Window1Record = 0x003D;
constexpr quint16 FontRecord = 0x0031;
constexpr quint16 FormatRecord = 0x041E;
constexpr quint16 XfRecord = 0x00E0;
constexpr quint16 StyleRecord = 0x0293;
constexpr quint16 BoundSheetRecord = 0x0085;
constexpr quint16 SstRecord = 0x00FC;
constexpr quint16 ContinueRecord = 0x003C;
constexpr quint16 ExtSstRecord = 0x00FF;
constexpr quint16 DimensionsRecord = 0x0200;
constexpr quint16 Window2Record = 0x023E;
constexpr quint16 ColInfoRecord = 0x007D;
constexpr quint16 LabelSstRecord = 0x00FD;
constexpr quint16 NumberRecord = 0x0203;
constexpr quint16 Date1904Record = 0x0022;
constexpr quint16 RowRecord = 0x0208;

constexpr int MaxRecordData = 8224;

// The fixed cell formats after the 15 style formats and the default cell format (15).
enum : quint16 { XfNormal = 15, XfTitle, XfText, XfNumber, XfDate, XfDateTime };
constexpr quint16 DateFormat = 164;
constexpr quint16 DateTimeFormat = 165;

class Writer
{
public:
    QByteArray bytes;

    void u8(quint8 v) { bytes.append(char(v)); }
    void u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        bytes.append(b, 2);
    }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    }
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        bytes.append(b, 8);
    }
    void utf16(const QString& s)
    {
        for (const QChar c : s)
            u16(c.unicode());
    }
};

void record(QByteArray& out, quint16 type, const QByteArray& data)
{
    Writer w;
    w.u16(type);
    w.u16(quint16(data.size()));
    out += w.bytes;
    out += data;
}

QByteArray bof(quint16 kind)
{
    Writer w;
    w.u16(0x0600); // BIFF8
    w.u16(kind); // 0x0005 workbook globals, 0x0010 worksheet
    w.u16(0x0DBB); // build
    w.u16(0x07CC); // year
    w.u32(0x00000041); // file history
    w.u32(0x00000006); // lowest version that can read it
    return w.bytes;
}

QByteArray font(quint16 height, bool bold, const QString& name)
{
    Writer w;
    w.u16(height); // 1/20 point
    w.u16(0); // not italic, not struck out
    w.u16(0x7FFF); // automatic colour
    w.u16(bold ? 700 : 400);
    w.u16(0); // no super- or subscript
    w.u8(0); // not underlined
    w.u8(2); // family: roman
    w.u8(204); // Cyrillic
    w.u8(0);
    w.u8(quint8(name.size()));
    w.u8(1); // UTF-16
    w.utf16(name);
    return w.bytes;
}

QByteArray format(quint16 index, const QString& code)
{
    Writer w;
    w.u16(index);
    w.u16(quint16(code.size()));
    w.u8(1);
    w.utf16(code);
    return w.bytes;
}

// A cell or style format. align: horizontal (0 general, 1 left, 2 centre, 3 right) | wrap 0x08 |
// vertical << 4 (0 top, 1 centre, 2 bottom).
QByteArray xf(quint16 fontIndex, quint16 formatIndex, bool style, quint8 align, bool borders)
{
    Writer w;
    w.u16(fontIndex);
    w.u16(formatIndex);
    w.u16(style ? 0xFFF5 : 0x0001); // locked; a style's parent is none, a cell's is the Normal style
    w.u8(align);
    w.u8(0); // no rotation
    w.u8(0); // no indent
    w.u8(style ? 0x00 : 0xFC); // a cell format sets every attribute group itself
    if (borders) {
        // Thin black lines on all four sides.
        w.u32(0x1111u | (8u << 16) | (8u << 23));
        w.u32(8u | (8u << 7));
    } else {
        w.u32(0);
        w.u32(0);
    }
    w.u16(0x20C0); // automatic pattern colours
    return w.bytes;
}

QByteArray shortName(const QString& name)
{
    Writer w;
    w.u8(quint8(name.size()));
    w.u8(1);
    w.utf16(name);
    return w.bytes;
}

// The shared string table: records of at most 8224 bytes; a string that does not fit goes on in a
// CONTINUE record that starts with its option byte again. A string's count and option bytes stay together.
// Then its index (EXTSST): where every dsst-th string starts, for readers that look strings up by it.
// base is the stream position the table is written at.
QByteArray sharedStrings(const QStringList& strings, quint32 uses, qint64 base)
{
    const int perBucket = qMax(8, int((strings.size() + 127) / 128));
    Writer index;
    index.u16(quint16(perBucket));
    QByteArray out;
    Writer current;
    current.u32(uses);
    current.u32(quint32(strings.size()));
    quint16 type = SstRecord;
    auto flush = [&] {
        record(out, type, current.bytes);
        current.bytes.clear();
        type = ContinueRecord;
    };
    for (int i = 0; i < strings.size(); ++i) {
        const QString& s = strings[i];
        if (current.bytes.size() + 3 + 2 > MaxRecordData)
            flush();
        if (i % perBucket == 0) {
            const qint64 inRecord = 4 + current.bytes.size();
            index.u32(quint32(base + out.size() + inRecord));
            index.u16(quint16(inRecord));
            index.u16(0);
        }
        current.u16(quint16(s.size()));
        current.u8(1); // UTF-16, no formatting runs
        int at = 0;
        while (at < s.size()) {
            const int room = (MaxRecordData - int(current.bytes.size())) / 2;
            if (room <= 0) {
                flush();
                current.u8(1);
                continue;
            }
            const int n = qMin(room, int(s.size()) - at);
            current.utf16(s.mid(at, n));
            at += n;
        }
    }
    flush();
    record(out, ExtSstRecord, index.bytes);
    return out;
}

// The workbook globals up to the sheets' names: code page, window, fonts, formats and styles.
QByteArray globalsHead()
{
    QByteArray globals;
    record(globals, BofRecord, bof(0x0005));
    {
        Writer w;
        w.u16(1200); // UTF-16
        record(globals, CodepageRecord, w.bytes);
    }
    {
        Writer w;
        w.u16(0);
        w.u16(0);
        w.u16(0x4000);
        w.u16(0x2800);
        w.u16(0x0038); // horizontal and vertical scroll bars, sheet tabs
        w.u16(0); // active sheet
        w.u16(0); // first visible tab
        w.u16(1); // selected tabs
        w.u16(0x0258); // tab bar width
        record(globals, Window1Record, w.bytes);
    }
    {
        Writer w;
        w.u16(0); // dates count from 1900
        record(globals, Date1904Record, w.bytes);
    }
    const QString fontName = QStringLiteral("Times New Roman");
    // Fonts 0 to 3 are the standard ones (Excel skips index 4); 5 is the bold one of the titles.
    for (int i = 0; i < 4; ++i)
        record(globals, FontRecord, font(200, false, fontName));
    record(globals, FontRecord, font(200, true, fontName));
    record(globals, FormatRecord, format(DateFormat, QStringLiteral("DD.MM.YYYY")));
    record(globals, FormatRecord, format(DateTimeFormat, QStringLiteral("DD.MM.YYYY hh:mm")));
    // The 15 style formats, then the cell formats.
    record(globals, XfRecord, xf(0, 0, true, 0x20, false));
    for (int i = 1; i < 15; ++i) {
        QByteArray style = xf(i < 3 ? quint16(i) : 0, 0, true, 0x20, false);
        style[9] = char(0xF4); // the style leaves everything but the font to the Normal style
        record(globals, XfRecord, style);
    }
    record(globals, XfRecord, xf(0, 0, false, 0x20, false)); // 15: default cell
    record(globals, XfRecord, xf(5, 0, false, 0x02 | 0x08 | 0x10, true)); // title: bold, centred, wrapped
    record(globals, XfRecord, xf(0, 0, false, 0x01 | 0x08, true)); // text: left, top, wrapped
    record(globals, XfRecord, xf(0, 0, false, 0x03, true)); // number
    record(globals, XfRecord, xf(0, DateFormat, false, 0x02, true));
    record(globals, XfRecord, xf(0, DateTimeFormat, false, 0x02, true));
    {
        Writer w;
        w.u16(0x8000); // built-in style on format 0
        w.u8(0); // Normal
        w.u8(0xFF);
        record(globals, StyleRecord, w.bytes);
    }
    return globals;
}

// A sheet's name in the globals, the offset of its BOF left 0 (at 4 in the record).
QByteArray boundSheet(const QString& name)
{
    QByteArray out;
    Writer w;
    w.u32(0);
    w.u8(0); // visible
    w.u8(0); // worksheet
    w.bytes += shortName(name);
    record(out, BoundSheetRecord, w.bytes);
    return out;
}

// A sheet's records before its rows: BOF, column widths and the extent of its cells.
QByteArray sheetHead(const QHash<int, quint16>& widths, quint32 lastRow, quint16 lastColumn)
{
    QByteArray body;
    record(body, BofRecord, bof(0x0010));
    QList<int> columns = widths.keys();
    std::sort(columns.begin(), columns.end());
    for (const int column : columns) {
        Writer w;
        w.u16(quint16(column));
        w.u16(quint16(column));
        w.u16(widths.value(column));
        w.u16(XfNormal);
        w.u16(0);
        w.u16(0);
        record(body, ColInfoRecord, w.bytes);
    }
    Writer w;
    w.u32(0);
    w.u32(lastRow);
    w.u16(0);
    w.u16(lastColumn);
    w.u16(0);
    record(body, DimensionsRecord, w.bytes);
    return body;
}

// A row of its own height, with the span of its cells.
void rowRecord(QByteArray& body, int row, quint16 first, quint16 last, quint16 height)
{
    Writer w;
    w.u16(quint16(row));
    w.u16(first);
    w.u16(last);
    w.u16(height);
    w.u16(0);
    w.u16(0);
    w.u16(0x0140); // the height is set, not measured
    w.u16(XfNormal);
    record(body, RowRecord, w.bytes);
}

void cellRecord(QByteArray& body, quint16 row, quint16 column, quint16 xf, bool text, double number)
{
    Writer w;
    w.u16(row);
    w.u16(column);
    w.u16(xf);
    if (text) {
        w.u32(quint32(number));
        record(body, LabelSstRecord, w.bytes);
    } else {
        w.f64(number);
        record(body, NumberRecord, w.bytes);
    }
}

// A sheet's records after its cells: its window (the first sheet selected and active) and EOF.
QByteArray sheetTail(bool firstSheet)
{
    QByteArray body;
    Writer w;
    // Grid lines, headings, zeros shown, default grid colour, outline symbols.
    w.u16(firstSheet ? 0x06B6 : 0x00B6);
    w.u16(0);
    w.u16(0);
    w.u32(0x40);
    w.u16(0);
    w.u16(0);
    w.u32(0);
    record(body, Window2Record, w.bytes);
    record(body, EofRecord, QByteArray());
    return body;
}

QString cleanSheetName(const QString& name, size_t index)
{
    QString n = name;
    // Excel's rules for sheet names: at most 31 characters, none of : \ / ? * [ ].
    static const QString forbidden = QStringLiteral(":\\/?*[]");
    for (QChar& c : n)
        if (forbidden.contains(c))
            c = QLatin1Char('_');
    n = n.left(31);
    if (n.isEmpty())
        n = QStringLiteral("Sheet%1").arg(index + 1);
    return n;
}

} // namespace

int XlsWorkbook::addSheet(const QString& name)
{
    const QString n = cleanSheetName(name, m_sheets.size());
    m_sheets.push_back({ n, {}, {}, {} });
    return int(m_sheets.size()) - 1;
}

void XlsWorkbook::setColumnWidth(int sheet, int column, qreal characters)
{
    if (sheet < 0 || sheet >= sheetCount() || column < 0 || column >= MaxColumns)
        return;
    m_sheets[size_t(sheet)].widths[column] = quint16(qBound<qreal>(1, characters * 256, 255 * 256));
}

void XlsWorkbook::setRowHeight(int sheet, int row, qreal points)
{
    if (sheet < 0 || sheet >= sheetCount() || row < 0 || row >= MaxRows)
        return;
    m_sheets[size_t(sheet)].heights[row] = quint16(qBound<qreal>(1, points * 20, 409 * 20));
}

void XlsWorkbook::add(int sheet, Cell cell)
{
    if (sheet < 0 || sheet >= sheetCount())
        return;
    m_sheets[size_t(sheet)].cells.push_back(cell);
}

quint32 XlsWorkbook::sharedString(const QString& text)
{
    ++m_stringUses;
    const auto it = m_stringIndex.constFind(text);
    if (it != m_stringIndex.constEnd())
        return *it;
    const quint32 index = quint32(m_strings.size());
    m_strings << text;
    m_stringIndex.insert(text, index);
    return index;
}

static quint16 xfOf(XlsWorkbook::Style style)
{
    switch (style) {
    case XlsWorkbook::Style::Normal:
        return XfNormal;
    case XlsWorkbook::Style::Title:
        return XfTitle;
    case XlsWorkbook::Style::Text:
        return XfText;
    case XlsWorkbook::Style::Number:
        return XfNumber;
    case XlsWorkbook::Style::Date:
        return XfDate;
    case XlsWorkbook::Style::DateTime:
        return XfDateTime;
    }
    return XfNormal;
}

void XlsWorkbook::setText(int sheet, int row, int column, const QString& text, Style style)
{
    if (row < 0 || row >= MaxRows || column < 0 || column >= MaxColumns || sheet < 0 || sheet >= sheetCount())
        return;
    QString t = text.left(MaxTextLength);
    if (t.size() == MaxTextLength && t.back().isHighSurrogate())
        t.chop(1);
    add(sheet, { quint16(row), quint16(column), xfOf(style), true, double(sharedString(t)) });
}

void XlsWorkbook::setNumber(int sheet, int row, int column, double value, Style style)
{
    if (row < 0 || row >= MaxRows || column < 0 || column >= MaxColumns)
        return;
    add(sheet, { quint16(row), quint16(column), xfOf(style), false, value });
}

void XlsWorkbook::setDate(int sheet, int row, int column, const QDateTime& value, bool withTime)
{
    setNumber(sheet, row, column, serialDate(value), withTime ? Style::DateTime : Style::Date);
}

double XlsWorkbook::serialDate(const QDateTime& value)
{
    static const QDate epoch(1899, 12, 30);
    const double days = double(epoch.daysTo(value.date()));
    return days + value.time().msecsSinceStartOfDay() / 86400000.0;
}

QByteArray XlsWorkbook::workbookStream() const
{
    // Workbook globals first; the sheets' stream offsets are known once it is complete.
    QByteArray globals = globalsHead();
    const std::vector<Sheet> noSheets{ Sheet{ QStringLiteral("Sheet1"), {}, {}, {} } };
    const std::vector<Sheet>& sheets = m_sheets.empty() ? noSheets : m_sheets;
    std::vector<int> boundSheetAt;
    for (const Sheet& sheet : sheets) {
        boundSheetAt.push_back(int(globals.size()) + 4);
        globals += boundSheet(sheet.name);
    }
    globals += sharedStrings(m_strings, m_stringUses, globals.size());
    record(globals, EofRecord, QByteArray());

    QByteArray stream = globals;
    for (size_t s = 0; s < sheets.size(); ++s) {
        qToLittleEndian(quint32(stream.size()), stream.data() + boundSheetAt[s]);
        const Sheet& sheet = sheets[s];
        std::vector<Cell> cells = sheet.cells;
        std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        // A later value of the same cell wins.
        std::vector<Cell> unique;
        unique.reserve(cells.size());
        for (const Cell& c : cells) {
            if (!unique.empty() && unique.back().row == c.row && unique.back().column == c.column)
                unique.back() = c;
            else
                unique.push_back(c);
        }
        quint32 lastRow = 0;
        quint16 lastColumn = 0;
        for (const Cell& c : unique) {
            lastRow = qMax<quint32>(lastRow, c.row + 1u);
            lastColumn = qMax<quint16>(lastColumn, quint16(c.column + 1));
        }
        QByteArray body = sheetHead(sheet.widths, lastRow, lastColumn);
        // Rows of their own height, each with the span of its cells.
        QList<int> tallRows = sheet.heights.keys();
        std::sort(tallRows.begin(), tallRows.end());
        size_t firstCell = 0;
        for (const int row : tallRows) {
            while (firstCell < unique.size() && unique[firstCell].row < row)
                ++firstCell;
            quint16 first = 0;
            quint16 last = 0;
            for (size_t i = firstCell; i < unique.size() && unique[i].row == row; ++i) {
                if (i == firstCell)
                    first = unique[i].column;
                last = quint16(unique[i].column + 1);
            }
            rowRecord(body, row, first, last, sheet.heights.value(row));
        }
        for (const Cell& c : unique)
            cellRecord(body, c.row, c.column, c.xf, c.text, c.number);
        body += sheetTail(s == 0);
        stream += body;
    }
    return stream;
}

QByteArray XlsWorkbook::fileData() const
{
    return compoundFile(QStringLiteral("Workbook"), workbookStream());
}

bool XlsWorkbook::save(const QString& path, QString* error) const
{
    QSaveFile file(path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString();
    } else {
        const QByteArray data = fileData();
        if (file.write(data) == data.size() && commitWhole(file, &reason))
            return true;
        if (reason.isEmpty())
            reason = file.errorString();
    }
    if (error)
        *error = cannotWriteMessage(path, reason);
    return false;
}

struct XlsStream::State
{
    struct Sheet
    {
        QString name;
        QHash<int, quint16> widths;
        quint32 lastRow = 0;
        quint16 lastColumn = 0;
        qint64 rowsBegin = 0;
        qint64 rowsEnd = 0;
        qint64 cellsBegin = 0;
        qint64 cellsEnd = 0;
    };
    struct Cell
    {
        quint16 column;
        quint16 xf;
        bool text;
        double number;
    };

    explicit State(const QString& target)
        : path(target)
        , rows(temporaryName(target))
        , cells(temporaryName(target))
        , sst(temporaryName(target))
        , offsets(temporaryName(target))
    {
        for (QTemporaryFile* f : { &rows, &cells, &sst, &offsets })
            if (!f->open() && error.isEmpty())
                error = f->errorString();
        record = QByteArray(8, '\0'); // the count of uses and of texts, filled in at the end
    }

    static QString temporaryName(const QString& target)
    {
        const QFileInfo info(target);
        return info.absoluteDir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".XXXXXX"));
    }

    void put(QTemporaryFile& file, qint64& written, const QByteArray& bytes)
    {
        if (file.write(bytes) != bytes.size() && error.isEmpty())
            error = file.errorString();
        written += bytes.size();
    }

    // The row being gathered goes to the files: its height first (if it has one), then its cells.
    void flushRow()
    {
        if (row < 0)
            return;
        std::stable_sort(rowCells.begin(), rowCells.end(),
                         [](const Cell& a, const Cell& b) { return a.column < b.column; });
        std::vector<Cell> unique;
        for (const Cell& c : rowCells) {
            if (!unique.empty() && unique.back().column == c.column)
                unique.back() = c; // a later value of the same cell wins
            else
                unique.push_back(c);
        }
        Sheet& sheet = sheets.back();
        if (tall) {
            QByteArray bytes;
            rowRecord(bytes, row, unique.empty() ? 0 : unique.front().column,
                      unique.empty() ? 0 : quint16(unique.back().column + 1), height);
            put(rows, rowsWritten, bytes);
        }
        QByteArray bytes;
        for (const Cell& c : unique) {
            cellRecord(bytes, quint16(row), c.column, c.xf, c.text, c.number);
            sheet.lastRow = qMax<quint32>(sheet.lastRow, quint32(row) + 1u);
            sheet.lastColumn = qMax<quint16>(sheet.lastColumn, quint16(c.column + 1));
        }
        put(cells, cellsWritten, bytes);
        row = -1;
        tall = false;
        rowCells.clear();
    }

    // Whether a value may go to this row of this sheet: only the last sheet, the row being gathered or a later.
    bool at(int s, int r)
    {
        if (sheets.empty() || s != int(sheets.size()) - 1 || r < row)
            return false;
        if (r > row) {
            flushRow();
            row = r;
        }
        return true;
    }

    void closeSheet()
    {
        flushRow();
        if (sheets.empty())
            return;
        sheets.back().rowsEnd = rowsWritten;
        sheets.back().cellsEnd = cellsWritten;
    }

    void flushRecord()
    {
        QByteArray bytes;
        Writer w;
        w.u16(recordType);
        w.u16(quint16(record.size()));
        bytes = w.bytes + record;
        put(sst, sstWritten, bytes);
        record.clear();
        recordType = ContinueRecord;
    }

    // The text's index in the shared strings, the text added at the end of their records when new (as
    // sharedStrings() lays them out).
    quint32 sharedString(const QString& text)
    {
        ++uses;
        const auto known = remembered.constFind(text);
        if (known != remembered.constEnd())
            return *known;
        const quint32 index = strings++;
        if (remembered.size() < MaxRememberedTexts)
            remembered.insert(text, index);
        if (record.size() + 3 + 2 > MaxRecordData)
            flushRecord();
        {
            Writer w;
            w.u32(quint32(sstWritten + 4 + record.size()));
            w.u16(quint16(4 + record.size()));
            put(offsets, offsetsWritten, w.bytes);
        }
        Writer w;
        w.u16(quint16(text.size()));
        w.u8(1); // UTF-16, no formatting runs
        record += w.bytes;
        int at = 0;
        while (at < text.size()) {
            const int room = (MaxRecordData - int(record.size())) / 2;
            if (room <= 0) {
                flushRecord();
                record += char(1);
                continue;
            }
            const int n = qMin(room, int(text.size()) - at);
            Writer piece;
            piece.utf16(text.mid(at, n));
            record += piece.bytes;
            at += n;
        }
        return index;
    }

    bool copy(QTemporaryFile& from, qint64 begin, qint64 end, QSaveFile& to)
    {
        if (!from.flush() || !from.seek(begin))
            return false;
        qint64 left = end - begin;
        while (left > 0) {
            const QByteArray chunk = from.read(qMin<qint64>(left, 1 << 20));
            if (chunk.isEmpty() || to.write(chunk) != chunk.size())
                return false;
            left -= chunk.size();
        }
        return true;
    }

    QString path;
    QString error; // the first failure of a temporary file
    QTemporaryFile rows;
    QTemporaryFile cells;
    QTemporaryFile sst;
    QTemporaryFile offsets; // per text: where it begins in the shared strings and in its record
    qint64 rowsWritten = 0;
    qint64 cellsWritten = 0;
    qint64 sstWritten = 0;
    qint64 offsetsWritten = 0;
    std::vector<Sheet> sheets;
    int row = -1; // the row being gathered, -1 when none
    bool tall = false;
    quint16 height = 0;
    std::vector<Cell> rowCells;
    QHash<QString, quint32> remembered;
    quint32 strings = 0;
    quint32 uses = 0;
    QByteArray record; // the data of the shared strings' record being filled
    quint16 recordType = SstRecord;
};

XlsStream::XlsStream(const QString& path)
    : m_state(std::make_unique<State>(path))
{
}

XlsStream::~XlsStream() = default;
XlsStream::XlsStream(XlsStream&&) noexcept = default;

int XlsStream::addSheet(const QString& name)
{
    State& s = *m_state;
    s.closeSheet();
    State::Sheet sheet;
    sheet.name = cleanSheetName(name, s.sheets.size());
    sheet.rowsBegin = s.rowsWritten;
    sheet.cellsBegin = s.cellsWritten;
    s.sheets.push_back(sheet);
    return int(s.sheets.size()) - 1;
}

int XlsStream::sheetCount() const
{
    return int(m_state->sheets.size());
}

void XlsStream::setColumnWidth(int sheet, int column, qreal characters)
{
    if (sheet < 0 || sheet >= sheetCount() || column < 0 || column >= XlsWorkbook::MaxColumns)
        return;
    m_state->sheets[size_t(sheet)].widths[column] = quint16(qBound<qreal>(1, characters * 256, 255 * 256));
}

void XlsStream::setRowHeight(int sheet, int row, qreal points)
{
    if (sheet < 0 || sheet >= sheetCount() || row < 0 || row >= XlsWorkbook::MaxRows || !m_state->at(sheet, row))
        return;
    m_state->tall = true;
    m_state->height = quint16(qBound<qreal>(1, points * 20, 409 * 20));
}

void XlsStream::setText(int sheet, int row, int column, const QString& text, Style style)
{
    if (row < 0 || row >= XlsWorkbook::MaxRows || column < 0 || column >= XlsWorkbook::MaxColumns || sheet < 0
        || sheet >= sheetCount() || !m_state->at(sheet, row))
        return;
    QString t = text.left(XlsWorkbook::MaxTextLength);
    if (t.size() == XlsWorkbook::MaxTextLength && t.back().isHighSurrogate())
        t.chop(1);
    m_state->rowCells.push_back({ quint16(column), xfOf(style), true, double(m_state->sharedString(t)) });
}

void XlsStream::setNumber(int sheet, int row, int column, double value, Style style)
{
    if (row < 0 || row >= XlsWorkbook::MaxRows || column < 0 || column >= XlsWorkbook::MaxColumns
        || !m_state->at(sheet, row))
        return;
    m_state->rowCells.push_back({ quint16(column), xfOf(style), false, value });
}

void XlsStream::setDate(int sheet, int row, int column, const QDateTime& value, bool withTime)
{
    setNumber(sheet, row, column, XlsWorkbook::serialDate(value), withTime ? Style::DateTime : Style::Date);
}

bool XlsStream::save(QString* error)
{
    State& s = *m_state;
    const auto failed = [&](const QString& reason) {
        if (error)
            *error = cannotWriteMessage(s.path, reason);
        return false;
    };
    s.closeSheet();
    if (s.sheets.empty()) {
        State::Sheet sheet;
        sheet.name = QStringLiteral("Sheet1");
        s.sheets.push_back(sheet);
    }
    s.flushRecord();
    {
        // The counts the shared strings begin with.
        Writer w;
        w.u32(s.uses);
        w.u32(s.strings);
        if (!s.sst.flush() || !s.sst.seek(4) || s.sst.write(w.bytes) != w.bytes.size())
            return failed(s.sst.errorString());
    }
    if (!s.error.isEmpty())
        return failed(s.error);

    QByteArray globals = globalsHead();
    std::vector<int> boundSheetAt;
    for (const State::Sheet& sheet : s.sheets) {
        boundSheetAt.push_back(int(globals.size()) + 4);
        globals += boundSheet(sheet.name);
    }
    const qint64 base = globals.size();
    // The index of the shared strings: where every perBucket-th text begins.
    const quint32 perBucket = qMax<quint32>(8, (s.strings + 127) / 128);
    QByteArray extSst;
    {
        Writer index;
        index.u16(quint16(perBucket));
        if (!s.offsets.flush())
            return failed(s.offsets.errorString());
        for (quint32 i = 0; i < s.strings; i += perBucket) {
            if (!s.offsets.seek(qint64(i) * 6))
                return failed(s.offsets.errorString());
            const QByteArray entry = s.offsets.read(6);
            if (entry.size() != 6)
                return failed(s.offsets.errorString());
            index.u32(quint32(base + qFromLittleEndian<quint32>(entry.constData())));
            index.u16(qFromLittleEndian<quint16>(entry.constData() + 4));
            index.u16(0);
        }
        record(extSst, ExtSstRecord, index.bytes);
    }
    QByteArray eof;
    record(eof, EofRecord, QByteArray());

    std::vector<QByteArray> heads;
    std::vector<QByteArray> tails;
    qint64 size = base + s.sstWritten + extSst.size() + eof.size();
    for (size_t i = 0; i < s.sheets.size(); ++i) {
        const State::Sheet& sheet = s.sheets[i];
        qToLittleEndian(quint32(size), globals.data() + boundSheetAt[i]);
        heads.push_back(sheetHead(sheet.widths, sheet.lastRow, sheet.lastColumn));
        tails.push_back(sheetTail(i == 0));
        size += heads.back().size() + (sheet.rowsEnd - sheet.rowsBegin) + (sheet.cellsEnd - sheet.cellsBegin)
            + tails.back().size();
    }

    const CompoundFrame frame = compoundFrame(QStringLiteral("Workbook"), size);
    QSaveFile file(s.path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    bool ok = file.write(frame.head) == frame.head.size() && file.write(globals) == globals.size()
        && s.copy(s.sst, 0, s.sstWritten, file) && file.write(extSst) == extSst.size() && file.write(eof) == eof.size();
    for (size_t i = 0; ok && i < s.sheets.size(); ++i) {
        const State::Sheet& sheet = s.sheets[i];
        ok = file.write(heads[i]) == heads[i].size() && s.copy(s.rows, sheet.rowsBegin, sheet.rowsEnd, file)
            && s.copy(s.cells, sheet.cellsBegin, sheet.cellsEnd, file) && file.write(tails[i]) == tails[i].size();
    }
    for (qint64 left = frame.padding; ok && left > 0;) {
        const QByteArray zeros(int(qMin<qint64>(left, 1 << 16)), '\0');
        ok = file.write(zeros) == zeros.size();
        left -= zeros.size();
    }
    ok = ok && file.write(frame.tail) == frame.tail.size();
    QString reason;
    if (ok && commitWhole(file, &reason))
        return true;
    if (reason.isEmpty())
        reason = file.errorString();
    file.cancelWriting();
    return failed(reason);
}

} // namespace Reports
