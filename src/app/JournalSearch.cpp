/*
 * Finds the next journal cell matching a pattern, going once round the rows from a given row in
 * either direction. find builds one ColumnMatcher per searched journal column the set has, tests
 * each row's columns in journal column order and reports the first hit. Each matcher picks its
 * test by column kind and caches what repeats: a result per pooled text, a result per state code,
 * and for dates a key span parsed once from the pattern. Matchers hold references to the set and
 * the options, so they live only within one find call.
 */
#include "JournalSearch.h"

#include "JournalColumns.h"
#include "db/Column.h"
#include "db/ResultSet.h"

#include <QHash>
#include <QLocale>

#include <memory>
#include <vector>

namespace {

// The widths of the date-key spans a date pattern names; a span includes its start and excludes
// its end.
constexpr qint64 MsPerMinute = 60000;
constexpr qint64 MsPerDay = 86400000;

// The span of date keys a pattern names: the whole day, or one minute when it gives a time.
bool datePatternSpan(const QString& pattern, qint64* from, qint64* to)
{
    // Trimmed so surrounding spaces do not stop the pattern from parsing.
    const QString p = pattern.trimmed();
    const QLocale locale;
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    // Tried in this order, the locale's short date first; the first format that parses wins.
    const QString dateFormats[]
        = { shortDate, QStringLiteral("dd.MM.yyyy"), QStringLiteral("d.M.yyyy"), QStringLiteral("yyyy-MM-dd") };
    for (const QString& f : dateFormats) {
        // Each date format is tried with a time first and then alone.
        for (const QString& timeFormat :
             { QStringLiteral(" HH:mm"), QStringLiteral(" H:mm"), QStringLiteral(" HH:mm:ss") }) {
            const QDateTime dt = locale.toDateTime(p, f + timeFormat);
            if (dt.isValid()) {
                QDateTime minute = dt;
                // Seconds are dropped: "01.02.2024 10:30:45" names the minute from 10:30 up to
                // 10:31.
                minute.setTime(QTime(dt.time().hour(), dt.time().minute()));
                *from = DateKey::fromDateTime(minute);
                *to = *from + MsPerMinute;
                return true;
            }
        }
        const QDate d = locale.toDate(p, f);
        if (d.isValid()) {
            *from = DateKey::fromDateTime(d.startOfDay());
            *to = *from + MsPerDay;
            return true;
        }
    }
    // On failure from and to are left unchanged; the caller then matches no date cell.
    return false;
}

// Tests the cells of one journal column.
class ColumnMatcher
{
public:
    ColumnMatcher(const ResultSet& set, int journalColumn, int setColumn, const SearchOptions& o)
        : m_set(set)
        , m_journalColumn(journalColumn)
        , m_setColumn(setColumn)
        , m_kind(Journal::columns().at(journalColumn).kind)
        , m_o(o)
        , m_cs(o.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive)
    {
        // For pooled text columns, each pool index gets a cached result: -1 not yet tested, 0 no
        // match, 1 match, so each distinct text is compared once per search.
        m_pool = m_kind == Journal::Kind::Text ? set.textPool(setColumn) : nullptr;
        if (m_pool)
            m_poolMatches.assign(size_t(m_pool->size()), -1);
        m_storedAsDate = set.column(setColumn).kind == ColumnKind::DateTime;
        if (m_kind == Journal::Kind::DateTime) {
            // With displayedText the date is compared as its shown text; otherwise the pattern
            // must parse as a date and the cell's key must fall inside its span.
            if (o.displayedText)
                m_dateText = std::make_unique<Journal::DateTimeText>();
            else
                m_hasSpan = datePatternSpan(o.pattern, &m_spanFrom, &m_spanTo);
        }
    }

    int journalColumn() const { return m_journalColumn; }

    bool test(int row)
    {
        switch (m_kind) {
        case Journal::Kind::Text:
            if (m_pool)
                return testPooled(m_set.textIndex(row, m_setColumn));
            return textMatches(m_set.value(row, m_setColumn).toString());
        case Journal::Kind::DateTime: {
            const qint64 key = m_storedAsDate ? m_set.dateKey(row, m_setColumn)
                                              : DateKey::fromDateTime(m_set.value(row, m_setColumn).toDateTime());
            // A null date never matches.
            if (key == DateKey::Null)
                return false;
            if (m_dateText)
                return textMatches(m_dateText->fromKey(key));
            // When the pattern named no date, no date cell matches.
            return m_hasSpan && key >= m_spanFrom && key < m_spanTo;
        }
        case Journal::Kind::Number: {
            const QVariant v = m_set.value(row, m_setColumn);
            // Numbers are compared as their QVariant text; a null number never matches.
            return !v.isNull() && textMatches(v.toString());
        }
        case Journal::Kind::State: {
            const QVariant v = m_set.value(row, m_setColumn);
            if (v.isNull())
                return false;
            const qint64 code = v.toLongLong();
            // Results are cached per state code, tested against the shown word or against the
            // code's digits.
            auto it = m_codeMatches.constFind(code);
            if (it == m_codeMatches.constEnd())
                it = m_codeMatches.insert(
                    code, textMatches(m_o.displayedText ? Journal::stateWord(v) : QString::number(code)));
            return *it;
        }
        }
        return false;
    }

private:
    bool textMatches(const QString& text) const { return JournalSearch::matches(text, m_o.pattern, m_o.match, m_cs); }

