#include "PageView.h"

#include "output/ReportPainter.h"

#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace Reports {

namespace {

const qreal Gap = 12; // between sheets and around them, in report pixels (about 3 mm)
const qreal LeastGap = 2; // in screen pixels: sheets of a large grid stay apart

// The gap on the screen at scale k (screen pixels per report pixel).
qreal gapAt(qreal k)
{
    return std::max(Gap * k, LeastGap);
}

// The scale at which count sheets of length each, with their gaps, fill room screen pixels.
qreal fitting(qreal room, int count, qreal length)
{
    const qreal k = room / (count * length + (count + 1) * Gap);
    if (Gap * k >= LeastGap)
        return k;
    return std::max(0.0001, (room - (count + 1) * LeastGap) / (count * length));
}
const qint64 LeastBudget = 24 * 1024 * 1024; // pictures of pages kept, at the least
const qint64 PictureOverhead = 256; // what a picture costs besides its pixels
const int SliceMs = 30; // drawing pages in view, between other events
const qreal LeastDrawnWidth = 8; // screen pixels: a narrower sheet shows nothing legible and is left blank

qint64 bytesOf(const QSize& size)
{
    return qint64(size.width()) * size.height() * 4 + PictureOverhead;
}

} // namespace

PageView::PageView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_drawTimer.setSingleShot(true);
    m_drawTimer.setInterval(0);
    connect(&m_drawTimer, &QTimer::timeout, this, &PageView::drawPending);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

PageView::~PageView() = default;

void PageView::setPages(const PageStore* pages)
{
    m_pages = pages;
    m_cell = QSizeF();
    const int count = pageCount();
    for (int i = 0; i < count; ++i)
        m_cell = m_cell.expandedTo(m_pages->sheetSize(size_t(i)));
    dropPictures();
    m_current = count > 0 ? 1 : 0;
    relayout(false);
    m_scrolling = true;
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    m_scrolling = false;
    emit currentPageChanged(m_current);
}

int PageView::pageCount() const
{
    return m_pages ? int(m_pages->size()) : 0;
}

void PageView::setViewMode(ViewMode mode)
{
    if (mode == m_viewMode)
        return;
    m_viewMode = mode;
    relayout(true);
}

void PageView::setZoomMode(ZoomMode mode)
{
    m_zoomMode = mode;
    relayout(true);
}

void PageView::setZoomFactor(qreal factor)
{
    m_zoomMode = CustomZoom;
    m_zoom = std::clamp(factor, 0.01, 16.0);
    relayout(true);
}

void PageView::zoomIn(qreal factor)
{
    setZoomFactor(m_zoom * factor);
}

void PageView::zoomOut(qreal factor)
{
    setZoomFactor(m_zoom / factor);
}

void PageView::setCurrentPage(int page)
{
    if (pageCount() == 0)
        return;
    page = std::clamp(page, 1, pageCount());
    scrollToPage(page - 1);
    if (page != m_current) {
        m_current = page;
        emit currentPageChanged(m_current);
    }
}

int PageView::columns() const
{
    if (m_viewMode == SinglePageView || pageCount() == 0)
        return 1;
    return int(std::ceil(std::sqrt(qreal(pageCount()))));
}

QSizeF PageView::cell() const
{
    return m_cell.isEmpty() ? QSizeF(210 * PixelsPerMm, 297 * PixelsPerMm) : m_cell;
}

qreal PageView::scale() const
{
    return m_zoom * logicalDpiX() / 96.0;
}

QPointF PageView::origin() const
{
    const int cols = columns();
    const int rows = pageCount() == 0 ? 0 : (pageCount() + cols - 1) / cols;
    const qreal k = scale();
    const qreal g = gapAt(k);
    const QSizeF content(cols * cell().width() * k + (cols + 1) * g, rows * cell().height() * k + (rows + 1) * g);
    const QSize view = viewport()->size();
    // A grid narrower or lower than the view stands in its middle.
    return QPointF(content.width() < view.width() ? (view.width() - content.width()) / 2
                                                  : -qreal(horizontalScrollBar()->value()),
                   content.height() < view.height() ? (view.height() - content.height()) / 2
                                                    : -qreal(verticalScrollBar()->value()));
}

QRectF PageView::pageRect(int index) const
{
    const int cols = columns();
    const qreal k = scale();
    const QSizeF sheet = m_pages->sheetSize(size_t(index));
    const QPointF o = origin();
    const qreal g = gapAt(k);
    const qreal x = g + (index % cols) * (cell().width() * k + g) + (cell().width() - sheet.width()) * k / 2;
    const qreal y = g + (index / cols) * (cell().height() * k + g);
    return QRectF(o.x() + x, o.y() + y, sheet.width() * k, sheet.height() * k);
}

