#pragma once

#include <QFlags>
#include <QMap>
#include <QString>

class QWidget;

// Every message box of the program goes through this seam: production shows QMessageBox,
// tests answer from a script and fail on a box nobody expected.
class MessageBoxes
{
public:
    enum class Icon { None, Information, Warning, Error, Question };
    // Discard: a choice that throws something away; Esc never picks it.
    enum Button { NoButton = 0, Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8, Discard = 0x10 };
    Q_DECLARE_FLAGS(Buttons, Button)

    struct Request
    {
        QWidget* parent = nullptr;
        Icon icon = Icon::None;
        QString caption;
        QString text;
        Buttons buttons = Ok;
        Button defaultButton = NoButton;
        bool applicationModal = false;
        // Captions of the buttons that say more than the standard ones (by default: Qt's own, translated).
        QMap<Button, QString> buttonTexts = {};
    };

    virtual ~MessageBoxes() = default;
    virtual Button show(const Request& request) = 0;

    // The common shapes.
    Button error(QWidget* parent, const QString& caption, const QString& text)
    {
        return show({ parent, Icon::Error, caption, text, Ok, Ok, false });
    }
    Button warning(QWidget* parent, const QString& caption, const QString& text)
    {
        return show({ parent, Icon::Warning, caption, text, Ok, Ok, false });
    }
    Button question(QWidget* parent, const QString& caption, const QString& text, Buttons buttons,
                    Icon icon = Icon::Question)
    {
        return show({ parent, icon, caption, text, buttons, NoButton, false });
    }
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MessageBoxes::Buttons)
