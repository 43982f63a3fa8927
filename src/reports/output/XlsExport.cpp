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

void writeCell(XlsWorkbook& book, int sheet, int row, int column, const QString& text)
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

// The workbook; empty when steps said stop (null: nobody listens).
std::optional<XlsWorkbook> workbook(const PreparedReport& report, const Template* reportTemplate,
                                    const QString& dataBand, ExportProgress* steps)
{
    XlsWorkbook book;
    const Band* band = nullptr;
    const Page* bandPage = nullptr;
    if (reportTemplate && !dataBand.isEmpty()) {
        for (const Page& page : reportTemplate->pages)
            for (const Band& b : page.bands)
                if (!band && b.isDataBand() && b.name.compare(dataBand, Qt::CaseInsensitive) == 0) {
                    band = &b;
                    bandPage = &page;
                }
    }

    int sheet = book.addSheet(QStringLiteral("Лист1"));
    if (!band) {
        int row = 0;
        book.setColumnWidth(sheet, 0, 100);
        for (size_t p = 0; p < report.pages.size(); ++p) {
            for (const ExportBlock& b : exportBlocks(report.pages[p])) {
                if (!b.hasText())
                    continue;
                if (row >= XlsWorkbook::MaxRows) {
                    sheet = book.addSheet(QStringLiteral("Лист%1").arg(book.sheetCount() + 1));
                    book.setColumnWidth(sheet, 0, 100);
                    row = 0;
                }
                writeCell(book, sheet, row++, 0, b.paragraphs().join(QLatin1Char('\n')));
            }
            if (steps && !steps->reach(2 * int(p + 1)))
                return std::nullopt;
        }
        return book;
    }

    std::vector<Column> columns;
    for (const ReportObject& o : band->objects)
        if (o.kind == ObjectKind::Memo && o.visible && o.printable)
            columns.push_back({ o.name, o.geometry, QString(), titleMemoOf(*bandPage, *band, o.geometry) });
    std::stable_sort(columns.begin(), columns.end(),
                     [](const Column& a, const Column& b) { return a.geometry.left() < b.geometry.left(); });
    if (columns.size() > size_t(XlsWorkbook::MaxColumns))
        columns.resize(size_t(XlsWorkbook::MaxColumns));
    QHash<QString, int> columnOf;
    QHash<QString, int> titleOf;
    for (size_t i = 0; i < columns.size(); ++i) {
        columnOf.insert(columns[i].memo.toLower(), int(i));
        if (!columns[i].titleMemo.isEmpty())
            titleOf.insert(columns[i].titleMemo.toLower(), int(i));
    }

    // The rows, in the order the band printed; the titles as first printed.
    std::vector<QStringList> rows;
    QHash<int, size_t> rowOfBand;
    int titlesLeft = int(titleOf.size());
    for (const PreparedPage& page : report.pages) {
        for (const ExportBlock& b : exportBlocks(page)) {
            const QString name = b.objectName.toLower();
            if (titlesLeft > 0) {
                const auto t = titleOf.constFind(name);
                if (t != titleOf.constEnd() && columns[size_t(*t)].title.isNull() && b.hasText()) {
                    columns[size_t(*t)].title = b.paragraphs().join(QLatin1Char(' '));
                    --titlesLeft;
                }
            }
            const auto c = columnOf.constFind(name);
            if (c == columnOf.constEnd() || b.band < 0)
                continue;
            auto r = rowOfBand.constFind(b.band);
            size_t row;
            if (r == rowOfBand.constEnd()) {
                row = rows.size();
                rowOfBand.insert(b.band, row);
                rows.emplace_back();
                rows.back().reserve(int(columns.size()));
                for (size_t i = 0; i < columns.size(); ++i)
                    rows.back() << QString();
            } else {
                row = *r;
            }
            // A row split over two pages goes on where it stopped.
            QString& cell = rows[row][*c];
            const QString text = b.paragraphs().join(QLatin1Char('\n'));
            cell = cell.isEmpty() ? text : cell + QLatin1Char('\n') + text;
        }
        if (steps && !steps->step())
            return std::nullopt;
    }

    const bool titled = std::any_of(columns.begin(), columns.end(), [](const Column& c) { return !c.title.isEmpty(); });
    // About seven pixels to a character of the table's font; wide enough for a date and its time.
    std::vector<qreal> widths;
    for (const Column& c : columns)
        widths.push_back(qMax<qreal>(16, c.geometry.width() / 7));
    // The lines a text takes in its column, for the row's height: a line holds about as many letters as the
    // column is wide in characters, less what wrapping at word ends leaves empty. A row a little too tall
    // is better than one that hides its last line.
    auto linesOf = [&widths](size_t column, const QString& text) {
        int lines = 0;
        for (const QString& paragraph : text.split(QLatin1Char('\n')))
            lines += qMax(1, int(std::ceil(paragraph.size() / qMax<qreal>(1, widths[column] * 0.85))));
        return lines;
    };
    auto setHeight = [&](int row, const QStringList& texts) {
        int lines = 1;
        for (int i = 0; i < texts.size(); ++i)
            lines = qMax(lines, linesOf(size_t(i), texts[i]));
        if (lines > 1)
            book.setRowHeight(sheet, row, lines * 12.75);
    };
    auto startSheet = [&] {
        QStringList titles;
        for (size_t i = 0; i < columns.size(); ++i) {
            book.setColumnWidth(sheet, int(i), widths[i]);
            titles << columns[i].title;
            if (titled)
                book.setText(sheet, 0, int(i), columns[i].title, XlsWorkbook::Style::Title);
        }
        if (titled)
            setHeight(0, titles);
    };
    startSheet();
    int row = titled ? 1 : 0;
    const int pages = int(report.pages.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        const QStringList& cells = rows[r];
        if (row >= XlsWorkbook::MaxRows) {
            sheet = book.addSheet(QStringLiteral("Лист%1").arg(book.sheetCount() + 1));
            startSheet();
            row = titled ? 1 : 0;
        }
        for (int i = 0; i < cells.size(); ++i)
            writeCell(book, sheet, row, i, cells[i]);
        setHeight(row, cells);
        ++row;
        // The second half of the steps: the rows written, in proportion.
        if (steps && !steps->reach(pages + int(qint64(r + 1) * pages / qint64(rows.size()))))
            return std::nullopt;
    }
    return book;
}

} // namespace

XlsWorkbook xlsWorkbook(const PreparedReport& report, const Template* reportTemplate, const QString& dataBand)
{
    return *workbook(report, reportTemplate, dataBand, nullptr);
}

bool exportXls(const PreparedReport& report, const Template* reportTemplate, const QString& dataBand,
               const QString& path, QString* error, const Progress& progress)
{
    ExportProgress steps(progress, 2 * int(report.pages.size()));
    std::optional<XlsWorkbook> book;
    if (steps.begin())
        book = workbook(report, reportTemplate, dataBand, &steps);
    if (!book || !steps.finish()) {
        if (error)
            *error = ExportProgress::stoppedMessage(path);
        return false;
    }
    return book->save(path, error);
}

} // namespace Reports
