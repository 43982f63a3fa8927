#include "TextLayout.h"

#include "layout/PreparedReport.h"

#include <QTextLayout>

namespace Reports::LayoutInternal {

namespace {

QColor htmlColor(const QString& tag)
{
    const int at = tag.indexOf(QLatin1String("color"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return QColor();
    const int eq = tag.indexOf(QLatin1Char('='), at);
    if (eq < 0)
        return QColor();
    QString v = tag.mid(eq + 1).trimmed();
    if (v.startsWith(QLatin1Char('"')) || v.startsWith(QLatin1Char('\''))) {
        const int end = v.indexOf(v[0], 1);
        v = v.mid(1, end < 0 ? -1 : end - 1);
    } else {
        v = v.section(QLatin1Char(' '), 0, 0);
    }
    return QColor(v.trimmed());
}

} // namespace

void parseHtml(const QString& in, const FontSpec& base, QString* plain, std::vector<StyledRun>* runs)
{
    int bold = 0, italic = 0, underline = 0, strike = 0;
    std::vector<QColor> colors;
    auto current = [&]() {
        FontSpec f = base;
        if (bold > 0)
            f.style |= FontSpec::Bold;
        if (italic > 0)
            f.style |= FontSpec::Italic;
        if (underline > 0)
            f.style |= FontSpec::Underline;
        if (strike > 0)
            f.style |= FontSpec::StrikeOut;
        if (!colors.empty())
            f.color = colors.back();
        return f;
    };
    auto append = [&](const QString& text) {
        if (text.isEmpty())
            return;
        const FontSpec f = current();
        if (!runs->empty() && runs->back().font == f && runs->back().start + runs->back().length == plain->size()) {
            runs->back().length += int(text.size());
        } else {
            runs->push_back({ int(plain->size()), int(text.size()), f });
        }
        *plain += text;
    };
    const int n = int(in.size());
    for (int i = 0; i < n;) {
        const QChar c = in[i];
        if (c == QLatin1Char('<')) {
            const int end = in.indexOf(QLatin1Char('>'), i + 1);
            if (end > i) {
                const QString tag = in.mid(i + 1, end - i - 1).trimmed();
                const QString name = tag.section(QLatin1Char(' '), 0, 0).toLower();
                bool known = true;
                auto step
                    = [&](int& counter) { counter += name.startsWith(QLatin1Char('/')) ? (counter > 0 ? -1 : 0) : 1; };
                if (name == QLatin1String("b") || name == QLatin1String("/b") || name == QLatin1String("strong")
                    || name == QLatin1String("/strong"))
                    step(bold);
                else if (name == QLatin1String("i") || name == QLatin1String("/i") || name == QLatin1String("em")
                         || name == QLatin1String("/em"))
                    step(italic);
                else if (name == QLatin1String("u") || name == QLatin1String("/u"))
                    step(underline);
                else if (name == QLatin1String("s") || name == QLatin1String("/s") || name == QLatin1String("strike")
                         || name == QLatin1String("/strike"))
                    step(strike);
                else if (name == QLatin1String("sub") || name == QLatin1String("/sub") || name == QLatin1String("sup")
                         || name == QLatin1String("/sup"))
                    ; // printed on the line
                else if (name == QLatin1String("br") || name == QLatin1String("br/"))
                    append(QStringLiteral("\n"));
                else if (name == QLatin1String("font"))
                    colors.push_back(htmlColor(tag).isValid() ? htmlColor(tag) : current().color);
                else if (name == QLatin1String("/font")) {
                    if (!colors.empty())
                        colors.pop_back();
                } else
                    known = false;
                if (known) {
                    i = end + 1;
                    continue;
                }
            }
        } else if (c == QLatin1Char('&')) {
            const int end = in.indexOf(QLatin1Char(';'), i + 1);
            if (end > i && end - i <= 8) {
                const QString entity = in.mid(i + 1, end - i - 1).toLower();
                QString value;
                if (entity == QLatin1String("amp"))
                    value = QStringLiteral("&");
                else if (entity == QLatin1String("lt"))
                    value = QStringLiteral("<");
                else if (entity == QLatin1String("gt"))
                    value = QStringLiteral(">");
                else if (entity == QLatin1String("quot"))
                    value = QStringLiteral("\"");
                else if (entity == QLatin1String("nbsp"))
                    value = QString(QChar(0x00A0));
                else if (entity.startsWith(QLatin1Char('#'))) {
                    bool ok;
                    const uint code = entity.mid(1).toUInt(&ok);
                    if (ok && code > 0 && code < 0xFFFF)
                        value = QString(QChar(char16_t(code)));
                }
                if (!value.isEmpty()) {
                    append(value);
                    i = end + 1;
                    continue;
                }
            }
        }
        int j = i + 1;
        while (j < n && in[j] != QLatin1Char('<') && in[j] != QLatin1Char('&'))
            ++j;
        append(in.mid(i, j - i));
        i = j;
    }
}

const FontCache::Entry& FontCache::get(const FontSpec& spec)
{
    // Asked for once per text: a key made of the parts themselves, no text built.
    const Key key{ spec.name, spec.pixelSize, spec.style };
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        const QFont font = toQFont(spec);
        QTextLayout probe(QStringLiteral("X"), font);
        probe.beginLayout();
        QTextLine line = probe.createLine();
        line.setLineWidth(1e6); // a line has its height only once laid out
        const qreal height = line.height();
        probe.endLayout();
        it = m_entries.insert(key, Entry{ font, QFontMetricsF(font), height, {}, m_work.get() });
    }
    return it.value();
}

namespace {

QString trimmedRight(const QString& s)
{
    int n = int(s.size());
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

// Dashes after which a word may go on to the next line ("р-н", "Санкт-Петербург").
bool breaksAfter(QChar c)
{
    return c == QLatin1Char('-') || c.unicode() == 0x2013 || c.unicode() == 0x2014;
}

// True when the places a paragraph may break are its blanks and the dashes inside its words: letters and
// digits of the Latin, Greek and Cyrillic scripts, Latin-1 signs and punctuation that offers no break of its
// own. Tabs, soft hyphens, bars and other scripts follow rules of their own and go to the full text layout.
bool breaksSimply(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x0530 && c.isLetterOrNumber())
            continue;
        if ((u >= 0x20 && u < 0x7F && u != u'|') || (u >= 0xA0 && u <= 0xFF && u != 0xAD))
            continue;
        switch (u) {
        case 0x2013: // en and em dash
        case 0x2014:
        case 0x2018: // quotation marks
        case 0x2019:
        case 0x201C:
        case 0x201D:
        case 0x201E:
        case 0x2026: // ellipsis
        case 0x2116: // numero sign
            continue;
        default:
            return false;
        }
    }
    return true;
}

// A word longer than this many characters is measured letter by letter and, when wider than the line, cut
// into lines here, as is any word too wide for its line in a paragraph longer than LongParagraph: the full
// text layout takes time growing with the square of the text's length to cut such words (a page-long code,
// a text pasted without blanks). In shorter paragraphs words too wide for the line go to the full layout,
// which cuts them as it cuts any text.
constexpr int LongWord = 256;
constexpr int LongParagraph = 4096;

// A paragraph of one style that breaks simply, wrapped from the widths of its words: a list repeats the same
// words (streets, names, grounds) on thousands of rows, and the font cache measures each once for the whole
// report. A word with a dash inside is measured in pieces, each a place to break. False, with nothing added,
// when a piece alone is wider than the line: the full layout cuts such a word.
bool wrapSimply(const QString& paragraph, const FontCache::Entry& f, const FontSpec& font, qreal lineSpacing,
                qreal width, TextBlock& block)
{
    struct Word
    {
        int start;
        int end;
        int blanksBefore;
        qreal width;
        bool cut = false; // a piece of a long word: it stands alone on its line even when wider
    };
    std::vector<Word> words;
    const int n = int(paragraph.size());
    int blanks = 0;
    const qreal blank = f.advance(QStringLiteral(" "));
    const qreal fits = width - 0.01;
    QHash<char16_t, qreal> letters;
    auto letter = [&](QChar c) {
        auto known = letters.find(c.unicode());
        if (known == letters.end())
            known = letters.insert(c.unicode(), f.advance(QString(c)));
        return known.value();
    };
    for (int i = 0; i < n;) {
        if (paragraph[i] == QLatin1Char(' ')) {
            ++blanks;
            ++i;
            continue;
        }
        int j = i;
        while (j < n && paragraph[j] != QLatin1Char(' ')) {
            const QChar c = paragraph[j++];
            // A dash between a letter or digit and a letter; a dash before a number stays with it.
            if (breaksAfter(c) && j - 1 > i && j < n && paragraph[j].isLetter())
                break;
        }
        // A word too wide for its line is cut here from its letters' widths when it is long, or when its
        // paragraph is: the full layout is left only texts it cuts in little time.
        const bool longWord = j - i > LongWord;
        qreal wordWidth = 0;
        if (longWord) {
            for (int k = i; k < j; ++k)
                wordWidth += letter(paragraph[k]);
        } else {
            wordWidth = f.advance(paragraph.mid(i, j - i));
        }
        const qreal room = fits - (words.empty() ? blanks * blank : 0);
        if (wordWidth > room && (longWord || n > LongParagraph)) {
            // Pieces each as wide as a line can hold; the first after the paragraph's leading blanks.
            qreal pieceRoom = words.empty() ? room : fits;
            int from = i;
            qreal used = 0;
            for (int k = i; k < j; ++k) {
                const qreal w = letter(paragraph[k]);
                if (k > from && used + w > pieceRoom) {
                    words.push_back({ from, k, from == i ? blanks : 0, used, true });
                    from = k;
                    used = 0;
                    pieceRoom = fits;
                }
                used += w;
            }
            words.push_back({ from, j, from == i ? blanks : 0, used, true });
            blanks = 0;
            i = j;
            continue;
        }
        if (longWord) // it fits: measured whole, as the full layout would
            wordWidth = f.advance(paragraph.mid(i, j - i));
        words.push_back({ i, j, blanks, wordWidth });
        blanks = 0;
        i = j;
    }
    if (words.empty())
        return false;
    // The first line keeps the paragraph's leading blanks; a wrapped line starts at its first word.
    if (!words.front().cut && words.front().blanksBefore * blank + words.front().width > fits)
        return false;
    for (size_t k = 1; k < words.size(); ++k)
        if (!words[k].cut && words[k].width > fits)
            return false;

    const size_t firstLine = block.lines.size();
    for (size_t i = 0; i < words.size();) {
        const bool first = i == 0;
        qreal used = (first ? words[i].blanksBefore * blank : 0) + words[i].width;
        size_t j = i + 1;
        for (; j < words.size(); ++j) {
            const qreal next = used + words[j].blanksBefore * blank + words[j].width;
            if (next > fits)
                break;
            used = next;
        }
        const int from = first ? 0 : words[i].start;
        TextLine tl;
        tl.top = block.height;
        tl.height = f.lineHeight + lineSpacing;
        tl.width = used;
        tl.justify = j < words.size();
        // A line that ends at a dash inside a word is joined to the next without a blank.
        tl.brokeInWord = j < words.size() && words[j].blanksBefore == 0;
        tl.spans.push_back({ paragraph.mid(from, words[j - 1].end - from), font, 0, used });
        block.height += tl.height;
        block.maxWidth = qMax(block.maxWidth, used);
        block.lines.push_back(std::move(tl));
        i = j;
    }
    Q_ASSERT(block.lines.size() > firstLine);
    return true;
}

} // namespace

TextBlock layoutText(const QString& plain, const std::vector<StyledRun>& runs, const ReportObject& o, qreal width,
                     FontCache& fonts)
{
    TextBlock block;
    if (plain.isEmpty())
        return block;
    QTextOption option;
    option.setWrapMode(o.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    const FontSpec baseFont = runs.empty() ? o.font : runs.front().font;
    int start = 0;
    const int n = int(plain.size());
    while (start <= n) {
        int end = start;
        while (end < n && plain[end] != QLatin1Char('\n') && plain[end] != QLatin1Char('\r'))
            ++end;
        const QString paragraph = plain.mid(start, end - start);
        auto nextParagraph = [&]() {
            return end
                + ((plain[end] == QLatin1Char('\r') && end + 1 < n && plain[end + 1] == QLatin1Char('\n')) ? 2 : 1);
        };

        // One style on one line: measured without a full text layout.
        const FontSpec* only = nullptr;
        for (const StyledRun& r : runs) {
            if (qMax(r.start, start) >= qMin(r.start + r.length, end))
                continue;
            only = only ? nullptr : &r.font;
            if (!only)
                break;
        }
        if (runs.size() <= 1 || only) {
            const FontSpec& font = only ? *only : baseFont;
            const FontCache::Entry& f = fonts.get(font);
            if (o.wordWrap && breaksSimply(paragraph) && wrapSimply(paragraph, f, font, o.lineSpacing, width, block)) {
                if (end >= n)
                    break;
                start = nextParagraph();
                continue;
            }
            const QString visible = trimmedRight(paragraph);
            const qreal advance = f.advance(visible);
            if (!o.wordWrap || advance <= width - 0.01) {
                TextLine tl;
                tl.top = block.height;
                tl.height = f.lineHeight + o.lineSpacing;
                tl.width = advance;
                if (!visible.isEmpty())
                    tl.spans.push_back({ visible, only ? *only : baseFont, 0, advance });
                block.height += tl.height;
                block.maxWidth = qMax(block.maxWidth, advance);
                block.lines.push_back(std::move(tl));
                if (end >= n)
                    break;
                start = nextParagraph();
                continue;
            }
        }

        fonts.laidOut(paragraph.size());
        QTextLayout layout(paragraph, fonts.get(baseFont).font);
        layout.setTextOption(option);
        QList<QTextLayout::FormatRange> formats;
        std::vector<StyledRun> local;
        for (const StyledRun& r : runs) {
            const int s = qMax(r.start, start), e = qMin(r.start + r.length, end);
            if (e <= s)
                continue;
            local.push_back({ s - start, e - s, r.font });
            QTextLayout::FormatRange range;
            range.start = s - start;
            range.length = e - s;
            range.format.setFont(fonts.get(r.font).font);
            formats.append(range);
        }
        if (local.empty())
            local.push_back({ 0, int(paragraph.size()), baseFont });
        layout.setFormats(formats);
        layout.beginLayout();
        std::vector<TextLine> lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            TextLine tl;
            tl.top = block.height;
            tl.height = line.height() + o.lineSpacing;
            tl.width = line.naturalTextWidth();
            const int ls = line.textStart(), le = ls + line.textLength();
            for (const StyledRun& r : local) {
                const int s = qMax(r.start, ls), e = qMin(r.start + r.length, le);
                if (e <= s)
                    continue;
                Span span;
                span.text = paragraph.mid(s, e - s);
                span.font = r.font;
                span.x = line.cursorToX(s);
                span.width = line.cursorToX(e) - span.x;
                tl.spans.push_back(span);
            }
            tl.brokeInWord = !(le > ls && paragraph[le - 1].isSpace());
            // Blanks where the line wrapped are not part of what is seen.
            while (!tl.spans.empty()) {
                QString& t = tl.spans.back().text;
                while (!t.isEmpty() && t.back().isSpace())
                    t.chop(1);
                if (!t.isEmpty())
                    break;
                tl.spans.pop_back();
            }
            tl.justify = true;
            block.height += tl.height;
            block.maxWidth = qMax(block.maxWidth, tl.width);
            lines.push_back(std::move(tl));
        }
        layout.endLayout();
        if (!lines.empty())
            lines.back().justify = false;
        for (TextLine& l : lines)
            block.lines.push_back(std::move(l));

        if (end >= n)
            break;
        start = nextParagraph();
    }
    return block;
}

} // namespace Reports::LayoutInternal
