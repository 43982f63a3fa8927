/*
 * Interns texts: each distinct UTF-8 byte string is copied once into pooled blocks and gets an
 * index, with entry 0 a sentinel that stands for NULL. intern() hashes the bytes and probes a slot
 * table linearly from the hash's masked bits; on a miss add() appends the entry, copies the bytes
 * through store() and fills a slot, growing the table first through rehash(). Blocks stay
 * allocated and in place while the pool lives, so the pointers entries hold stay valid.
 */
#include "StringPool.h"

#include <cstring>

namespace {

constexpr size_t BlockSize = 1 << 20;

// A quick multiplicative hash over 8-byte words: the pool hashes every cell of a journal as it loads.
quint32 hashOf(const char* utf8, int length)
{
    quint64 h = 0x9E3779B97F4A7C15ull ^ quint64(length);
    int i = 0;
    for (; i + 8 <= length; i += 8) {
        quint64 w;
        std::memcpy(&w, utf8 + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    quint64 tail = 0;
    // Copies the 0 to 7 leftover bytes into a zeroed word, e.g. 5 bytes for a 13-byte text after
    // one full word.
    std::memcpy(&tail, utf8 + i, size_t(length - i));
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 29;
    return quint32(h ^ (h >> 32));
}

} // namespace

StringPool::StringPool()
{
    // The sentinel leaves index 0 free to mean both an empty slot and NULL; the slot count is a
    // power of two so masking the hash picks a slot.
    m_entries.push_back({ nullptr, 0, 0 });
    m_slots.assign(1024, Slot{ 0, 0 });
}

StringPool::~StringPool() = default;

const char* StringPool::store(const char* utf8, int length)
{
    const size_t n = size_t(length);
    if (n > BlockSize / 4) {
        // A long text gets a block of its own so the shared block is not wasted.
        m_large.push_back(std::make_unique<char[]>(n));
        std::memcpy(m_large.back().get(), utf8, n);
        return m_large.back().get();
    }
    // A text that does not fit in the rest of the current block starts a new block, and that
    // remainder is left unused.
    if (m_blocks.empty() || m_blockUsed + n > m_blockSize) {
        m_blocks.push_back(std::make_unique<char[]>(BlockSize));
        m_blockSize = BlockSize;
        m_blockUsed = 0;
    }
    char* p = m_blocks.back().get() + m_blockUsed;
    std::memcpy(p, utf8, n);
    m_blockUsed += n;
    return p;
}

quint32 StringPool::add(quint32 hash, const char* utf8, int length)
{
    // Grows before inserting: with 1024 slots and 512 entries, sentinel included, 513 * 2 = 1026 >
    // 1024 doubles the table to 2048, so the probe loops always meet an empty slot.
    if ((m_entries.size() + 1) * 2 > m_slots.size())
        rehash(m_slots.size() * 2);
    const quint32 index = quint32(m_entries.size());
    m_entries.push_back({ store(utf8, length), quint32(length), hash });
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].index != 0)
        i = (i + 1) & mask;
    m_slots[i] = { index, hash };
    return index;
}

void StringPool::rehash(size_t slotCount)
{
    m_slots.assign(slotCount, Slot{ 0, 0 });
    const size_t mask = slotCount - 1;
    for (quint32 index = 1; index < quint32(m_entries.size()); ++index) {
        const quint32 hash = m_entries[index].hash;
        size_t i = hash & mask;
        while (m_slots[i].index != 0)
            i = (i + 1) & mask;
        m_slots[i] = { index, hash };
    }
}

quint32 StringPool::intern(const char* utf8, int length)
{
    const quint32 hash = hashOf(utf8, length);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot slot = m_slots[i];
        // Slots are never cleared, so reaching an empty one means the text is not in the pool.
        if (slot.index == 0)
            break;
        if (slot.hash != hash)
            continue;
        const Entry& e = m_entries[slot.index];
        if (e.length == quint32(length) && (length == 0 || std::memcmp(e.data, utf8, size_t(length)) == 0))
            return slot.index;
    }
    return add(hash, utf8, length);
}

quint32 StringPool::intern(const QString& text)
{
    if (text.isNull())
        return Null;
    const QByteArray utf8 = text.toUtf8();
    return intern(utf8.constData(), int(utf8.size()));
}

QString StringPool::at(quint32 index) const
{
    // An index past the last entry also gives a null QString.
    if (index == Null || index >= m_entries.size())
        return QString();
    const Entry& e = m_entries[index];
    // An empty text comes back as an empty but non-null QString, so it stays distinct from NULL.
    return e.length > 0 ? QString::fromUtf8(e.data, qsizetype(e.length)) : QString::fromLatin1("");
}
