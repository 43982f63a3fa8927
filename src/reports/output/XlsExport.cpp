#include "XlsExport.h"

#include "output/ReportExport.h"
#include "template/Template.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Reports {

namespace {

struct Column
{
    QString memo;
    QRectF geometry;
    QString title;
    QString titleMemo;
};

// The title of a column: the memo of a header band above the data that covers most of its width.
QString titleMemoOf(const Page& page, const Band& data, const QRectF& geometry)
{
    QString best;
    qreal bestOverlap = 0;
    int bestRank = 99;
    for (const Band& band : page.bands) {
        int rank;
        switch (band.kind) {
        case BandKind::Header:
            rank = 0;
            break;
        case BandKind::ColumnHeader:
            rank = 1;
            break;
        case BandKind::PageHeader:
            rank = 2;
            break;
        default:
            continue;
        }
        if (band.top > data.top)
            continue;
        for (const ReportObject& o : band.objects) {
            if (o.kind != ObjectKind::Memo || !o.visible)
                continue;
            const qreal overlap = qMin(o.geometry.right(), geometry.right()) - qMax(o.geometry.left(), geometry.left());
            // Most of the column under the title, and most of the title over the column.
            if (overlap < geometry.width() / 2 || overlap < o.geometry.width() / 2)
                continue;
            if (rank < bestRank || (rank == bestRank && overlap > bestOverlap)) {
                best = o.name;
                bestOverlap = overlap;
                bestRank = rank;
            }
        }
    }
    return best;
}

template <class Book> void writeCell(Book& book, int sheet, int row, int column, const QString& text)
{
    static const QRegularExpression integer(QStringLiteral("^-?(0|[1-9][0-9]{0,14})$"));
    static const QRegularExpression decimal(QStringLiteral("^-?(0|[1-9][0-9]{0,12})[.,][0-9]{1,6}$"));
    static const QRegularExpression date(
        QStringLiteral("^([0-9]{2})\\.([0-9]{2})\\.([0-9]{4})(?:\\s+([0-9]{2}):([0-9]{2})(?::([0-9]{2}))?)?$"));
    const QString t = text.trimmed();
    if (t.isEmpty())
        return;
    if (integer.match(t).hasMatch()) {
        book.setNumber(sheet, row, column, t.toDouble());
        return;
    }
    if (decimal.match(t).hasMatch()) {
        QString dotted = t;
        dotted.replace(QLatin1Char(','), QLatin1Char('.'));
        book.setNumber(sheet, row, column, dotted.toDouble());
        return;
    }
    const QRegularExpressionMatch m = date.match(t);
    if (m.hasMatch()) {
        const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        const bool withTime = !m.captured(4).isEmpty();
        const QTime time
            = withTime ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()) : QTime(0, 0);
        if (d.isValid() && time.isValid()) {
            book.setDate(sheet, row, column, QDateTime(d, time), withTime);
            return;
        }
    }
    book.setText(sheet, row, column, text);
}