    bool testPooled(quint32 index)
    {
        // A null pool index is a null cell, which never matches.
        if (index == StringPool::Null)
            return false;
        // Rows posted since the search began may have added texts.
        if (index >= m_poolMatches.size())
            m_poolMatches.resize(size_t(m_pool->size()), -1);
        qint8& known = m_poolMatches[index];
        if (known < 0)
            known = textMatches(m_pool->at(index)) ? 1 : 0;
        return known == 1;
    }

    const ResultSet& m_set;
    int m_journalColumn;
    int m_setColumn;
    Journal::Kind m_kind;
    // Held by reference: the options must outlive the matcher.
    const SearchOptions& m_o;
    Qt::CaseSensitivity m_cs;
    const StringPool* m_pool = nullptr;
    std::vector<qint8> m_poolMatches;
    bool m_storedAsDate = false;
    std::unique_ptr<Journal::DateTimeText> m_dateText;
    bool m_hasSpan = false;
    qint64 m_spanFrom = 0;
    qint64 m_spanTo = 0;
    QHash<qint64, bool> m_codeMatches;
};

} // namespace

// Holds the set by reference, so the set must outlive this object.
JournalSearch::JournalSearch(const ResultSet& set)
    : m_set(set)
{
}

bool JournalSearch::matches(const QString& text, const QString& pattern, SearchOptions::Match match,
                            Qt::CaseSensitivity cs)
{
    // An empty pattern would match every cell with AnyPart or Beginning, but find returns no hit
    // for it before testing.
    switch (match) {
    case SearchOptions::Match::AnyPart:
        return text.contains(pattern, cs);
    case SearchOptions::Match::WholeCell:
        return text.compare(pattern, cs) == 0;
    case SearchOptions::Match::Beginning:
        return text.startsWith(pattern, cs);
    }
    return false;
}

SearchHit JournalSearch::find(const SearchOptions& options, int fromRow) const
{
    // A closed set is searched as an empty one.
    const int rows = m_set.isActive() ? m_set.rowCount() : 0;
    if (options.pattern.isEmpty() || rows == 0)
        return {};

    std::vector<std::unique_ptr<ColumnMatcher>> matchers;
    const auto& defs = Journal::columns();
    for (int c = 0; c < defs.size(); ++c) {
        // A negative column searches every journal column; otherwise only the chosen one.
        if (options.column >= 0 && options.column != c)
            continue;
        const int setColumn = m_set.columnIndex(defs.at(c).field);
        // Columns the set lacks are skipped; when none is left nothing can be found.
        if (setColumn >= 0)
            matchers.push_back(std::make_unique<ColumnMatcher>(m_set, c, setColumn, options));
    }
    if (matchers.empty())
        return {};

    // Returns the first matching journal column of the row in journal order, or -1.
    const auto testRow = [&](int row) -> int {
        for (auto& m : matchers) {
            if (m->test(row))
                return m->journalColumn();
        }
        return -1;
    };

    // fromRow is clamped to -1..rows-1; -1 starts at the first row in the search direction.
    if (fromRow >= rows)
        fromRow = rows - 1;
    if (fromRow < -1)
        fromRow = -1;
    // Once round the journal: from the row next to fromRow in the chosen direction to the end, then on
    // from the other end, finishing with fromRow itself, so a match on the current row is found too.
    const bool up = options.direction == SearchOptions::Direction::Up;
    const int step = up ? rows - 1 : 1; // -1 or +1, kept non-negative for the modulo
    // With 5 rows and fromRow 2, down tests rows 3, 4, 0, 1, 2 and up, where step is 4, tests 1,
    // 0, 4, 3, 2.
    int row = fromRow < 0 ? (up ? rows - 1 : 0) : (fromRow + step) % rows;
    // Exactly rows tests, so every row is tested once and the search always ends.
    for (int i = 0; i < rows; ++i, row = (row + step) % rows) {
        if (const int c = testRow(row); c >= 0)
            return { row, c };
    }
    // No hit gives a default-made SearchHit.
    return {};
}
