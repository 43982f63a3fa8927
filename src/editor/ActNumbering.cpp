#include "ActNumbering.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"

namespace ActNumbering {

namespace {

const QString UpdateCounter = QStringLiteral("UPDATE Setup SET ActNumber=?");

} // namespace

int TakeNextNumber(Database& db)
{
    // The write lock is taken before the read: another program waits here instead of reading the
    // same counter value in between.
    db.beginWriteTransaction();
    try {
        Query q(db);
        // The counter row stays locked against the other workstations until the commit.
        q.setSql(db.dialect().lockForUpdate(QStringLiteral("SELECT ActNumber FROM Setup")));
        q.open();
        if (q.isEmpty())
            throw DbError(QStringLiteral("В таблице Setup нет строки настроек: номер акта не может быть выдан"));
        const int number = q.asInteger(QStringLiteral("ActNumber"));
        q.close();
        db.exec(UpdateCounter, { qlonglong(number) + 1 });
        db.commit();
        return number;
    } catch (const DbError&) {
        try {
            db.rollback();
        } catch (const DbError&) {
            // The first error is the one worth reporting.
        }
        throw;
    }
}

void SaveNumberForNext(Database& db, int number)
{
    db.exec(UpdateCounter, { qlonglong(number) + 1 });
}

int TypedNumber(const QString& text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok, 10);
    return ok && number > 0 ? number : 0;
}

} // namespace ActNumbering
