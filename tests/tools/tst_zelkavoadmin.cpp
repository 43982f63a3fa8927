/*
 * Drives the zelkavo-admin executable as a separate process through runProgram, then opens the
 * files it wrote with the project's Database and Query classes to check their content.
 * initTestCase finds the tool once, from ZELKAVO_BINARY_DIR, and init gives every test function
 * and every data row a fresh temporary folder, so the files of one case never meet those of
 * another. Data rows hold placeholder words such as FILE, JOURNAL or DIR, and the test bodies swap
 * them for real paths, because the folder exists only once the row runs. fileHash and dumpTables
 * turn a file or a database into plain values, so a test can show that a file was left untouched
 * or that two runs made the same journal.
 */
#include "support/ProgramRun.h"
#include "support/TestEnvironment.h"

#include "db/Database.h"
#include "db/Query.h"
#include "db/Schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Run = ProgramRun;

// SHA-256 of the whole file, read through the device; an empty array when the file cannot be
// opened, so callers should hash only files they know exist.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

// Every row of every table as text, for comparing two databases by content.
QString dumpTables(Database& db)
{
    // Each row becomes its values joined by '|' with a trailing '|' and a newline, so a row of 1
    // and "Акт" gives "1|Акт|\n". Neither table nor column names are written, and with no ORDER BY
    // the rows come in whatever order the database returns them.
    QString dump;
    // Walks the tables the schema declares, so a table that only one of two files has is never
    // dumped.
    for (const Schema::TableDef& t : Schema::tables()) {
        Query q(db);
        q.setSql(QStringLiteral("SELECT * FROM %1").arg(t.name));
        q.open();
        for (; !q.eof(); q.next()) {
            for (const ColumnInfo& c : q.columns())
                dump += q.asString(c.name) + QLatin1Char('|');
            dump += QLatin1Char('\n');
        }
    }
    return dump;
}

} // namespace

// The administrator's tool run as a real process on real SQLite files.
class TestZelkavoAdmin : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test function.
    void initTestCase();
    // QTest calls this before each test function and before each data row, so every case starts
    // with an empty folder of its own.
    void init();

    void initMakesJournalTheProgramOpens();
    void commandsRefuseExistingFile_data();
    void commandsRefuseExistingFile();
    void demoFillsRealisticJournal();
    void demoIsDeterministicPerSeed();
    void demoEndsBeforeTheCurrentDay();
    void badArguments_data();
    void badArguments();
    void helpForEveryCommand_data();
    void helpForEveryCommand();
    void failuresNameTheirFileOrServer_data();
    void failuresNameTheirFileOrServer();

private:
    // Every call starts a new process of the tool; nothing is shared between runs except the files
    // in m_dir.
    Run run(const QStringList& args);
    // Resolves against the current m_dir, which init replaces, so the same name means a different
    // file in each case.
    QString path(const QString& name) const { return m_dir->filePath(name); }

    QString m_tool;
    // Held by pointer so that init can drop the previous folder, deleting it with its files, and
    // make a new one.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestZelkavoAdmin::initTestCase()
{
    TestEnvironment::setUp();
    // With ZELKAVO_BINARY_DIR unset, the path becomes "/tools/zelkavo-admin" and the check below
    // fails, naming that path.
    m_tool = qEnvironmentVariable("ZELKAVO_BINARY_DIR") + QStringLiteral("/tools/zelkavo-admin");
    QVERIFY2(QFileInfo(m_tool).isExecutable(), qPrintable(m_tool));
}

void TestZelkavoAdmin::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

Run TestZelkavoAdmin::run(const QStringList& args)
{
    return runProgram(m_tool, args);
}

