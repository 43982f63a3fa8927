/*
 * Holds the fixed description of the journal grid's eight columns and the rules that turn an act's
 * state code and time into what the grid shows. State codes 0, 1 and 2 get a word and a text
 * colour, and -1 gets only a background. NULL or any other code leaves both at their defaults.
 * DateTimeText builds each time from a DateKey millisecond count and caches the formatted date per
 * Julian day, so each call after the first for a day writes only the hours and minutes.
 */
#include "JournalColumns.h"

#include "db/Column.h"

#include <QLocale>

namespace Journal {

const QVector<ColumnDef>& columns()
{
    // Built once, on the first call. Its rows follow the order of the Journal::Column enum.
    static const QVector<ColumnDef> defs = {
        { QStringLiteral("Number"), QStringLiteral("Номер"), Kind::Number, 60 },
        { QStringLiteral("CreateDate"), QStringLiteral("Дата и время"), Kind::DateTime, 115 },
        { QStringLiteral("Patient"), QStringLiteral("Освидетельствуемый"), Kind::Text, 250 },
        { QStringLiteral("BirthDay"), QStringLiteral("Дата рождения"), Kind::Text, 105 },
        { QStringLiteral("FromInfo"), QStringLiteral("Основания для освидетельствования"), Kind::Text, 240 },
        { QStringLiteral("Result"), QStringLiteral("Заключение"), Kind::Text, 240 },
        { QStringLiteral("ResultVal"), QStringLiteral("Состояние"), Kind::State, 85 },
        { QStringLiteral("DoctorName"), QStringLiteral("Мед. работник"), Kind::Text, 200 },
    };
    return defs;
}

bool sortsDescendingFirst(Kind kind)
{
    return kind != Kind::Text;
}

QString stateWord(const QVariant& resultVal)
{
    if (!resultVal.isValid() || resultVal.isNull())
        return QString();
    // Only 0, 1 and 2 have a word; -1 and every other code give an empty string.
    switch (resultVal.toLongLong()) {
    case 0:
        return QStringLiteral("Трезв");
    case 1:
        return QStringLiteral("Опьянение");
    case 2:
        return QStringLiteral("Отказ");
    default:
        return QString();
    }
}

QColor rowForeground(const QVariant& resultVal)
{
    if (!resultVal.isValid() || resultVal.isNull())
        return QColor();
    switch (resultVal.toLongLong()) {
    case 0:
        return QColor(0, 128, 0);
    case 1:
        return QColor(255, 0, 0);
    case 2:
        return QColor(0, 0, 255);
    default:
        return QColor();
    }
}

QColor rowBackground(const QVariant& resultVal)
{
    // Code -1 alone gets the pale yellow background and keeps the default text colour.
    if (resultVal.isValid() && !resultVal.isNull() && resultVal.toLongLong() == -1)
        return QColor(255, 253, 150);
    return QColor();
}

QString dateTimeFormat()
{
    return QLocale().dateFormat(QLocale::ShortFormat) + QStringLiteral(" HH:mm");
}

DateTimeText::DateTimeText()
    : m_dateFormat(QLocale().dateFormat(QLocale::ShortFormat))
{
}

QString DateTimeText::text(const QDateTime& dt)
{
    if (!dt.isValid())
        return QString();
    return fromKey(DateKey::fromDateTime(dt));
}

QString DateTimeText::fromKey(qint64 dateKey)
{
    if (dateKey == DateKey::Null)
        return QString();
    // Because day goes straight to QDate::fromJulianDay, the key counts milliseconds from the
    // start of Julian day 0.
    constexpr qint64 MsPerDay = 86400000;
    qint64 day = dateKey / MsPerDay;
    qint64 ms = dateKey % MsPerDay;
    // Division truncates toward zero, so a negative key leaves a negative remainder. It is moved
    // into 0..MsPerDay-1 and the day lowered: -1 gives day -1, ms 86399999, shown as 23:59.
    if (ms < 0) {
        ms += MsPerDay;
        --day;
    }
    auto it = m_days.constFind(day);
    // Only a day not yet cached is formatted through QLocale.
    if (it == m_days.constEnd())
        it = m_days.insert(day, QLocale().toString(QDate::fromJulianDay(day), m_dateFormat));
    // Seconds are dropped, not rounded: ms 49559000 gives minutes 825, then h 13, m 45, so
    // 13:45:59 shows as 13:45.
    const int minutes = int(ms / 60000);
    const int h = minutes / 60;
    const int m = minutes % 60;
    QString s;
    s.reserve(it->size() + 6);
    s += *it;
    s += QLatin1Char(' ');
    // The digits are written one by one, two per field, instead of through a formatting call for
    // every row.
    s += QLatin1Char(char('0' + h / 10));
    s += QLatin1Char(char('0' + h % 10));
    s += QLatin1Char(':');
    s += QLatin1Char(char('0' + m / 10));
    s += QLatin1Char(char('0' + m % 10));
    return s;
}

} // namespace Journal
