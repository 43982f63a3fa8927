#pragma once

#include <QLabel>

// One line beside the Save button telling what the act still lacks. The window keeps its size: a hint
// longer than the room is cut with "…", and the whole hint shows as the line's tooltip.
class SaveHintLine : public QLabel
{
    Q_OBJECT
public:
    explicit SaveHintLine(QWidget* parent = nullptr);

    void setHint(const QString& hint);
    // The text as the line shows it in its present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
