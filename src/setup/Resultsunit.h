#pragma once

#include "RecordDialog.h"

#include <QColor>
#include <QString>

#include <memory>

class MessageBoxes;
class QPainter;
class QRect;

namespace Ui {
class TResultsForm;
}

// The colour of a conclusion's state: 0 green, 1 red, 2 blue; invalid for any other code.
QColor resultStateColor(int state);

// "Медицинское заключение": edits one standard conclusion, its text and the state it stands for. Made once
// and reused.
class TResultsForm : public RecordDialog
{
    Q_OBJECT
public:
    explicit TResultsForm(MessageBoxes& boxes, QWidget* parent = nullptr);
    ~TResultsForm() override;

    // state: the index of the state item, none selected outside 0..2.
    void setResult(const QString& text, int state);
    QString resultText() const;
    int resultState() const; // -1 when no state is selected

    // One item of the state list: its coloured square and its text.
    static void ResultValComboBoxDrawItem(QPainter& painter, int index, const QString& text, const QRect& rect,
                                          const QColor& background, const QColor& textColor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TResultsForm> m_ui;
};
