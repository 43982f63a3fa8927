/*
 * Holds a report's prepared pages and moves them between memory and a temporary file. A
 * process-wide counter tracks how many pages exist and the most there have been. serializePage and
 * deserializePage write and read a page as a QDataStream byte array, in a fixed field order.
 * PageStore copies share one Impl until a change detaches them. Inside it the newest tailPages
 * pages always stay in memory and older ones are kept in least-used order. Once the store has held
 * more than spillAfter pages, pages beyond cachedPages are written out and read back on access.
 */
#include "PreparedReport.h"

#include <QDataStream>
#include <QDir>
#include <QTemporaryFile>
#include <QtDebug>

#include <atomic>
#include <list>
#include <stdexcept>

namespace Reports {

namespace {

std::atomic<int> pagesAlive{ 0 };
std::atomic<int> mostPagesAlive{ 0 };

} // namespace

void PageCount::raise()
{
    const int now = ++pagesAlive;
    int most = mostPagesAlive.load();
    // On a failed exchange, most is reloaded and the loop retries; it ends once most is at least
    // now, so concurrent raises never lower the high mark.
    while (now > most && !mostPagesAlive.compare_exchange_weak(most, now)) { }
}

PageCount::~PageCount()
{
    --pagesAlive;
}

int PageCount::alive()
{
    return pagesAlive.load();
}

int PageCount::most()
{
    return mostPagesAlive.load();
}

void PageCount::resetMost()
{
    // Sets the high mark to the pages alive now, not to zero.
    mostPagesAlive.store(pagesAlive.load());
}

namespace {

// Read only when a PageStore is built; stores already made keep the limits they were given.
PageStore::Limits storeLimits;

void writeImage(QDataStream& s, const QImage& image)
{
    // Raw pixels rather than the stream's PNG: the picture comes back in the same format, byte for byte.
    s << !image.isNull();
    if (image.isNull())
        return;
    // The header comes before the pixel rows and must be read back in the same order by readImage.
    s << qint32(image.format()) << qint32(image.width()) << qint32(image.height()) << image.colorTable()
      << qint32(image.dotsPerMeterX()) << qint32(image.dotsPerMeterY()) << image.devicePixelRatio();
    // Only the bytes a row uses are written, without the padding of each scan line, e.g. 10 pixels
    // at depth 1 give 2 bytes.
    const int lineBytes = (image.width() * image.depth() + 7) / 8;
    for (int y = 0; y < image.height(); ++y)
        s.writeRawData(reinterpret_cast<const char*>(image.constScanLine(y)), lineBytes);
}

QImage readImage(QDataStream& s)
{
    bool present = false;
    s >> present;
    if (!present)
        return QImage();
    qint32 format = 0, width = 0, height = 0, dpmX = 0, dpmY = 0;
    QList<QRgb> colors;
    qreal ratio = 1;
    s >> format >> width >> height >> colors >> dpmX >> dpmY >> ratio;
    // A format or size that cannot be made returns a null picture.
    QImage image(width, height, QImage::Format(format));
    if (image.isNull())
        return QImage();
    image.setColorTable(colors);
    image.setDotsPerMeterX(dpmX);
    image.setDotsPerMeterY(dpmY);
    image.setDevicePixelRatio(ratio);
    const int lineBytes = (image.width() * image.depth() + 7) / 8;
    for (int y = 0; y < height; ++y)
        s.readRawData(reinterpret_cast<char*>(image.scanLine(y)), lineBytes);
    return image;
}

} // namespace

QByteArray serializePage(const PreparedPage& page)
{
    // E.g. 100 items reserve 32064 bytes.
    QByteArray bytes;
    // Room for a typical line of text an item, so that the stream does not grow the array at every field.
    bytes.reserve(qsizetype(page.items.size()) * 320 + 64);
    QDataStream s(&bytes, QIODevice::WriteOnly);
    // The same stream version on both sides keeps the encoding of Qt types identical between
    // writing and reading.
    s.setVersion(QDataStream::Qt_6_0);
    s << page.widthMm << page.heightMm << quint32(page.items.size());
    for (const PreparedItem& i : page.items) {
        // Enums and ints go out as fixed-width numbers, and deserializePage reads the same widths
        // in the same order; any field added here must be added there in the same place.
        s << quint8(i.kind) << i.objectName << qint32(i.band) << quint8(i.running) << i.rect << i.text;
        s << i.font.name << qint32(i.font.pixelSize) << qint32(i.font.style) << i.font.color << qint32(i.font.charset);
        s << quint32(i.alignment) << i.justify << i.wrap << qint32(i.rotation) << i.origin << i.clip;
        s << i.penColor << i.penWidth << quint8(i.penStyle) << i.fill << i.radius << i.line << i.polygon;
        writeImage(s, i.image);
        s << i.outline << i.outlineSize;
    }
    return bytes;
}

PreparedPage deserializePage(const QByteArray& bytes)
{
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_0);
    PreparedPage page;
    quint32 count = 0;
    s >> page.widthMm >> page.heightMm >> count;
    // Every item is made first, then filled in place; enums are read into integers of the written
    // width and cast after.
    page.items.resize(count);
    for (PreparedItem& i : page.items) {
        quint8 kind = 0, running = 0, penStyle = 0;
        qint32 band = 0, pixelSize = 0, style = 0, charset = 0, rotation = 0;
        quint32 alignment = 0;
        s >> kind >> i.objectName >> band >> running >> i.rect >> i.text;
        s >> i.font.name >> pixelSize >> style >> i.font.color >> charset;
        s >> alignment >> i.justify >> i.wrap >> rotation >> i.origin >> i.clip;
        s >> i.penColor >> i.penWidth >> penStyle >> i.fill >> i.radius >> i.line >> i.polygon;
        i.image = readImage(s);
        s >> i.outline >> i.outlineSize;
        i.kind = PreparedItem::Kind(kind);
        i.band = band;
        i.running = PreparedItem::Running(running);
        i.font.pixelSize = pixelSize;
        i.font.style = style;
        i.font.charset = charset;
        i.alignment = Qt::Alignment(int(alignment));
        i.rotation = rotation;
        i.penStyle = LineStyle(penStyle);
    }
    return page;
}

