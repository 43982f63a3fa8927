/*
 * Draws the hint cut with "…" to the label's current width and keeps the full text in the tooltip.
 */
#include "SaveHintLine.h"

#include <QPainter>
#include <QStyle>

SaveHintLine::SaveHintLine(QWidget* parent)
    : QLabel(parent)
{
    // An ignored width with a zero-width sizeHint lets the layout give the line any width, so a
    // long hint never widens the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void SaveHintLine::setHint(const QString& hint)
{
    setText(hint);
    setToolTip(hint);
}

QString SaveHintLine::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize SaveHintLine::sizeHint() const
{
    return QSize(0, fontMetrics().height());
}

QSize SaveHintLine::minimumSizeHint() const
{
    return sizeHint();
}

void SaveHintLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    style()->drawItemText(&p, contentsRect(), alignment(), palette(), isEnabled(), shownText(), foregroundRole());
}
