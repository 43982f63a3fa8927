#pragma once

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

// The columns of the journal grid, left to right, and how their values are shown.
namespace Journal {

enum class Kind { Number, DateTime, Text, State };

struct ColumnDef
{
    QString field; // as the grid names it; matched to the Acts column without regard to case
    QString title;
    Kind kind;
    int width; // designed width in pixels
};

enum Column {
    NumberColumn,
    CreateDateColumn,
    PatientColumn,
    BirthdayColumn,
    FromInfoColumn,
    ResultColumn,
    ResultValColumn,
    DoctorNameColumn,
    ColumnCount
};

const QVector<ColumnDef>& columns();

// Numbers and dates sort newest or largest first on the first click, texts from A.
bool sortsDescendingFirst(Kind kind);

// The word of a state code; empty for a postponed act and any unknown code.
QString stateWord(const QVariant& resultVal);

// The look of a row by its state code: text colour and background, invalid when unchanged.
QColor rowForeground(const QVariant& resultVal);
QColor rowBackground(const QVariant& resultVal);

// "Дата и время": the locale's short date, a blank, hours and minutes (24-hour clock).
QString dateTimeFormat();

// Formats act times as the grid shows them. The date part is formatted once per day: a search over
// every row of a long journal formats few distinct days.
class DateTimeText
{
public:
    DateTimeText();
    QString text(const QDateTime& dt);
    QString fromKey(qint64 dateKey); // DateKey form; empty for NULL

private:
    QString m_dateFormat;
    QHash<qint64, QString> m_days;
};

} // namespace Journal
