/*
 * Reads the binary property stream. readProperties reads name/value pairs, readValue decodes one
 * tagged value and recurses for lists, sets and collections, and byte, peek, u32 and bytes are the
 * bounds-checked primitives that move m_pos. Every reader returns false on truncated or unknown
 * data. Properties already appended stay in the output, which lets decodePicture use what came
 * before a damaged tail.
 */
#include "PropertyStream.h"

#include "template/TextEncoding.h"

#include <cmath>
#include <cstring>

namespace Reports::TemplateInternal {

// Each pair is a one-byte name length, the Latin-1 name, then a tagged value. A zero length ends
// the block, as does the end of the data.
bool PropertyStream::readProperties(StreamProperties& out, int depth)
{
    while (!atEnd()) {
        quint8 len;
        if (!byte(len))
            return false;
        if (len == 0)
            return true;
        QByteArray name;
        if (!bytes(len, name))
            return false;
        StreamValue v;
        if (!readValue(v, depth))
            return false;
        out.emplace_back(QString::fromLatin1(name), std::move(v));
    }
    return true;
}

bool PropertyStream::readValue(StreamValue& v, int depth)
{
    // Bounds recursion through nested lists and collections, so a deeply nested stream cannot
    // exhaust the call stack.
    if (depth > 32)
        return false;
    quint8 tag;
    if (!byte(tag))
        return false;
    switch (tag) {
    case 0x00:
        v.type = StreamValue::Null;
        return true;
    case 0x01: // list
        v.type = StreamValue::List;
        for (;;) {
            if (atEnd())
                return false;
            // The zero byte is checked before an item is read, so a 0x00 tag inside a list always
            // ends it and never becomes a Null item.
            if (uchar(m_d[m_pos]) == 0) {
                ++m_pos;
                return true;
            }
            StreamValue item;
            if (!readValue(item, depth + 1))
                return false;
            v.items.push_back(std::move(item));
        }
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x13: {
        const int size = tag == 0x02 ? 1 : tag == 0x03 ? 2 : tag == 0x04 ? 4 : 8;
        QByteArray raw;
        if (!bytes(size, raw))
            return false;
        qint64 value = 0;
        for (int k = size - 1; k >= 0; --k)
            value = (value << 8) | uchar(raw[k]);
        // Little-endian with sign extension: the two bytes FE FF give 0xFFFE. Shifting left by 48
        // and back arithmetically yields -2. Eight bytes need no shift.
        const int shift = 64 - 8 * size; // sign-extend
        v.type = StreamValue::Integer;
        v.integer = shift ? qint64(quint64(value) << shift) >> shift : value;
        return true;
    }
    case 0x05: { // 80-bit extended
        QByteArray raw;
        if (!bytes(10, raw))
            return false;
        quint64 mantissa = 0;
        for (int k = 7; k >= 0; --k)
            mantissa = (mantissa << 8) | uchar(raw[k]);
        const int se = (uchar(raw[9]) << 8) | uchar(raw[8]);
        const int exponent = se & 0x7FFF;
        // The mantissa carries its integer bit. A mantissa of 0x8000000000000000 with exponent
        // 16383 gives 2^63 · 2^-63 = 1.0.
        const double value = mantissa == 0 ? 0.0 : std::ldexp(double(mantissa), exponent - 16383 - 63);
        v.type = StreamValue::Float;
        v.number = (se & 0x8000) ? -value : value;
        return true;
    }
    case 0x06:
    case 0x07: {
        quint8 len;
        QByteArray raw;
        if (!byte(len) || !bytes(len, raw))
            return false;
        v.type = tag == 0x06 ? StreamValue::String : StreamValue::Ident;
        v.text = bytesToText(raw);
        return true;
    }
    case 0x08:
    case 0x09:
        v.type = StreamValue::Boolean;
        v.integer = tag == 0x09;
        return true;
    case 0x0A:
    case 0x0C:
    case 0x14: {
        quint32 len;
        QByteArray raw;
        if (!u32(len) || !bytes(qint64(len), raw))
            return false;
        if (tag == 0x0A) {
            v.type = StreamValue::Binary;
            v.binary = raw;
        } else {
            v.type = StreamValue::String;
            v.text = bytesToText(raw);
        }
        return true;
    }
    case 0x0B: // set: names up to an empty one
        v.type = StreamValue::Set;
        for (;;) {
            quint8 len;
            QByteArray raw;
            if (!byte(len))
                return false;
            if (len == 0)
                return true;
            if (!bytes(len, raw))
                return false;
            // Names are joined with commas, so a set of A and B reads "A,B".
            v.text += (v.text.isEmpty() ? QString() : QStringLiteral(",")) + QString::fromLatin1(raw);
        }
    case 0x0D:
        v.type = StreamValue::Null;
        return true;
    case 0x0E: // collection: items of properties, each optionally led by its order number
        v.type = StreamValue::Collection;
        for (;;) {
            quint8 next;
            if (!peek(next))
                return false;
            if (next == 0) {
                ++m_pos;
                return true;
            }
            // A leading one-, two- or four-byte integer is the item's order number. It is read and
            // dropped, and the item itself must then be a list tag followed by properties.
            if (next == 0x02 || next == 0x03 || next == 0x04) {
                StreamValue order;
                if (!readValue(order, depth + 1))
                    return false;
            }
            quint8 listTag;
            if (!byte(listTag) || listTag != 0x01)
                return false;
            StreamProperties props;
            if (!readProperties(props, depth + 1))
                return false;
            v.collection.push_back(std::move(props));
        }
    case 0x0F:
    case 0x10:
    case 0x11:
    case 0x15: {
        // 0x0F is a four-byte float. 0x10 is an eight-byte integer scaled by 1/10000, so 25000
        // becomes 2.5. The others are copied as eight-byte doubles.
        const int size = tag == 0x0F ? 4 : 8;
        QByteArray raw;
        if (!bytes(size, raw))
            return false;
        v.type = StreamValue::Float;
        if (tag == 0x0F) {
            float f;
            std::memcpy(&f, raw.constData(), 4);
            v.number = f;
        } else if (tag == 0x10) {
            qint64 c;
            std::memcpy(&c, raw.constData(), 8);
            v.number = double(c) / 10000.0;
        } else {
            std::memcpy(&v.number, raw.constData(), 8);
        }
        return true;
    }
    case 0x12: {
        quint32 chars;
        QByteArray raw;
        // The length counts characters of two bytes each, so the byte count is doubled.
        if (!u32(chars) || !bytes(qint64(chars) * 2, raw))
            return false;
        v.type = StreamValue::String;
        v.text = QString(reinterpret_cast<const QChar*>(raw.constData()), int(chars));
        return true;
    }
    default:
        return false;
    }
}

bool PropertyStream::byte(quint8& b)
{
    if (m_pos >= m_d.size())
        return false;
    b = uchar(m_d[m_pos++]);
    return true;
}

bool PropertyStream::peek(quint8& b) const
{
    if (m_pos >= m_d.size())
        return false;
    b = uchar(m_d[m_pos]);
    return true;
}

bool PropertyStream::u32(quint32& v)
{
    QByteArray raw;
    if (!bytes(4, raw))
        return false;
    v = quint32(uchar(raw[0])) | quint32(uchar(raw[1])) << 8 | quint32(uchar(raw[2])) << 16
        | quint32(uchar(raw[3])) << 24;
    return true;
}

bool PropertyStream::bytes(qint64 n, QByteArray& out)
{
    // Written as a subtraction so that m_pos + n cannot overflow. A negative count fails.
    if (n < 0 || n > m_d.size() - m_pos)
        return false;
    out = m_d.mid(m_pos, int(n));
    m_pos += int(n);
    return true;
}

QByteArray fromHex(const QString& hex)
{
    QByteArray clean;
    clean.reserve(hex.size());
    // Only digits and a–f in either case are kept, so line breaks and blanks in the attribute do
    // not shift the pairs.
    for (QChar c : hex)
        if (c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            clean.append(char(c.unicode()));
    return QByteArray::fromHex(clean);
}

} // namespace Reports::TemplateInternal
