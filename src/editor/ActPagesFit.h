#pragma once

#include <QList>
#include <QMargins>
#include <QPointer>

class QScrollArea;
class QTabWidget;
class QWidget;

// The act window keeps its designed, fixed size where that fits the screen's free area. Where it does not
// (a small screen, a larger desktop scale), its pages give up what the screen lacks and scroll inside the
// window, so that everything outside the pages (the tests, the conclusion, the buttons) stays in sight.
class ActPagesFit
{
public:
    // pages: the tab widget whose pages are the scroll areas given; journal: a window whose frame stands
    // in for this one's while the window manager has not framed it yet.
    ActPagesFit(QWidget* window, QTabWidget* pages, const QList<QScrollArea*>& areas, const QWidget* journal);

    // Sizes the pages for the window's screen.
    void fit();
    // True when the window manager framed the window otherwise than fit() counted with.
    bool frameChanged() const { return frame() != m_fittedFrame; }

    // Scrolls the page holding field so that the field is in view.
    static void ensureVisible(const QWidget* window, QWidget* field);

private:
    QMargins frame() const;
    void relayout();

    QWidget* m_window;
    QTabWidget* m_pages;
    QList<QScrollArea*> m_areas;
    QPointer<const QWidget> m_journal; // may close before this window
    int m_designedPagesWidth;
    QMargins m_fittedFrame;
};
