#pragma once

#include <QString>
#include <QVector>

#include <vector>

// Texts of one column, each distinct text kept once. Journal columns repeat a great deal (findings,
// conclusions, workers' names), so rows hold 4-byte indexes instead of strings. Index 0 is NULL.
class StringPool
{
public:
    StringPool();

    quint32 intern(const char* utf8, int length);
    quint32 intern(const QString& text);

    const QString& at(quint32 index) const { return m_strings.at(index); }
    int size() const { return m_strings.size(); }

    static constexpr quint32 Null = 0;

private:
    quint32 find(size_t hash, const char* utf8, int length) const;
    quint32 add(size_t hash, QString text);
    void rehash(size_t slotCount);

    QVector<QString> m_strings;
    std::vector<size_t> m_hashes;
    std::vector<quint32> m_slots; // open addressing; 0 is an empty slot, otherwise index
};