// A new installation: the program must open the file, find the current layout (so its start-up upgrades
// change nothing), and ask for the organisation's settings before the first act.
void TestZelkavoAdmin::initMakesJournalTheProgramOpens()
{
    const QString file = path(QStringLiteral("actsDB.mdb"));
    const Run r = run({ QStringLiteral("db"), QStringLiteral("init"), file });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    // The connection is opened the way the program opens a journal, so a file it cannot read fails
    // here with the database's own error text.
    Database db(QStringLiteral("admin-test"));
    QVERIFY2(db.open(file), qPrintable(db.lastError()));
    // Runs the same upgrade steps the program runs at start-up; the column checks that follow come
    // after them.
    Schema::UpgradeSetupTable(db);
    Schema::UpgradeActsTable(db);

    for (const Schema::TableDef& t : Schema::tables()) {
        Query q(db);
        // "WHERE 1=0" returns no rows but still reports the columns, so only the layout is
        // checked, whatever the tables hold.
        q.setSql(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(t.name));
        q.open();
        for (const ColumnInfo& c : t.columns)
            QVERIFY2(q.hasColumn(c.name), qPrintable(t.name + QLatin1Char('.') + c.name));
    }

    Query setup(db);
    setup.setSql(QStringLiteral("SELECT * FROM Setup"));
    setup.open();
    QVERIFY(!setup.isEmpty());
    // The defaults a new journal starts with: numbering from 1, blank organisation fields and the
    // first printer.
    QCOMPARE(setup.asInteger(QStringLiteral("ActNumber")), 1);
    for (const char* column : { "Name", "Place", "Address", "License" })
        QCOMPARE(setup.asString(QLatin1String(column)), QString());
    QCOMPARE(setup.asInteger(QStringLiteral("AfterSave")), 0);
    QCOMPARE(setup.asInteger(QStringLiteral("AutoFloatTime")), 0);
    QCOMPARE(setup.asString(QStringLiteral("ReportName")), QStringLiteral("Акт"));
    QCOMPARE(setup.asInteger(QStringLiteral("Copies")), 1);
    QCOMPARE(setup.asBoolean(QStringLiteral("PrintProperty")), false);
    QCOMPARE(setup.asInteger(QStringLiteral("AfterExport")), 0);
    QCOMPARE(setup.asInteger(QStringLiteral("ViewingPeriod")), 0);
    QCOMPARE(setup.asInteger(QStringLiteral("DefaultMedic")), -1);
    QCOMPARE(setup.asInteger(QStringLiteral("PrinterIndex")), 0);
    QCOMPARE(setup.asString(QStringLiteral("ComPort")), QStringLiteral("COM1"));
    QVERIFY(setup.hasColumn(QStringLiteral("ComPort2")));
    QCOMPARE(setup.asString(QStringLiteral("ComPort2")), QStringLiteral("COM1"));
    // next() returning false after the first row proves the table holds a single row.
    QVERIFY2(!setup.next(), "Setup must have exactly one row");
    setup.close();

    Query results(db);
    results.setSql(QStringLiteral("SELECT ID,ResultText,ResultVal FROM Results"));
    results.open();
    QList<int> states;
    QSet<QString> texts;
    for (; !results.eof(); results.next()) {
        states.append(results.asInteger(QStringLiteral("ResultVal")));
        QVERIFY(!results.asString(QStringLiteral("ResultText")).trimmed().isEmpty());
        texts.insert(results.asString(QStringLiteral("ResultText")));
    }
    // Sorted so the row order does not matter: the three conclusion states must be exactly 0, 1
    // and 2, each with its own non-blank text.
    std::sort(states.begin(), states.end());
    QCOMPARE(states, (QList<int>{ 0, 1, 2 }));
    QCOMPARE(texts.size(), 3);
    results.close();

    // Sample acts feed the template preview: every column a template may print is filled.
    Query sample(db);
    sample.setSql(QStringLiteral("SELECT * FROM Sample"));
    sample.open();
    int samples = 0;
    for (; !sample.eof(); sample.next(), ++samples) {
        for (const ColumnInfo& c : sample.columns()) {
            // A column fails when it is NULL or holds only blanks, since either would print as an
            // empty field in the preview.
            QVERIFY2(!sample.value(c.name).isNull() && !sample.asString(c.name).trimmed().isEmpty(),
                     qPrintable(QStringLiteral("Sample row %1, column %2").arg(samples).arg(c.name)));
        }
    }
    // Between three and five sample acts.
    QVERIFY2(samples >= 3 && samples <= 5, qPrintable(QString::number(samples)));
    sample.close();

    // A new journal has no acts and no medical staff yet.
    for (const char* table : { "Acts", "Medics" }) {
        Query q(db);
        q.setSql(QStringLiteral("SELECT count(*) AS n FROM %1").arg(QLatin1String(table)));
        q.open();
        QCOMPARE(q.asInteger(QStringLiteral("n")), 0);
    }
}

