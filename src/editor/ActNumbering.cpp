#include "ActNumbering.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/SetupRow.h"

namespace ActNumbering {

namespace {

int TakeNumber(Database& db)
{
    // The write lock is taken before the read: another program waits here instead of reading the
    // same counter value in between.
    db.beginWriteTransaction();
    try {
        // The counter row stays locked against the other workstations until the commit.
        // A counter no act can carry is refused by the read, so no number below 0 or past the integer range is
        // ever handed out.
        const std::optional<qint64> counter = SetupRow::readActNumberForUpdate(db);
        if (!counter)
            throw DbError(QStringLiteral("В таблице Setup нет строки настроек: номер акта не может быть выдан"));
        const int number = int(*counter);
        SetupRow::writeActNumber(db, qlonglong(number) + 1);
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

} // namespace

QString BusyMessage()
{
    return QStringLiteral("Номер акта сейчас выдаёт другое рабочее место, повторите попытку");
}

int TakeNextNumber(Database& db)
{
    try {
        return TakeNumber(db);
    } catch (const DbError& e) {
        // Another workstation held the counter longer than the engine waits for it (a few seconds):
        // nothing was taken, and the user is told so in the program's own words.
        if (e.cause() == DbError::Cause::Locked)
            throw DbError(BusyMessage(), DbError::Cause::Locked);
        throw;
    }
}

void SaveNumberForNext(Database& db, int number)
{
    SetupRow::writeActNumber(db, qlonglong(number) + 1);
}

int TypedNumber(const QString& text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok, 10);
    return ok && number > 0 ? number : 0;
}

} // namespace ActNumbering