struct PageStore::Impl
{
    struct Entry
    {
        std::unique_ptr<PreparedPage> page; // null while the page is only on file
        qint64 offset = -1; // where it lies in the file; -1: never written
        qint64 length = 0;
        // A rewrite that fits in room reuses offset; a larger one is appended at the file's end,
        // e.g. 5000 bytes first, then 4800 in place, then 6000 at a new offset.
        qint64 room = 0; // the bytes it may take there when written again
        bool dirty = true; // changed since written
        QSizeF sheetMm; // the page's size when it was last written out
        bool cached = false; // in lru
        std::list<size_t>::iterator lru;
    };

    explicit Impl(const Limits& l)
        : limits(l)
    {
        // At least one tail page and one cached page, and spilling never starts before the tail is
        // full.
        limits.tailPages = qMax(1, limits.tailPages);
        limits.cachedPages = qMax(1, limits.cachedPages);
        limits.spillAfter = qMax(limits.tailPages, limits.spillAfter);
    }

    Limits limits;
    std::vector<Entry> entries;
    std::list<size_t> lru; // pages in memory behind the tail, the last used first
    std::unique_ptr<QTemporaryFile> file;
    bool spilling = false; // the store has once held more than spillAfter pages
    bool noFile = false; // the temporary file could not be made: everything stays in memory

    // The last tailPages entries, e.g. with 10 pages and a tail of 3, indices 7 to 9.
    bool inTail(size_t i) const { return i + size_t(limits.tailPages) >= entries.size(); }

    // A cached page moves to the front; a page not in the lru joins it only when it is behind the
    // tail, so tail pages are never evicted.
    void touch(size_t i)
    {
        Entry& entry = entries[i];
        if (entry.cached)
            lru.splice(lru.begin(), lru, entry.lru);
        else if (!inTail(i)) {
            lru.push_front(i);
            entry.lru = lru.begin();
            entry.cached = true;
        }
    }

