#pragma once

#include "platform/MessageBoxes.h"

#include <QList>

#include <functional>

// Answers message boxes from a script. Each expected box may name the text it must contain; a box
// nobody expected, or one whose text does not match, fails the running test. Every box asked is kept.
class ScriptedMessageBoxes final : public MessageBoxes
{
public:
    ~ScriptedMessageBoxes() override;

    // Expect one more box, answered with answer; textPart, when given, must be part of its text.
    void expect(Button answer, const QString& textPart = QString());
    Button show(const Request& request) override;

    const QList<Request>& asked() const { return m_asked; }
    int pending() const { return m_script.size(); }
    void clear();

    // Called when a box is shown, before the answer is given (tests look at windows at that moment).
    std::function<void(const Request&)> onShow;

private:
    struct Expected
    {
        Button answer;
        QString textPart;
    };
    QList<Expected> m_script;
    QList<Request> m_asked;
};
