#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

class Database;
class JournalWriter;

// A new journal, the same whoever makes it: zelkavo-admin's "db init" and the program's first start on a
// computer where no journal is found both come here.
namespace NewJournal {

// A journal file that could not be made. detail holds the system's or the engine's own words, if any.
class CreateError : public std::runtime_error
{
public:
    enum class Reason {
        Exists, // something is already at the path; it is left as it is
        NoFolder, // the folder the file should go in does not exist
        Failed, // the engine or the file system refused (no rights, a full disk, ...)
    };

    CreateError(Reason reason, const QString& path, const QString& detail = QString());
    Reason reason() const { return m_reason; }
    QString path() const { return m_path; }
    QString detail() const { return m_detail; }

private:
    Reason m_reason;
    QString m_path;
    QString m_detail;
};

// The rows of a new journal: the settings row with the organisation left empty (the program then asks for
// the settings before the first act), the standard conclusions and the sample acts the template previews
// show. db holds the journal's tables; the caller holds the transaction.
void fill(Database& db);
// The standard conclusions and the sample acts; a demonstration journal has them too.
void addConclusionsAndSamples(JournalWriter& writer);

// Makes a database file at path, which must not exist yet, in a folder that does, and runs fill on it in
// one transaction. The file is written under a passing name beside path and takes path's name only once it
// is complete, so neither a failure nor a process stopped half-way ever leaves a half-made journal at path.
// Throws CreateError, or whatever fill throws (the passing file is removed first).
void createFile(const QString& path, const std::function<void(Database&)>& fill);

// A new journal file at path (createFile with fill).
void create(const QString& path);

} // namespace NewJournal