    bool openFile()
    {
        if (file)
            return true;
        // After one failure the file is not tried again and every page stays in memory.
        if (noFile)
            return false;
        // Made readable and writable by its owner alone; on Linux it has no name in the folder at all.
        auto f = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/zelkavo-pages-XXXXXX"));
        if (!f->open()) {
            qWarning("The report's pages stay in memory: no temporary file (%s).", qPrintable(f->errorString()));
            noFile = true;
            return false;
        }
        file = std::move(f);
        return true;
    }

    // Writes the page out (when changed since) and lets it go from memory.
    bool evict(size_t i)
    {
        Entry& entry = entries[i];
        if (entry.dirty) {
            // A clean page is only dropped, since its bytes in the file are current.
            if (!openFile())
                return false;
            const QByteArray bytes = serializePage(*entry.page);
            if (entry.offset < 0 || bytes.size() > entry.room) {
                entry.offset = file->size();
                entry.room = bytes.size();
            }
            if (!file->seek(entry.offset) || file->write(bytes) != bytes.size()) {
                qWarning("The report's pages stay in memory: %s", qPrintable(file->errorString()));
                // On a failed write the page stays in memory and no later eviction tries the file.
                noFile = true;
                return false;
            }
            entry.length = bytes.size();
            entry.dirty = false;
            entry.sheetMm = QSizeF(entry.page->widthMm, entry.page->heightMm);
        }
        // Frees the page; any reference to it from page() or edit() is now dangling.
        entry.page.reset();
        if (entry.cached) {
            lru.erase(entry.lru);
            entry.cached = false;
        }
        return true;
    }

    void trim()
    {
        // Nothing is evicted before spilling starts or when no file can be used.
        if (!spilling || noFile)
            return;
        while (lru.size() > size_t(limits.cachedPages)) {
            // Evicts the least used page; if eviction fails, the rest stay in memory.
            if (!evict(lru.back()))
                return;
        }
    }

    PreparedPage& page(size_t i)
    {
        Entry& entry = entries[i];
        // A page not in memory is read back; a failed seek or short read aborts the program
        // through qFatal.
        if (!entry.page) {
            if (!file->seek(entry.offset))
                qFatal("The report's temporary file cannot be read: %s", qPrintable(file->errorString()));
            const QByteArray bytes = file->read(entry.length);
            if (bytes.size() != entry.length)
                qFatal("The report's temporary file cannot be read: %s", qPrintable(file->errorString()));
            entry.page = std::make_unique<PreparedPage>(deserializePage(bytes));
            // Just read from the file, so it matches its stored bytes.
            entry.dirty = false;
        }
        touch(i);
        // Trimming may evict other pages, but never i, which touch has just put first and
        // cachedPages is at least 1.
        trim();
        return *entry.page;
    }

    void append(std::unique_ptr<PreparedPage> page)
    {
        entries.emplace_back();
        entries.back().page = std::move(page);
        // The page that has just left the tail is now the last used of those behind it.
        if (entries.size() > size_t(limits.tailPages))
            touch(entries.size() - 1 - size_t(limits.tailPages));
        // spilling is never set back to false, even if the store shrinks.
        if (entries.size() > size_t(limits.spillAfter))
            spilling = true;
        trim();
    }
};

PageStore::Limits PageStore::setLimits(const Limits& limits)
{
    // Returns the previous limits, so a caller can restore them.
    const Limits was = storeLimits;
    storeLimits = limits;
    return was;
}

PageStore::Limits PageStore::limits()
{
    return storeLimits;
}

PageStore::PageStore()
    : m_d(std::make_shared<Impl>(storeLimits))
{
}

// Copies share the Impl; a change through edit, back or push_back detaches first.
PageStore::PageStore(const PageStore&) = default;
PageStore::PageStore(PageStore&& o) noexcept
    : m_d(std::move(o.m_d))
{
    // The moved-from store gets an empty Impl with the same limits and stays usable.
    o.m_d = std::make_shared<Impl>(m_d->limits);
}
PageStore& PageStore::operator=(const PageStore&) = default;
PageStore& PageStore::operator=(PageStore&& o) noexcept
{
    if (this != &o) {
        m_d = std::move(o.m_d);
        o.m_d = std::make_shared<Impl>(m_d->limits);
    }
    return *this;
}
PageStore::~PageStore() = default;

