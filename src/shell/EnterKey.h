#pragma once

#include <QObject>

class QCoreApplication;

// Enter presses the push button that has the keyboard focus, in every window of the program, as Space
// does. Qt does so by itself only for a dialog's buttons; in a window of its own, such as the act window,
// a focused "Сохранить" would let Enter go by. Enter keeps its meaning everywhere else: in a field it
// stays the field's (the act window moves to the next field), and in a dialog it still presses the
// default button unless another button has the focus.
class EnterPressesButton final : public QObject
{
    Q_OBJECT
public:
    // Watches every window of app from now on (once, however often it is called).
    static void install(QCoreApplication& app);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EnterPressesButton(QObject* parent)
        : QObject(parent)
    {
    }
};