// Pointing a command at the live journal by mistake must never touch it.
void TestZelkavoAdmin::commandsRefuseExistingFile_data()
{
    QTest::addColumn<QStringList>("command");
    // True makes the existing file a real journal holding one act; false makes it a plain text
    // file.
    QTest::addColumn<bool>("database");

    const QStringList init = { QStringLiteral("db"), QStringLiteral("init") };
    const QStringList demo
        = { QStringLiteral("db"), QStringLiteral("demo"), QStringLiteral("--acts"), QStringLiteral("20") };
    QTest::newRow("init over a journal") << init << true;
    QTest::newRow("init over another file") << init << false;
    QTest::newRow("demo over a journal") << demo << true;
    QTest::newRow("demo over another file") << demo << false;
}

void TestZelkavoAdmin::commandsRefuseExistingFile()
{
    QFETCH(QStringList, command);
    QFETCH(bool, database);

    const QString file = path(QStringLiteral("existing.mdb"));
    if (database) {
        // The act is added so the journal is not empty and any rewrite of it would change its
        // hash.
        TestEnvironment::createDatabase(file);
        Database db(QStringLiteral("admin-existing"));
        QVERIFY(db.open(file));
        db.exec(QStringLiteral("INSERT INTO Acts (Number, Patient, ResultVal) VALUES (?, ?, ?)"),
                { 7, QStringLiteral("Иванов Иван Иванович"), 0 });
    } else {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    // Hashed before the run; the comparison after it requires the file to be byte for byte the
    // same.
    const QByteArray before = fileHash(file);

    // The target path goes last, after the command and its options.
    const Run r = run(command + QStringList{ file });
    QVERIFY(r.exitCode != 0);
    // Besides failing, the tool must say that the file exists, so that this refusal can be told
    // apart from other failures.
    QVERIFY(r.err.contains(QStringLiteral("exists")));
    QCOMPARE(fileHash(file), before);
}

void TestZelkavoAdmin::demoFillsRealisticJournal()
{
    const QString file = path(QStringLiteral("demo.mdb"));
    // A fixed day and seed make the generated journal the same on every run.
    const QDate today(2024, 6, 30);
    const Run r = run({ QStringLiteral("db"), QStringLiteral("demo"), file, QStringLiteral("--acts"),
                        QStringLiteral("500"), QStringLiteral("--seed"), QStringLiteral("42"),
                        QStringLiteral("--today"), today.toString(Qt::ISODate) });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    Database db(QStringLiteral("admin-demo"));
    QVERIFY2(db.open(file), qPrintable(db.lastError()));

    // Maps each conclusion state to its text, so each finished act's Result can be checked against
    // it.
    QHash<int, QString> conclusions;
    {
        Query q(db);
        q.setSql(QStringLiteral("SELECT ResultText, ResultVal FROM Results"));
        q.open();
        for (; !q.eof(); q.next())
            conclusions.insert(q.asInteger(QStringLiteral("ResultVal")), q.asString(QStringLiteral("ResultText")));
        QCOMPARE(conclusions.size(), 3);
    }

    Query q(db);
    // ID breaks ties between acts created in the same minute, so the order is fully fixed.
    q.setSql(QStringLiteral("SELECT * FROM Acts\nORDER BY CreateDate, ID"));
    q.open();
    int count = 0;
    int lastNumber = 0;
    qint64 lastId = 0;
    QDateTime lastDate;
    QMap<int, int> states;
    int women = 0;
    for (; !q.eof(); q.next(), ++count) {
        const QString where = QStringLiteral("act %1").arg(q.asInteger(QStringLiteral("Number")));
        // Numbers and IDs grow with the creation date: the journal's order is the order of numbering.
        const int number = q.asInteger(QStringLiteral("Number"));
        const qint64 id = q.value(QStringLiteral("ID")).toLongLong();
        // Both checks are strict: no number or ID may repeat or go back as the dates go on.
        QVERIFY2(number > lastNumber, qPrintable(where));
        QVERIFY2(id > lastId, qPrintable(where));
        lastNumber = number;
        lastId = id;

        const QDateTime created = q.asDateTime(QStringLiteral("CreateDate"));
        const QDateTime ended = q.asDateTime(QStringLiteral("EndTime"));
        QVERIFY2(created.isValid() && ended.isValid(), qPrintable(where));
        QVERIFY2(!lastDate.isValid() || created >= lastDate, qPrintable(where));
        // With today 2024-06-30, creation days run from 2022-06-30 to 2024-06-29; the given day
        // itself is never used.
        QVERIFY2(created.date() >= today.addYears(-2) && created.date() < today, qPrintable(where));
        // Creation times are whole minutes.
        QCOMPARE(created.time().second(), 0);
        QVERIFY2(ended > created, qPrintable(where));
        lastDate = created;

        // Full names agree in gender: Петров Иван Сергеевич, Петрова Анна Сергеевна.
        const QStringList name = q.asString(QStringLiteral("Patient")).split(QLatin1Char(' '));
        QCOMPARE(name.size(), 3);
        // The patronymic decides the gender: "…на" is female, otherwise it must end in "…ич".
        const bool female = name.at(2).endsWith(QStringLiteral("на"));
        QVERIFY2(female || name.at(2).endsWith(QStringLiteral("ич")), qPrintable(name.at(2)));
        static const QStringList maleEnds
            = { QStringLiteral("ов"), QStringLiteral("ев"), QStringLiteral("ин"), QStringLiteral("ий") };
        static const QStringList femaleEnds
            = { QStringLiteral("ова"), QStringLiteral("ева"), QStringLiteral("ина"), QStringLiteral("ая") };
        // A woman's surname may not end like a man's ("ов", "ев", "ин", "ий") and a man's may not
        // end like a woman's ("ова", "ева", "ина", "ая").
        for (const QString& end : female ? maleEnds : femaleEnds)
            QVERIFY2(!name.at(0).endsWith(end), qPrintable(name.join(QLatin1Char(' '))));
        women += female ? 1 : 0;

        const int state = q.asInteger(QStringLiteral("ResultVal"));
        ++states[state];
        const QString result = q.asString(QStringLiteral("Result"));
        // A negative state is an act not yet concluded: it has no result text, and at least one of
        // the later items is still empty.
        if (state < 0) {
            QVERIFY2(result.isEmpty(), qPrintable(where));
            const bool someLaterItemEmpty = q.asString(QStringLiteral("BioResult")).isEmpty()
                || q.asString(QStringLiteral("BioTime")).isEmpty()
                || q.asString(QStringLiteral("OtherResult")).isEmpty();
            QVERIFY2(someLaterItemEmpty, qPrintable(where));
        } else {
            // A concluded act carries its state's conclusion text, and none of its columns may be
            // blank.
            QCOMPARE(result, conclusions.value(state));
            for (const ColumnInfo& c : q.columns())
                QVERIFY2(!q.asString(c.name).trimmed().isEmpty(), qPrintable(where + QLatin1Char(' ') + c.name));
        }
        // Before saving, an act needs both breath tests and every finding of items 1 to 12.
        for (const char* column :
             { "Patient", "Birthday", "HomeAddress", "FromInfo", "Reason", "Appearance", "Mental", "Pupils", "Motion",
               "Nerves", "LastDrink", "FirstResult", "SecondResult", "DoctorName", "Place" })
            QVERIFY2(!q.asString(QLatin1String(column)).trimmed().isEmpty(),
                     qPrintable(where + QLatin1Char(' ') + QLatin1String(column)));
    }
    // The 500 acts must include unfinished ones and each of the three conclusions; women count at
    // least one and at most 249.
    QCOMPARE(count, 500);
    QCOMPARE(states.keys(), (QList<int>{ -1, 0, 1, 2 }));
    QVERIFY(women > 0 && women < count / 2);
    q.close();

    // The organisation is filled in, so new acts can be started at once, with a default worker.
    Query setup(db);
    setup.setSql(QStringLiteral("SELECT * FROM Setup"));
    setup.open();
    for (const char* column : { "Name", "Place", "Address", "License" })
        QVERIFY(!setup.asString(QLatin1String(column)).trimmed().isEmpty());
    // The next act number must lie above every number already used, so a new act cannot take an
    // existing number.
    QVERIFY(setup.asInteger(QStringLiteral("ActNumber")) > lastNumber);
    const int defaultMedic = setup.asInteger(QStringLiteral("DefaultMedic"));
    QVERIFY2(!setup.next(), "Setup must have exactly one row");
    setup.close();

    Query medics(db);
    medics.setSql(QStringLiteral("SELECT * FROM Medics"));
    medics.open();
    int staff = 0;
    bool defaultFound = false;
    // Counts the staff while looking for the ID that Setup names as the default.
    for (; !medics.eof(); medics.next(), ++staff)
        defaultFound = defaultFound || medics.asInteger(QStringLiteral("ID")) == defaultMedic;
    QVERIFY(staff >= 2);
    QVERIFY(defaultFound);
}

void TestZelkavoAdmin::demoIsDeterministicPerSeed()
{
    // Builds one journal and returns its dump, or a short failure text, so the three results
    // compare as plain strings.
    const auto make = [this](const QString& name, const QString& seed) {
        const QString file = path(name);
        const Run r
            = run({ QStringLiteral("db"), QStringLiteral("demo"), file, QStringLiteral("--acts"), QStringLiteral("500"),
                    QStringLiteral("--seed"), seed, QStringLiteral("--today"), QStringLiteral("2024-06-30") });
        if (r.exitCode != 0)
            return QStringLiteral("failed: ") + r.err;
        // A distinct connection name for each of the three files.
        Database db(QStringLiteral("admin-") + name);
        if (!db.open(file))
            return QStringLiteral("does not open");
        return dumpTables(db);
    };
    const QString first = make(QStringLiteral("a.mdb"), QStringLiteral("42"));
    const QString again = make(QStringLiteral("b.mdb"), QStringLiteral("42"));
    const QString other = make(QStringLiteral("c.mdb"), QStringLiteral("43"));
    // More lines than acts, because the other tables add rows of their own; this also shows the
    // first run made a real journal, not a failure message.
    QVERIFY(first.count(QLatin1Char('\n')) > 500);
    // The same seed must give the same content, and a different seed different content.
    QVERIFY(first == again);
    QVERIFY(first != other);
}

// Without a given day the journal runs up to the current one.
void TestZelkavoAdmin::demoEndsBeforeTheCurrentDay()
{
    const QString file = path(QStringLiteral("today.mdb"));
    // No --today is given, so the tool takes its own current day.
    const Run r
        = run({ QStringLiteral("db"), QStringLiteral("demo"), file, QStringLiteral("--acts"), QStringLiteral("50") });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    Database db(QStringLiteral("admin-today"));
    QVERIFY(db.open(file));
    Query q(db);
    // One query returns the first and last creation times and the number of acts.
    q.setSql(QStringLiteral("SELECT min(CreateDate) AS first, max(CreateDate) AS last, count(*) AS n FROM Acts"));
    q.open();
    QCOMPARE(q.asInteger(QStringLiteral("n")), 50);
    // left(10) keeps the yyyy-MM-dd part of the stored date and time.
    const QDate first = QDate::fromString(q.asString(QStringLiteral("first")).left(10), Qt::ISODate);
    const QDate last = QDate::fromString(q.asString(QStringLiteral("last")).left(10), Qt::ISODate);
    // The run may cross midnight: allow the day before.
    QVERIFY(last <= QDate::currentDate());
    // For a run on 2024-03-01 the first act may be no older than 2023-02-28: one year back, plus
    // the day allowed for crossing midnight.
    QVERIFY(first >= QDate::currentDate().addYears(-1).addDays(-1));
}

void TestZelkavoAdmin::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    // "FILE" is a placeholder; the test body turns it into a path inside the case's fresh folder.
    const QString file = QStringLiteral("FILE");
    const QString db = QStringLiteral("db");
    const QString demo = QStringLiteral("demo");
    const QString acts = QStringLiteral("--acts");
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("unknown command") << QStringList{ QStringLiteral("frobnicate"), file };
    QTest::newRow("db alone") << QStringList{ db };
    QTest::newRow("unknown db command") << QStringList{ db, QStringLiteral("frobnicate"), file };
    QTest::newRow("init without path") << QStringList{ db, QStringLiteral("init") };
    QTest::newRow("init with two paths") << QStringList{ db, QStringLiteral("init"), file, file + QLatin1Char('2') };
    QTest::newRow("init unknown option") << QStringList{ db, QStringLiteral("init"), QStringLiteral("--bogus"), file };
    // --grant-to makes sense only for a server journal, so giving it with a file path is an error.
    QTest::newRow("grant without a server")
        << QStringList{ db, QStringLiteral("init"), QStringLiteral("--grant-to"), QStringLiteral("medic"), file };
    QTest::newRow("demo without path") << QStringList{ db, demo, acts, QStringLiteral("10") };
    QTest::newRow("demo without acts") << QStringList{ db, demo, file };
    QTest::newRow("negative acts") << QStringList{ db, demo, file, acts, QStringLiteral("-5") };
    QTest::newRow("acts not a number") << QStringList{ db, demo, file, acts, QStringLiteral("abc") };
    QTest::newRow("acts a fraction") << QStringList{ db, demo, file, acts, QStringLiteral("1.5") };
    // The count is a whole number, but too large to accept.
    QTest::newRow("acts too many") << QStringList{ db, demo, file, acts, QStringLiteral("99999999999") };
    QTest::newRow("seed not a number") << QStringList{
        db, demo, file, acts, QStringLiteral("10"), QStringLiteral("--seed"), QStringLiteral("x1")
    };
    QTest::newRow("negative seed") << QStringList{
        db, demo, file, acts, QStringLiteral("10"), QStringLiteral("--seed"), QStringLiteral("-1")
    };
    // Month 13 makes the day invalid even though the text has the ISO shape.
    QTest::newRow("bad day") << QStringList{
        db, demo, file, acts, QStringLiteral("10"), QStringLiteral("--today"), QStringLiteral("2024-13-01")
    };
}

