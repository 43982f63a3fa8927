/*
 * Builds the table of label windows that the reader looks values up in, indexed by the Value
 * enumerator, and holds the end mark as a constant made on first use.
 */
#include "BreathProtocol.h"

#include <array>

namespace BreathProtocol {

namespace {

struct Windows
{
    // One slot per enumerator, so a new Value needs a larger array and its own set() call, or
    // window() hands back a default Window for it.
    std::array<Window, 12> all;

    Windows()
    {
        // Each call converts the label from hex and stores it with its offset and length in the
        // slot the enumerator's integer value selects.
        const auto set = [this](Value v, const char* hex, int start, int length) {
            all[size_t(v)] = Window{ QByteArray::fromHex(hex), start, length };
        };
        set(Value::ResultText, "9B 91 81 87 8D 8E 7F 8D 86 B8 8A 20 3A", 17, 4);
        set(Value::RequiredField2, "20 20 20 20 20 20 20 A5 92 80 92 20 3A", 17, 10);
        set(Value::TestTime, "20 20 20 20 20 20 A7 82 8D 86 B4 20 3A", 17, 5);
        set(Value::RequiredField1, "B2 8D 81 80 20 9C 84 86 8D 82 20 3A", 16, 4);
        set(Value::UnitByte, "B2 8D 81 80 20 9C 84 86 8D 82 20 3A", 37, 1);
        set(Value::LayoutMark, "AD 8D 8C 8A 86 3A", 7, 1);
        set(Value::SerialMarked, "99 8D 82 8A 89 AB B8 89 20 9C 84 86 8D 82 3A", 19, 7);
        set(Value::SerialPlain, "99 8D 82 8A 8A AB B8 8A 20 9C 84 86 8D 82 20 3A", 33, 7);
        set(Value::CalibrationStamp, "84 81 87 8D 8E 20 AE 84 90 8D 82 88 92 20 3A", 23, 17);
        set(Value::CalibrationPlain, "84 90 8D 82 88 92 20 9F 92 87 8A 91 82 20 3A", 23, 17);
        set(Value::SecondDateMarked, "9F 84 82 82 8D 88 80 8A 82 84 90 88 92 20 3A", 23, 17);
        set(Value::SecondDatePlain, "B4 B4 20 9F 92 87 8A 91 82 84 90 88 92 20 3A", 23, 17);
    }
};

} // namespace

const Window& window(Value value)
{
    // A function-local static: the table is built on the first call, and C++ makes that
    // initialization happen only once even across threads.
    static const Windows windows;
    return windows.all[size_t(value)];
}

const QByteArray& endMark()
{
    static const QByteArray mark = QByteArray::fromHex("0D 0D 0D 0C 0A");
    return mark;
}

} // namespace BreathProtocol
