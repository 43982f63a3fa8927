#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QScrollArea;
class QWidget;

// Windows that fit their screen. A window keeps the size it comes up with where that size, with the
// window manager's frame around it, fits the screen's available area (the screen less task bars and
// docks); where it does not, the window is made smaller, never below the least its layout can show. It
// is centred on its parent (or on the screen) and kept inside the available area, title bar first.
namespace WindowFit {

enum class Centre { OnParent, OnScreen };

// Where the frame of a window goes. The client area takes the designed size, bounded by the room the
// available area leaves inside the frame margins and no smaller than least; the frame is centred on
// over, then moved inside available. A frame larger than the area keeps its top-left corner inside it,
// so the title bar can always be reached.
QRect frameRect(const QSize& designed, const QSize& least, const QMargins& frame, const QRect& available,
                const QRect& over);

// The frame the window manager puts around a window: a common title bar and border, or the largest
// frame of the program's windows on the screen where that is larger. None on a platform without a
// window manager (offscreen, minimal).
QMargins frameMargins();

// The frame the window manager put around this window; none before it is framed.
QMargins marginsOf(const QWidget* window);

// Fits the window now to the available area of its parent's screen (its own when it has no parent).
void fit(QWidget* window, const QSize& designed, Centre centre = Centre::OnParent);

// Fits the window each time it is shown, before it appears. The designed size is the size the window
// comes up with the first time.
void fitOnShow(QWidget* window, Centre centre = Centre::OnParent);

// Puts content into a scroll area in its place in its parent's layout, so that a window made smaller than
// the content needs scrolls it instead of cutting it off, and what lies beside it (the buttons) stays in
// view. The scroll area draws no frame: where the window has room nothing changes. Null, and nothing
// moved, when content is not in its parent's layout.
QScrollArea* scrollWhenShort(QWidget* content);

} // namespace WindowFit
