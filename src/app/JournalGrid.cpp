/*
 * Supplies the journal grid's header and its cell delegate. The header draws a sort arrow on each
 * section that the model marks through SortMarkerRole, with the sort place under it when more than
 * one column sorts. It also passes on each title click with the keyboard modifiers gathered over
 * press and release. Header and delegate show a tooltip only when the text does not fit its room;
 * otherwise they hide any tooltip and consume the event. The delegate shows line breaks and tabs
 * as blanks, so every cell keeps to one line.
 */
#include "JournalGrid.h"

#include "JournalModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

JournalHeader::JournalHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSortIndicatorShown(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // m_modifiers is filled by the press and release handlers around this signal, so the lambda
    // sees the keys held during the click.
    connect(this, &QHeaderView::sectionClicked, this, [this](int section) { emit titleClicked(section, m_modifiers); });
}

int JournalHeader::ownSectionSize(int logicalIndex)
{
    // Finds the last section still visible in visual order, the only one the header stretches.
    int lastVisual = count() - 1;
    while (lastVisual >= 0 && isSectionHidden(this->logicalIndex(lastVisual)))
        --lastVisual;
    // Any other section, or a header that does not stretch, reports its size directly.
    if (!stretchLastSection() || lastVisual < 0 || this->logicalIndex(lastVisual) != logicalIndex)
        return sectionSize(logicalIndex);
    // The header keeps the last section's own width while it stretches it and gives it back when the
    // stretch ends; the stretch is then taken up again.
    setStretchLastSection(false);
    const int own = sectionSize(logicalIndex);
    setStretchLastSection(true);
    return own;
}

void JournalHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    // Saved and restored so the base painting leaves no pen, brush or font behind for the marker
    // drawing.
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (!model())
        return;
    const int marker = model()->headerData(logicalIndex, orientation(), JournalModel::SortMarkerRole).toInt();
    // 0 means the column takes no part in sorting. 2 draws an ascending arrow, and any other
    // non-zero value a descending one.
    if (marker == 0)
        return;
    const int place = model()->headerData(logicalIndex, orientation(), JournalModel::SortPlaceRole).toInt();
    bool several = false;
    // Stops at the first section whose place is above 1. Only then is the place number drawn, and
    // the arrow is raised 3 pixels to leave room for it.
    for (int s = 0; s < count() && !several; ++s)
        several = model()->headerData(s, orientation(), JournalModel::SortPlaceRole).toInt() > 1;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor colour = palette().color(QPalette::ButtonText);
    // The arrow is centred in the MarkerWidth strip at the section's right edge, 2 pixels in from
    // it.
    const int cx = rect.right() - MarkerWidth / 2 - 2;
    const int cy = rect.center().y() + (several ? -3 : 0);
    QPainterPath arrow;
    if (marker == 2) { // ascending
        arrow.moveTo(cx - 4, cy + 2);
        arrow.lineTo(cx + 4, cy + 2);
        arrow.lineTo(cx, cy - 3);
    } else {
        arrow.moveTo(cx - 4, cy - 2);
        arrow.lineTo(cx + 4, cy - 2);
        arrow.lineTo(cx, cy + 3);
    }
    arrow.closeSubpath();
    painter->fillPath(arrow, colour);
    if (several) {
        QFont f = painter->font();
        // The place number uses three quarters of the font size, in the strip below the arrow.
        f.setPointSizeF(f.pointSizeF() * 0.75);
        painter->setFont(f);
        painter->setPen(colour);
        painter->drawText(QRect(cx - MarkerWidth / 2, cy + 3, MarkerWidth, rect.bottom() - cy - 3),
                          Qt::AlignHCenter | Qt::AlignTop, QString::number(place));
    }
    painter->restore();
}

void JournalHeader::mousePressEvent(QMouseEvent* event)
{
    m_modifiers = event->modifiers();
    QHeaderView::mousePressEvent(event);
}

void JournalHeader::mouseReleaseEvent(QMouseEvent* event)
{
    // sectionClicked comes from inside the release; the keys held then decide between sorting anew and
    // adding a sort column.
    m_modifiers |= event->modifiers();
    QHeaderView::mouseReleaseEvent(event);
    // Cleared so the next click starts with no keys.
    m_modifiers = Qt::NoModifier;
}

bool JournalHeader::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && model()) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int section = logicalIndexAt(help->pos());
        if (section >= 0) {
            const QString title = model()->headerData(section, orientation(), Qt::DisplayRole).toString();
            // The room is the section width less the header margin on both sides and the marker
            // strip, which is kept free whether or not an arrow is drawn.
            const int room
                = sectionSize(section) - 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) - MarkerWidth;
            if (!title.isEmpty() && fontMetrics().horizontalAdvance(title) > room) {
                QToolTip::showText(help->globalPos(), title, viewport());
                return true;
            }
        }
        QToolTip::hideText();
        // The event is ignored yet reported as handled, so the base class never gets this tooltip
        // event.
        event->ignore();
        return true;
    }
    return QHeaderView::viewportEvent(event);
}

QString JournalDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    QString text = QStyledItemDelegate::displayText(value, locale);
    for (QChar& ch : text) {
        // Line separators, newlines, carriage returns and tabs each become one blank, so the text
        // keeps its length.
        if (ch == QChar::LineSeparator || ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QLatin1Char('\t'))
            ch = QLatin1Char(' ');
    }
    return text;
}

bool JournalDelegate::textFits(const QStyleOptionViewItem& option, const QModelIndex& index,
                               const QWidget* widget) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // An empty cell never needs a tooltip.
    if (opt.text.isEmpty())
        return true;
    const QString full = index.data(Qt::DisplayRole).toString();
    if (full.contains(QLatin1Char('\n')) || full.contains(QLatin1Char('\r')))
        return false; // shown on one line, so not as written
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // The text is measured against the text rectangle less the focus frame margin plus one pixel
    // on each side.
    return opt.fontMetrics.horizontalAdvance(opt.text) <= textRect.width() - 2 * margin;
}

bool JournalDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The indicator column never gets a tooltip; every other cell gets one only when its text does
    // not fit or holds a line break.
    if (index.column() != JournalModel::IndicatorColumn && !textFits(option, index, view)) {
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view->viewport(), option.rect);
        return true;
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}
