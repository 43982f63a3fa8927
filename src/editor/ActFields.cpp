/*
 * Helpers for the act window's fields: reading a widget's "tag" and "helpKeyword" properties, and
 * getting or setting the text of line edits and editable drop-downs. Also replacing a drop-down's
 * list without change signals, stripping NULs through a validator, and painting the breath-test
 * icon at three sizes.
 */
#include "ActFields.h"

#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QValidator>

namespace {

// Accepts any text once its NULs are taken out; the cursor keeps its place among the other characters.
class NulDropper : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override
    {
        if (!input.contains(QChar(0)))
            return Acceptable;
        // The cursor moves back by the NULs before it. Example: "ab\0c\0d" with pos 4 has one NUL
        // in its first four characters, so pos becomes 3 in "abcd", still after "c". qBound keeps
        // a pos outside the text from overrunning it.
        pos -= int(QStringView(input).first(qBound(0, pos, int(input.size()))).count(QChar(0)));
        input.remove(QChar(0));
        return Acceptable;
    }
};

} // namespace

namespace ActFields {

void keepOutNul(QLineEdit* edit)
{
    // The edit owns the validator, so it is deleted with it; any validator set earlier is
    // replaced.
    edit->setValidator(new NulDropper(edit));
}

int roleOf(const QObject* o)
{
    return o->property("tag").toInt();
}

QString keywordOf(const QObject* o)
{
    return o->property("helpKeyword").toString();
}

QComboBox* dropDown(QWidget* w)
{
    auto* combo = qobject_cast<QComboBox*>(w);
    // A non-editable combo gives null, so setFieldText leaves it alone while fieldText still reads
    // its current text.
    return combo && combo->isEditable() ? combo : nullptr;
}

QString fieldText(const QWidget* w)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->currentText();
    return QString();
}

void setFieldText(QWidget* w, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(text);
    else if (auto* combo = dropDown(w))
        combo->setEditText(text);
}

void setListEntries(QComboBox* field, const QStringList& entries)
{
    const QSignalBlocker block(field);
    const QString text = field->currentText();
    field->clear();
    field->addItems(entries);
    // addItems on an emptied combo selects the first entry, which would overwrite the typed text;
    // clearing the index and then restoring the text undoes that.
    field->setCurrentIndex(-1);
    field->setEditText(text);
}

// A breathalyzer with its mouthpiece, in colour for a test that can be run and in grey for one that cannot.
namespace {

QPixmap breathalyzerPixmap(int size, bool enabled)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawing happens on a 16-unit grid scaled to the size: at 24 pixels each unit is 1.5 pixels.
    p.scale(size / 16.0, size / 16.0);
    const QColor body = enabled ? QColor(38, 78, 150) : QColor(140, 140, 140);
    const QColor screen = enabled ? QColor(130, 225, 120) : QColor(210, 210, 210);
    p.setPen(QPen(body, 1.0));
    p.setBrush(enabled ? QColor(245, 245, 245) : QColor(225, 225, 225));
    p.drawRect(QRectF(6.5, 0.5, 3.0, 4.0));
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(3.0, 4.0, 10.0, 11.5), 2.0, 2.0);
    p.setBrush(screen);
    p.drawRect(QRectF(5.0, 6.0, 6.0, 3.5));
    p.setBrush(enabled ? QColor(235, 80, 70) : QColor(200, 200, 200));
    p.drawEllipse(QPointF(8.0, 12.5), 1.5, 1.5);
    return pixmap;
}

} // namespace

QIcon breathTestIcon()
{
    QIcon icon;
    for (const int size : { 16, 24, 32 }) {
        icon.addPixmap(breathalyzerPixmap(size, true), QIcon::Normal);
        // Each size also gets its own Disabled pixmap, so a disabled button shows this grey
        // drawing instead of Qt's own dimming of the coloured one.
        icon.addPixmap(breathalyzerPixmap(size, false), QIcon::Disabled);
    }
    return icon;
}

} // namespace ActFields