void TestZelkavoAdmin::badArguments()
{
    QFETCH(QStringList, args);
    const QString file = path(QStringLiteral("bad.mdb"));
    // Replaces within each argument, so "FILE2" becomes the path with "2" appended.
    args.replaceInStrings(QStringLiteral("FILE"), file);

    const Run r = run(args);
    // Any positive exit code passes, but a crash is not a pass.
    QVERIFY2(r.exitCode > 0, qPrintable(QString::number(r.exitCode)));
    QVERIFY(r.err.startsWith(QStringLiteral("zelkavo-admin: ")));
    // The complaint goes only to stderr, after the tool's name, and nothing goes to stdout.
    QVERIFY(r.out.isEmpty());
    // Neither path, including the second one of "init with two paths", may have been created.
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(!QFileInfo::exists(file + QLatin1Char('2')));
}

void TestZelkavoAdmin::helpForEveryCommand_data()
{
    QTest::addColumn<QStringList>("args");
    // The text the help output must start with.
    QTest::addColumn<QString>("usage");
    QTest::newRow("tool") << QStringList{ QStringLiteral("--help") }
                          << QStringLiteral("Usage: zelkavo-admin [options]");
    QTest::newRow("db") << QStringList{ QStringLiteral("db"), QStringLiteral("--help") }
                        << QStringLiteral("Usage: zelkavo-admin db [options]");
    // The short -h option is tried here, --help in the other rows.
    QTest::newRow("db init") << QStringList{ QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("-h") }
                             << QStringLiteral("Usage: zelkavo-admin db init [options] PATH");
    QTest::newRow("db demo") << QStringList{ QStringLiteral("db"), QStringLiteral("demo"), QStringLiteral("--help") }
                             << QStringLiteral("Usage: zelkavo-admin db demo [options] PATH --acts N");
    QTest::newRow("db backup") << QStringList{ QStringLiteral("db"), QStringLiteral("backup"),
                                               QStringLiteral("--help") }
                               << QStringLiteral("Usage: zelkavo-admin db backup [options] JOURNAL FOLDER");
}

