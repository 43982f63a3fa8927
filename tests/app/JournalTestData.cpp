/*
 * Builds a fresh journal database for each test object and writes its Acts and Setup tables with
 * plain SQL. The constructor gives every instance its own connection name, creates the fresh
 * database and opens it on that connection. addAct, setViewingPeriod and fillOrganisation then all
 * write through that same Database.
 */
#include "JournalTestData.h"

#include "TestEnvironment.h"
#include "db/Database.h"

#include <QSqlQuery>
#include <QTest>

namespace {
// Never reset, so connection names stay unique for the whole test process: the third object
// created is named "journal-test-3".
int connectionCounter = 0;
}

JournalTestData::JournalTestData(bool withSetup)
{
    m_db = std::make_unique<Database>(QStringLiteral("journal-test-%1").arg(++connectionCounter));
    // The Database is opened only when create reports success; withSetup is passed straight
    // through to it.
    if (m_fresh.create(true, withSetup))
        m_fresh.open(*m_db);
}

JournalTestData::~JournalTestData()
{
    // Destroys the Database first, in the body, so it never outlives the fresh database that
    // m_fresh holds.
    m_db.reset();
}

qint64 JournalTestData::addAct(const Act& act)
{
    // Names and values are paired by position, so the two lists must keep the same order. EndTime
    // takes act.created as well.
    return m_db->dialect().insertRow(*m_db, QStringLiteral("Acts"),
                                     { QStringLiteral("Number"), QStringLiteral("CreateDate"),
                                       QStringLiteral("EndTime"), QStringLiteral("Patient"), QStringLiteral("BirthDay"),
                                       QStringLiteral("FromInfo"), QStringLiteral("Result"),
                                       QStringLiteral("ResultVal"), QStringLiteral("DoctorName") },
                                     { act.number, act.created, act.created, act.patient, act.birthday, act.fromInfo,
                                       act.result, act.resultVal, act.doctor });
}

qint64 JournalTestData::addAct(int number, const QDateTime& created, int resultVal, const QString& patient)
{
    // Fields left out keep the Act defaults: doctor, origin, result and birthday stay empty.
    Act a;
    a.number = number;
    a.created = created;
    a.resultVal = resultVal;
    a.patient = patient;
    return addAct(a);
}

void JournalTestData::setViewingPeriod(int code)
{
    // There is no WHERE clause: every Setup row gets the same code.
    m_db->exec(QStringLiteral("UPDATE Setup SET ViewingPeriod=?"), { code });
}

void JournalTestData::fillOrganisation(const QString& name, const QString& place, const QString& address,
                                       const QString& license)
{
    m_db->exec(QStringLiteral("UPDATE Setup SET Name=?, Place=?, Address=?, License=?"),
               { name, place, address, license });
}
