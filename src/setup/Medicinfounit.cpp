#include "Medicinfounit.h"

#include "platform/MessageBoxes.h"
#include "ui_Medicinfounit.h"

#include <QKeyEvent>

TMedicInfoForm::TMedicInfoForm(MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent)
    , m_boxes(boxes)
    , m_ui(std::make_unique<Ui::TMedicInfoForm>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_ui->OutDocumentDateDateTimePicker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    // Tab leaves the date picker instead of walking its day, month and year.
    m_ui->OutDocumentDateDateTimePicker->installEventFilter(this);

    connect(m_ui->NameEdit, &QLineEdit::textChanged, this, &TMedicInfoForm::DataChange);
    connect(m_ui->PositionEdit, &QLineEdit::textChanged, this, &TMedicInfoForm::DataChange);
    connect(m_ui->SpecialityComboBox, &QComboBox::currentTextChanged, this, &TMedicInfoForm::DataChange);
    connect(m_ui->OutDocumentEdit, &QLineEdit::textChanged, this, &TMedicInfoForm::DataChange);
    connect(m_ui->OutDocumentDateDateTimePicker, &QDateEdit::dateChanged, this, &TMedicInfoForm::DataChange);
    connect(m_ui->SaveButton, &QPushButton::clicked, this, &TMedicInfoForm::SaveButtonClick);
    connect(m_ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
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
    return { m_ui->NameEdit->text(), m_ui->PositionEdit->text(), m_ui->SpecialityComboBox->currentText(),
             m_ui->OutDocumentEdit->text(), m_ui->OutDocumentDateDateTimePicker->date() };
}

bool TMedicInfoForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->OutDocumentDateDateTimePicker && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            focusNextPrevChild(key == Qt::Key_Tab
                               && !static_cast<QKeyEvent*>(event)->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TMedicInfoForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_changed = false;
    m_ui->SaveButton->setEnabled(false);
    m_ui->NameEdit->setFocus();
    m_ui->NameEdit->selectAll();
}

void TMedicInfoForm::DataChange()
{
    m_changed = true;
    m_ui->SaveButton->setEnabled(!m_ui->NameEdit->text().trimmed().isEmpty());
}

void TMedicInfoForm::SaveButtonClick()
{
    m_changed = false;
    accept();
}

void TMedicInfoForm::done(int result)
{
    if (m_changed && m_ui->SaveButton->isEnabled()) {
        switch (m_boxes.question(this, QStringLiteral("Медицинский работник"), QStringLiteral("Сохранить изменения?"),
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
