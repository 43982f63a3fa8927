#pragma once

#include "db/DemoData.h"
#include "db/SetupRow.h"

#include <QSqlQuery>
#include <QString>

#include <memory>

class Database;

// Writes the rows of a new journal database, every value bound. The caller holds the transaction and
// keeps the database open for the writer's lifetime. Throws DbError.
class JournalWriter
{
public:
    explicit JournalWriter(Database& db);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    void addSetup(const SetupRow& setup);
    qint64 addMedic(const DemoData::Medic& medic);
    void addConclusion(const DemoData::Conclusion& conclusion);
    // Acts go through one statement prepared once and reused: a demonstration journal has 200,000 of them.
    void addAct(const DemoData::Act& act);
    void addSample(const DemoData::Act& act);

private:
    void insert(std::unique_ptr<QSqlQuery>& statement, const QString& table, const DemoData::Act& act);

    Database& m_db;
    std::unique_ptr<QSqlQuery> m_acts;
    std::unique_ptr<QSqlQuery> m_samples;
};
