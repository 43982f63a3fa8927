/*
 * A dialog that edits one medical worker. setMedic copies a MedicInfo into the widgets, and
 * medic() reads them back into a new one. Edits to the position, speciality, document and date
 * fields are reported through DataChange; the name field goes to RecordDialog through setControls.
 * An event filter makes Tab and Shift+Tab move past the date picker instead of stepping through
 * its sections.
 */
#include "Medicinfounit.h"

#include "platform/MessageBoxes.h"
#include "ui_Medicinfounit.h"

#include <QKeyEvent>

TMedicInfoForm::TMedicInfoForm(MessageBoxes& boxes, QWidget* parent)
    : RecordDialog(boxes, QStringLiteral("Медицинский работник"), parent)
    , m_ui(std::make_unique<Ui::TMedicInfoForm>())
{
    m_ui->setupUi(this);
    setControls(m_ui->SaveButton, m_ui->CancelButton, m_ui->NameEdit);
    // Short locale format, the same format DirectoryModel uses for dates.
    m_ui->OutDocumentDateDateTimePicker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    // Tab leaves the date picker instead of walking its day, month and year.
    m_ui->OutDocumentDateDateTimePicker->installEventFilter(this);

    connect(m_ui->PositionEdit, &QLineEdit::textChanged, this, &TMedicInfoForm::DataChange);
    connect(m_ui->SpecialityComboBox, &QComboBox::currentTextChanged, this, &TMedicInfoForm::DataChange);
    connect(m_ui->OutDocumentEdit, &QLineEdit::textChanged, this, &TMedicInfoForm::DataChange);
    connect(m_ui->OutDocumentDateDateTimePicker, &QDateEdit::dateChanged, this, &TMedicInfoForm::DataChange);
}

TMedicInfoForm::~TMedicInfoForm() = default;

void TMedicInfoForm::setMedic(const MedicInfo& medic)
{
    m_ui->NameEdit->setText(medic.name);
    m_ui->PositionEdit->setText(medic.position);
    m_ui->SpecialityComboBox->setEditText(medic.speciality);
    m_ui->OutDocumentEdit->setText(medic.outDocument);
    m_ui->OutDocumentDateDateTimePicker->setDate(medic.outDocumentDate);
}

MedicInfo TMedicInfoForm::medic() const
{
    // The values must keep the order of MedicInfo's fields, because this is aggregate
    // initialization.
    return { m_ui->NameEdit->text(), m_ui->PositionEdit->text(), m_ui->SpecialityComboBox->currentText(),
             m_ui->OutDocumentEdit->text(), m_ui->OutDocumentDateDateTimePicker->date() };
}

bool TMedicInfoForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->OutDocumentDateDateTimePicker && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // Forward only for a plain Tab. Backtab, or Tab held with Shift, moves focus back.
            focusNextPrevChild(key == Qt::Key_Tab
                               && !static_cast<QKeyEvent*>(event)->modifiers().testFlag(Qt::ShiftModifier));
            // Returning true consumes the key, so the picker never sees it.
            return true;
        }
    }
    // Every other event gets the dialog's usual handling.
    return QDialog::eventFilter(watched, event);
}
