#include "WindowFit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace WindowFit {

namespace {

// A title bar and border as most window managers draw them (the frame of a window not yet on the screen is
// not known). A real frame counts only where it is larger: a maximised window, the one most likely to be
// framed already, has no border at all, and a dialog's frame may be heavier than a main window's.
const QMargins CommonFrame(8, 32, 8, 8);

QMargins largest(const QMargins& a, const QMargins& b)
{
    return QMargins(std::max(a.left(), b.left()), std::max(a.top(), b.top()), std::max(a.right(), b.right()),
                    std::max(a.bottom(), b.bottom()));
}

class ShowFitter final : public QObject
{
public:
    ShowFitter(QWidget* window, Centre centre)
        : QObject(window)
        , m_centre(centre)
    {
        setObjectName(QStringLiteral("WindowFit"));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the program's own show: a window restored by the user stays where the user left it.
        if (event->type() == QEvent::Show && !event->spontaneous() && watched == parent()) {
            auto* window = static_cast<QWidget*>(watched);
            if (!m_designed.isValid())
                m_designed = window->size();
            fit(window, m_designed, m_centre);
        }
        return false;
    }

private:
    Centre m_centre;
    QSize m_designed;
};

} // namespace

QMargins marginsOf(const QWidget* window)
{
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

QRect frameRect(const QSize& designed, const QSize& least, const QMargins& frame, const QRect& available,
                const QRect& over)
{
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    const QSize client = designed.boundedTo(room).expandedTo(least).expandedTo(QSize(1, 1));
    QRect outer(QPoint(0, 0), client.grownBy(frame));
    outer.moveCenter(over.center());
    // Right and bottom edges first, then left and top: a frame larger than the area keeps its title bar.
    if (outer.right() > available.right())
        outer.moveRight(available.right());
    if (outer.bottom() > available.bottom())
        outer.moveBottom(available.bottom());
    if (outer.left() < available.left())
        outer.moveLeft(available.left());
    if (outer.top() < available.top())
        outer.moveTop(available.top());
    return outer;
}

QMargins frameMargins()
{
    // Platforms without a window manager put no frame around a window.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return QMargins();
    QMargins frame = CommonFrame;
    for (const QWidget* shown : QApplication::topLevelWidgets()) {
        if (shown->isVisible() && shown->windowType() != Qt::Popup && shown->windowType() != Qt::ToolTip)
            frame = largest(frame, marginsOf(shown));
    }
    return frame;
}

void fit(QWidget* window, const QSize& designed, Centre centre)
{
    QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QScreen* screen = parent ? parent->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = frameMargins();
    // A window of fixed size may still be made smaller, down to what its layout needs.
    const bool fixed = window->minimumSize() == window->maximumSize();
    QSize least = window->minimumSizeHint().expandedTo(QSize(0, 0));
    if (!fixed)
        least = least.expandedTo(window->minimumSize());
    const QRect over
        = centre == Centre::OnParent && parent && parent->isVisible() ? parent->frameGeometry() : available;
    const QRect outer = frameRect(designed, least, frame, available, over);
    const QRect client = outer.marginsRemoved(frame);
    if (fixed)
        window->setFixedSize(client.size());
    // The client area is placed, not the frame: a window not yet on the screen has no frame to place, and
    // the window manager draws the frame around the client where it stands.
    window->setGeometry(client);
}

void fitOnShow(QWidget* window, Centre centre)
{
    window->installEventFilter(new ShowFitter(window, centre));
}

QScrollArea* scrollWhenShort(QWidget* content)
{
    QWidget* holder = content->parentWidget();
    QLayout* layout = holder ? holder->layout() : nullptr;
    if (!layout || layout->indexOf(content) < 0)
        return nullptr;
    auto* area = new QScrollArea(holder);
    area->setObjectName(content->objectName() + QStringLiteral("Scroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    delete layout->replaceWidget(content, area, Qt::FindDirectChildrenOnly);
    area->setWidget(content);
    return area;
}

} // namespace WindowFit
