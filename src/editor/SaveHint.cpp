/*
 * Builds the Save button's hint from an act's Gaps by turning Acts column names into the captions
 * the act shows. One fixed table in the act's order serves both fieldName(), which looks up one
 * column, and namesOf(), which sorts a gap list by that order and puts unknown columns after the
 * known ones. text() picks one of two hint forms. The blocking form is used whenever a required
 * field or either breath test is missing. Otherwise the finishing form is built from the later
 * fields and the conclusion.
 */
#include "SaveHint.h"

#include <QList>
#include <QPair>

namespace SaveHint {

namespace {

// Each field of the act window in the act's order: the item it belongs to and its label, or its item's
// caption when the field is the item's own, without the closing colon.
const QList<QPair<QString, QString>>& names()
{
    // Built on the first call and shared by every later call; the order of its rows is the order
    // in which the hint names fields.
    static const QList<QPair<QString, QString>> table{
        { QStringLiteral("Number"), QStringLiteral("Номер") },
        { QStringLiteral("Patient"), QStringLiteral("1. Фамилия, имя, отчество") },
        { QStringLiteral("Birthday"), QStringLiteral("1. Дата рождения") },
        { QStringLiteral("HomeAddress"), QStringLiteral("1. Адрес места жительства") },
        { QStringLiteral("FromInfo"), QStringLiteral("1. Сведения на основании") },
        { QStringLiteral("Reason"), QStringLiteral("2. Основания для медицинского освидетельствования") },
        { QStringLiteral("Appearance"), QStringLiteral("6. Внешний вид освидетельствуемого") },
        { QStringLiteral("Claim"), QStringLiteral("7. Жалобы освидетельствуемого на свое состояние") },
        { QStringLiteral("Mental"), QStringLiteral("8. Изменение психической деятельности освидетельствуемого") },
        { QStringLiteral("Schulte"), QStringLiteral("8. Результат пробы Шульте") },
        { QStringLiteral("VegetativeReaction"),
          QStringLiteral("9. Вегетативно-сосудистые реакции освидетельствуемого") },
        { QStringLiteral("Pupils"), QStringLiteral("9. Зрачки") },
        { QStringLiteral("LightReaction"), QStringLiteral("9. Реакция на свет") },
        { QStringLiteral("Sclera"), QStringLiteral("9. Склеры") },
        { QStringLiteral("Nystagm"), QStringLiteral("9. Нистагм") },
        { QStringLiteral("Motion"), QStringLiteral("10. Двигательная сфера освидетельствуемого") },
        { QStringLiteral("Speech"), QStringLiteral("10. Речь") },
        { QStringLiteral("Step"), QStringLiteral("10. Походка") },
        { QStringLiteral("Stability"), QStringLiteral("10. Поза Ромберга") },
        { QStringLiteral("Accuracy"), QStringLiteral("10. Координационные пробы") },
        { QStringLiteral("Taschen"), QStringLiteral("10. Проба Ташена") },
        { QStringLiteral("Nerves"),
          QStringLiteral("11. Заболевания нервной системы, психических расстройств, перенесенных травм") },
        { QStringLiteral("LastDrink"),
          QStringLiteral("12. Сведения о последнем употреблении алкоголя, лекарственных и др. средств") },
        { QStringLiteral("BioResult"), QStringLiteral("14. Результаты химико-токсилогических исследований") },
        { QStringLiteral("BioTime"), QStringLiteral("14. Время отбора") },
        { QStringLiteral("OtherResult"),
          QStringLiteral("15. Другие данные медицинского осмотра или представленных документов") },
    };
    return table;
}

// The fields named in the act's order, whatever order the window found them in; a column the act does not
// know comes last.
QStringList namesOf(const QStringList& columns)
{
    QStringList list;
    // Walking the table rather than columns sets the order: columns {"Speech", "Pupils", "Foo"}
    // give "9. Зрачки", "10. Речь", then "Foo", and a known column listed twice still appears
    // once.
    for (const auto& [column, name] : names()) {
        if (columns.contains(column))
            list.append(name);
    }
    for (const QString& column : columns) {
        // fieldName() gives back the column itself only when the table lacks it, so this picks out
        // the unknown columns, each kept as often as it is listed.
        if (fieldName(column) == column)
            list.append(column);
    }
    return list;
}

} // namespace

QString fieldName(const QString& column)
{
    for (const auto& [known, name] : names()) {
        if (known == column)
            return name;
    }
    return column;
}

QString text(const Gaps& gaps)
{
    QStringList parts;
    if (!gaps.required.isEmpty() || !gaps.firstTest || !gaps.secondTest) {
        // The act cannot be stored at all yet.
        if (!gaps.required.isEmpty())
            parts.append(QStringLiteral("Не заполнено: ") + namesOf(gaps.required).join(QStringLiteral(", ")));
        // Both tests missing are reported as one phrase, not two separate parts.
        if (!gaps.firstTest && !gaps.secondTest)
            parts.append(QStringLiteral("нет первого и второго исследований"));
        else if (!gaps.firstTest)
            parts.append(QStringLiteral("нет первого исследования"));
        else if (!gaps.secondTest)
            parts.append(QStringLiteral("нет второго исследования"));
        QString hint = parts.join(QStringLiteral("; "));
        // parts is never empty here, because this branch is entered only when a field or a test is
        // missing, so index 0 exists; with only the second test missing the hint reads "Нет
        // второго исследования".
        hint[0] = hint.at(0).toUpper();
        return hint;
    }
    // The act can be postponed; these make it finished.
    if (!gaps.later.isEmpty())
        parts.append(namesOf(gaps.later).join(QStringLiteral(", ")));
    if (!gaps.conclusion)
        parts.append(QStringLiteral("медицинское заключение"));
    // An empty hint is how the caller learns that the act is complete.
    if (parts.isEmpty())
        return QString();
    // For example, later {"BioTime"} with no conclusion gives "Для завершения акта заполните: 14.
    // Время отбора; медицинское заключение".
    return QStringLiteral("Для завершения акта заполните: ") + parts.join(QStringLiteral("; "));
}

} // namespace SaveHint