// The table made a page at a time: the rows of each page are gathered and written into the workbook as soon as
// no later page can add to them (only a page's last row may go on on the next page), so a long report holds
// no more than a page's rows besides the workbook's cells.
// Book: the workbook in memory (XlsWorkbook) or written as its rows come (XlsStream).
template <class Book> class XlsTable
{
public:
    XlsTable(Book book, const Template* reportTemplate, const QString& dataBand)
        : m_book(std::move(book))
    {
        const Page* bandPage = nullptr;
        if (reportTemplate && !dataBand.isEmpty()) {
            for (const Page& page : reportTemplate->pages)
                for (const Band& b : page.bands)
                    if (!m_band && b.isDataBand() && b.name.compare(dataBand, Qt::CaseInsensitive) == 0) {
                        m_band = &b;
                        bandPage = &page;
                    }
        }
        m_sheet = m_book.addSheet(QStringLiteral("Лист1"));
        if (!m_band) {
            m_book.setColumnWidth(m_sheet, 0, 100);
            return;
        }
        for (const ReportObject& o : m_band->objects)
            if (o.kind == ObjectKind::Memo && o.visible && o.printable)
                m_columns.push_back({ o.name, o.geometry, QString(), titleMemoOf(*bandPage, *m_band, o.geometry) });
        std::stable_sort(m_columns.begin(), m_columns.end(),
                         [](const Column& a, const Column& b) { return a.geometry.left() < b.geometry.left(); });
        if (m_columns.size() > size_t(XlsWorkbook::MaxColumns))
            m_columns.resize(size_t(XlsWorkbook::MaxColumns));
        for (size_t i = 0; i < m_columns.size(); ++i) {
            m_columnOf.insert(m_columns[i].memo.toLower(), int(i));
            if (!m_columns[i].titleMemo.isEmpty())
                m_titleOf.insert(m_columns[i].titleMemo.toLower(), int(i));
        }
        m_titlesLeft = int(m_titleOf.size());
        // About seven pixels to a character of the table's font; wide enough for a date and its time.
        for (const Column& c : m_columns)
            m_widths.push_back(qMax<qreal>(16, c.geometry.width() / 7));
    }

    void addPage(const PreparedPage& page)
    {
        if (!m_band) {
            for (const ExportBlock& b : exportBlocks(page)) {
                if (!b.hasText())
                    continue;
                if (m_row >= XlsWorkbook::MaxRows) {
                    m_sheet = m_book.addSheet(QStringLiteral("Лист%1").arg(m_book.sheetCount() + 1));
                    m_book.setColumnWidth(m_sheet, 0, 100);
                    m_row = 0;
                }
                writeCell(m_book, m_sheet, m_row++, 0, b.paragraphs().join(QLatin1Char('\n')));
            }
            return;
        }
        // The rows, in the order the band printed; the titles as first printed.
        for (const ExportBlock& b : exportBlocks(page)) {
            const QString name = b.objectName.toLower();
            if (m_titlesLeft > 0) {
                const auto t = m_titleOf.constFind(name);
                if (t != m_titleOf.constEnd() && m_columns[size_t(*t)].title.isNull() && b.hasText()) {
                    m_columns[size_t(*t)].title = b.paragraphs().join(QLatin1Char(' '));
                    --m_titlesLeft;
                }
            }
            const auto c = m_columnOf.constFind(name);
            if (c == m_columnOf.constEnd() || b.band < 0)
                continue;
            auto r = m_rowOfBand.constFind(b.band);
            size_t row;
            if (r == m_rowOfBand.constEnd()) {
                row = m_rows.size();
                m_rowOfBand.insert(b.band, row);
                m_rows.push_back({ b.band, QStringList() });
                m_rows.back().cells.reserve(int(m_columns.size()));
                for (size_t i = 0; i < m_columns.size(); ++i)
                    m_rows.back().cells << QString();
            } else {
                row = *r;
            }
            // A row split over two pages goes on where it stopped.
            QString& cell = m_rows[row].cells[*c];
            const QString text = b.paragraphs().join(QLatin1Char('\n'));
            cell = cell.isEmpty() ? text : cell + QLatin1Char('\n') + text;
        }
        // The title row goes first, so rows wait until every title is found (or too many wait).
        if (m_rows.size() > 1 && (m_titlesLeft == 0 || m_rows.size() > MaxWaitingRows))
            writeRows(m_rows.size() - 1);
    }

    Book& finish()
    {
        if (m_band)
            writeRows(m_rows.size());
        if (m_band && !m_started)
            startSheet();
        return m_book;
    }

private:
    static constexpr size_t MaxWaitingRows = 10000;

    // The lines a text takes in its column, for the row's height: a line holds about as many letters as the
    // column is wide in characters, less what wrapping at word ends leaves empty. A row a little too tall
    // is better than one that hides its last line.
    int linesOf(size_t column, const QString& text) const
    {
        int lines = 0;
        for (const QString& paragraph : text.split(QLatin1Char('\n')))
            lines += qMax(1, int(std::ceil(paragraph.size() / qMax<qreal>(1, m_widths[column] * 0.85))));
        return lines;
    }
    void setHeight(int row, const QStringList& texts)
    {
        int lines = 1;
        for (int i = 0; i < texts.size(); ++i)
            lines = qMax(lines, linesOf(size_t(i), texts[i]));
        if (lines > 1)
            m_book.setRowHeight(m_sheet, row, lines * 12.75);
    }
    void startSheet()
    {
        if (!m_started) {
            m_started = true;
            m_titled
                = std::any_of(m_columns.begin(), m_columns.end(), [](const Column& c) { return !c.title.isEmpty(); });
        }
        QStringList titles;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            m_book.setColumnWidth(m_sheet, int(i), m_widths[i]);
            titles << m_columns[i].title;
            if (m_titled)
                m_book.setText(m_sheet, 0, int(i), m_columns[i].title, XlsWorkbook::Style::Title);
        }
        if (m_titled)
            setHeight(0, titles);
        m_row = m_titled ? 1 : 0;
    }
    // Writes the first count rows gathered and forgets them.
    void writeRows(size_t count)
    {
        if (count == 0)
            return;
        if (!m_started)
            startSheet();
        for (size_t r = 0; r < count; ++r) {
            const QStringList& cells = m_rows[r].cells;
            if (m_row >= XlsWorkbook::MaxRows) {
                m_sheet = m_book.addSheet(QStringLiteral("Лист%1").arg(m_book.sheetCount() + 1));
                startSheet();
            }
            for (int i = 0; i < cells.size(); ++i)
                writeCell(m_book, m_sheet, m_row, i, cells[i]);
            setHeight(m_row, cells);
            ++m_row;
        }
        m_rows.erase(m_rows.begin(), m_rows.begin() + std::ptrdiff_t(count));
        m_rowOfBand.clear();
        for (size_t r = 0; r < m_rows.size(); ++r)
            m_rowOfBand.insert(m_rows[r].band, r);
    }

    Book m_book;
    const Band* m_band = nullptr;
    std::vector<Column> m_columns;
    QHash<QString, int> m_columnOf;
    QHash<QString, int> m_titleOf;
    int m_titlesLeft = 0;
    std::vector<qreal> m_widths;
    struct Row
    {
        int band; // the printing of the data band that made it
        QStringList cells;
    };
    std::vector<Row> m_rows; // gathered, not yet written
    QHash<int, size_t> m_rowOfBand;
    int m_sheet = 0;
    int m_row = 0; // the next row of the sheet
    bool m_started = false;
    bool m_titled = false;
};

} // namespace

