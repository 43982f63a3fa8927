// A new journal file, as "zelkavo-admin db init" and the program's first start make it, on real files:
// what it holds, and that whatever goes wrong, nothing is left at the journal's path that a later start
// would take for a journal, and nothing already there is touched.
#include "db/Database.h"
#include "db/DbError.h"
#include "db/DemoData.h"
#include "db/NewJournal.h"
#include "db/SetupRow.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Counts the rows of a table, returning -1 if the count query yields no row. The name is pasted
// into the SQL, so it is only fed fixed table names.
int rows(Database& db, const QString& table)
{
    QSqlQuery q = db.run(QStringLiteral("SELECT count(*) FROM %1").arg(table));
    return q.next() ? q.value(0).toInt() : -1;
}

// Hidden files are listed too, so a side file the engine left next to the journal would show up.
// The entries come back sorted by name.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestNewJournal : public QObject
{
    Q_OBJECT
private slots:
    void newJournalHoldsTheSettingsConclusionsAndSamples();
    void failureLeavesNothing_data();
    void failureLeavesNothing();
};

// Creating in an empty folder must leave exactly one file. The Setup row must hold ActNumber 1 and
// the report name, the two lookup tables as many rows as DemoData supplies, and Acts and Medics no
// rows. value_or(-1) turns a missing ActNumber into a failed comparison.
void TestNewJournal::newJournalHoldsTheSettingsConclusionsAndSamples()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("actsDB.mdb"));
    NewJournal::create(path);
    QCOMPARE(filesIn(dir.path()), QStringList{ QStringLiteral("actsDB.mdb") });
    Database db(QStringLiteral("check"));
    QVERIFY(db.open(path));
    const SetupRow setup = SetupRow::read(db);
    QCOMPARE(setup.actNumber.value_or(-1), qint64(1));
    QCOMPARE(setup.reportName, QStringLiteral("Акт"));
    QCOMPARE(rows(db, QStringLiteral("Setup")), 1);
    QCOMPARE(rows(db, QStringLiteral("Results")), int(DemoData::standardConclusions().size()));
    QCOMPARE(rows(db, QStringLiteral("Sample")), int(DemoData::sampleActs().size()));
    QCOMPARE(rows(db, QStringLiteral("Acts")), 0);
    QCOMPARE(rows(db, QStringLiteral("Medics")), 0);
}

// Each row names one fault for the slot to set up, with the reason expected from the caught error.
void TestNewJournal::failureLeavesNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("reason"); // the CreateError's reason; -1: the filling's own error comes through
    QTest::newRow("a file already there") << QStringLiteral("exists") << int(NewJournal::CreateError::Reason::Exists);
    QTest::newRow("no folder") << QStringLiteral("no folder") << int(NewJournal::CreateError::Reason::NoFolder);
    QTest::newRow("filling fails half-way") << QStringLiteral("filling fails") << -1;
    QTest::newRow("a file appears while filling")
        << QStringLiteral("appears") << int(NewJournal::CreateError::Reason::Exists);
}

// writeTheirs puts foreign bytes at the journal's path. It runs before the call for "exists" and
// inside the filling callback for "appears".
void TestNewJournal::failureLeavesNothing()
{
    QFETCH(QString, fault);
    QFETCH(int, reason);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("actsDB.mdb"));
    const QByteArray someoneElses("not ours");
    const auto writeTheirs = [&] {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(someoneElses) == someoneElses.size();
    };
    if (fault == QLatin1String("exists"))
        QVERIFY(writeTheirs());
    if (fault == QLatin1String("no folder"))
        path = dir.filePath(QStringLiteral("missing/actsDB.mdb"));

    // -2 means nothing was thrown. No row expects -2, so a create that succeeds despite the fault
    // fails the comparison.
    int caught = -2;
    try {
        NewJournal::createFile(path, [&](Database& db) {
            NewJournal::fill(db);
            if (fault == QLatin1String("filling fails"))
                db.exec(QStringLiteral("INSERT INTO NoSuchTable VALUES (1)"));
            // If the foreign file cannot be written, a DbError is thrown. That gives -1 instead of
            // Exists, and the row fails.
            if (fault == QLatin1String("appears") && !writeTheirs())
                throw DbError(QStringLiteral("could not write the other file"));
        });
    } catch (const NewJournal::CreateError& e) {
        caught = int(e.reason());
        // The error must name the path asked for; cleanPath evens out separators and dot segments
        // before comparing.
        QCOMPARE(QDir::cleanPath(e.path()), QDir::cleanPath(path));
    } catch (const DbError&) {
        caught = -1;
    }
    QCOMPARE(caught, reason);
    // Only someone else's file, untouched, where there was or came one; no passing file, no engine log.
    const bool theirs = fault == QLatin1String("exists") || fault == QLatin1String("appears");
    // For "no folder" the listing must be empty, so the missing subfolder was not created. For
    // "filling fails" no partial journal or side file may remain.
    QCOMPARE(filesIn(dir.path()), theirs ? QStringList{ QStringLiteral("actsDB.mdb") } : QStringList());
    if (theirs) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), someoneElses);
    }
}

QTEST_GUILESS_MAIN(TestNewJournal)
#include "tst_newjournal.moc"
