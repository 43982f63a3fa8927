/*
 * Edits one conclusion on top of RecordDialog. The form's save, cancel and text field drive the
 * change flag, and changing the state list marks a change too. The open list draws its items
 * through StateItemDelegate. The closed box redraws itself in eventFilter. Both use
 * ResultValComboBoxDrawItem, so each state shows as a coloured rounded square followed by its
 * text. The caller fills the form with setResult before exec() and reads resultText and
 * resultState back after it.
 */
#include "Resultsunit.h"

#include "platform/MessageBoxes.h"
#include "ui_Resultsunit.h"

#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>

QColor resultStateColor(int state)
{
    switch (state) {
    case 0:
        return QColor(0, 128, 0);
    case 1:
        return QColor(255, 0, 0);
    case 2:
        return QColor(0, 0, 255);
    default:
        return QColor();
    }
}

namespace {

// The drop-down list's items drawn by the dialog's own routine.
class StateItemDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Selected items use the highlight colours and the others the base colours, so the drawn
        // item follows the list's selection.
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QPalette& palette = option.palette;
        TResultsForm::ResultValComboBoxDrawItem(*painter, index.row(), index.data().toString(), option.rect,
                                                selected ? palette.highlight().color() : palette.base().color(),
                                                selected ? palette.highlightedText().color() : palette.text().color());
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // At least 16 pixels high: the square starts 2.5 pixels below the item's top and is 11
        // pixels high.
        size.setHeight(std::max(size.height(), 16));
        return size;
    }
};

} // namespace

TResultsForm::TResultsForm(MessageBoxes& boxes, QWidget* parent)
    : RecordDialog(boxes, QStringLiteral("Медицинское заключение"), parent)
    , m_ui(std::make_unique<Ui::TResultsForm>())
{
    m_ui->setupUi(this);
    setControls(m_ui->SaveButton, m_ui->CancelButton, m_ui->ResultEdit);
    m_ui->ResultValComboBox->setItemDelegate(new StateItemDelegate(m_ui->ResultValComboBox));
    // The closed list shows its chosen item the same way.
    m_ui->ResultValComboBox->installEventFilter(this);

    // A new state counts as an edit, like typing. DataChange still enables save only while the
    // text is non-blank.
    connect(m_ui->ResultValComboBox, &QComboBox::currentIndexChanged, this, &TResultsForm::DataChange);
}

TResultsForm::~TResultsForm() = default;

void TResultsForm::setResult(const QString& text, int state)
{
    m_ui->ResultEdit->setText(text);
    // Any state outside the list, -1 included, clears the selection.
    m_ui->ResultValComboBox->setCurrentIndex(state >= 0 && state < m_ui->ResultValComboBox->count() ? state : -1);
}

QString TResultsForm::resultText() const
{
    return m_ui->ResultEdit->text();
}

int TResultsForm::resultState() const
{
    return m_ui->ResultValComboBox->currentIndex();
}

void TResultsForm::ResultValComboBoxDrawItem(QPainter& painter, int index, const QString& text, const QRect& rect,
                                             const QColor& background, const QColor& textColor)
{
    painter.save();
    painter.fillRect(rect, background);
    // The item's row number is taken as its state code, so the list's items must stay in the order
    // 0, 1, 2.
    const QColor state = resultStateColor(index);
    if (state.isValid()) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(state);
        // State 2 gets an outline in its own fill colour; the others get a black one.
        painter.setPen(index == 2 ? QColor(0, 0, 255) : QColor(Qt::black));
        // A 12 by 12 square whose corners are rounded by a 4 by 4 ellipse.
        painter.drawRoundedRect(QRectF(rect.left() + 2.5, rect.top() + 2.5, 11, 11), 2, 2);
    }
    // Restored before the text, so the square's antialiasing, brush and pen do not carry over to
    // it.
    painter.restore();
    painter.save();
    painter.setPen(textColor);
    // The text starts 16 pixels in, past the square; on a rect narrower or lower than that, the
    // width or height clamps to zero.
    const QRect textRect(rect.left() + 16, rect.top() + 1, std::max(0, rect.width() - 16),
                         std::max(0, rect.height() - 1));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

bool TResultsForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* combo = m_ui->ResultValComboBox;
    // Replaces the closed box's whole painting. The style draws the frame and the arrow, then the
    // current item is drawn over the edit field. Returning true stops QComboBox's own painting.
    if (watched == combo && event->type() == QEvent::Paint) {
        QStylePainter painter(combo);
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        option.frame = true;
        option.subControls = QStyle::SC_All;
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field
            = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        const int index = combo->currentIndex();
        if (index >= 0) {
            // A focused box shows its item in the highlight colours, an unfocused one in the
            // button colours.
            const bool focused = combo->hasFocus();
            const QPalette& palette = combo->palette();
            ResultValComboBoxDrawItem(painter, index, combo->itemText(index), field,
                                      focused ? palette.highlight().color() : palette.button().color(),
                                      focused ? palette.highlightedText().color() : palette.buttonText().color());
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