void TestZelkavoAdmin::helpForEveryCommand()
{
    QFETCH(QStringList, args);
    QFETCH(QString, usage);
    const Run r = run(args);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.startsWith(usage), qPrintable(r.out));
    if (args.contains(QStringLiteral("demo")))
        QVERIFY(r.out.contains(QStringLiteral("--seed")));
    if (args.contains(QStringLiteral("backup")))
        QVERIFY(r.out.contains(QStringLiteral("--keep")));
    // Only the "tool" row has a single argument; the top-level help must also mention the backup
    // command.
    if (args.size() == 1)
        QVERIFY(r.out.contains(QStringLiteral("db backup JOURNAL FOLDER")));
}

void TestZelkavoAdmin::failuresNameTheirFileOrServer_data()
{
    // DIR is the test's folder, JOURNAL a demo journal in it (acts 1 to 3), TEXT a file that is no database,
    // OTHER a database that is no journal; SERVER is a server that does not answer.
    QTest::addColumn<QStringList>("args");
    // Each expected text is matched with contains, so rows that end at ": " accept any reason that
    // follows.
    QTest::addColumn<QString>("message"); // what stderr says, the file or server named in it
    const QString db = QStringLiteral("db");
    const QString report = QStringLiteral("report");
    const QString act = QStringLiteral("act");
    const QString out = QStringLiteral("--out");
    const QString journal = QStringLiteral("JOURNAL");
    const QString server = QStringLiteral("SERVER");
    // The expected text lists the connection keys as dbname, host, port, while the SERVER argument
    // gives them as host, port, dbname.
    const QString serverNamed = QStringLiteral("the server dbname=zelkavo host=127.0.0.1 port=1");
    const auto row = [](const char* name, const QStringList& args, const QString& message) {
        QTest::newRow(name) << args << message;
    };

    row("backup into a missing folder", { db, QStringLiteral("copy"), journal, QStringLiteral("DIR/backup/a.mdb") },
        QStringLiteral("cannot create DIR/backup/a.mdb: the folder DIR/backup does not exist"));
    // A folder in which no file can be made; only the start of the message is checked, since the
    // reason text is the system's.
    row("backup where no file can be made", { db, QStringLiteral("copy"), journal, QStringLiteral("/proc/a.mdb") },
        QStringLiteral("cannot create /proc/a.mdb: "));
    row("copy of a missing file",
        { db, QStringLiteral("copy"), QStringLiteral("DIR/none.mdb"), QStringLiteral("DIR/b.mdb") },
        QStringLiteral("no database file DIR/none.mdb"));
    row("copy of a file that is no database",
        { db, QStringLiteral("copy"), QStringLiteral("TEXT"), QStringLiteral("DIR/b.mdb") },
        QStringLiteral("cannot open TEXT: not a database file"));
    // A real SQLite file without the journal tables fails during the copy itself, and the message
    // names both ends of the copy.
    row("copy of a database that is no journal",
        { db, QStringLiteral("copy"), QStringLiteral("OTHER"), QStringLiteral("DIR/b.mdb") },
        QStringLiteral("database error in the copy of OTHER to DIR/b.mdb: "));
    row("copy to a server that does not answer", { db, QStringLiteral("copy"), journal, server },
        QStringLiteral("cannot connect to ") + serverNamed + QStringLiteral(": "));
    row("init in a missing folder", { db, QStringLiteral("init"), QStringLiteral("DIR/new/a.mdb") },
        QStringLiteral("cannot create DIR/new/a.mdb: the folder DIR/new does not exist"));
    row("init where no file can be made", { db, QStringLiteral("init"), QStringLiteral("/proc/a.mdb") },
        QStringLiteral("cannot create /proc/a.mdb: "));
    row("init on a server that does not answer", { db, QStringLiteral("init"), QStringLiteral("--postgres"), server },
        QStringLiteral("cannot connect to ") + serverNamed + QStringLiteral(": "));
    // A key that is not a connection keyword makes the connection text unusable before any attempt
    // to connect.
    row("init with a connection text that does not read",
        { db, QStringLiteral("init"), QStringLiteral("--postgres"), QStringLiteral("host=db1 colour=red") },
        QStringLiteral("cannot use the server connection \"host=db1 colour=red\": "));
    row("demo in a missing folder",
        { db, QStringLiteral("demo"), QStringLiteral("DIR/new/a.mdb"), QStringLiteral("--acts"), QStringLiteral("1") },
        QStringLiteral("cannot create DIR/new/a.mdb: the folder DIR/new does not exist"));
    row("act of a missing journal",
        { report, act, QStringLiteral("--db"), QStringLiteral("DIR/none.mdb"), QStringLiteral("--id"),
          QStringLiteral("1"), out, QStringLiteral("DIR/a.pdf") },
        QStringLiteral("no database file DIR/none.mdb"));
    row("act of a database that is no journal",
        { report, act, QStringLiteral("--db"), QStringLiteral("OTHER"), QStringLiteral("--id"), QStringLiteral("1"),
          out, QStringLiteral("DIR/a.pdf") },
        QStringLiteral("database error in OTHER: "));
    row("act with no such ID",
        { report, act, QStringLiteral("--db"), journal, QStringLiteral("--id"), QStringLiteral("999"), out,
          QStringLiteral("DIR/a.pdf") },
        QStringLiteral("no act with ID 999 in JOURNAL"));
    row("act with no such number",
        { report, act, QStringLiteral("--db"), journal, QStringLiteral("--number"), QStringLiteral("999"), out,
          QStringLiteral("DIR/a.pdf") },
        QStringLiteral("no act with number 999 in JOURNAL"));
    row("act into a missing folder",
        { report, act, QStringLiteral("--db"), journal, QStringLiteral("--id"), QStringLiteral("1"), out,
          QStringLiteral("DIR/new/a.pdf") },
        QStringLiteral("cannot write DIR/new/a.pdf"));
    row("act from a server that does not answer",
        { report, act, QStringLiteral("--db"), server, QStringLiteral("--number"), QStringLiteral("1"), out,
          QStringLiteral("DIR/a.pdf") },
        QStringLiteral("cannot connect to ") + serverNamed + QStringLiteral(": "));
    row("journal from a server that does not answer",
        { report, QStringLiteral("journal"), QStringLiteral("--db"), server, out, QStringLiteral("DIR/j.pdf") },
        QStringLiteral("cannot connect to ") + serverNamed + QStringLiteral(": "));
    row("journal into a missing folder",
        { report, QStringLiteral("journal"), QStringLiteral("--db"), journal, out, QStringLiteral("DIR/new/j.xls") },
        QStringLiteral("cannot write DIR/new/j.xls"));
    row("check of a missing template", { report, QStringLiteral("check"), QStringLiteral("DIR/none.fr3") },
        QStringLiteral("cannot load DIR/none.fr3"));
    row("listening on a missing port",
        { QStringLiteral("device"), QStringLiteral("listen"), QStringLiteral("DIR/ttyNone"), QStringLiteral("--count"),
          QStringLiteral("1") },
        QStringLiteral("cannot open DIR/ttyNone"));
    row("playing to a missing port",
        { QStringLiteral("device"), QStringLiteral("simulate"), QStringLiteral("DIR/ttyNone") },
        QStringLiteral("cannot open DIR/ttyNone"));
}

