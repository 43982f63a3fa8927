#pragma once

#include "template/Template.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

// Text: the HTML subset memos may use, and lines measured the same way for every target (screen, paper, PDF).
namespace Reports::LayoutInternal {

struct StyledRun
{
    int start;
    int length;
    FontSpec font;
};

// <b> <i> <u> <s> <strike> <sub> <sup> <font color> <br> and the common entities; anything else is text.
void parseHtml(const QString& in, const FontSpec& base, QString* plain, std::vector<StyledRun>* runs);

struct Span
{
    QString text;
    FontSpec font;
    qreal x = 0;
    qreal width = 0;
};

struct TextLine
{
    qreal top = 0;
    qreal height = 0;
    qreal width = 0;
    bool justify = false; // a wrapped line that is not the last of its paragraph
    bool brokeInWord = false; // it wrapped inside a word (after a dash, or a word too long for the line)
    std::vector<Span> spans;
};

struct TextBlock
{
    std::vector<TextLine> lines;
    qreal height = 0;
    qreal maxWidth = 0;
};

// Fonts and their measures, made once per report: most memos of a list hold one short line.
class FontCache
{
public:
    // The work done on texts, counted so that it can be seen to grow with the text and no faster: the
    // characters measured with the font's metrics, and the characters handed to the full text layout.
    struct Work
    {
        qint64 measured = 0;
        qint64 laidOut = 0;
    };

    struct Entry
    {
        QFont font;
        QFontMetricsF metrics;
        qreal lineHeight; // what a laid-out line of this font measures
        // Widths of texts already measured: a list repeats its conclusions, workers and titles on every row.
        mutable QHash<QString, qreal> advances;
        Work* work; // the cache's

        qreal advance(const QString& text) const
        {
            const auto known = advances.constFind(text);
            if (known != advances.constEnd())
                return *known;
            work->measured += text.size();
            const qreal width = metrics.horizontalAdvance(text);
            if (advances.size() < MaxRemembered)
                advances.insert(text, width);
            return width;
        }
    };
    static constexpr qsizetype MaxRemembered = 50000;

    const Entry& get(const FontSpec& spec);
    const Work& work() const { return *m_work; }
    void laidOut(qsizetype characters) { m_work->laidOut += characters; }

private:
    std::unique_ptr<Work> m_work = std::make_unique<Work>(); // stays where it is when the cache is moved
    struct Key
    {
        QString name;
        int pixelSize;
        int style;
        bool operator==(const Key& o) const { return pixelSize == o.pixelSize && style == o.style && name == o.name; }
    };
    friend size_t qHash(const Key& k, size_t seed = 0) noexcept
    {
        return qHashMulti(seed, k.name, k.pixelSize, k.style);
    }
    QHash<Key, Entry> m_entries;
};

// A memo's text laid out in lines no wider than width: its paragraphs wrapped (when the memo wraps) where
// the text layout would wrap them, each line with its styled pieces at their places.
TextBlock layoutText(const QString& plain, const std::vector<StyledRun>& runs, const ReportObject& o, qreal width,
                     FontCache& fonts);

} // namespace Reports::LayoutInternal
