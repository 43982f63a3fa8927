#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

// The Delphi property stream behind the designer's PropData attributes (the report's variables and data
// sets, a rich text's document, a picture's bytes), written into the XML as hex.
namespace Reports::TemplateInternal {

struct StreamValue
{
    enum Type { Null, List, Integer, Float, String, Ident, Boolean, Binary, Set, Collection };
    Type type = Null;
    qint64 integer = 0;
    double number = 0;
    QString text;
    QByteArray binary;
    std::vector<StreamValue> items; // List
    std::vector<std::vector<std::pair<QString, StreamValue>>> collection; // Collection items
};

using StreamProperties = std::vector<std::pair<QString, StreamValue>>;

class PropertyStream
{
public:
    explicit PropertyStream(const QByteArray& data)
        : m_d(data)
    {
    }

    bool atEnd() const { return m_pos >= m_d.size(); }
    int pos() const { return m_pos; }

    // [len][name][value]... up to a zero byte or the end of the data.
    bool readProperties(StreamProperties& out, int depth = 0);
    bool readValue(StreamValue& v, int depth);

    bool byte(quint8& b);
    bool peek(quint8& b) const;
    bool u32(quint32& v);
    bool bytes(qint64 n, QByteArray& out);

private:
    const QByteArray m_d; // shared, not copied: callers may hand over a temporary
    int m_pos = 0;
};

// The bytes a hex text stands for; anything but hex digits (line breaks, blanks) is passed over.
QByteArray fromHex(const QString& hex);

} // namespace Reports::TemplateInternal
