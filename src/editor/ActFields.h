#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QIcon;
class QLineEdit;
class QObject;
class QWidget;

// The act window's fields as Editunit.ui marks them: the dynamic property "tag" gives a widget's role and
// "helpKeyword" the Acts column it is saved to (for a link, the field whose list it edits). The window's
// generic loops read these in creation order.
namespace ActFields {

enum Role {
    RequiredRole = 1, // a field of the act's first part: the act is not complete while it is blank
    LaterRole = 2, // a field of the completion (items 14, 15, the conclusion), filled in later
    GroupLinkRole = 3, // a group box whose title becomes a link to its field's list
    LaterGroupLinkRole = 4,
    LinkRole = -1, // a label that opens its field's autocomplete list
    LaterLinkRole = -2,
};

int roleOf(const QObject* o);
QString keywordOf(const QObject* o);

// An editable drop-down: a field with an autocomplete list; null for any other widget.
QComboBox* dropDown(QWidget* w);

// The text of a line edit or a drop-down, and setting it.
QString fieldText(const QWidget* w);
void setFieldText(QWidget* w, const QString& text);

// A list's entries replace the drop-down's; the text being typed stays and nothing counts as a change.
void setListEntries(QComboBox* field, const QStringList& entries);

// Keeps NUL out of a field's line whatever puts it there (typing, pasting, a draft): the character is
// dropped where it lands and the rest of the text stays as it came. A journal cannot keep such a text.
void keepOutNul(QLineEdit* edit);

// A breathalyzer with its mouthpiece: the breath-test buttons' icon, greyed when the test cannot be run.
QIcon breathTestIcon();

} // namespace ActFields
