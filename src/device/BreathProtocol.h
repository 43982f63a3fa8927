#pragma once

#include <QByteArray>

// The printout of the Lion Alcolmeter SD-400 as it comes over the serial line: every value the program
// needs sits at a fixed distance from a label, a byte string in the instrument's own character set.
// Labels are matched byte for byte, never as text.
namespace BreathProtocol {

// The reader's buffer, and how many bytes it must hold before it looks for the end of a printout.
constexpr int BufferSize = 4096;
constexpr int DecodeThreshold = 100;

// The unit byte that means per mille (in the plain layout only).
constexpr char PerMilleByte = char(0x83);

enum class Value {
    ResultText, // L1
    RequiredField2, // L2
    TestTime, // L3
    RequiredField1, // L4
    UnitByte, // L4, further along the same line
    LayoutMark, // L5: present only in the marked layout
    SerialMarked, // L6
    SerialPlain, // L7
    CalibrationStamp, // L8: the marked layout's stamp, the plain layout's second choice
    CalibrationPlain, // L9
    SecondDateMarked, // L10
    SecondDatePlain, // L11
};

// Where a value lies: Length bytes from Start bytes past the first byte of its label.
struct Window
{
    QByteArray label;
    int start = 0;
    int length = 0;
};

const Window& window(Value value);

// CR CR CR FF LF after the last line of a printout.
const QByteArray& endMark();

} // namespace BreathProtocol
