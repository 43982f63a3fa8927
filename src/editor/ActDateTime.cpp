#include "ActDateTime.h"

#include "app/JournalColumns.h"

#include <QLocale>

namespace ActDateTime {

QString format(const QDateTime& moment)
{
    if (!moment.isValid())
        return QString();
    return QLocale().toString(moment, Journal::dateTimeFormat());
}

QDateTime parse(const QString& text, const QDateTime& reference)
{
    const QString form = Journal::dateTimeFormat();
    QDateTime moment = QLocale().toDateTime(text.trimmed(), form);
    if (!moment.isValid())
        return QDateTime();
    // "yy" reads as 19yy; a locale with such a short date means this century or the one next to it.
    if (!form.contains(QLatin1String("yyyy")) && form.contains(QLatin1String("yy")) && reference.isValid()) {
        const int target = reference.date().year();
        while (moment.date().year() < target - 50)
            moment = moment.addYears(100);
        while (moment.date().year() > target + 50)
            moment = moment.addYears(-100);
    }
    moment.setTime(QTime(moment.time().hour(), moment.time().minute()));
    return moment;
}

} // namespace ActDateTime
