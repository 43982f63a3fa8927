#pragma once

#include <QDialog>
#include <QObject>
#include <QTimer>

#include <functional>

// Shows a dialog modally and runs whileOpen from inside its modal loop. Gives the dialog's result, or
// WatchdogResult when the dialog did not close and had to be closed so the test fails instead of hanging.
constexpr int WatchdogResult = 99;

inline int execWhile(QDialog& dialog, const std::function<void()>& whileOpen)
{
    QObject guard; // drops the pending calls once exec returns
    QTimer::singleShot(0, &guard, whileOpen);
    QTimer::singleShot(20000, &guard, [&dialog] { dialog.done(WatchdogResult); });
    return dialog.exec();
}
