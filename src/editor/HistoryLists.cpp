#include "HistoryLists.h"

#include "platform/SettingsStore.h"

#include <QMap>
#include <QRegularExpression>

static_assert(HistoryLists::FHistoryMax <= SettingsStore::HistoryCapacity, "a list must fit the stored positions");

namespace HistoryLists {

namespace {

bool isSpaceOrControl(QChar c)
{
    return c.unicode() <= 0x20 || c.isSpace() || c.category() == QChar::Other_Control;
}

const QString DocumentColumn = QStringLiteral("FromInfo");

// A series written in letters: capitals or Roman numerals, a hyphen allowed ("УА", "IV-АБ", "N").
bool looksLikeSeries(const QString& word)
{
    static const QStringList abbreviations
        = { QStringLiteral("РФ"), QStringLiteral("СССР"), QStringLiteral("РСФСР"), QStringLiteral("ВУ") };
    if (word.isEmpty() || word.size() > 6 || abbreviations.contains(word))
        return false;
    bool letter = false;
    for (const QChar c : word) {
        if (c == QLatin1Char('-'))
            continue;
        if (!c.isLetter() || !c.isUpper())
            return false;
        letter = true;
    }
    return letter;
}

bool isTrailingPunctuation(QChar c)
{
    return isSpaceOrControl(c) || c.isPunct() || c.isSymbol();
}

QString withoutTrailing(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && isTrailingPunctuation(text.at(end - 1)))
        --end;
    text.truncate(end);
    return text;
}

// The entries of a list cut to the documents' kinds; empty ones and repeats (in any letter case) left out.
QStringList documentKinds(const QStringList& entries)
{
    QStringList kinds;
    for (const QString& entry : entries) {
        const QString kind = documentKind(entry);
        if (!isBlank(kind) && !kinds.contains(kind, Qt::CaseInsensitive))
            kinds.append(kind);
    }
    return kinds;
}

} // namespace

QString documentKind(const QString& text)
{
    static const QRegularExpression marker(
        QStringLiteral("\\d|№|#|\\b(?:(?:серия|серии|номер|номера)\\b|(?:сер|ном)\\.)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = marker.match(text);
    if (!match.hasMatch())
        return text;
    QString kind = withoutTrailing(text.left(match.capturedStart()));
    // A series in letters just before the number goes with it.
    for (;;) {
        const qsizetype space = kind.lastIndexOf(QLatin1Char(' '));
        const QString last = kind.mid(space + 1);
        if (!looksLikeSeries(last))
            break;
        kind = withoutTrailing(kind.left(space + 1));
        if (space < 0)
            break;
    }
    return kind;
}

bool keepsDocumentKindOnly(const QString& column)
{
    return column.compare(DocumentColumn, Qt::CaseInsensitive) == 0;
}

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
    return keepsDocumentKindOnly(column) ? documentKinds(entries) : entries;
}

bool SaveHistoryAdd(SettingsStore& store, const QString& column, const QString& typed)
{
    const bool documents = keepsDocumentKindOnly(column);
    const QString text = documents ? documentKind(typed) : typed;
    // Every position is read and blank values are passed over, so that entries stored after a blank one
    // (the list editor can leave such a list) are kept when the list is written again.
    QStringList entries;
    const QMap<int, QString> values = store.historyValues(column);
    for (int i = 0; i < FHistoryMax; ++i) {
        const auto it = values.constFind(i);
        if (it != values.cend() && !isBlank(it.value()))
            entries.append(it.value());
    }
    // Entries stored with a number before it was cut off lose it now, whatever is added.
    bool cut = false;
    if (documents) {
        const QStringList kinds = documentKinds(entries);
        cut = kinds != entries;
        entries = kinds;
    }
    if (isBlank(text) || entries.size() >= FHistoryMax || entries.contains(text, Qt::CaseInsensitive)) {
        if (cut)
            SaveHistoryRewrite(store, column, entries);
        return cut;
    }
    entries.prepend(text);
    SaveHistoryRewrite(store, column, entries);
    return true;
}

void SaveHistoryRewrite(SettingsStore& store, const QString& column, const QStringList& given)
{
    const QStringList entries = keepsDocumentKindOnly(column) ? documentKinds(given) : given;
    QMap<int, QString> values;
    for (int i = 0; i < entries.size() && i < FHistoryMax; ++i)
        values.insert(i, entries.at(i));
    store.setHistoryValues(column, values);
}

} // namespace HistoryLists
