#pragma once

#include <QDate>
#include <QDialog>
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

// "Медицинский работник": edits one worker of the staff list. It never touches the database: the caller
// fills it before exec() and reads it back after OK. Made once and reused.
class TMedicInfoForm : public QDialog
{
    Q_OBJECT
public:
    explicit TMedicInfoForm(MessageBoxes& boxes, QWidget* parent = nullptr);
    ~TMedicInfoForm() override;

    void setMedic(const MedicInfo& medic);
    MedicInfo medic() const;
    bool changed() const { return m_changed; }

    void done(int result) override; // FormCloseQuery

protected:
    void showEvent(QShowEvent* event) override; // FormActivate
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DataChange();
    void SaveButtonClick();

    MessageBoxes& m_boxes;
    std::unique_ptr<Ui::TMedicInfoForm> m_ui;
    bool m_changed = false;
};
