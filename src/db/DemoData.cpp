/*
 * Generates invented but realistic data for a register of medical examinations for intoxication:
 * an organisation, a staff list, and acts filled with patient details, referral grounds, clinical
 * findings, breathalyzer readings and conclusions. Every helper in the anonymous namespace draws
 * from the Random passed to it. ActGenerator holds one Random, seeded at construction, and uses it
 * for every value, so the values depend on the order in which draws are made. createDates yields
 * sorted creation times and make picks an outcome. build then assembles the act field by field,
 * adjusts words to a woman's grammatical gender where needed, and decides whether the act is
 * finished or postponed. Phrase lists are function-local statics, built once on first use.
 */
#include "DemoData.h"

#include <QHash>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace DemoData {

namespace {

// Converts a braced list of UTF-8 literals into a QStringList; reserving the size first avoids
// regrowth for the long surname tables.
QStringList words(std::initializer_list<const char*> list)
{
    QStringList out;
    out.reserve(qsizetype(list.size()));
    for (const char* w : list)
        out.append(QString::fromUtf8(w));
    return out;
}

// Short wrapper used for each literal fragment that is joined into output text.
QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

// Formats a date as day.month.year with zero padding, so 5 March 2024 becomes "05.03.2024".
QString shortDate(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// Keeps only the time of day, as 24-hour hours and minutes, for example "21:07".
QString clockTime(const QDateTime& dt)
{
    return dt.time().toString(QStringLiteral("HH:mm"));
}

// ---------------------------------------------------------------------------------------------------
// People

struct Father
{
    // Patronymic for a son; daughter holds the matching form for a daughter, and person() chooses
    // between them by sex.
    const char* son;
    const char* daughter;
};

// Only the masculine forms are stored; surname() derives the feminine one.
const QStringList& maleSurnames()
{
    static const QStringList list = words({
        "Иванов",      "Смирнов",    "Кузнецов",   "Попов",      "Васильев",     "Петров",     "Соколов",
        "Михайлов",    "Новиков",    "Фёдоров",    "Морозов",    "Волков",       "Алексеев",   "Лебедев",
        "Семёнов",     "Егоров",     "Павлов",     "Козлов",     "Степанов",     "Николаев",   "Орлов",
        "Андреев",     "Макаров",    "Никитин",    "Захаров",    "Зайцев",       "Соловьёв",   "Борисов",
        "Яковлев",     "Григорьев",  "Романов",    "Воробьёв",   "Сергеев",      "Кузьмин",    "Фролов",
        "Александров", "Дмитриев",   "Королёв",    "Гусев",      "Киселёв",      "Ильин",      "Максимов",
        "Поляков",     "Сорокин",    "Виноградов", "Ковалёв",    "Белов",        "Медведев",   "Антонов",
        "Тарасов",     "Жуков",      "Баранов",    "Филиппов",   "Комаров",      "Давыдов",    "Беляев",
        "Герасимов",   "Богданов",   "Осипов",     "Сидоров",    "Матвеев",      "Титов",      "Марков",
        "Миронов",     "Крылов",     "Куликов",    "Карпов",     "Власов",       "Мельников",  "Денисов",
        "Гаврилов",    "Тихонов",    "Казаков",    "Афанасьев",  "Данилов",      "Савельев",   "Фомин",
        "Чернов",      "Абрамов",    "Мартынов",   "Ефимов",     "Федотов",      "Щербаков",   "Назаров",
        "Калинин",     "Исаев",      "Чернышёв",   "Быков",      "Маслов",       "Родионов",   "Коновалов",
        "Лазарев",     "Воронин",    "Климов",     "Филатов",    "Пономарёв",    "Голубев",    "Кудрявцев",
        "Прохоров",    "Наумов",     "Потапов",    "Журавлёв",   "Овчинников",   "Трофимов",   "Леонов",
        "Соболев",     "Ермаков",    "Колесников", "Гончаров",   "Емельянов",    "Никифоров",  "Грачёв",
        "Котов",       "Гришин",     "Ефремов",    "Архипов",    "Кириллов",     "Малышев",    "Панов",
        "Моисеев",     "Румянцев",   "Акимов",     "Кондратьев", "Бирюков",      "Горбунов",   "Анисимов",
        "Галкин",      "Лукьянов",   "Михеев",     "Скворцов",   "Юдин",         "Белоусов",   "Нестеров",
        "Симонов",     "Прокофьев",  "Харитонов",  "Князев",     "Цветков",      "Левин",      "Воронов",
        "Аксёнов",     "Мальцев",    "Логинов",    "Горшков",    "Савин",        "Краснов",    "Майоров",
        "Демидов",     "Елисеев",    "Рыбаков",    "Сафонов",    "Плотников",    "Хохлов",     "Жданов",
        "Шубин",       "Русаков",    "Носков",     "Кулагин",    "Туманов",      "Островский", "Покровский",
        "Вишневский",  "Жуковский",  "Троицкий",   "Успенский",  "Вознесенский", "Яблонский",  "Коваленко",
        "Шевченко",    "Бондаренко", "Ткаченко",   "Кравченко",  "Лысенко",      "Савченко",   "Шевчук",
        "Мороз",       "Ким",        "Черных",     "Седых",      "Долгих",       "Белых",
    });
    return list;
}

// Drawn from only when person() rolls its 7% chance; the name and patronymic then come from the
// matching Tatar lists.
const QStringList& tatarSurnames()
{
    static const QStringList list = words({ "Хабибуллин", "Галиев", "Сафин", "Закиров", "Валиев", "Гарипов", "Шарипов",
                                            "Нуриев", "Ахметов", "Файзуллин" });
    return list;
}

// Surnames in -ов, -ев, -ин take -а for a woman, -ский and -цкий become -ская and -цкая; the rest
// (Коваленко, Шевчук, Черных, Ким) do not change.
QString surname(const QString& male, bool female)
{
    // Men keep the stored form unchanged.
    if (!female)
        return male;
    static const QStringList takeA = words({ "ов", "ев", "ёв", "ин", "ын" });
    // Example: "Фёдоров" ends in "ов", so the feminine letter is appended, giving "Фёдорова"; the
    // first ending that matches returns.
    for (const QString& end : takeA) {
        if (male.endsWith(end))
            return male + QChar(0x0430);
    }
    // Example: "Островский" loses its last two letters and gains "ая", giving "Островская"; any
    // surname ending in "ий" is treated this way.
    if (male.endsWith(utf8("ий")))
        return male.left(male.size() - 2) + utf8("ая");
    // Surnames that match no ending, such as "Шевченко", "Шевчук" or "Ким", fall through
    // unchanged.
    return male;
}

const QStringList& maleNames()
{
    static const QStringList list = words({
        "Александр",  "Алексей", "Андрей",    "Антон",    "Артём",     "Борис",    "Вадим",    "Валерий",
        "Василий",    "Виктор",  "Виталий",   "Владимир", "Владислав", "Вячеслав", "Геннадий", "Георгий",
        "Денис",      "Дмитрий", "Евгений",   "Егор",     "Иван",      "Игорь",    "Илья",     "Кирилл",
        "Константин", "Максим",  "Михаил",    "Никита",   "Николай",   "Олег",     "Павел",    "Роман",
        "Руслан",     "Сергей",  "Станислав", "Степан",   "Тимофей",   "Фёдор",    "Юрий",     "Ярослав",
    });
    return list;
}

const QStringList& femaleNames()
{
    static const QStringList list = words({
        "Александра", "Алёна",  "Алина",  "Анастасия", "Анна",    "Валентина", "Валерия", "Вера",
        "Виктория",   "Галина", "Дарья",  "Екатерина", "Елена",   "Жанна",     "Ирина",   "Кристина",
        "Ксения",     "Лариса", "Любовь", "Людмила",   "Марина",  "Мария",     "Надежда", "Наталья",
        "Оксана",     "Ольга",  "Полина", "Светлана",  "Татьяна", "Юлия",
    });
    return list;
}

const QStringList& tatarMaleNames()
{
    static const QStringList list = words({ "Рустам", "Ильдар", "Марат", "Тимур", "Ринат", "Айдар", "Рамиль" });
    return list;
}

const QStringList& tatarFemaleNames()
{
    static const QStringList list = words({ "Гульнара", "Алсу", "Лейсан", "Резеда", "Эльвира", "Диана" });
    return list;
}

// Each entry pairs the masculine and feminine patronymic formed from one father's name, so one
// random index gives a consistent pair.
const QVector<Father>& fathers()
{
    static const QVector<Father> list = {
        { "Александрович", "Александровна" }, { "Алексеевич", "Алексеевна" },   { "Анатольевич", "Анатольевна" },
        { "Андреевич", "Андреевна" },         { "Борисович", "Борисовна" },     { "Валерьевич", "Валерьевна" },
        { "Васильевич", "Васильевна" },       { "Викторович", "Викторовна" },   { "Владимирович", "Владимировна" },
        { "Вячеславович", "Вячеславовна" },   { "Геннадьевич", "Геннадьевна" }, { "Григорьевич", "Григорьевна" },
        { "Дмитриевич", "Дмитриевна" },       { "Евгеньевич", "Евгеньевна" },   { "Иванович", "Ивановна" },
        { "Игоревич", "Игоревна" },           { "Ильич", "Ильинична" },         { "Константинович", "Константиновна" },
        { "Леонидович", "Леонидовна" },       { "Михайлович", "Михайловна" },   { "Николаевич", "Николаевна" },
        { "Никитич", "Никитична" },           { "Олегович", "Олеговна" },       { "Павлович", "Павловна" },
        { "Петрович", "Петровна" },           { "Романович", "Романовна" },     { "Сергеевич", "Сергеевна" },
        { "Станиславович", "Станиславовна" }, { "Юрьевич", "Юрьевна" },         { "Фёдорович", "Фёдоровна" },
    };
    return list;
}

const QVector<Father>& tatarFathers()
{
    static const QVector<Father> list = {
        { "Ринатович", "Ринатовна" }, { "Рафаэлевич", "Рафаэлевна" }, { "Ильдарович", "Ильдаровна" },
        { "Маратович", "Маратовна" }, { "Фаридович", "Фаридовна" },   { "Рашидович", "Рашидовна" },
    };
    return list;
}

struct Person
{
    // The surname is already in the form for the person's sex.
    QString surname, name, patronymic;
    bool female = false;

    // Surname, name and patronymic, separated by single spaces.
    QString fullName() const { return surname + QLatin1Char(' ') + name + QLatin1Char(' ') + patronymic; }
    // "Петров А.В."
    QString initials() const
    {
        // Takes the first character of the name and of the patronymic; an empty name would leave
        // just a dot.
        return surname + QLatin1Char(' ') + name.left(1) + QLatin1Char('.') + patronymic.left(1) + QLatin1Char('.');
    }
};

// Findings are written of the person: "опрятен" of a man, "опрятна" of a woman.
QString agree(const QString& text, bool female)
{
    // A man's text is returned as it is.
    if (!female)
        return text;
    // Lookup table built once by an immediately invoked lambda; its keys are whole masculine
    // words.
    static const QHash<QString, QString> feminine = [] {
        static const std::pair<const char*, const char*> pairs[] = {
            { "опрятен", "опрятна" },
            { "неопрятен", "неопрятна" },
            { "одет", "одета" },
            { "неряшлив", "неряшлива" },
            { "вял", "вяла" },
            { "ориентирован", "ориентирована" },
            { "доступен", "доступна" },
            { "устойчив", "устойчива" },
            { "неустойчив", "неустойчива" },
            { "многоречив", "многоречива" },
            { "лабилен", "лабильна" },
            { "раздражителен", "раздражительна" },
            { "эйфоричен", "эйфорична" },
            { "заторможен", "заторможена" },
            { "сонлив", "сонлива" },
            { "возбуждён", "возбуждена" },
            { "беспокоен", "беспокойна" },
            { "суетлив", "суетлива" },
            { "смешлив", "смешлива" },
            { "активен", "активна" },
            { "расторможен", "расторможена" },
            { "выполнил", "выполнила" },
            { "принимал", "принимала" },
            { "курил", "курила" },
            { "отказался", "отказалась" },
        };
        QHash<QString, QString> h;
        for (const auto& p : pairs)
            h.insert(QString::fromUtf8(p.first), QString::fromUtf8(p.second));
        return h;
    }();
    // A little headroom, since feminine forms are one or two letters longer.
    QString out;
    out.reserve(text.size() + 8);
    qsizetype i = 0;
    // Splits the text into runs of letters and single other characters. Only whole runs are looked
    // up, so "опрятен, одежда" becomes "опрятна, одежда", and "неопрятен" is matched by its own
    // key, not by its tail.
    while (i < text.size()) {
        // Spaces, punctuation and digits are copied one by one.
        if (!text.at(i).isLetter()) {
            out.append(text.at(i++));
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && text.at(i).isLetter())
            ++i;
        const QString word = text.mid(start, i - start);
        // Words missing from the table, including capitalised ones and abbreviations such as
        // "ПНП", pass through as they are.
        out.append(feminine.value(word, word));
    }
    return out;
}

Person person(Random& r, bool female)
{
    Person p;
    p.female = female;
    // One draw decides that the surname, name and patronymic all come from the Tatar lists
    // together.
    const bool tatar = r.chance(0.07);
    p.surname = surname(r.pick(tatar ? tatarSurnames() : maleSurnames()), female);
    if (female)
        p.name = r.pick(tatar ? tatarFemaleNames() : femaleNames());
    else
        p.name = r.pick(tatar ? tatarMaleNames() : maleNames());
    const QVector<Father>& fs = tatar ? tatarFathers() : fathers();
    // An index drawn with below() over the list size selects one patronymic pair.
    const Father& f = fs.at(r.below(int(fs.size())));
    p.patronymic = utf8(female ? f.daughter : f.son);
    return p;
}

// ---------------------------------------------------------------------------------------------------
// Addresses and documents

const QStringList& streets()
{
    static const QStringList list = words({
        "ул. Ленина",        "ул. Мира",        "ул. Советская",
        "ул. Гагарина",      "ул. Садовая",     "ул. Молодёжная",
        "ул. Школьная",      "ул. Лесная",      "ул. Набережная",
        "ул. Пушкина",       "ул. Кирова",      "ул. Центральная",
        "ул. Строителей",    "ул. Октябрьская", "ул. Первомайская",
        "ул. Комсомольская", "ул. Заводская",   "ул. Полевая",
        "ул. Луговая",       "ул. Северная",    "ул. Новая",
        "ул. Зелёная",       "ул. Чапаева",     "ул. Чехова",
        "ул. Горького",      "ул. Маяковского", "ул. Некрасова",
        "ул. Лермонтова",    "пр-т Победы",     "пр-т Энтузиастов",
        "пер. Почтовый",     "пер. Школьный",   "б-р Интернациональный",
        "ш. Московское",
    });
    return list;
}

const QStringList& villages()
{
    static const QStringList list = words({
        "Приозёрный р-н, с. Покровское",
        "Приозёрный р-н, д. Ивановка",
        "Лесной р-н, пос. Заречный",
        "Лесной р-н, с. Берёзовка",
        "Заречный р-н, д. Марьино",
        "Заречный р-н, рп. Сосновка",
        "Приозёрный р-н, с. Никольское",
        "Лесной р-н, с. Александровка",
        "Заречный р-н, пос. Лесной",
    });
    return list;
}

const QStringList& villageStreets()
{
    static const QStringList list
        = words({ "ул. Центральная", "ул. Школьная", "ул. Садовая", "ул. Лесная", "ул. Полевая", "ул. Луговая",
                  "ул. Новая", "ул. Молодёжная", "ул. Набережная", "ул. Зелёная", "пер. Школьный" });
    return list;
}

QString homeAddress(Random& r)
{
    // The weights choose a city address, a regional village, Moscow or no fixed abode. For
    // example, a draw of 93 passes the 70 and lands in the 24, which is the village case.
    const int kind = r.weighted({ 70, 24, 5, 1 });
    // Drawn before the switch, so every branch consumes this draw, even the last one, which does
    // not use it.
    const QString house = QString::number(r.between(1, 120));
    switch (kind) {
    case 0: {
        QString a = utf8("г. Энск, ") + r.pick(streets()) + utf8(", д. ") + house;
        // An optional building number comes first, then a flat number for most city addresses.
        if (r.chance(0.1))
            a += utf8(", корп. ") + QString::number(r.between(1, 4));
        if (r.chance(0.85))
            a += utf8(", кв. ") + QString::number(r.between(1, 240));
        return a;
    }
    case 1: {
        const QString village = r.pick(villages());
        return utf8("Энская обл., ") + village + utf8(", ") + r.pick(villageStreets()) + utf8(", д. ") + house;
    }
    case 2: {
        const QString street = r.pick(streets());
        return utf8("г. Москва, ") + street + utf8(", д. ") + house + utf8(", кв. ")
            + QString::number(r.between(1, 400));
    }
    default:
        return utf8("без определённого места жительства");
    }
}

// Builds a string of decimal digits, each from its own below(10) draw; a count of 0 gives an empty
// string.
QString digits(Random& r, int count)
{
    QString s;
    s.reserve(count);
    for (int i = 0; i < count; ++i)
        s.append(QLatin1Char(char('0' + r.below(10))));
    return s;
}

// Letters that registration series use (those that look alike in Latin and Cyrillic).
QString seriesLetters(Random& r)
{
    // The two characters are picked independently, so a repeat such as "ММ" can occur.
    static const QString letters = utf8("АВЕКМНОРСТУХ");
    QString s(letters.at(r.below(int(letters.size()))));
    s += letters.at(r.below(int(letters.size())));
    return s;
}

QString fromInfo(Random& r)
{
    // The first two kinds share a branch and differ only in the name of the document.
    const int kind = r.weighted({ 45, 40, 8, 5, 2 });
    switch (kind) {
    case 0:
    case 1: {
        // Series of four digits written as two pairs, then the number.
        const bool passport = kind == 0;
        // Example: series "4512" and number "803317" print as "паспорт 45 12 №803317".
        const QString series = digits(r, 4);
        const QString number = digits(r, 6);
        return (passport ? utf8("паспорт ") : utf8("водительское удостоверение ")) + series.left(2) + QLatin1Char(' ')
            + series.mid(2) + utf8(" №") + number;
    }
    case 2:
        return utf8("протокол о направлении на медицинское освидетельствование");
    case 3:
        return utf8("со слов освидетельствуемого");
    default: {
        const QString series = seriesLetters(r);
        return utf8("военный билет ") + series + utf8(" №") + digits(r, 7);
    }
    }
}

// ---------------------------------------------------------------------------------------------------
// Grounds for the examination

enum class Referral { TrafficPolice, Police, Employer, Self };

// Combines a rank with a newly drawn person's initials; drawing that Person uses several values
// from the same random stream.
QString officer(Random& r)
{
    static const QStringList ranks = words({ "лейтенант полиции", "ст. лейтенант полиции", "капитан полиции",
                                             "мл. лейтенант полиции", "ст. сержант полиции" });
    const QString rank = r.pick(ranks);
    return rank + QLatin1Char(' ') + person(r, r.chance(0.08)).initials();
}

// Protocol text dated with the day it is given, which reason() may have moved back by one.
QString protocol(Random& r, const QDate& day)
{
    const QString series = seriesLetters(r);
    return utf8("протокол о направлении на медицинское освидетельствование 62 ") + series + utf8(" №") + digits(r, 6)
        + utf8(" от ") + shortDate(day);
}

// Builds the referral text: a protocol and an officer for police referrals, a company for
// employers, or the person's own request. The protocol is dated the day before only when the act
// is created before 01:00 and a coin flip agrees. From 01:00 on, the hour test fails and chance()
// is not drawn at all, so the number of draws varies.
QString reason(Random& r, Referral referral, const QDateTime& created)
{
    // A protocol drawn up before midnight brings the person in after it.
    const QDate day = created.time().hour() < 1 && r.chance(0.5) ? created.date().addDays(-1) : created.date();
    static const QStringList companies = words({
        "ООО «Энсктранс»",
        "АО «Энский хлебозавод»",
        "МУП «Энскводоканал»",
        "ООО «СтройИнвест»",
        "ООО «АвтоЛайн»",
        "ГУП «Энскавтотранс»",
        "ООО «Агрофирма Рассвет»",
        "АО «Энскэнерго»",
    });
    // Self breaks out of the switch and uses the text after it.
    switch (referral) {
    case Referral::TrafficPolice: {
        const bool fullUnit = r.chance(0.5);
        const QString paper = protocol(r, day);
        return paper + (fullUnit ? utf8(", инспектор ДПС ОБ ДПС ГИБДД УМВД России по г. Энску ") : utf8(", ИДПС "))
            + officer(r);
    }
    case Referral::Police: {
        const QString paper = protocol(r, day);
        return paper + utf8(" (ст. 27.12.1 КоАП РФ), УУП ОМВД России по Приозёрному району ") + officer(r);
    }
    case Referral::Employer:
        return utf8("письменное направление работодателя: ") + r.pick(companies);
    case Referral::Self:
        break;
    }
    return utf8("личное обращение освидетельствуемого");
}

// ---------------------------------------------------------------------------------------------------
// Findings. Each item has what is seen in a sober person, after alcohol and after drugs; a refusing
// person is described like a sober or a drunk one.

enum class Look { Sober, Alcohol, Drugs };

// Three phrase lists per finding, selected by Look through of().
struct Vocabulary
{
    QStringList sober, alcohol, drugs;
    const QStringList& of(Look look) const
    {
        // Any look other than Sober or Alcohol selects the drug list.
        return look == Look::Sober ? sober : look == Look::Alcohol ? alcohol : drugs;
    }
};

const Vocabulary& appearance()
{
    static const Vocabulary v = {
        words({ "опрятен, одежда чистая", "внешний вид без особенностей", "опрятен", "одет по сезону, опрятен",
                "внешний вид не изменён" }),
        words({ "неопрятен, одежда в беспорядке", "одежда испачкана, запах алкоголя изо рта",
                "запах алкоголя изо рта, лицо гиперемировано", "неряшлив, от одежды и изо рта запах алкоголя",
                "одежда в беспорядке, расстёгнута, запах алкоголя" }),
        words({ "неопрятен", "вял, одежда в беспорядке", "опрятен, кожные покровы бледные",
                "неопрятен, одет не по сезону" }),
    };
    return v;
}

const Vocabulary& claim()
{
    static const Vocabulary v = {
        words({ "жалоб нет", "жалоб не предъявляет", "на своё состояние не жалуется" }),
        words({ "жалоб нет", "жалоб не предъявляет", "на головную боль", "на слабость" }),
        words({ "жалоб нет", "на сухость во рту", "на слабость, сонливость", "жалоб не предъявляет" }),
    };
    return v;
}

const Vocabulary& mental()
{
    static const Vocabulary v = {
        words({ "сознание ясное, ориентирован в месте, времени и собственной личности, поведение спокойное",
                "сознание ясное, ориентирован полностью, контакту доступен, эмоционально устойчив",
                "изменений не выявлено, поведение адекватное",
                "сознание ясное, на вопросы отвечает по существу, настроение ровное" }),
        words({ "сознание ясное, ориентирован, поведение развязное, многоречив",
                "эмоционально лабилен, раздражителен, многоречив",
                "настроение приподнятое, эйфоричен, критика к своему состоянию снижена",
                "заторможен, сонлив, на вопросы отвечает с задержкой",
                "возбуждён, раздражителен, на замечания не реагирует" }),
        words({ "заторможен, вял, на вопросы отвечает односложно, с задержкой", "беспокоен, суетлив, речь ускорена",
                "эйфоричен, смешлив, внимание рассеяно", "сонлив, с трудом сосредотачивается" }),
    };
    return v;
}

const Vocabulary& pupils()
{
    static const Vocabulary v = {
        words({ "обычной величины, D=S", "D=S, 3-4 мм", "средней величины, равные" }),
        words({ "расширены, D=S", "обычной величины, D=S", "D=S, 5 мм" }),
        words({ "сужены, D=S", "резко расширены, D=S", "расширены", "точечные" }),
    };
    return v;
}

const Vocabulary& lightReaction()
{
    static const Vocabulary v = {
        words({ "живая", "сохранена, живая" }),
        words({ "вялая", "живая", "ослаблена" }),
        words({ "вялая", "отсутствует", "ослаблена" }),
    };
    return v;
}

const Vocabulary& sclera()
{
    static const Vocabulary v = {
        words({ "обычные", "обычной окраски", "чистые" }),
        words({ "инъецированы", "гиперемированы", "обычные" }),
        words({ "инъецированы", "обычные", "субиктеричны" }),
    };
    return v;
}

const Vocabulary& nystagm()
{
    static const Vocabulary v = {
        words({ "нет", "не выявлен", "отсутствует" }),
        words(
            { "горизонтальный нистагм при крайних отведениях", "установочный нистагм", "есть, горизонтальный", "нет" }),
        words({ "есть, горизонтальный", "нет", "вертикальный нистагм" }),
    };
    return v;
}

const Vocabulary& motion()
{
    static const Vocabulary v = {
        words({ "без особенностей", "движения уверенные", "активен, движения точные" }),
        words({ "движения размашистые, неуверенные", "двигательно расторможен", "заторможен" }),
        words({ "заторможен", "суетлив, движения порывистые", "вял, движения замедленные" }),
    };
    return v;
}

const Vocabulary& speech()
{
    static const Vocabulary v = {
        words({ "внятная", "связная, внятная", "без особенностей" }),
        words({ "смазанная", "невнятная, с запинками", "дизартрия", "многоречив, речь смазанная" }),
        words({ "замедленная", "ускоренная", "смазанная" }),
    };
    return v;
}

const Vocabulary& step()
{
    static const Vocabulary v = {
        words({ "уверенная", "ровная, уверенная", "без особенностей" }),
        words({ "шаткая", "неуверенная, с пошатыванием", "шаткая, с раскачиванием" }),
        words({ "неуверенная", "замедленная", "шаткая" }),
    };
    return v;
}

const Vocabulary& stability()
{
    static const Vocabulary v = {
        words({ "устойчив", "устойчив в позе Ромберга" }),
        words({ "пошатывается", "неустойчив", "пошатывание" }),
        words({ "пошатывание", "неустойчив", "устойчив" }),
    };
    return v;
}

const Vocabulary& accuracy()
{
    static const Vocabulary v = {
        words({ "пальценосовую пробу выполняет точно", "координационные пробы выполняет уверенно",
                "ПНП выполняет правильно" }),
        words({ "промахивание при пальценосовой пробе", "ПНП с промахиванием",
                "координационные пробы выполняет неуверенно, с промахиванием" }),
        words({ "ПНП с промахиванием", "координационные пробы выполняет замедленно",
                "промахивание при пальценосовой пробе" }),
    };
    return v;
}

// Appends the unit of seconds to a number drawn with between(lo, hi).
QString seconds(Random& r, int lo, int hi)
{
    return QString::number(r.between(lo, hi)) + utf8(" сек.");
}

// A person who is not sober fails the table test 5% of the time. Otherwise the time range rises
// from sober to alcohol to drugs, and 30% of results get a leading phrase.
QString schulte(Random& r, Look look)
{
    if (look != Look::Sober && r.chance(0.05))
        return utf8("не выполнил");
    const QString s = look == Look::Sober ? seconds(r, 25, 45)
        : look == Look::Alcohol           ? seconds(r, 42, 80)
                                          : seconds(r, 50, 95);
    return r.chance(0.3) ? utf8("выполнена за ") + s : s;
}

QString taschen(Random& r, Look look)
{
    // Alcohol and drug looks share the 11 to 25 second range.
    const QString s = look == Look::Sober ? seconds(r, 5, 10) : seconds(r, 11, 25);
    return r.chance(0.3) ? utf8("нистагм ") + s : s;
}

QString vegetative(Random& r, Look look)
{
    // Blood pressure values are rounded down to a multiple of five, so 133/82 becomes 130/80; the
    // pulse keeps its exact value.
    const auto vitals = [&r](int pulseLo, int pulseHi, int sysLo, int sysHi, int diaLo, int diaHi) {
        const int pulse = r.between(pulseLo, pulseHi);
        const int systolic = r.between(sysLo, sysHi) / 5 * 5;
        const int diastolic = r.between(diaLo, diaHi) / 5 * 5;
        return utf8(", пульс ") + QString::number(pulse) + utf8(" в мин., АД ") + QString::number(systolic)
            + QLatin1Char('/') + QString::number(diastolic) + utf8(" мм рт. ст.");
    };
    static const Vocabulary v = {
        words({ "кожные покровы обычной окраски, потливости нет", "без особенностей",
                "кожные покровы и видимые слизистые обычной окраски" }),
        words({ "гиперемия лица, потливость", "лицо гиперемировано, слизистые инъецированы",
                "гиперемия кожных покровов лица и шеи" }),
        words({ "кожные покровы бледные, сухие", "бледность кожных покровов, сухость слизистых",
                "потливость, гипергидроз ладоней" }),
    };
    QString text = r.pick(v.of(look));
    // Vitals are appended to 60% of texts, with ranges that differ by look.
    if (r.chance(0.6)) {
        if (look == Look::Sober)
            text += vitals(60, 88, 110, 135, 70, 85);
        else if (look == Look::Alcohol)
            text += vitals(84, 110, 130, 165, 80, 100);
        else
            text += vitals(92, 124, 115, 150, 70, 95);
    }
    return text;
}

QString nerves(Random& r, const QDate& day)
{
    static const QStringList denies
        = words({ "отрицает", "отрицает, травм не было", "на учёте у психиатра и нарколога не состоит (со слов)" });
    // Mostly a denial; otherwise a past injury dated a random number of years before the act's
    // year, or a chronic condition.
    switch (r.weighted({ 80, 8, 6, 6 })) {
    case 0:
        return r.pick(denies);
    case 1:
        return utf8("ЗЧМТ в ") + QString::number(day.year() - r.between(1, 20)) + utf8(" г. (со слов)");
    case 2:
        return utf8("перелом правой голени в ") + QString::number(day.year() - r.between(1, 15)) + utf8(" г.");
    default:
        return utf8("остеохондроз поясничного отдела позвоночника");
    }
}

// Describes the last drink according to look; the sober and drug texts name no time.
QString lastDrink(Random& r, Look look, const QDateTime& created)
{
    static const QStringList denies = words(
        { "отрицает", "употребление алкоголя отрицает", "алкоголь отрицает, лекарственные средства не принимал" });
    static const QStringList drinks
        = words({ "пиво 0,5 л", "пиво 1 л", "пиво 1,5 л", "пиво, 2 бутылки", "водка 100 г", "водка 200 г",
                  "водка 0,5 л", "вино 2 бокала", "вино 0,7 л", "коньяк 150 г", "джин-тоник, 2 банки" });
    switch (look) {
    case Look::Sober:
        if (r.chance(0.05))
            return utf8("со слов, принимал корвалол ") + QString::number(r.between(20, 40)) + utf8(" капель");
        return r.pick(denies);
    case Look::Alcohol: {
        if (r.chance(0.25))
            return r.pick(denies);
        const int hoursAgo = r.between(1, 12);
        // Example: an act created at 14:30 with 3 hours ago gives 11, which prints as "сегодня
        // около 11:00". An act created at 03:10 gives an hour below 6, possibly negative, so an
        // evening of the day before is named instead.
        const int hour = created.time().hour() - hoursAgo;
        QString when;
        if (hour >= 6)
            when = utf8("сегодня около ") + QString::number(hour) + utf8(":00");
        else
            when = r.chance(0.5) ? utf8("вчера вечером") : utf8("накануне около 23:00");
        const QString hearsay = r.chance(0.3) ? utf8("со слов, ") : QString();
        return hearsay + when + utf8(", ") + r.pick(drinks);
    }
    // Drug looks leave the switch and use the list after it.
    case Look::Drugs:
        break;
    }
    static const QStringList drugs = words({ "отрицает", "употребление алкоголя и наркотических средств отрицает",
                                             "со слов, принимал фенибут", "со слов, накануне курил «травку»" });
    return r.pick(drugs);
}

const QStringList& substances()
{
    static const QStringList list = words({ "тетрагидроканнабинол (каннабиноиды)", "мефедрон", "альфа-PVP", "амфетамин",
                                            "метадон", "морфин, кодеин", "фенобарбитал" });
    return list;
}

const QStringList& otherResults()
{
    // The duplicates make "нет" come up three times out of five in pick().
    static const QStringList list = words({ "нет", "нет", "нет", "не представлены", "нет данных" });
    return list;
}

// ---------------------------------------------------------------------------------------------------
// Breathalyzers

const char* const DeviceName = "Lion Alcolmeter SD-400";

struct Device
{
    QString serial;
    // Month and day of the yearly calibration.
    int calibrationMonth, calibrationDay;
};

// Calibrated every year on the same day: the stamp of a test is the last calibration before it.
QDate calibrationBefore(const Device& device, const QDate& day)
{
    // Example: calibration on 21 September and a test on 15 March 2024 give 21.09.2024. That is
    // later than the test, so the date moves one year back, to 21.09.2023.
    QDate d(day.year(), device.calibrationMonth, device.calibrationDay);
    if (d > day)
        d = d.addYears(-1);
    return d;
}

QString resultText(int hundredths)
{
    // Readings are held in hundredths of mg/l; zero padding prints 7 as "0.07 мг/л" and 152 as
    // "1.52 мг/л".
    return QString::number(hundredths / 100) + QLatin1Char('.')
        + QString::number(hundredths % 100).rightJustified(2, QLatin1Char('0')) + utf8(" мг/л");
}

QString accuracyText(int hundredths)
{
    // The stated error depends on the reading: fixed up to 0.48, relative up to 0.95, and not
    // stated above that.
    if (hundredths <= 48)
        return utf8("±0.048 мг/л");
    if (hundredths <= 95)
        return utf8("±10%");
    return utf8("не нормирована");
}

// The full form gives the device, its calibration date and its error; shortResult leaves these out
// and is used for a second test on the same device.
QString fullResult(const Device& device, const QDateTime& at, int hundredths)
{
    return clockTime(at) + utf8(", ") + utf8(DeviceName) + utf8(" №") + device.serial + utf8(", дата поверки: ")
        + shortDate(calibrationBefore(device, at.date())) + utf8(", погрешность: ") + accuracyText(hundredths)
        + utf8(", результат: ") + resultText(hundredths);
}

QString shortResult(const Device& device, const QDateTime& at, int hundredths)
{
    return clockTime(at) + utf8(", ") + utf8(DeviceName) + utf8(" №") + device.serial + utf8(", ")
        + resultText(hundredths);
}

const QString& notDone()
{
    // Shared text for tests that were not carried out.
    static const QString text = utf8("не проводилось");
    return text;
}

} // namespace

// -------------------------------------------------------------------------------------------------------

int Random::weighted(const QVector<int>& weights)
{
    // Sums the weights, draws x with below(total), then walks the list subtracting each weight
    // until x falls inside one. Example: weights {45, 33, 8, 14} with x = 80 pass 45 and 33,
    // leaving 2, and return index 2.
    int total = 0;
    for (int w : weights)
        total += w;
    int x = below(total);
    for (int i = 0; i < weights.size(); ++i) {
        if (x < weights.at(i))
            return i;
        x -= weights.at(i);
    }
    // Reached only when the walk ends without a match; the last index is then returned.
    return int(weights.size()) - 1;
}

const QVector<Conclusion>& standardConclusions()
{
    // Each entry's index equals its state value, which build() uses both to fetch the text and as
    // resultVal.
    static const QVector<Conclusion> list = {
        { utf8("Состояние опьянения не установлено"), 0 },
        { utf8("Установлено состояние опьянения"), 1 },
        { utf8("От медицинского освидетельствования отказался"), 2 },
    };
    return list;
}

Organisation demoOrganisation()
{
    return { utf8("ГБУЗ «Энский областной наркологический диспансер»"),
             utf8("Кабинет медицинского освидетельствования на состояние опьянения"),
             utf8("390000, г. Энск, ул. Садовая, д. 12"), utf8("Л041-01187-62/00345612 от 14.09.2020") };
}

// Moves the date by whole three-year steps to the latest renewal not after day. Example: issued
// 03.06.2024 with day 15.04.2024, the first loop steps back to 03.06.2021. The second loop finds
// 03.06.2024 later than day and stops, so the result is 03.06.2021.
QDate renewedBefore(const QDate& issued, const QDate& day)
{
    // Workers renew their certificate every three years.
    QDate d = issued;
    // The first loop handles an issue date after day; the second catches up when later renewals
    // fall on or before day.
    while (d > day)
        d = d.addYears(-3);
    while (d.addYears(3) <= day)
        d = d.addYears(3);
    return d;
}

QVector<Medic> demoStaff(const QDate& today)
{
    const QString dispensary = utf8("ГБУЗ «Энский областной наркологический диспансер»");
    const QString university = utf8("ФГБОУ ВО «Энский государственный медицинский университет»");
    QVector<Medic> staff = {
        { utf8("Соколова Ирина Викторовна"), utf8("врач-психиатр-нарколог"), utf8("психиатрия-наркология"), dispensary,
          QDate(2023, 3, 12) },
        { utf8("Белов Андрей Николаевич"), utf8("врач-психиатр-нарколог"), utf8("психиатрия-наркология"), university,
          QDate(2022, 11, 20) },
        { utf8("Кравцова Елена Игоревна"), utf8("фельдшер"), utf8("лечебное дело"), dispensary, QDate(2024, 6, 3) },
        { utf8("Тимофеев Сергей Алексеевич"), utf8("фельдшер"), utf8("лечебное дело"), dispensary, QDate(2023, 2, 17) },
        { utf8("Мухаметова Гульнара Ринатовна"), utf8("врач-терапевт"), utf8("терапия"), dispensary,
          QDate(2024, 4, 25) },
    };
    // Issue dates are moved to the latest renewal, so none is later than today.
    for (Medic& m : staff)
        m.outDocumentDate = renewedBefore(m.outDocumentDate, today);
    return staff;
}

QVector<Act> sampleActs()
{
    // A fixed date and seed feed the generator, so these samples do not depend on the current
    // date.
    const QDate today(2024, 4, 15);
    ActGenerator g(20240315, today, demoOrganisation().place, demoStaff(today));
    const QDate day(2024, 3, 15);
    // States 0, 1, 2 and 1 give a finished sober act, an intoxicated one, a refusal and another
    // intoxicated one.
    return {
        g.make(101, QDateTime(day, QTime(9, 42)), 0),
        g.make(102, QDateTime(day, QTime(14, 5)), 1),
        g.make(103, QDateTime(day, QTime(21, 37)), 2),
        g.make(104, QDateTime(day, QTime(23, 18)), 1),
    };
}

ActGenerator::ActGenerator(quint32 seed, const QDate& today, const QString& place, const QVector<Medic>& staff)
    : m_random(seed)
    , m_today(today)
    , m_place(place)
    , m_staff(staff)
{
    // The first workers on the list see most of the people.
    for (int i = 0; i < staff.size(); ++i)
        m_staffWeights.append(std::max(1, 5 - i));
}

// Returns count creation times spread over whole years before m_today, in ascending order.
QVector<QDateTime> ActGenerator::createDates(int count)
{
    QVector<QDateTime> dates;
    // A zero or negative count returns an empty list without drawing anything.
    if (count <= 0)
        return dates;
    // About 55 acts a day at the largest size; never less than a year, never more than ten.
    const int years = std::clamp((count + 19999) / 20000, 1, 10);
    const QDate start = m_today.addYears(-years);
    const int days = int(start.daysTo(m_today));
    // Drivers are brought in round the clock, most in the evening.
    static const QVector<int> hours = { 5, 4, 3, 3, 2, 2, 2, 3, 4, 5, 5, 5, 5, 5, 5, 6, 6, 7, 8, 8, 8, 8, 7, 6 };
    std::vector<qint64> minutes(static_cast<size_t>(count));
    for (qint64& m : minutes) {
        const qint64 day = m_random.below(days);
        const int hour = m_random.weighted(hours);
        // Each act becomes minutes since start (day times 1440, plus hour times 60, plus minute),
        // so a plain sort orders the acts by time.
        m = day * 1440 + hour * 60 + m_random.below(60);
    }
    std::sort(minutes.begin(), minutes.end());
    dates.reserve(count);
    for (qint64 m : minutes) {
        // Splits the minutes back into a day offset, an hour and a minute.
        QDateTime dt(start.addDays(m / 1440), QTime(int(m % 1440) / 60, int(m % 60)));
        // A wall-clock time that a daylight-saving change skips must not run ahead of the next act.
        if (!dates.isEmpty() && dt < dates.last())
            dt = dates.last();
        dates.append(dt);
    }
    return dates;
}

int ActGenerator::nextNumber(int number)
{
    // Usually returns number + 1; with a 0.4% chance, between(1, 2) more numbers are skipped.
    return number + 1 + (m_random.chance(0.004) ? m_random.between(1, 2) : 0);
}

Act ActGenerator::make(int number, const QDateTime& created)
{
    // The drawn index is cast to Outcome, so these weights follow the order of its enumerators.
    const Outcome outcome = Outcome(m_random.weighted({ 45, 33, 8, 14 }));
    // Now and then an act waiting for its results is forgotten and stays postponed for good.
    const bool forgotten = m_random.chance(0.002);
    return build(number, created, outcome, forgotten, false);
}

// State -1 gives a postponed act, 0 a finished sober one, 1 a finished alcohol or drug act, and
// any other value a finished refusal; states 0 to 2 match the conclusion indices.
Act ActGenerator::make(int number, const QDateTime& created, int state)
{
    switch (state) {
    case -1:
        return build(number, created, m_random.chance(0.8) ? Outcome::Sober : Outcome::Drugs, true, false);
    case 0:
        return build(number, created, Outcome::Sober, false, true);
    case 1:
        return build(number, created, m_random.chance(0.8) ? Outcome::Alcohol : Outcome::Drugs, false, true);
    default:
        return build(number, created, Outcome::Refusal, false, true);
    }
}

// Fills the act in a fixed order of draws: referral, person, birthday, address, document, referral
// text, findings, devices and times, readings, results, word agreement, medic, and finally the
// completion state.
Act ActGenerator::build(int number, const QDateTime& created, Outcome outcome, bool forcePostponed, bool forceFinished)
{
    Random& r = m_random;
    Act a;
    a.number = number;
    a.createDate = created;

    // Drug outcomes come only from police referrals; other outcomes take their referral by weights
    // in the order TrafficPolice, Police, Employer, Self.
    const Referral referral = outcome == Outcome::Drugs ? (r.chance(0.85) ? Referral::TrafficPolice : Referral::Police)
                                                        : Referral(r.weighted({ 75, 10, 10, 5 }));
    // Only a police referral makes a driver, and only a driver's sober or drug act waits for the
    // laboratory.
    const bool driver = referral == Referral::TrafficPolice || referral == Referral::Police;

    // A woman is drawn 12% of the time; the flag later switches on word agreement.
    const Person p = person(r, r.chance(0.12));
    a.patient = p.fullName();
    static const QVector<std::pair<int, int>> ages = { { 18, 25 }, { 26, 35 }, { 36, 45 }, { 46, 60 }, { 61, 75 } };
    const std::pair<int, int>& band = ages.at(r.weighted({ 20, 30, 25, 20, 5 }));
    const int age = r.between(band.first, band.second);
    // The birth date is the creation date minus the age in years, minus a number of days from
    // below(365).
    const QDate born = created.date().addYears(-age).addDays(-r.below(365));
    // Most birthdays are a full date; the rest add a suffix, keep only the year, or mark the date
    // as the person's own words.
    switch (r.weighted({ 90, 5, 3, 2 })) {
    case 0:
        a.birthday = shortDate(born);
        break;
    case 1:
        a.birthday = shortDate(born) + utf8(" г.р.");
        break;
    case 2:
        a.birthday = QString::number(born.year()) + utf8(" г.р.");
        break;
    default:
        a.birthday = utf8("со слов ") + shortDate(born);
    }
    a.homeAddress = homeAddress(r);
    a.fromInfo = fromInfo(r);
    a.reason = reason(r, referral, created);

    // A person who refuses looks drunk 60% of the time and sober otherwise.
    const Look look = outcome == Outcome::Alcohol      ? Look::Alcohol
        : outcome == Outcome::Drugs                    ? Look::Drugs
        : outcome == Outcome::Refusal && r.chance(0.6) ? Look::Alcohol
                                                       : Look::Sober;
    // Findings are not all of a piece: a sober person may have reddened sclerae, a drunk one a steady gait.
    const auto finding = [&r, look](const Vocabulary& v) -> const QString& {
        // Each finding separately falls back to the sober list with a 10% chance; the reference
        // returned points into a static list and is copied when assigned.
        return r.pick(v.of(r.chance(0.1) ? Look::Sober : look));
    };
    a.appearance = finding(appearance());
    a.claim = finding(claim());
    a.mental = finding(mental());
    a.schulte = schulte(r, look);
    a.vegetativeReaction = vegetative(r, look);
    a.pupils = finding(pupils());
    a.lightReaction = finding(lightReaction());
    a.sclera = finding(sclera());
    a.nystagm = finding(nystagm());
    a.motion = finding(motion());
    a.speech = finding(speech());
    a.step = finding(step());
    a.stability = finding(stability());
    a.accuracy = finding(accuracy());
    a.taschen = taschen(r, look);
    a.nerves = nerves(r, created.date());
    a.lastDrink = lastDrink(r, look, created);

    // The room's two breathalyzers: the older one was mostly replaced four years ago.
    static const Device older{ QStringLiteral("048213D"), 3, 14 };
    static const Device newer{ QStringLiteral("112657D"), 9, 21 };
    // Acts created within the four years before m_today mostly use the newer device; older acts
    // mostly use the older one.
    const bool recent = created.date() >= m_today.addYears(-4);
    const Device& first = (recent ? r.chance(0.9) : r.chance(0.05)) ? newer : older;
    // The second test uses the other device only 5% of the time. Comparing addresses works because
    // both references name one of the two static devices.
    const Device& second = r.chance(0.95) ? first : (&first == &newer ? older : newer);

    // Timeline from creation: the first test 3 to 10 minutes later, the second 15 to 20 minutes
    // after it, the end 5 to 15 minutes after that, and the sample 5 to 12 minutes after the first
    // test.
    const QDateTime firstAt = created.addSecs(60 * r.between(3, 10));
    const QDateTime secondAt = firstAt.addSecs(60 * r.between(15, 20));
    QDateTime doneAt = secondAt.addSecs(60 * r.between(5, 15));
    const QDateTime sampleAt = firstAt.addSecs(60 * r.between(5, 12));

    bool awaitsLab = false; // the conclusion waits for the chemical-toxicological results
    int firstValue = 0, secondValue = 0;
    switch (outcome) {
    case Outcome::Sober:
    case Outcome::Drugs:
        // Sober and drug readings are mostly zero; a small first reading is followed by an equal
        // or lower one.
        firstValue = r.chance(0.1) ? r.between(1, 5) : 0;
        secondValue = firstValue > 0 ? r.between(0, firstValue) : 0;
        awaitsLab = driver;
        break;
    case Outcome::Alcohol: {
        // Exhaled air of a drunk driver: most between 0.3 and 1.0 mg/l, a few far above.
        const double x = r.unit();
        // Squaring x pushes values toward the low end. Example: x = 0.5 gives lround(35), so 17 +
        // 35 = 52 plus the below(20) draw, a reading from about 0.52 mg/l. The clamp keeps results
        // between 0.17 and 2.50.
        firstValue = std::clamp(17 + int(std::lround(140.0 * x * x)) + r.below(20), 17, 250);
        // The second reading is up to 8 hundredths lower, but not below 17.
        secondValue = std::max(17, firstValue - r.between(0, 8));
        break;
    }
    case Outcome::Refusal:
        break;
    }

    // Defaults for tests not done; the branches below overwrite them where a test took place.
    a.bioResult = notDone();
    a.bioTime = notDone();
    a.otherResult = r.pick(otherResults());
    a.firstResult = fullResult(first, firstAt, firstValue);
    a.secondResult
        = &second == &first ? shortResult(second, secondAt, secondValue) : fullResult(second, secondAt, secondValue);

    if (outcome == Outcome::Refusal) {
        static const QStringList before
            = words({ "от медицинского освидетельствования отказался", "от исследования выдыхаемого воздуха отказался",
                      "фальсификация выдоха" });
        static const QStringList sample = words({ "от сдачи биологического объекта (мочи) отказался",
                                                  "фальсификация пробы биологического объекта (мочи)" });
        // Kinds 0 to 2 index the before list and refuse the first test, so the second is not done
        // and the examination ends 3 to 10 minutes after the first test. Kind 3 keeps the first
        // reading and refuses the second.
        const int kind = r.weighted({ 45, 20, 15, 20 });
        if (kind < 3) {
            a.firstResult = utf8("ОТКАЗ: ") + before.at(kind);
            a.secondResult = notDone();
            doneAt = firstAt.addSecs(60 * r.between(3, 10));
        } else if (kind == 3) {
            // The second test refused after an accepted first one.
            a.secondResult = utf8("ОТКАЗ: ") + before.at(1);
        }
        // A refused sample is added 20% of the time, but never after kind 0, which refuses the
        // whole examination.
        if (r.chance(0.2) && kind != 0) {
            a.bioResult = r.pick(sample);
            a.bioTime = clockTime(sampleAt);
        }
    } else if (driver) {
        // A driver who does not refuse gives a urine sample; for a lab-waiting act, the text is
        // then replaced by the laboratory result.
        a.bioTime = clockTime(sampleAt);
        a.bioResult = utf8("моча отобрана в ") + clockTime(sampleAt) + utf8(", направлена на ХТИ");
    }

    // The results come back within days; the act is finished then, if they are in by today.
    QDateTime labAt;
    if (awaitsLab) {
        // Example: an act created on 15.03.2024 with 5 days gets a certificate dated 20.03.2024,
        // at an hour from 9 to 16.
        const int days = r.between(3, 14);
        const int hour = r.between(9, 16);
        labAt = QDateTime(created.date().addDays(days), QTime(hour, r.below(60)));
        const QString certificate = utf8("ХТИ (справка №") + QString::number(r.between(1, 9999)) + utf8(" от ")
            + shortDate(labAt.date()) + utf8("): ");
        // A drug outcome reports a found substance; a sober outcome reports that none was found.
        a.bioResult = certificate
            + (outcome == Outcome::Drugs ? utf8("обнаружено: ") + r.pick(substances())
                                         : utf8("наркотические средства и психотропные вещества не обнаружены"));
    }
    if (p.female) {
        // Agreement runs after all the texts are set, the refusal and lab texts included, so
        // "отказался" becomes "отказалась".
        for (QString* text : { &a.appearance, &a.mental, &a.schulte, &a.motion, &a.speech, &a.stability, &a.lastDrink,
                               &a.firstResult, &a.secondResult, &a.bioResult })
            *text = agree(*text, true);
    }
    // An act waiting for the lab stays postponed while its lab date is today or later, unless the
    // caller forces it finished; forcePostponed overrides everything.
    const bool postponed = forcePostponed || (awaitsLab && !forceFinished && labAt.date() >= m_today);

    // The worker who saved it; before the worker's latest course the act names the previous certificate.
    const Medic& medic = m_staff.at(r.weighted(m_staffWeights));
    // The certificate date is the last renewal before the act's date, so older acts name earlier
    // certificates.
    const QDate document = renewedBefore(medic.outDocumentDate, created.date());
    a.doctorName = medic.name;
    a.doctorPosition = medic.position;
    a.doctorInfo = medic.speciality + utf8(", ") + medic.outDocument + utf8(", ") + shortDate(document);
    a.place = m_place;

    // A postponed act has no conclusion, and its resultVal is -1.
    if (postponed) {
        a.endTime = doneAt;
        a.result.clear();
        a.resultVal = -1;
        // Saved before the results: items 14 and 15 as far as they were known then.
        switch (r.weighted({ 40, 30, 30 })) {
        case 0:
            a.bioResult.clear();
            a.bioTime.clear();
            a.otherResult.clear();
            break;
        case 1:
            a.bioResult.clear();
            a.bioTime = clockTime(sampleAt);
            a.otherResult.clear();
            break;
        default:
            a.bioResult = utf8("моча отобрана в ") + clockTime(sampleAt) + utf8(", направлена на ХТИ");
            a.bioTime = clockTime(sampleAt);
            a.otherResult.clear();
        }
        return a;
    }

    // A finished act that waited for the lab ends when the results arrived; any other act ends
    // with the examination.
    a.endTime = awaitsLab ? labAt : doneAt;
    // Alcohol and drug outcomes both map to state 1.
    const int state = outcome == Outcome::Sober ? 0 : outcome == Outcome::Refusal ? 2 : 1;
    a.result = standardConclusions().at(state).text;
    a.resultVal = state;
    return a;
}

} // namespace DemoData
