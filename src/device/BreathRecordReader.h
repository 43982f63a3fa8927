#pragma once

#include "device/BreathRecord.h"

#include <QByteArray>
#include <QByteArrayView>

class Clock;

// Gathers the bytes that arrive from the breathalyzer and decodes each printout once its end mark is in.
// It keeps no state beyond the buffer; one reader serves one open port.
//
// When the buffer is full and still holds no end mark, every further byte pushes the oldest one out: the
// buffer always holds the newest bytes since the last printout, so a stream of noise neither overflows
// it nor blocks the next printout. An end mark completed while the buffer slides is decoded at once,
// over the bytes held at that moment.
class BreathRecordReader
{
public:
    enum class Outcome { Pending, Rejected, Accepted };
    struct Result
    {
        Outcome outcome = Outcome::Pending;
        BreathRecord record; // decoded, also when rejected
    };

    // clock gives today's date for two-digit calibration years; without one the system date is used.
    explicit BreathRecordReader(const Clock* clock = nullptr);

    // One arrival of bytes. Bytes that follow an end mark in the same arrival go with the decoded printout.
    Result receive(QByteArrayView arrival);

    // Bytes held now (0 after every decoded printout).
    int count() const { return m_count; }
    // Drops what has been gathered.
    void reset();

    // Decodes the bytes of one printout as held by the buffer: labels are searched from the first byte,
    // each value is taken at its fixed distance whatever lies there; a value window that reaches past
    // the bytes held is cut there.
    static BreathRecord decode(QByteArrayView held, const QDate& today);
    // The result text as a number with "." as separator; -1 when it is not one.
    static float readResult(const QString& text);
    // Characters 8 to 17 of the stamp as "dd/mm/yy"; 1 January 2000 when they do not hold a date.
    static QDate readCalibrationDate(const QString& stamp, const QDate& today);

private:
    QByteArrayView held() const { return QByteArrayView(m_buffer.constData(), m_count); }
    bool endMarkHeld() const;
    void append(QByteArrayView bytes);
    void slide(QByteArrayView bytes);
    Result decodeAndReset();

    const Clock* m_clock;
    QByteArray m_buffer;
    int m_count = 0;
};
