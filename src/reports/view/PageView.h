#pragma once

#include "layout/PreparedReport.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QTimer>

#include <list>

namespace Reports {

// The pages of a prepared report on the screen: one column of pages or a grid of all of them, at a zoom
// or fitted to the width or to the whole view. Only the pages in view are drawn, each by the report
// painter into a picture kept while it is in view (within a fixed budget of memory), so a journal of
// tens of thousands of sheets costs no more on the screen than a short one. Pages not yet drawn show
// as blank sheets and are drawn in short slices between other events, the ones nearest the current page
// first: the window answers while a large grid fills in.
class PageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum ViewMode { SinglePageView, AllPagesView };
    enum ZoomMode { CustomZoom, FitToWidth, FitInView };

    explicit PageView(QWidget* parent = nullptr);
    ~PageView() override;

    // The pages to show; the store must stay alive and unchanged until the next call (or the view's end).
    void setPages(const PageStore* pages);

    int pageCount() const;
    // 1-based; 0 without pages.
    int currentPage() const { return m_current; }
    ViewMode viewMode() const { return m_viewMode; }
    ZoomMode zoomMode() const { return m_zoomMode; }
    // 1 is the sheet's real size at the screen's logical resolution.
    qreal zoomFactor() const { return m_zoom; }
    // Where a page (1-based) lies in the viewport, in or out of view.
    QRectF sheetRect(int page) const { return pageRect(page - 1); }

    // Pictures of pages drawn so far and kept (for tests and measurement).
    int cachedPages() const { return int(m_cache.size()); }
    qint64 cachedBytes() const { return m_cacheBytes; }
    // Whether some page in view still waits to be drawn.
    bool drawing() const { return m_drawTimer.isActive(); }

public slots:
    void setViewMode(ViewMode mode);
    void setZoomMode(ZoomMode mode);
    void setZoomFactor(qreal factor);
    void zoomIn(qreal factor = 1.25);
    void zoomOut(qreal factor = 1.25);
    void fitToWidth() { setZoomMode(FitToWidth); }
    void fitInView() { setZoomMode(FitInView); }
    void setCurrentPage(int page);

signals:
    // The current page changed, by a command or by scrolling.
    void currentPageChanged(int page);
    // The pages, the zoom or the view mode changed.
    void previewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Picture
    {
        QImage image;
        std::list<int>::iterator lru;
    };

    int columns() const;
    QSizeF cell() const; // the largest sheet, in report pixels
    qreal scale() const; // screen pixels per report pixel
    QPointF origin() const; // where the grid starts in the viewport
    QRectF pageRect(int index) const; // in the viewport
    QList<int> pagesIn(const QRect& area) const; // 0-based, in reading order
    void relayout(bool keepCurrent);
    void scrollToPage(int index);
    void pickCurrentFromScroll();
    void drawPending();
    qint64 budget() const; // bytes of pictures kept
    bool legible(int index) const; // whether the page is large enough on the screen to be drawn at all
    bool kept(int index) const; // whether the page's picture is kept or painted anew each time
    QSize pictureSize(int index) const; // in device pixels
    const QImage* picture(int index);
    void keep(int index, QImage image);
    void dropPictures();

    const PageStore* m_pages = nullptr;
    ViewMode m_viewMode = AllPagesView;
    ZoomMode m_zoomMode = FitInView;
    qreal m_zoom = 1;
    int m_current = 0;
    bool m_scrolling = false; // the view itself moves the scroll bars
    QSizeF m_cell;

    QHash<int, Picture> m_cache;
    std::list<int> m_lru; // the last drawn or shown first
    qint64 m_cacheBytes = 0;
    qreal m_drawnScale = 0; // the scale of the pictures kept
    QTimer m_drawTimer;
};

} // namespace Reports
