#include "JournalTestData.h"

#include "TestEnvironment.h"
#include "db/Database.h"

#include <QSqlQuery>
#include <QTest>

namespace {
int connectionCounter = 0;
}

JournalTestData::JournalTestData(bool withSetup)
{
    m_path = m_dir.filePath(QStringLiteral("actsDB.mdb"));
    TestEnvironment::createDatabase(m_path, withSetup);
    m_db = std::make_unique<Database>(QStringLiteral("journal-test-%1").arg(++connectionCounter));
    if (!m_db->open(m_path))
        QTest::qFail("the test database does not open", __FILE__, __LINE__);
}

JournalTestData::~JournalTestData() = default;

qint64 JournalTestData::addAct(const Act& act)
{
    QSqlQuery q = m_db->run(QStringLiteral("INSERT INTO Acts (Number, CreateDate, EndTime, Patient, BirthDay, FromInfo,"
                                           " Result, ResultVal, DoctorName) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                            { act.number, act.created, act.created, act.patient, act.birthday, act.fromInfo, act.result,
                              act.resultVal, act.doctor });
    return q.lastInsertId().toLongLong();
}

qint64 JournalTestData::addAct(int number, const QDateTime& created, int resultVal, const QString& patient)
{
    Act a;
    a.number = number;
    a.created = created;
    a.resultVal = resultVal;
    a.patient = patient;
    return addAct(a);
}

void JournalTestData::setViewingPeriod(int code)
{
    m_db->exec(QStringLiteral("UPDATE Setup SET ViewingPeriod=?"), { code });
}

void JournalTestData::fillOrganisation(const QString& name, const QString& place, const QString& address,
                                       const QString& license)
{
    m_db->exec(QStringLiteral("UPDATE Setup SET Name=?, Place=?, Address=?, License=?"),
               { name, place, address, license });
}
