#pragma once

#include <QString>

class ResultSet;

struct SearchOptions
{
    enum class Match { AnyPart, WholeCell, Beginning };
    enum class Direction { Up, Down, All };

    QString pattern;
    int column = -1; // a Journal::Column, or -1 for every journal column
    Match match = Match::AnyPart;
    Direction direction = Direction::Down;
    bool caseSensitive = false;
    // Match the text the grid shows (dates as "ddddd HH:MM", states as words). Otherwise a cell's own
    // value: numbers and state codes as digits, texts as they are, and a date cell matches when the
    // pattern reads as a date (the whole day) or a date and time (that minute), whatever the match mode.
    bool displayedText = true;
};

struct SearchHit
{
    int row = -1;
    int column = -1; // Journal::Column of the first matching cell in the row
    bool found() const { return row >= 0; }
};

// Finds rows of the journal set. Works on the loaded rows in their current order: each distinct text of
// a text column is tested once, and dates are formatted only when their column is searched by the text
// the grid shows, so a search over a long journal stays quick.
class JournalSearch
{
public:
    explicit JournalSearch(const ResultSet& set);

    // Goes once round the journal from fromRow: Down and All from the row after it to the last row, then
    // from the first row; Up from the row before it to the first row, then from the last row. Either way
    // fromRow itself comes last, so nothing is found only when no row matches. fromRow -1 starts at the
    // first row (the last row for Up).
    SearchHit find(const SearchOptions& options, int fromRow) const;

    // Whether text matches the pattern in the given mode.
    static bool matches(const QString& text, const QString& pattern, SearchOptions::Match match,
                        Qt::CaseSensitivity cs);

private:
    const ResultSet& m_set;
};
