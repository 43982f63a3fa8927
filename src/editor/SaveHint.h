#pragma once

#include <QString>
#include <QStringList>

// The Save button's hint: what the act still lacks, by the items' names as the act shows them.
//   "Не заполнено: 9. Зрачки, 10. Речь; нет второго исследования" while the act cannot be saved;
//   "Для завершения акта заполните: 14. ...; медицинское заключение" while it can only be postponed;
//   empty once the act is complete.
namespace SaveHint {

// What an act lacks. The fields are named by their Acts columns, in any order: the hint names them in
// the act's.
struct Gaps
{
    QStringList required; // blank fields of the person's data and items 1 to 12
    QStringList later; // blank fields of items 14 and 15
    bool firstTest = true; // the first breath test is done (accepted or refused)
    bool secondTest = true;
    bool conclusion = true; // a medical conclusion is chosen
};

// The name of a field as the act shows it, with its item's number: "9. Зрачки". A column the act does
// not know is named by itself.
QString fieldName(const QString& column);

// The hint for an act with these gaps; empty when nothing is missing.
QString text(const Gaps& gaps);

} // namespace SaveHint