QList<int> PageView::pagesIn(const QRect& area) const
{
    QList<int> found;
    const int count = pageCount();
    if (count == 0)
        return found;
    const int cols = columns();
    const int rows = (count + cols - 1) / cols;
    const qreal k = scale();
    const QPointF o = origin();
    const qreal stepX = cell().width() * k + gapAt(k);
    const qreal stepY = cell().height() * k + gapAt(k);
    // Only the rows and columns the area crosses are looked at: the cost follows the view, not the report.
    const int row0 = std::clamp(int(std::floor((area.top() - o.y()) / stepY)) - 1, 0, rows - 1);
    const int row1 = std::clamp(int(std::floor((area.bottom() - o.y()) / stepY)) + 1, 0, rows - 1);
    const int col0 = std::clamp(int(std::floor((area.left() - o.x()) / stepX)) - 1, 0, cols - 1);
    const int col1 = std::clamp(int(std::floor((area.right() - o.x()) / stepX)) + 1, 0, cols - 1);
    for (int r = row0; r <= row1; ++r) {
        for (int c = col0; c <= col1; ++c) {
            const int i = r * cols + c;
            if (i < count && pageRect(i).intersects(area))
                found.push_back(i);
        }
    }
    return found;
}

void PageView::relayout(bool keepCurrent)
{
    const int cols = columns();
    const int rows = pageCount() == 0 ? 1 : (pageCount() + cols - 1) / cols;
    const QSizeF c = cell();
    // Scroll bars coming or going change the view's size and call this again: a few rounds settle it.
    for (int round = 0; round < 3; ++round) {
        const QSize view = viewport()->size();
        if (m_zoomMode != CustomZoom && view.width() > 0 && view.height() > 0) {
            const qreal dpi = logicalDpiX() / 96.0;
            // The whole grid, or in one column a single sheet, fitted.
            const int across = m_viewMode == AllPagesView ? cols : 1;
            const int down = m_viewMode == AllPagesView ? rows : 1;
            qreal k = fitting(view.width(), across, c.width());
            if (m_zoomMode == FitInView)
                k = std::min(k, fitting(view.height(), down, c.height()));
            m_zoom = k / dpi;
        }
        const qreal k = scale();
        // Rounded, not raised: a grid fitted to the view must not get a scroll bar from a rounding error.
        const int contentWidth = qRound(cols * c.width() * k + (cols + 1) * gapAt(k));
        const int contentHeight = qRound(rows * c.height() * k + (rows + 1) * gapAt(k));
        m_scrolling = true;
        horizontalScrollBar()->setRange(0, std::max(0, contentWidth - view.width()));
        horizontalScrollBar()->setPageStep(view.width());
        verticalScrollBar()->setRange(0, std::max(0, contentHeight - view.height()));
        verticalScrollBar()->setPageStep(view.height());
        m_scrolling = false;
        if (viewport()->size() == view)
            break;
    }
    // Pictures drawn at another zoom are of no more use.
    if (!qFuzzyCompare(m_drawnScale, scale()))
        dropPictures();
    if (keepCurrent && m_current > 0)
        scrollToPage(m_current - 1);
    viewport()->update();
    emit previewChanged();
}

void PageView::scrollToPage(int index)
{
    const QRectF r = pageRect(index);
    const qreal margin = gapAt(scale());
    m_scrolling = true;
    verticalScrollBar()->setValue(verticalScrollBar()->value() + int(std::floor(r.top() - margin)));
    const QRect view = viewport()->rect();
    if (r.left() < 0 || r.right() > view.width())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(std::floor(r.left() - margin)));
    m_scrolling = false;
    viewport()->update();
}

void PageView::pickCurrentFromScroll()
{
    // The page taking most of the view becomes the current one.
    const QRect view = viewport()->rect();
    int best = -1;
    qreal most = 0;
    for (const int i : pagesIn(view)) {
        const QRectF seen = pageRect(i).intersected(view);
        const qreal area = seen.width() * seen.height();
        if (area > most + 0.5) {
            most = area;
            best = i;
        }
    }
    if (best >= 0 && best + 1 != m_current) {
        m_current = best + 1;
        emit currentPageChanged(m_current);
    }
}

void PageView::scrollContentsBy(int, int)
{
    viewport()->update();
    if (!m_scrolling)
        pickCurrentFromScroll();
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout(true);
}

void PageView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const int turn = event->angleDelta().y();
        if (turn > 0)
            zoomIn();
        else if (turn < 0)
            zoomOut();
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

