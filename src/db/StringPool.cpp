#include "StringPool.h"

#include <QAnyStringView>
#include <QByteArrayView>
#include <QHashFunctions>

StringPool::StringPool()
{
    m_strings.append(QString());
    m_hashes.push_back(0);
    m_slots.assign(1024, 0);
}

quint32 StringPool::find(size_t hash, const char* utf8, int length) const
{
    const size_t mask = m_slots.size() - 1;
    const QUtf8StringView wanted(utf8, length);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const quint32 slot = m_slots[i];
        if (slot == 0)
            return 0;
        if (m_hashes[slot] == hash && QAnyStringView::equal(wanted, m_strings.at(slot)))
            return slot;
    }
}

quint32 StringPool::add(size_t hash, QString text)
{
    if ((m_strings.size() + 1) * 2 > int(m_slots.size()))
        rehash(m_slots.size() * 2);
    const quint32 index = quint32(m_strings.size());
    m_strings.append(std::move(text));
    m_hashes.push_back(hash);
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i] != 0)
        i = (i + 1) & mask;
    m_slots[i] = index;
    return index;
}

void StringPool::rehash(size_t slotCount)
{
    m_slots.assign(slotCount, 0);
    const size_t mask = slotCount - 1;
    for (quint32 index = 1; index < quint32(m_strings.size()); ++index) {
        size_t i = m_hashes[index] & mask;
        while (m_slots[i] != 0)
            i = (i + 1) & mask;
        m_slots[i] = index;
    }
}

quint32 StringPool::intern(const char* utf8, int length)
{
    const size_t hash = qHash(QByteArrayView(utf8, length));
    if (const quint32 found = find(hash, utf8, length))
        return found;
    return add(hash, length > 0 ? QString::fromUtf8(utf8, length) : QString::fromLatin1(""));
}

quint32 StringPool::intern(const QString& text)
{
    if (text.isNull())
        return Null;
    const QByteArray utf8 = text.toUtf8();
    const size_t hash = qHash(QByteArrayView(utf8));
    if (const quint32 found = find(hash, utf8.constData(), int(utf8.size())))
        return found;
    return add(hash, text);
}
