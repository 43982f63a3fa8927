#pragma once

#include <QHeaderView>
#include <QStyledItemDelegate>

// The title row of the journal grid: draws the sort markers the model reports (with the place among
// the sort columns when several sort), shows a title that does not fit as a tooltip, and tells a title
// click together with the keys held, so Ctrl can add a sort column.
class JournalHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit JournalHeader(QWidget* parent = nullptr);

    // The width a section has of its own: for the stretched last section the width it had before it was
    // widened to fill the view (designed, restored or set by the user), for any other its width.
    int ownSectionSize(int logicalIndex);

signals:
    void titleClicked(int section, Qt::KeyboardModifiers modifiers);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    static constexpr int MarkerWidth = 14;
    Qt::KeyboardModifiers m_modifiers;
};

// Cells of the journal grid: long texts on one line, and the full text as a tooltip when a cell is too
// narrow for it.
class JournalDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Whether the cell's text is shown whole in its rectangle.
    bool textFits(const QStyleOptionViewItem& option, const QModelIndex& index, const QWidget* widget) const;
};