qint64 PageView::budget() const
{
    // The pages in view take about the view's own pixels (a few more for sheets cut by its edges); the rest of
    // the budget keeps the pages just left, for scrolling back.
    return std::max(LeastBudget, 4 * bytesOf(viewport()->size() * devicePixelRatioF()));
}

bool PageView::legible(int index) const
{
    return pageRect(index).width() >= LeastDrawnWidth;
}

bool PageView::kept(int index) const
{
    // A page larger than a third of the budget is painted straight on the screen each time instead.
    return bytesOf(pictureSize(index)) <= budget() / 3;
}

QSize PageView::pictureSize(int index) const
{
    const QSizeF sheet = m_pages->sheetSize(size_t(index)) * scale() * devicePixelRatioF();
    return QSize(std::max(1, int(std::ceil(sheet.width()))), std::max(1, int(std::ceil(sheet.height()))));
}

const QImage* PageView::picture(int index)
{
    const auto found = m_cache.find(index);
    if (found == m_cache.end() || found->image.size() != pictureSize(index))
        return nullptr;
    m_lru.splice(m_lru.begin(), m_lru, found->lru);
    return &found->image;
}

void PageView::keep(int index, QImage image)
{
    const auto old = m_cache.find(index);
    if (old != m_cache.end()) {
        m_cacheBytes -= bytesOf(old->image.size());
        m_lru.erase(old->lru);
        m_cache.erase(old);
    }
    m_cacheBytes += bytesOf(image.size());
    m_lru.push_front(index);
    m_cache.insert(index, Picture{ std::move(image), m_lru.begin() });
    if (m_cacheBytes <= budget())
        return;
    // The least recently shown go first. Every painting of the view shows its pages anew, so the pages in view
    // stand before all others: at the first of them the going stops, or it would be drawn again at once.
    const QRectF view(viewport()->rect());
    while (m_cacheBytes > budget() && !m_lru.empty() && !pageRect(m_lru.back()).intersects(view)) {
        const auto last = m_cache.find(m_lru.back());
        m_cacheBytes -= bytesOf(last->image.size());
        m_cache.erase(last);
        m_lru.pop_back();
    }
}

void PageView::dropPictures()
{
    m_cache.clear();
    m_lru.clear();
    m_cacheBytes = 0;
}

void PageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    if (pageCount() == 0)
        return;
    const qreal k = scale();
    bool missing = false;
    for (const int i : pagesIn(event->rect())) {
        const QRectF r = pageRect(i);
        // A sheet a few pixels wide shows as a white patch: its shadow and outline would hide it.
        const bool outlined = r.width() >= 24;
        if (outlined)
            painter.fillRect(r.translated(3, 3), QColor(0, 0, 0, 80));
        painter.fillRect(r, Qt::white);
        // A sheet too small to show anything stays blank: a grid of a hundred thousand sheets shows at once.
        if (!legible(i))
            continue;
        if (!kept(i)) {
            // Too large to keep: the part in view is painted straight away.
            painter.save();
            painter.setClipRect(r.intersected(QRectF(event->rect())));
            painter.translate(r.topLeft());
            paintPage(painter, (*m_pages)[size_t(i)], k);
            painter.restore();
        } else if (const QImage* image = picture(i)) {
            painter.drawImage(r.topLeft(), *image);
        } else {
            missing = true;
        }
        if (outlined) {
            painter.setPen(QPen(QColor(60, 60, 60), 0));
            painter.drawRect(r);
        }
    }
    if (missing && !m_drawTimer.isActive())
        m_drawTimer.start();
}

void PageView::drawPending()
{
    if (pageCount() == 0)
        return;
    QList<int> waiting;
    for (const int i : pagesIn(viewport()->rect())) {
        if (legible(i) && kept(i) && !picture(i))
            waiting.push_back(i);
    }
    // The current page and its neighbours first.
    const int current = m_current - 1;
    std::stable_sort(waiting.begin(), waiting.end(),
                     [current](int a, int b) { return std::abs(a - current) < std::abs(b - current); });
    const qreal k = scale();
    const qreal ratio = devicePixelRatioF();
    m_drawnScale = k;
    QElapsedTimer clock;
    clock.start();
    int drawn = 0;
    for (const int i : waiting) {
        if (drawn > 0 && clock.elapsed() >= SliceMs)
            break;
        QImage image(pictureSize(i), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            paintPage(painter, (*m_pages)[size_t(i)], k);
        }
        // The picture keeps the paint engine it was drawn with (over a kilobyte) while it lives: a copy
        // carries the pixels alone.
        keep(i, image.copy());
        viewport()->update(pageRect(i).toAlignedRect());
        ++drawn;
    }
    if (drawn < waiting.size())
        m_drawTimer.start();
}

} // namespace Reports
