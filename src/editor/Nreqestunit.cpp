#include "Nreqestunit.h"

#include "ui_Nreqestunit.h"

#include "platform/gui/WindowFit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

TNReqestForm::TNReqestForm(QWidget* owner, const QString& caption, const QString& numberText)
    : QDialog(owner)
    , m_ui(std::make_unique<Ui::TNReqestForm>())
{
    m_ui->setupUi(this);
    // A small tool window above everything; as a dialog of its owner it stays above the act window
    // and is centred on it when shown.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowStaysOnTopHint);
    WindowFit::fitOnShow(this);
    setWindowTitle(caption);

    // Typing takes digits only, nine at most (as the settings window's counter), so the number and the counter
    // after it stay well inside the journal's integer column; an empty or zero number is refused by the caller.
    m_ui->NumberEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_ui->NumberEdit));
    m_ui->NumberEdit->setText(numberText);
    m_ui->NumberEdit->selectAll();

    connect(m_ui->SaveButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TNReqestForm::~TNReqestForm() = default;

QString TNReqestForm::numberText() const
{
    return m_ui->NumberEdit->text();
}

bool TNReqestForm::saveForNext() const
{
    return m_ui->SaveForNextCheckBox->isChecked();
}
