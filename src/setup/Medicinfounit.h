#pragma once

#include "RecordDialog.h"

#include <QDate>
#include <QString>

#include <memory>

class MessageBoxes;

namespace Ui {
class TMedicInfoForm;
}

// One medical worker's details, as the dialog shows and returns them.
struct MedicInfo
{
    QString name;
    QString position;
    QString speciality;
    QString outDocument;
    QDate outDocumentDate;
};

// "Медицинский работник": edits one worker of the staff list. Made once and reused.
class TMedicInfoForm : public RecordDialog
{
    Q_OBJECT
public:
    explicit TMedicInfoForm(MessageBoxes& boxes, QWidget* parent = nullptr);
    ~TMedicInfoForm() override;

    void setMedic(const MedicInfo& medic);
    MedicInfo medic() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TMedicInfoForm> m_ui;
};
