#pragma once

#include "template/Template.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

namespace Reports {

// A value inside report expressions, with the loose typing of the templates' script language: numbers,
// texts, dates and NULL mix, and an error travels through every operation to the memo that shows it.
class Value
{
public:
    enum class Type { Null, Bool, Int, Float, String, DateTime, Error };

    Value() = default;
    Value(bool b)
        : m_type(Type::Bool)
        , m_int(b)
    {
    }
    Value(int i)
        : m_type(Type::Int)
        , m_int(i)
    {
    }
    Value(qint64 i)
        : m_type(Type::Int)
        , m_int(i)
    {
    }
    Value(double d)
        : m_type(Type::Float)
        , m_float(d)
    {
    }
    Value(const QString& s)
        : m_type(Type::String)
        , m_text(s)
    {
    }
    Value(const QDateTime& dt)
        : m_type(dt.isValid() ? Type::DateTime : Type::Null)
        , m_date(dt)
    {
    }
    static Value error(const QString& message);
    // NULL for an invalid or null variant; integers, doubles, texts, dates and booleans as such.
    static Value fromVariant(const QVariant& v);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool isError() const { return m_type == Type::Error; }
    bool isNumber() const { return m_type == Type::Int || m_type == Type::Float; }
    bool isString() const { return m_type == Type::String; }
    bool isDateTime() const { return m_type == Type::DateTime; }

    QString errorText() const { return m_type == Type::Error ? m_text : QString(); }
    // The text a memo prints when no display format is given.
    QString toText(const QLocale& locale = QLocale()) const;
    double toDouble(bool* ok = nullptr) const;
    qint64 toInt(bool* ok = nullptr) const;
    bool toBool() const;
    QDateTime toDateTime(bool* ok = nullptr) const;
    QString stringValue() const { return m_text; }

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

private:
    Type m_type = Type::Null;
    qint64 m_int = 0;
    double m_float = 0;
    QString m_text;
    QDateTime m_date;
};

// Dates as the templates' language counts them: days since 30 December 1899, the time as the fraction.
double toDelphiDate(const QDateTime& dt);
QDateTime fromDelphiDate(double days);
// The date of values that hold only a time of day.
QDate timeOnlyDate();

// Delphi FormatFloat: sections "positive;negative;zero", 0 and # digits, "." and ",", quoted literals.
QString formatFloat(const QString& format, double value, const QLocale& locale = QLocale(),
                    const QString& decimalSeparator = QString());
// Delphi FormatDateTime: d dd ddd dddd ddddd, m mm mmm mmmm (minutes after h), yy yyyy, h hh n nn s ss z zzz,
// t tt c, am/pm, / and :, quoted literals; letters in any case.
QString formatDateTime(const QString& format, const QDateTime& value, const QLocale& locale = QLocale());
// Delphi Format for one number: %[-][width][.precision] with d u f n m g e x s, and %% for a percent sign.
QString formatNumberPattern(const QString& format, const Value& value, const QLocale& locale = QLocale(),
                            const QString& decimalSeparator = QString());
// A memo's display format applied to one expression result; hideZeros prints a numeric zero as nothing.
QString formatForDisplay(const Value& value, const DisplayFormat& format, bool hideZeros,
                         const QLocale& locale = QLocale());

} // namespace Reports
