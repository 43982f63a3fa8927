#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TNReqestForm;
}

// The number dialog of an act window: the user types the act's number by hand and may let it set the
// counter for the next acts. It never touches the database; the act window reads it after OK.
class TNReqestForm : public QDialog
{
    Q_OBJECT
public:
    // caption: the person's name from the act; numberText: the act's current number.
    TNReqestForm(QWidget* owner, const QString& caption, const QString& numberText);
    ~TNReqestForm() override;

    // The number as typed (digits only; may be empty).
    QString numberText() const;
    // "Запомнить для следующего".
    bool saveForNext() const;

private:
    std::unique_ptr<Ui::TNReqestForm> m_ui;
};
