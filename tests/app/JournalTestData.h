#pragma once

#include "TestDatabase.h"

#include <QDateTime>
#include <QString>

#include <memory>

class Database;

// A journal database of the test run's engine (a file in a temporary folder, or a database on the test
// server), opened on its own connection, with helpers to add acts.
class JournalTestData
{
public:
    explicit JournalTestData(bool withSetup = true);
    ~JournalTestData();

    Database& db() { return *m_db; }

    struct Act
    {
        int number = 0;
        QDateTime created;
        int resultVal = 0;
        QString patient;
        QString doctor;
        QString fromInfo;
        QString result;
        QString birthday;
    };
    qint64 addAct(const Act& act);
    qint64 addAct(int number, const QDateTime& created, int resultVal, const QString& patient);

    void setViewingPeriod(int code);
    void fillOrganisation(const QString& name, const QString& place, const QString& address, const QString& license);

private:
    TestDb::Fresh m_fresh;
    std::unique_ptr<Database> m_db;
};