// Whatever fails, the message says which file, folder, port or server it is about.
void TestZelkavoAdmin::failuresNameTheirFileOrServer()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const QString journal = path(QStringLiteral("journal.mdb"));
    // JOURNAL stands for this three-act demo journal, made afresh for every row.
    QCOMPARE(
        run({ QStringLiteral("db"), QStringLiteral("demo"), journal, QStringLiteral("--acts"), QStringLiteral("3") })
            .exitCode,
        0);
    const QString text = path(QStringLiteral("notes.txt"));
    QFile notes(text);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    // A hundred lines of plain text, a file that exists and has content but is no database.
    notes.write(QByteArray("Заметки, не журнал.\n").repeated(100));
    notes.close();
    const QString other = path(QStringLiteral("other.db"));
    {
        // The scope ends before removeDatabase, so that no QSqlDatabase object still uses the
        // connection when it is removed.
        QSqlDatabase sqlite = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        sqlite.setDatabaseName(other);
        QVERIFY(sqlite.open());
        // A single unrelated table: the file opens as SQLite but has none of the journal's tables.
        QVERIFY(QSqlQuery(sqlite).exec(QStringLiteral("CREATE TABLE Recipes (Name TEXT)")));
        sqlite.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    // Applied to the arguments and to the expected message alike, so both name the same real
    // paths.
    const auto fill = [&](QString s) {
        return s.replace(QStringLiteral("JOURNAL"), journal)
            .replace(QStringLiteral("OTHER"), other)
            .replace(QStringLiteral("TEXT"), text)
            .replace(QStringLiteral("SERVER"), QStringLiteral("host=127.0.0.1 port=1 dbname=zelkavo"))
            .replace(QStringLiteral("DIR"), m_dir->path());
    };
    for (QString& arg : args)
        arg = fill(arg);

    const Run r = run(args);
    // Exactly 1, unlike badArguments where any positive code passes.
    QCOMPARE(r.exitCode, 1);
    // The expected text must follow the tool's name prefix, with every placeholder filled in.
    QVERIFY2(r.err.contains(QStringLiteral("zelkavo-admin: ") + fill(message)), qPrintable(r.err));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestZelkavoAdmin)
#include "tst_zelkavoadmin.moc"
