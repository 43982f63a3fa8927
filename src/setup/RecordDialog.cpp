/*
 * Base of the record-editing dialogs. A subclass builds its form, then passes setControls its save
 * and cancel buttons and the field that must not be blank. Each showing clears the change flag and
 * disables save. Editing the required text sets the flag and enables save only while that text is
 * non-blank.
 */
#include "RecordDialog.h"

#include "platform/MessageBoxes.h"
#include "platform/gui/WindowFit.h"

#include <QLineEdit>
#include <QPushButton>

RecordDialog::RecordDialog(MessageBoxes& boxes, const QString& caption, QWidget* parent)
    : QDialog(parent)
    , m_boxes(boxes)
    , m_caption(caption)
{
    WindowFit::fitOnShow(this);
}

void RecordDialog::setControls(QPushButton* save, QPushButton* cancel, QLineEdit* required)
{
    // A tool window with only a title and a close button: no minimise or maximise.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_save = save;
    m_required = required;
    connect(required, &QLineEdit::textChanged, this, &RecordDialog::DataChange);
    connect(save, &QPushButton::clicked, this, &RecordDialog::SaveButtonClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void RecordDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_changed = false;
    m_save->setEnabled(false);
    m_required->setFocus();
    m_required->selectAll();
}

void RecordDialog::DataChange()
{
    m_changed = true;
    m_save->setEnabled(!m_required->text().trimmed().isEmpty());
}

void RecordDialog::SaveButtonClick()
{
    // Cleared first, so that accept(), which ends in done(), does not ask about the record again.
    m_changed = false;
    accept();
}

void RecordDialog::done(int result)
{
    // Only unsaved changes that could be saved lead to the question; a blank required text closes
    // without asking.
    if (m_changed && m_save->isEnabled()) {
        switch (m_boxes.question(this, m_caption, QStringLiteral("Сохранить изменения?"),
                                 MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel)) {
        case MessageBoxes::Yes:
            result = Accepted;
            break;
        case MessageBoxes::No:
            result = Rejected;
            break;
        default:
            return; // stays open
        }
        m_changed = false;
    }
    QDialog::done(result);
}
