#pragma once

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Modal windows in tests: a dialog shown modally with a script played from inside its modal loop, and
// answers for the modal window that the next step brings up. A dialog that a failed script or a watchdog
// has to close gives StuckResult, so the test fails instead of hanging.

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

constexpr int StuckResult = 99;

// Closes dialog with StuckResult past anything its own closing would do first (a window that asks
// whether to save its changes stays open when the question is not answered).
inline void closeStuck(QDialog& dialog)
{
    dialog.QDialog::done(StuckResult);
}

// Closes every dialog still up over dialog, then dialog itself.
inline void closeStuckDialogs(QDialog& dialog)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QDialog*>(w); d && d != &dialog && d->isVisible())
            closeStuck(*d);
    }
    closeStuck(dialog);
}

// Shows dialog modally and plays script from inside its modal loop; gives the dialog's result. When the
// script fails, or leaves the dialog open for 30 seconds, every dialog still up is closed with StuckResult.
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

// Runs action on the modal dialog of type T that the next step brings up at once; any other modal dialog
// is closed with StuckResult and the test fails.
template <typename T> void whenModal(QObject* context, const std::function<void(T&)>& action)
{
    QTimer::singleShot(0, context, [action] {
        QWidget* top = QApplication::activeModalWidget();
        T* dialog = qobject_cast<T*>(top);
        if (!dialog) {
            if (auto* other = qobject_cast<QDialog*>(top))
                closeStuck(*other);
            QFAIL("the expected dialog is not up");
        }
        action(*dialog);
        if (QTest::currentTestFailed() && dialog->isVisible())
            closeStuck(*dialog);
    });
}

// Runs answer on the next modal window once it is up, however long the step takes to bring it (the caller
// then blocks in exec()). A window that never comes is left to the watchdog of the caller's own test.
inline void whenModal(const std::function<void(QWidget*)>& answer)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            answer(modal);
        }
    });
    timer->start();
}

// Runs answer on the next modal window of type T once it is up (the caller then blocks in exec()). The
// returned watch ends with its scope, so an answer that was never needed cannot reach a later test.
template <typename T> std::unique_ptr<QTimer> watchModal(const std::function<void(T*)>& answer)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QTimer* t = timer.get();
    QObject::connect(t, &QTimer::timeout, t, [t, answer] {
        if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
            t->stop();
            answer(modal);
        }
    });
    t->start();
    return timer;
}
