// Feeds arbitrary arrival sequences to the breath record reader.
//
// Input: one byte that picks "today" (its year decides the century of two-digit calibration years), then
// arrivals, each a length byte followed by that many bytes (the last one may be shorter). Two length
// bytes are special: 255 is followed by two bytes of a big-endian length up to 65535, for arrivals
// larger than the buffer; 254 is followed by a count n and a byte b and stands for an arrival of
// (n + 1) * 32 copies of b, so that short inputs can fill the buffer too.
//
// Besides the sanitizers, the reader's promises are checked: the buffer never holds more than its size,
// it is empty after every decoded printout, an accepted record is valid and a rejected one is not, the
// texts of an accepted record can be shown, and every arrival ends as a plain model of the reader says:
// the bytes gathered, and once the buffer is full, one byte at a time pushing the oldest out.
#include "device/BreathDisplay.h"
#include "device/BreathProtocol.h"
#include "device/BreathRecordReader.h"
#include "platform/Clock.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkRecord(const BreathRecordReader::Result& result)
{
    const BreathRecord& r = result.record;
    check(r.serialNumber.size() <= 7 && r.testTime.size() <= 5 && r.resultText.size() <= 4);
    check(r.calibrationStamp.size() <= 17 && r.secondDateStamp.size() <= 17);
    check(r.requiredField1.size() <= 4 && r.requiredField2.size() <= 10);
    check(r.calibrationDate.isValid());
    check(r.resultValue == -1.0f || std::isfinite(r.resultValue));
    if (result.outcome == BreathRecordReader::Outcome::Rejected) {
        check(!r.isValid());
        return;
    }
    check(r.isValid() && r.resultValue >= 0);
    const BreathDisplay d = BreathDisplay::of(r, QLocale::c());
    check(!d.result.isEmpty() && !d.accuracy.isEmpty() && d.resultColour.isValid());
    check(d.fullText().startsWith(r.testTime) && d.fullText().endsWith(d.result));
    check(d.shortText().endsWith(d.result));
}

bool sameRecord(const BreathRecord& a, const BreathRecord& b)
{
    return a.serialNumber == b.serialNumber && a.testTime == b.testTime && a.resultText == b.resultText
        && std::memcmp(&a.resultValue, &b.resultValue, sizeof a.resultValue) == 0 && a.unit == b.unit
        && a.calibrationStamp == b.calibrationStamp && a.calibrationDate == b.calibrationDate
        && a.secondDateStamp == b.secondDateStamp && a.requiredField1 == b.requiredField1
        && a.requiredField2 == b.requiredField2 && a.markedLayout == b.markedLayout;
}

// The reader as its description goes, without its shortcuts.
class Model
{
public:
    // The bytes decoded by this arrival, if any.
    std::optional<QByteArray> receive(QByteArrayView arrival)
    {
        const QByteArray& mark = BreathProtocol::endMark();
        const qsizetype room = BreathProtocol::BufferSize - m_held.size();
        if (arrival.size() <= room) {
            m_held += arrival;
            if (m_held.size() > BreathProtocol::DecodeThreshold && m_held.contains(mark))
                return take(m_held);
            return std::nullopt;
        }
        m_held += arrival.first(room);
        if (m_held.contains(mark))
            return take(m_held);
        const QByteArray stream = m_held + arrival.sliced(room).toByteArray();
        for (qsizetype end = m_held.size() + 1; end <= stream.size(); ++end) {
            if (QByteArrayView(stream).first(end).endsWith(mark))
                return take(stream.sliced(end - BreathProtocol::BufferSize, BreathProtocol::BufferSize));
        }
        m_held = stream.right(BreathProtocol::BufferSize);
        return std::nullopt;
    }
    qsizetype count() const { return m_held.size(); }

private:
    QByteArray take(const QByteArray& bytes)
    {
        const QByteArray decoded = bytes;
        m_held.clear();
        return decoded;
    }

    QByteArray m_held;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const FixedClock clock(QDateTime(QDate(1950 + data[0], 6, 15), QTime(12, 0)));
    BreathRecordReader reader(&clock);
    Model model;
    size_t at = 1;
    QByteArray burst;
    while (at < size) {
        size_t length = data[at++];
        QByteArrayView arrival;
        if (length == 254 && at + 2 <= size) {
            burst = QByteArray(qsizetype(data[at] + 1) * 32, char(data[at + 1]));
            arrival = burst;
            at += 2;
        } else {
            if (length == 255 && at + 2 <= size) {
                length = size_t(data[at]) << 8 | data[at + 1];
                at += 2;
            }
            length = std::min(length, size - at);
            arrival = QByteArrayView(reinterpret_cast<const char*>(data + at), qsizetype(length));
            at += length;
        }
        const BreathRecordReader::Result result = reader.receive(arrival);
        const std::optional<QByteArray> decoded = model.receive(arrival);
        check(reader.count() >= 0 && reader.count() <= BreathProtocol::BufferSize);
        check(reader.count() == model.count());
        check(decoded.has_value() == (result.outcome != BreathRecordReader::Outcome::Pending));
        if (decoded)
            check(sameRecord(result.record, BreathRecordReader::decode(*decoded, clock.today())));
        if (result.outcome == BreathRecordReader::Outcome::Pending) {
            check(result.record.serialNumber.isEmpty() && result.record.resultValue == -1.0f);
            continue;
        }
        check(reader.count() == 0);
        checkRecord(result);
    }
    return 0;
}
