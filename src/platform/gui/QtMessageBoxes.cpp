/*
 * Shows a Request as a modal QMessageBox, translating between the program's Button flags and Qt's
 * standard buttons in both directions through one table.
 */
#include "QtMessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

MessageBoxes::Button QtMessageBoxes::show(const Request& r)
{
    QMessageBox box(r.parent);
    switch (r.icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::None:
        break;
    }
    box.setWindowTitle(r.caption);
    box.setText(r.text);
    if (r.applicationModal)
        box.setWindowModality(Qt::ApplicationModal);

    struct Pair
    {
        Button ours;
        QMessageBox::StandardButton theirs;
    };
    // The table drives three passes: it adds the requested buttons in this fixed order with any
    // caption the request gives, picks the default, and maps the answer back.
    static const Pair pairs[] = {
        { Yes, QMessageBox::Yes },       { No, QMessageBox::No },           { Ok, QMessageBox::Ok },
        { Cancel, QMessageBox::Cancel }, { Discard, QMessageBox::Discard },
    };
    for (const Pair& p : pairs) {
        if (!r.buttons.testFlag(p.ours))
            continue;
        QPushButton* button = box.addButton(p.theirs);
        // A caption given for a button the request does not show is ignored.
        if (const auto text = r.buttonTexts.constFind(p.ours); text != r.buttonTexts.cend())
            button->setText(*text);
    }
    for (const Pair& p : pairs) {
        if (p.ours == r.defaultButton)
            box.setDefaultButton(p.theirs);
    }
    // exec returns the StandardButton that was clicked, which the last pass matches against the
    // table.
    const int answer = box.exec();
    for (const Pair& p : pairs) {
        if (answer == p.theirs)
            return p.ours;
    }
    // Closed by Esc or the close box: Qt reports the escape button (Cancel, No or Ok).
    return r.buttons.testFlag(Cancel) ? Cancel : (r.buttons.testFlag(No) ? No : Ok);
}