void PageStore::detach()
{
    // Only a shared Impl is copied; a sole owner changes its own.
    if (m_d.use_count() <= 1)
        return;
    const std::shared_ptr<Impl> shared = m_d;
    m_d = std::make_shared<Impl>(shared->limits);
    // Every page is copied in order, spilled ones read back through the shared Impl, whose lru and
    // file are used as with any read.
    for (size_t i = 0; i < shared->entries.size(); ++i)
        m_d->append(std::make_unique<PreparedPage>(shared->page(i)));
}

size_t PageStore::size() const
{
    return m_d->entries.size();
}

// Does not detach: copies sharing the Impl read, load and trim the same pages.
const PreparedPage& PageStore::operator[](size_t i) const
{
    return m_d->page(i);
}

const PreparedPage& PageStore::at(size_t i) const
{
    if (i >= size())
        throw std::out_of_range("PageStore::at");
    return m_d->page(i);
}

// Needs a non-empty store; size() - 1 would otherwise wrap around.
PreparedPage& PageStore::back()
{
    return edit(size() - 1);
}

PreparedPage& PageStore::edit(size_t i)
{
    detach();
    PreparedPage& page = m_d->page(i);
    // Marked dirty so a later eviction writes the caller's changes to the file.
    m_d->entries[i].dirty = true;
    return page;
}

void PageStore::push_back(PreparedPage&& page)
{
    detach();
    m_d->append(std::make_unique<PreparedPage>(std::move(page)));
}

void PageStore::push_back(const PreparedPage& page)
{
    // Copied first: the page may be this store's own, which growing may send to the file.
    auto copy = std::make_unique<PreparedPage>(page);
    detach();
    m_d->append(std::move(copy));
}

PreparedPage& PageStore::emplace_back()
{
    // The following back() finds the store already detached.
    push_back(PreparedPage());
    return back();
}

void PageStore::clear()
{
    // Other copies keep the old Impl; this one starts empty, with its current limits.
    m_d = std::make_shared<Impl>(m_d->limits);
}

void PageStore::resize(size_t n)
{
    if (n < size()) {
        PageStore kept;
        // kept takes this store's limits, not the process-wide ones a new store would read.
        kept.m_d = std::make_shared<Impl>(m_d->limits);
        for (size_t i = 0; i < n; ++i)
            kept.push_back((*this)[i]);
        *this = std::move(kept);
        return;
    }
    // Growing appends empty pages one by one, each of which may spill older ones.
    while (size() < n)
        push_back(PreparedPage());
}

QSizeF PageStore::sheetSize(size_t i) const
{
    const Impl::Entry& entry = m_d->entries.at(i);
    // Takes the size from memory or from when the page was last written, without loading it;
    // entries.at throws for an index out of range.
    const QSizeF mm = entry.page ? QSizeF(entry.page->widthMm, entry.page->heightMm) : entry.sheetMm;
    return mm * PixelsPerMm;
}

bool PageStore::spilled() const
{
    // True once any page has been written to the file, even if it has since been read back.
    for (const Impl::Entry& entry : m_d->entries) {
        if (entry.offset >= 0)
            return true;
    }
    return false;
}

QFont toQFont(const FontSpec& spec)
{
    QFont f(spec.name);
    // A pixel size below 1 becomes 1.
    f.setPixelSize(qMax(1, spec.pixelSize));
    f.setBold(spec.style & FontSpec::Bold);
    f.setItalic(spec.style & FontSpec::Italic);
    f.setUnderline(spec.style & FontSpec::Underline);
    f.setStrikeOut(spec.style & FontSpec::StrikeOut);
    f.setHintingPreference(QFont::PreferNoHinting);
    const QString n = spec.name.toLower();
    // Names are tested in this order, so any name containing "serif" gets Serif, "Courier New"
    // gets TypeWriter, and names matching neither get SansSerif.
    if (n.contains(QLatin1String("times")) || n.contains(QLatin1String("serif"))
        || n.contains(QLatin1String("georgia")))
        f.setStyleHint(QFont::Serif);
    else if (n.contains(QLatin1String("courier")) || n.contains(QLatin1String("mono"))
             || n.contains(QLatin1String("console")))
        f.setStyleHint(QFont::TypeWriter);
    else
        f.setStyleHint(QFont::SansSerif);
    return f;
}

} // namespace Reports
