#pragma once

#include <QDialog>
#include <QString>

class MessageBoxes;
class QLineEdit;
class QPushButton;

// A dialog that edits one record of a directory (a worker, a conclusion): the change flag, "Сохранить"
// enabled while the record's required text is filled in, and the question when it closes with changes.
// It never touches the database: the caller fills it before exec() and reads it back after OK.
class RecordDialog : public QDialog
{
    Q_OBJECT
public:
    bool changed() const { return m_changed; }

    void done(int result) override; // FormCloseQuery

protected:
    RecordDialog(MessageBoxes& boxes, const QString& caption, QWidget* parent);

    // The form's own buttons and the text that must not be blank, once the form is set up.
    void setControls(QPushButton* save, QPushButton* cancel, QLineEdit* required);
    void showEvent(QShowEvent* event) override; // FormActivate
    void DataChange();
    void SaveButtonClick();

private:
    MessageBoxes& m_boxes;
    QString m_caption;
    QPushButton* m_save = nullptr;
    QLineEdit* m_required = nullptr;
    bool m_changed = false;
};
