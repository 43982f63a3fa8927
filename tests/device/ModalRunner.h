#pragma once

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <functional>

// The offscreen platform says on every dialog that it cannot raise windows or pass on size hints; those
// notes go, every other message still reaches the test log.
inline void quietOffscreenPlatform()
{
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg && text.startsWith(QLatin1String("This plugin does not support ")))
            return;
        previous(type, context, text);
    });
}

// Shows a dialog modally and plays script from inside its modal loop. When the script fails, or leaves
// the dialog open for 30 seconds, every dialog still up is closed with StuckResult so the test fails
// instead of hanging.
constexpr int StuckResult = 99;

inline void closeStuckDialogs(QDialog& dialog)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QDialog*>(w); d && d != &dialog && d->isVisible())
            d->done(StuckResult);
    }
    dialog.done(StuckResult);
}

inline int runModal(QDialog& dialog, const std::function<void()>& script)
{
    QObject guard; // drops the pending calls once exec returns
    QTimer::singleShot(0, &guard, [&dialog, script] {
        script();
        if (QTest::currentTestFailed() && dialog.isVisible())
            closeStuckDialogs(dialog);
    });
    QTimer::singleShot(30000, &guard, [&dialog] { closeStuckDialogs(dialog); });
    return dialog.exec();
}

// Runs action on the modal dialog of type T that the next step brings up.
template <typename T> void whenModal(QObject* context, const std::function<void(T&)>& action)
{
    QTimer::singleShot(0, context, [action] {
        QWidget* top = QApplication::activeModalWidget();
        T* dialog = qobject_cast<T*>(top);
        if (!dialog) {
            if (auto* other = qobject_cast<QDialog*>(top))
                other->done(StuckResult);
            QFAIL("the expected dialog is not up");
        }
        action(*dialog);
        if (QTest::currentTestFailed() && dialog->isVisible())
            dialog->done(StuckResult);
    });
}
