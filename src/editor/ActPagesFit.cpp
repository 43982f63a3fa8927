#include "ActPagesFit.h"

#include "platform/gui/WindowFit.h"

#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QWidget>

ActPagesFit::ActPagesFit(QWidget* window, QTabWidget* pages, const QList<QScrollArea*>& areas, const QWidget* journal)
    : m_window(window)
    , m_pages(pages)
    , m_areas(areas)
    , m_journal(journal)
    , m_designedPagesWidth(pages->minimumWidth())
{
}

QMargins ActPagesFit::frame() const
{
    QMargins frame = m_window->isVisible() ? WindowFit::marginsOf(m_window) : QMargins();
    if (frame.isNull() && m_journal && m_journal->isVisible() && !m_journal->isMinimized())
        frame = WindowFit::marginsOf(m_journal);
    return frame;
}

void ActPagesFit::fit()
{
    // The designed size: the larger page whole, in a window of fixed size.
    QSize whole;
    for (QScrollArea* area : std::as_const(m_areas))
        whole = whole.expandedTo(area->widget()->sizeHint());
    for (QScrollArea* area : std::as_const(m_areas))
        area->setMinimumSize(whole);
    m_pages->setMinimumWidth(m_designedPagesWidth);
    relayout();

    m_fittedFrame = frame();
    const QScreen* screen = m_window->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry().marginsRemoved(m_fittedFrame);
    const QSize designed = m_window->layout()->totalSizeHint();
    int tooWide = designed.width() - room.width();
    const int tooHigh = designed.height() - room.height();
    if (tooWide <= 0 && tooHigh <= 0)
        return;

    // The pages give up what the screen lacks; a page keeps at least a few fields' room.
    const int least = 6 * m_window->fontMetrics().height();
    QSize pages(m_areas.first()->width(), whole.height());
    if (tooHigh > 0) {
        pages.setHeight(qMax(least, whole.height() - tooHigh));
        // The scroll bar goes beside the fields, not over them.
        const int bar = m_areas.first()->verticalScrollBar()->sizeHint().width();
        pages.rwidth() += bar;
        tooWide += bar;
    }
    if (tooWide > 0) {
        m_pages->setMinimumWidth(0);
        pages.setWidth(qMax(least, pages.width() - tooWide));
    }
    for (QScrollArea* area : std::as_const(m_areas))
        area->setMinimumSize(pages);
    relayout();
}

void ActPagesFit::relayout()
{
    // The window's layout keeps the pages' last size until told: the new one reaches it at once.
    m_pages->updateGeometry();
    m_window->layout()->activate();
}

void ActPagesFit::ensureVisible(const QWidget* window, QWidget* field)
{
    for (QWidget* p = field->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            area->ensureWidgetVisible(field, 0, 8);
            return;
        }
    }
}
