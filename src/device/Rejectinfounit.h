#pragma once

#include <QDialog>

#include <memory>

struct AppContext;

namespace Ui {
class TRejectInfoForm;
}

// The reason a person refuses the breath test. Offers the last reason given and remembers the new one
// in the user's settings; the breath-test dialog takes reason() after OK.
class TRejectInfoForm : public QDialog
{
    Q_OBJECT
public:
    TRejectInfoForm(QWidget* owner, AppContext& ctx);
    ~TRejectInfoForm() override;

    // The reason without blanks around it (empty until saved).
    QString reason() const { return FRejectInfo; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    void SaveButtonClick();

    AppContext& m_ctx;
    std::unique_ptr<Ui::TRejectInfoForm> m_ui;
    QString FRejectInfo;
};
