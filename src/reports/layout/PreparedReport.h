#pragma once

#include "template/Template.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <iterator>
#include <memory>
#include <vector>

// A laid-out report: pages of positioned drawing primitives, ready for any painter. Coordinates are pixels
// at 96 dpi from the sheet's top-left corner (1 px = 25.4/96 mm), whatever the target.
namespace Reports {

// The Qt font for a template font: the pixel size is the designer's, hinting is off so that a line measures
// the same on the screen, on paper and in PDF. Unknown families are left to the system's font matching
// (Arial and Times New Roman find their metric twins where those are installed).
QFont toQFont(const FontSpec& font);

struct PreparedItem
{
    enum class Kind { Text, Line, Rect, RoundRect, Ellipse, Polygon, Image };

    Kind kind = Kind::Text;
    QString objectName; // the template object that made it
    int band = -1; // the printing of a band that made it, counted through the report; -1 on the page itself
    // What the sheet prints with itself rather than with the report's text: its header (the page and
    // column headers, headers printed again on a new sheet, objects lying on the page) or its footer. A
    // document without sheets (RTF) leaves them out past the first sheet's header.
    enum class Running : quint8 { No, SheetHeader, SheetFooter };
    Running running = Running::No;
    QRectF rect; // Text: the line's box; shapes and images: their bounds

    // Text: one line (or one styled piece of a line). With rotation the rect is in a frame turned
    // counter-clockwise by rotation degrees about origin.
    QString text;
    FontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool justify = false;
    // Whether the line was broken here to fit, its paragraph going on in the next line: at a blank (which
    // is dropped) or inside a word.
    enum Wrap : quint8 { NotWrapped, WrappedAtBlank, WrappedInWord };
    quint8 wrap = NotWrapped;
    int rotation = 0;
    QPointF origin;
    QRectF clip; // cut to this box on the sheet; empty: no cut

    // Lines and shapes: no pen when penColor is invalid, no fill when fill is invalid.
    QColor penColor;
    qreal penWidth = 1;
    LineStyle penStyle = LineStyle::Solid;
    QColor fill;
    qreal radius = 0;
    QLineF line;
    QPolygonF polygon;

    QImage image;
    // Image: the same picture as outlines filled in black in a frame of outlineSize, mapped onto rect. Painters
    // (preview, printing, PDF) draw these instead of the image so that a barcode stays sharp at any resolution;
    // exports that place pictures take the image.
    QPainterPath outline;
    QSizeF outlineSize;
};

// Counts the prepared pages in memory, and the most there were at once since resetMost(): how a long report
// laid out and written a page at a time is told from one held whole.
class PageCount
{
public:
    PageCount() { raise(); }
    PageCount(const PageCount&) { raise(); }
    PageCount& operator=(const PageCount&) = default;
    ~PageCount();

    static int alive();
    static int most();
    static void resetMost();

private:
    static void raise();
};

struct PreparedPage
{
    qreal widthMm = 210;
    qreal heightMm = 297;
    std::vector<PreparedItem> items;
    PageCount counted;

    QSizeF size() const { return QSizeF(widthMm * PixelsPerMm, heightMm * PixelsPerMm); }
};

// The pages of a laid-out report. A short report keeps every page in memory, as a vector would. Once a
// report grows past spillAfter pages the store writes the pages it is not using to a temporary file of its
// own (readable by its owner only, removed with the last copy of the store) and reads a page back when it
// is asked for, so a journal of tens of thousands of sheets holds a few dozen of them in memory: the last
// tailPages (the layout still writes on those; they never leave memory) and the cachedPages read last.
//
// How long a page got from the store stays valid:
// - while every page is in memory (never more than spillAfter of them so far): until the store is changed
//   by clear() or resize(); growing does not move the pages;
// - once the store has spilled: until cachedPages other pages have been read or appended through this
//   store or a copy of it, or the store is changed. Whoever needs a page longer copies it.
// The last tailPages pages always stay valid until the store is changed.
//
// Copies share the pages (and the file) until one of them is changed; the store is used by one thread at a
// time.
class PageStore
{
public:
    struct Limits
    {
        int spillAfter = 64; // pages held in memory before any is written out
        int cachedPages = 16; // pages read back (or left behind the tail) kept in memory, the last used
        int tailPages = 4; // the last pages, never written out
    };
    // The limits new stores take (tests and benchmarks lower them); returns the ones there were.
    static Limits setLimits(const Limits& limits);
    static Limits limits();

    PageStore();
    PageStore(const PageStore&);
    PageStore(PageStore&&) noexcept;
    PageStore& operator=(const PageStore&);
    PageStore& operator=(PageStore&&) noexcept;
    ~PageStore();

    size_t size() const;
    bool empty() const { return size() == 0; }
    const PreparedPage& operator[](size_t i) const;
    const PreparedPage& at(size_t i) const; // throws std::out_of_range past the end
    const PreparedPage& front() const { return (*this)[0]; }
    const PreparedPage& back() const { return (*this)[size() - 1]; }
    PreparedPage& back(); // the last page: always in memory
    // A page to change in place; a page on file is read back and written again once it leaves memory.
    PreparedPage& edit(size_t i);

    void push_back(PreparedPage&& page);
    void push_back(const PreparedPage& page);
    PreparedPage& emplace_back();
    void clear();
    void resize(size_t n);

    // Whether some page has been written out.
    bool spilled() const;
    // The size of page i as PreparedPage::size() gives it, without reading a page on file back.
    QSizeF sheetSize(size_t i) const;

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = PreparedPage;
        using difference_type = std::ptrdiff_t;
        using pointer = const PreparedPage*;
        using reference = const PreparedPage&;

        const_iterator(const PageStore* store, size_t i)
            : m_store(store)
            , m_i(i)
        {
        }
        reference operator*() const { return (*m_store)[m_i]; }
        pointer operator->() const { return &(*m_store)[m_i]; }
        const_iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++m_i;
            return was;
        }
        bool operator==(const const_iterator& o) const { return m_store == o.m_store && m_i == o.m_i; }
        bool operator!=(const const_iterator& o) const { return !(*this == o); }

    private:
        const PageStore* m_store;
        size_t m_i;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    struct Impl;
    void detach();

    std::shared_ptr<Impl> m_d;
};

// A page in the compact form the store writes: every field of every item, read back equal.
QByteArray serializePage(const PreparedPage& page);
PreparedPage deserializePage(const QByteArray& bytes);

struct PreparedReport
{
    QString title; // preview caption, print job name, document title of exported files
    PageStore pages;
    // Expression failures while building (each once): the memos show a marker in their place.
    QStringList errors;
};

} // namespace Reports
