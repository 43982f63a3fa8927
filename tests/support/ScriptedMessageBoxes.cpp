/*
 * Answers message boxes from a queue filled by expect(), recording every request and failing the
 * test on an unexpected box or missing text.
 */
#include "ScriptedMessageBoxes.h"

#include <QTest>

ScriptedMessageBoxes::~ScriptedMessageBoxes() = default;

void ScriptedMessageBoxes::expect(Button answer, const QString& textPart)
{
    m_script.append({ answer, textPart });
}

MessageBoxes::Button ScriptedMessageBoxes::show(const Request& request)
{
    m_asked.append(request);
    if (onShow)
        onShow(request);
    if (m_script.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected message box '%1': %2").arg(request.caption, request.text)),
                     __FILE__, __LINE__);
        // With nothing scripted the box is answered with Cancel when offered, else No, else Ok.
        return request.buttons.testFlag(Cancel) ? Cancel : (request.buttons.testFlag(No) ? No : Ok);
    }
    const Expected e = m_script.takeFirst();
    // An empty textPart matches any text; a mismatch fails the test, but the scripted answer is
    // still returned.
    if (!e.textPart.isEmpty() && !request.text.contains(e.textPart)) {
        QTest::qFail(qPrintable(QStringLiteral("message box '%1' does not contain '%2'").arg(request.text, e.textPart)),
                     __FILE__, __LINE__);
    }
    return e.answer;
}

void ScriptedMessageBoxes::clear()
{
    m_script.clear();
    m_asked.clear();
}
