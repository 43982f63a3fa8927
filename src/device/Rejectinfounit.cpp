#include "Rejectinfounit.h"

#include "ui_Rejectinfounit.h"

#include "platform/AppContext.h"
#include "platform/SettingsStore.h"

#include <QShowEvent>

TRejectInfoForm::TRejectInfoForm(QWidget* owner, AppContext& ctx)
    : QDialog(owner)
    , m_ctx(ctx)
    , m_ui(std::make_unique<Ui::TRejectInfoForm>())
{
    m_ui->setupUi(this);
    // A tool window of the breath-test dialog, centred on it when shown.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (m_ctx.settings)
        m_ui->RejectInfoEdit->setText(m_ctx.settings->rejectInfo());

    connect(m_ui->SaveButton, &QPushButton::clicked, this, &TRejectInfoForm::SaveButtonClick);
    connect(m_ui->CancelButton, &QPushButton::clicked, this, &TRejectInfoForm::reject);
}

TRejectInfoForm::~TRejectInfoForm() = default;

void TRejectInfoForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormActivate();
}

// The last reason is offered selected, so typing replaces it.
void TRejectInfoForm::FormActivate()
{
    m_ui->RejectInfoEdit->setFocus();
    m_ui->RejectInfoEdit->selectAll();
}

void TRejectInfoForm::SaveButtonClick()
{
    const QString typed = m_ui->RejectInfoEdit->text();
    FRejectInfo = typed.trimmed();
    // Kept as typed, blanks and all, to be offered the same way next time.
    if (m_ctx.settings)
        m_ctx.settings->setRejectInfo(typed);
    accept();
}
