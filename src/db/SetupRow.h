#pragma once

#include <QString>

#include <optional>

class Database;

// The journal's one settings row (table Setup): the organisation every act prints, the act counter, how acts
// are printed and exported, the journal's viewing period, the default medical worker and the breathalyzer
// ports. Every statement on the row is written here and nowhere else.
//
// Reading never fails for want of a value: an empty table, a NULL column or a column an older journal does
// not have reads as empty text, 0 or false (a counter never set reads as no number).
class SetupRow
{
public:
    std::optional<qint64> actNumber; // ActNumber: the number the next new act takes; none when never set
    QString name; // Name: the organisation
    QString place; // Place: its subdivision
    QString address; // Address
    QString license; // License: the licence for medical examinations
    int afterSave = 0; // AfterSave: what follows the act's save (1 print, 2 preview, anything else nothing)
    int autoFloatTime = 0; // AutoFloatTime: minutes from the first breath test to the second, 0 none
    QString reportName; // ReportName: the act template's name without ".fr3"
    int copies = 0; // Copies: printed copies of an act
    bool printProperty = false; // PrintProperty: the print dialog comes up before printing
    int afterExport = 0; // AfterExport: an exported act or journal is opened when not 0
    int viewingPeriod = 0; // ViewingPeriod: the journal's period (JournalPeriod)
    qint64 defaultMedic = 0; // DefaultMedic: ID of the medical worker a new act starts with
    int printerIndex = 0; // PrinterIndex: the printer's position in the system's list
    QString comPort; // COMPort: the breathalyzer's port for the first test
    QString comPort2; // COMPort2: the one for the second test

    // The row as a new journal receives it: counter 1, the "Акт" template, one copy, no default worker, both
    // tests on COM1 and the organisation still blank (empty texts).
    static SetupRow newJournal();

    // Reads the row (the first one, should the table hold several). Throws DbError.
    static SetupRow read(Database& db);

    // A new act prints the organisation's name, subdivision, address and licence: all four must be filled
    // in (spaces alone do not count) before an act can be started or the settings saved.
    bool isComplete() const;

    enum class ActNumber {
        Keep, // the counter is left as it stands
        Store, // the counter is set to actNumber (NULL when it has none)
    };
    // Writes every column to the row, or makes the row when the table has none yet. Other workstations go on
    // numbering acts meanwhile, so a counter read some time ago is stale: it is written only when asked.
    // Texts are written as they are (a null text as NULL). Throws DbError.
    void write(Database& db, ActNumber counter) const;

    // The worker picked last in an act window becomes the default of the next act. Throws DbError.
    static void writeDefaultMedic(Database& db, qint64 medicId);

    // The act counter for its read-and-raise, inside the caller's write transaction. The read keeps the row
    // locked against other writers until that transaction ends (Dialect::lockForUpdate); it gives no number
    // when the table has no row, and 0 for a counter never set (NULL). The counter is read whole (64 bits): a
    // stored value no act can carry as its number (0 or less, beyond 2147483647, not a number) throws DbError
    // "В таблице Setup неверный номер акта …" instead of becoming a number. Throw DbError.
    static std::optional<qint64> readActNumberForUpdate(Database& db);
    static void writeActNumber(Database& db, qint64 number);
};
