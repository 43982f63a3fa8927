#include "JournalWriter.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Schema.h"

#include <QSqlError>

namespace {

// The Acts columns in the layout's order, the order the values below are bound in.
QStringList actColumnNames()
{
    QStringList names;
    for (const ColumnInfo& c : Schema::actColumns())
        names.append(c.name);
    return names;
}

QString insertStatement(const QString& table, const QStringList& columns)
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

} // namespace

JournalWriter::JournalWriter(Database& db)
    : m_db(db)
{
}

JournalWriter::~JournalWriter() = default;

void JournalWriter::addSetup(const SetupRow& s)
{
    // Organisation texts not yet filled in are empty text, as the settings window would store them.
    SetupRow row = s;
    for (QString* text : { &row.name, &row.place, &row.address, &row.license }) {
        if (text->isNull())
            *text = QStringLiteral("");
    }
    row.write(m_db, SetupRow::ActNumber::Store);
}

qint64 JournalWriter::addMedic(const DemoData::Medic& m)
{
    return m_db.dialect().insertRow(m_db, QStringLiteral("Medics"),
                                    { QStringLiteral("Name"), QStringLiteral("Position"), QStringLiteral("Speciality"),
                                      QStringLiteral("OutDocument"), QStringLiteral("OutDocumentDate") },
                                    { m.name, m.position, m.speciality, m.outDocument, m.outDocumentDate });
}

void JournalWriter::addConclusion(const DemoData::Conclusion& c)
{
    m_db.exec(insertStatement(QStringLiteral("Results"), { QStringLiteral("ResultText"), QStringLiteral("ResultVal") }),
              { c.text, c.state });
}

void JournalWriter::addAct(const DemoData::Act& act)
{
    insert(m_acts, QStringLiteral("Acts"), act);
}

void JournalWriter::addSample(const DemoData::Act& act)
{
    insert(m_samples, QStringLiteral("Sample"), act);
}

void JournalWriter::insert(std::unique_ptr<QSqlQuery>& statement, const QString& table, const DemoData::Act& a)
{
    static const QString emptyText = QStringLiteral("");
    const Dialect& dialect = m_db.dialect();
    QVariantList values;
    values.reserve(36);
    values << a.number << dialect.toDb(a.createDate) << dialect.toDb(a.endTime);
    for (const QString* text : { &a.patient,     &a.birthday,      &a.homeAddress, &a.fromInfo,   &a.reason,
                                 &a.appearance,  &a.claim,         &a.mental,      &a.schulte,    &a.vegetativeReaction,
                                 &a.pupils,      &a.lightReaction, &a.sclera,      &a.nystagm,    &a.motion,
                                 &a.speech,      &a.step,          &a.stability,   &a.accuracy,   &a.taschen,
                                 &a.nerves,      &a.lastDrink,     &a.bioResult,   &a.bioTime,    &a.otherResult,
                                 &a.firstResult, &a.secondResult,  &a.doctorName,  &a.doctorInfo, &a.doctorPosition,
                                 &a.place,       &a.result })
        values << (text->isNull() ? emptyText : *text); // a field left empty is stored as empty text, not NULL
    values << a.resultVal;

    // An engine that binds values itself gets them apart from the statement (the driver's prepared statement
    // on a server would spell them into its text, and from there into the server's log).
    if (dialect.bindsValues()) {
        m_db.exec(insertStatement(table, actColumnNames()), values);
        return;
    }
    if (!statement) {
        statement = std::make_unique<QSqlQuery>(m_db.connection());
        const QString sql = insertStatement(table, actColumnNames());
        if (!statement->prepare(sql)) {
            const QString error = statement->lastError().text();
            statement.reset();
            throw DbError(error);
        }
    }
    QSqlQuery& q = *statement;
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        throw DbError(q.lastError().text());
}