XlsWorkbook xlsWorkbook(const PreparedReport& report, const Template* reportTemplate, const QString& dataBand)
{
    XlsTable<XlsWorkbook> table(XlsWorkbook(), reportTemplate, dataBand);
    for (const PreparedPage& page : report.pages)
        table.addPage(page);
    return std::move(table.finish());
}

bool exportXls(const PreparedReport& report, const Template* reportTemplate, const QString& dataBand,
               const QString& path, QString* error, const Progress& progress)
{
    // Two steps a page: its rows gathered, then written into the workbook.
    ExportProgress steps(progress, 2 * int(report.pages.size()));
    bool going = steps.begin();
    XlsTable<XlsWorkbook> table(XlsWorkbook(), reportTemplate, dataBand);
    for (size_t p = 0; going && p < report.pages.size(); ++p) {
        table.addPage(report.pages[p]);
        going = steps.step() && steps.step();
    }
    if (!going || !steps.finish()) {
        if (error)
            *error = ExportProgress::stoppedMessage(path);
        return false;
    }
    return table.finish().save(path, error);
}

namespace {

// The XLS file written as the pages come: the table's rows go to the workbook's temporary files page by page,
// and the file is put together from them at the end.
class XlsPageWriter : public PageWriter
{
public:
    XlsPageWriter(const QString& path, const Template* reportTemplate, const QString& dataBand)
        : m_table(XlsStream(path), reportTemplate, dataBand)
    {
    }
    bool add(const PreparedPage& page) override
    {
        m_table.addPage(page);
        return true;
    }
    bool finish() override { return m_table.finish().save(&m_error); }

private:
    XlsTable<XlsStream> m_table;
};

} // namespace

std::unique_ptr<PageWriter> xlsPageWriter(const QString& path, const Template* reportTemplate, const QString& dataBand)
{
    return std::make_unique<XlsPageWriter>(path, reportTemplate, dataBand);
}

} // namespace Reports
