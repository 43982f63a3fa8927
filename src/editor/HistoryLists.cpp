#include "HistoryLists.h"

#include "platform/SettingsStore.h"

#include <QMap>

static_assert(HistoryLists::FHistoryMax <= SettingsStore::HistoryCapacity, "a list must fit the stored positions");

namespace HistoryLists {

namespace {

bool isSpaceOrControl(QChar c)
{
    return c.unicode() <= 0x20 || c.isSpace() || c.category() == QChar::Other_Control;
}

} // namespace

QString trimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrControl(text.at(begin)))
        ++begin;
    while (end > begin && isSpaceOrControl(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool isBlank(const QString& text)
{
    for (const QChar c : text) {
        if (!isSpaceOrControl(c))
            return false;
    }
    return true;
}

QStringList LoadHistory(const SettingsStore& store, const QString& column)
{
    QStringList entries;
    const QMap<int, QString> values = store.historyValues(column);
    for (int i = 0; i < FHistoryMax; ++i) {
        const auto it = values.constFind(i);
        if (it == values.cend())
            break;
        if (!isBlank(it.value()))
            entries.append(it.value());
    }
    return entries;
}

bool SaveHistoryAdd(SettingsStore& store, const QString& column, const QString& text)
{
    if (isBlank(text))
        return false;
    // Every position is read and blank values are passed over, so that entries stored after a blank one
    // (the list editor can leave such a list) are kept when the list is written again.
    QStringList entries;
    const QMap<int, QString> values = store.historyValues(column);
    for (int i = 0; i < FHistoryMax; ++i) {
        const auto it = values.constFind(i);
        if (it != values.cend() && !isBlank(it.value()))
            entries.append(it.value());
    }
    if (entries.size() >= FHistoryMax || entries.contains(text, Qt::CaseInsensitive))
        return false;
    entries.prepend(text);
    SaveHistoryRewrite(store, column, entries);
    return true;
}

void SaveHistoryRewrite(SettingsStore& store, const QString& column, const QStringList& entries)
{
    QMap<int, QString> values;
    for (int i = 0; i < entries.size() && i < FHistoryMax; ++i)
        values.insert(i, entries.at(i));
    store.setHistoryValues(column, values);
}

} // namespace HistoryLists
