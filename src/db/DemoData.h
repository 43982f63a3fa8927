#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <random>
#include <utility>

// Plausible journal content for new and demonstration databases. Everything comes from one seeded
// generator and our own arithmetic on its raw output (not the library's distributions, whose results
// differ between standard libraries), so a seed gives the same journal on every platform.
namespace DemoData {

class Random
{
public:
    explicit Random(quint32 seed)
        : m_engine(seed)
    {
    }

    quint32 bits() { return m_engine(); }
    // 0 <= result < n (n > 0)
    int below(int n) { return int((quint64(m_engine()) * quint64(n)) >> 32); }
    // lo <= result <= hi
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // 0 <= result < 1
    double unit() { return m_engine() / 4294967296.0; }
    bool chance(double p) { return unit() < p; }
    const QString& pick(const QStringList& list) { return list.at(below(int(list.size()))); }
    // An index chosen with the given relative weights.
    int weighted(const QVector<int>& weights);

private:
    std::mt19937 m_engine;
};

struct Organisation
{
    QString name, place, address, license;
};

struct Medic
{
    QString name, position, speciality, outDocument;
    QDate outDocumentDate;
};

struct Conclusion
{
    QString text;
    int state = 0;
};

// One row of Acts (or Sample), every column of the table.
struct Act
{
    int number = 0;
    QDateTime createDate, endTime;
    QString patient, birthday, homeAddress, fromInfo, reason;
    QString appearance, claim, mental, schulte;
    QString vegetativeReaction, pupils, lightReaction, sclera, nystagm;
    QString motion, speech, step, stability, accuracy, taschen;
    QString nerves, lastDrink, bioResult, bioTime, otherResult;
    QString firstResult, secondResult;
    QString doctorName, doctorInfo, doctorPosition, place;
    QString result;
    int resultVal = -1;
};

// The three standard conclusions: sober (0), intoxication established (1), refusal (2).
const QVector<Conclusion>& standardConclusions();

Organisation demoOrganisation();
// Staff as on the given day; the first is the usual default worker.
QVector<Medic> demoStaff(const QDate& today);
// The latest three-yearly renewal of a certificate first issued on issued, on or before day.
QDate renewedBefore(const QDate& issued, const QDate& day);

// Acts shown by the template preview: one of each finished state and a postponed one.
QVector<Act> sampleActs();

class ActGenerator
{
public:
    // Acts are dated before today; staff (not empty) and place are copied into each act as the act window does.
    ActGenerator(quint32 seed, const QDate& today, const QString& place, const QVector<Medic>& staff);

    // Creation times of count acts spread over the last years up to today, in increasing order,
    // to the minute. The span grows with the count, as a busy room fills ten years with 200,000 acts.
    QVector<QDateTime> createDates(int count);

    // The act with this number started at this moment. Its state follows from how the examination went
    // and from whether the laboratory results had come back by today.
    Act make(int number, const QDateTime& created);
    // The same with the outcome given: -1 postponed, 0 sober, 1 intoxication, 2 refusal.
    Act make(int number, const QDateTime& created, int state);

    // Number of the next act after this one: numbers taken by act windows closed unsaved leave gaps.
    int nextNumber(int number);

private:
    enum class Outcome { Sober, Alcohol, Drugs, Refusal };
    Act build(int number, const QDateTime& created, Outcome outcome, bool forcePostponed, bool forceFinished);

    Random m_random;
    QDate m_today;
    QString m_place;
    QVector<Medic> m_staff;
    QVector<int> m_staffWeights;
};

} // namespace DemoData
