#pragma once

#include <QString>

#include <memory>
#include <vector>

// Texts of one column, each distinct text kept once. Journal columns repeat a great deal (findings,
// conclusions, workers' names), so rows hold 4-byte indexes instead of strings. Index 0 is NULL.
// Texts are kept as UTF-8 in large blocks, the form the database hands them over in, and turned into
// QString only when asked for: a journal shows a few dozen cells at a time, and a search or a sort
// needs each distinct text once, so nothing is gained by keeping two copies of every text.
class StringPool
{
public:
    StringPool();
    ~StringPool();
    StringPool(const StringPool&) = delete;
    StringPool& operator=(const StringPool&) = delete;

    quint32 intern(const char* utf8, int length);
    quint32 intern(const QString& text);

    // The text at index, made afresh; a null QString for index 0.
    QString at(quint32 index) const;
    int size() const { return int(m_entries.size()); }

    static constexpr quint32 Null = 0;

private:
    struct Entry
    {
        const char* data;
        quint32 length;
        quint32 hash;
    };
    struct Slot
    {
        quint32 index; // 0: empty
        quint32 hash;
    };

    quint32 add(quint32 hash, const char* utf8, int length);
    const char* store(const char* utf8, int length);
    void rehash(size_t slotCount);

    std::vector<Entry> m_entries;
    std::vector<Slot> m_slots;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<std::unique_ptr<char[]>> m_large;
    size_t m_blockUsed = 0;
    size_t m_blockSize = 0;
};
