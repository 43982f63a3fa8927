// zelkavo-admin db backup as a real process on real journal files: a copy taken while another connection
// writes acts, acts still only in the write-ahead log, the newest copies kept, copies of one second, and
// what is refused with nothing written. The systemd units that run it daily are checked by systemd itself.
#include "support/ProgramRun.h"
#include "support/TestEnvironment.h"

#include "db/Database.h"
#include "db/DbError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

const QString CopyPattern = QStringLiteral("^actsDB-\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}(-\\d+)?\\.mdb$");

// The paths "Wrote PATH with ..." names, one per run.
QString writtenPath(const ProgramRun& r)
{
    static const QRegularExpression wrote(QStringLiteral("^Wrote (.+) with (\\d+) acts? \\(\\d+ bytes\\)$"),
                                          QRegularExpression::MultilineOption);
    return wrote.match(r.out).captured(1);
}

QStringList copiesIn(const QString& folder)
{
    const QRegularExpression pattern(CopyPattern);
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (pattern.match(name).hasMatch())
            names.append(name);
    }
    return names;
}

QStringList allFilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

qint64 scalar(Database& db, const QString& sql)
{
    QSqlQuery q = db.run(sql);
    return q.next() ? q.value(0).toLongLong() : -1;
}

// An act the writer makes: every field it fills tells its number, so a torn act shows.
const QString InsertAct = QStringLiteral("INSERT INTO Acts (Number, Patient, Reason, DoctorName, Result, ResultVal) "
                                         "VALUES (?, ?, ?, ?, ?, ?)");

QVariantList actValues(int n)
{
    return { n,
             QStringLiteral("Пациент %1").arg(n),
             QStringLiteral("Направление %1").arg(n),
             QStringLiteral("Врач %1").arg(n),
             QStringLiteral("Заключение %1").arg(n),
             n };
}

// True when every act numbered by the writer (from first on) holds its own number in every field.
bool writtenActsWhole(Database& db, int first, QString* wrong)
{
    QSqlQuery q = db.run(QStringLiteral("SELECT Number, Patient, Reason, DoctorName, Result, ResultVal FROM Acts "
                                        "WHERE Number >= %1 ORDER BY ID")
                             .arg(first));
    while (q.next()) {
        const int n = q.value(0).toInt();
        const QVariantList expected = actValues(n);
        for (int i = 1; i < 6; ++i) {
            if (q.value(i).toString() != expected.at(i).toString()) {
                *wrong = QStringLiteral("act %1: %2").arg(n).arg(q.value(i).toString());
                return false;
            }
        }
    }
    return true;
}

// Another program's connection writing one act per transaction until told to stop; it tells the highest
// ID committed so far.
class ActWriter
{
public:
    ActWriter(const QString& journal, int firstNumber)
        : m_thread([this, journal, firstNumber] { write(journal, firstNumber); })
    {
    }
    ~ActWriter() { stop(); }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    qint64 committed() const { return m_committed; }
    int written() const { return m_written; }
    bool failed() const { return m_failed; }
    // Read once stopped.
    QString error() const { return m_error; }

private:
    void write(const QString& journal, int firstNumber)
    {
        Database db(QStringLiteral("writer"));
        if (!db.open(journal)) {
            m_error = db.lastError();
            m_failed = true;
            return;
        }
        try {
            for (int n = firstNumber; !m_stop; ++n) {
                QSqlQuery q = db.run(InsertAct, actValues(n));
                m_committed = q.lastInsertId().toLongLong();
                ++m_written;
            }
        } catch (const DbError& e) {
            m_error = e.text();
            m_failed = true;
        }
        db.close();
    }

    std::atomic<bool> m_stop{ false };
    std::atomic<qint64> m_committed{ 0 };
    std::atomic<int> m_written{ 0 };
    std::atomic<bool> m_failed{ false };
    QString m_error;
    std::thread m_thread;
};

} // namespace

class TestAdminBackup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void copyWhileAnotherProgramWrites();
    void actsOnlyInTheLogAreCopied();
    void keepsTheNewestCopies();
    void copyOfTheSameSecondNeverOverwritesOne();
    void serverJournalRefused_data();
    void serverJournalRefused();
    void notAJournalRefused_data();
    void notAJournalRefused();
    void badArgumentsRefused_data();
    void badArgumentsRefused();
    void systemdUnitsVerify();

private:
    ProgramRun run(const QStringList& args) { return runProgram(m_tool, args, 240000); }
    ProgramRun backup(const QString& journal, const QString& folder, const QStringList& more = {})
    {
        return run(QStringList{ QStringLiteral("db"), QStringLiteral("backup"), journal, folder } + more);
    }
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // A journal of the program's own making with acts demonstration acts; empty when it could not be made.
    QString makeJournal(int acts);

    QString m_tool;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestAdminBackup::initTestCase()
{
    TestEnvironment::setUp();
    m_tool = qEnvironmentVariable("ZELKAVO_BINARY_DIR") + QStringLiteral("/tools/zelkavo-admin");
    QVERIFY2(QFileInfo(m_tool).isExecutable(), qPrintable(m_tool));
}

void TestAdminBackup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestAdminBackup::makeJournal(int acts)
{
    const QString journal = path(QStringLiteral("actsDB.mdb"));
    const ProgramRun r = run({ QStringLiteral("db"), QStringLiteral("demo"), journal, QStringLiteral("--acts"),
                               QString::number(acts), QStringLiteral("--today"), QStringLiteral("2026-03-14") });
    if (r.exitCode != 0) {
        qWarning("%s", qPrintable(r.err));
        return QString();
    }
    return journal;
}

// The copy is taken while another connection commits act after act: it opens, every page passes the
// integrity check, it holds every act committed before the copy began, each act whole, and the writer is
// never held up long enough to fail.
void TestAdminBackup::copyWhileAnotherProgramWrites()
{
    const QString journal = makeJournal(20000);
    QVERIFY(!journal.isEmpty());
    const QString folder = path(QStringLiteral("backups"));
    constexpr int FirstNumber = 1000000;

    ActWriter writer(journal, FirstNumber);
    QTRY_VERIFY_WITH_TIMEOUT(writer.written() >= 50 || writer.failed(), 60000);
    const qint64 committedBefore = writer.committed();
    const ProgramRun r = backup(journal, folder);
    const int writtenDuring = writer.written();
    writer.stop();
    QVERIFY2(writer.error().isEmpty(), qPrintable(writer.error()));
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QString copy = writtenPath(r);
    QVERIFY2(QFileInfo(copy).isFile(), qPrintable(r.out));
    QCOMPARE(QFileInfo(copy).absolutePath(), QFileInfo(folder).absoluteFilePath());
    QVERIFY2(QRegularExpression(CopyPattern).match(QFileInfo(copy).fileName()).hasMatch(), qPrintable(copy));
    // The copy is a file of its own: no log beside it, and not in write-ahead mode (header bytes 18 and 19).
    QCOMPARE(copiesIn(folder), QStringList{ QFileInfo(copy).fileName() });
    QCOMPARE(allFilesIn(folder), QStringList{ QFileInfo(copy).fileName() });
    {
        QFile f(copy);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray header = f.read(20);
        QCOMPARE(int(header.at(18)), 1);
        QCOMPARE(int(header.at(19)), 1);
    }

    Database copied(QStringLiteral("copy"));
    QVERIFY2(copied.open(copy), qPrintable(copied.lastError()));
    {
        QSqlQuery q = copied.run(QStringLiteral("PRAGMA integrity_check"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
        QVERIFY(!q.next());
    }
    const qint64 maxId = scalar(copied, QStringLiteral("SELECT max(ID) FROM Acts"));
    QVERIFY2(maxId >= committedBefore,
             qPrintable(QStringLiteral("copy ends at %1, %2 was committed before").arg(maxId).arg(committedBefore)));
    // A moment of the journal: the acts up to its last, with no gap.
    QCOMPARE(scalar(copied, QStringLiteral("SELECT count(*) FROM Acts")), maxId);
    QVERIFY(r.out.contains(QStringLiteral(" with %1 acts").arg(maxId)));
    QVERIFY(scalar(copied, QStringLiteral("SELECT count(*) FROM Acts WHERE Number >= %1").arg(FirstNumber)) >= 50);
    QString wrong;
    QVERIFY2(writtenActsWhole(copied, FirstNumber, &wrong), qPrintable(wrong));
    QVERIFY(writtenDuring >= 50);

    // The demonstration acts are the journal's own, field for field.
    Database original(QStringLiteral("original"));
    QVERIFY(original.open(journal));
    const QString dump = QStringLiteral("SELECT group_concat(ID || '|' || coalesce(Patient, '') || '|' || "
                                        "coalesce(CreateDate, '') || '|' || coalesce(Result, ''), ';') FROM "
                                        "(SELECT * FROM Acts WHERE ID <= 20000 ORDER BY ID)");
    QSqlQuery a = original.run(dump);
    QSqlQuery b = copied.run(dump);
    QVERIFY(a.next() && b.next());
    QVERIFY(!a.value(0).toString().isEmpty());
    QVERIFY(a.value(0).toString() == b.value(0).toString());
    for (const QString& table : { QStringLiteral("Medics"), QStringLiteral("Results"), QStringLiteral("Setup") }) {
        const QString count = QStringLiteral("SELECT count(*) FROM %1").arg(table);
        QCOMPARE(scalar(copied, count), scalar(original, count));
    }
}

// Acts committed but not yet moved from the write-ahead log into the journal file are in the copy.
void TestAdminBackup::actsOnlyInTheLogAreCopied()
{
    const QString journal = makeJournal(10);
    QVERIFY(!journal.isEmpty());
    Database db(QStringLiteral("workstation"));
    QVERIFY(db.open(journal));
    {
        QSqlQuery mode(db.connection());
        QVERIFY(mode.exec(QStringLiteral("PRAGMA journal_mode")) && mode.next());
        QCOMPARE(mode.value(0).toString(), QStringLiteral("wal"));
    }
    // Nothing is moved into the journal file while this connection lives.
    QSqlQuery noCheckpoints(db.connection());
    QVERIFY(noCheckpoints.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
    noCheckpoints.finish();
    for (int n = 1; n <= 25; ++n)
        db.run(InsertAct, actValues(500 + n));
    QVERIFY(QFileInfo(journal + QStringLiteral("-wal")).size() > 0);
    // The journal file alone does not hold them yet.
    const QString fileAlone = path(QStringLiteral("alone.mdb"));
    QVERIFY(QFile::copy(journal, fileAlone));
    {
        Database alone(QStringLiteral("alone"));
        QVERIFY(alone.open(fileAlone));
        QCOMPARE(scalar(alone, QStringLiteral("SELECT count(*) FROM Acts WHERE Number > 500")), 0);
    }

    const QString folder = path(QStringLiteral("backups"));
    const ProgramRun r = backup(journal, folder);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral(" with 35 acts")));
    // Moved elsewhere on its own, as a restore would take it.
    const QString restored = path(QStringLiteral("restored/actsDB.mdb"));
    QVERIFY(QDir().mkpath(QFileInfo(restored).absolutePath()));
    QVERIFY(QFile::copy(writtenPath(r), restored));
    Database copied(QStringLiteral("copy"));
    QVERIFY(copied.open(restored));
    QCOMPARE(scalar(copied, QStringLiteral("SELECT count(*) FROM Acts WHERE Number > 500")), 25);
    QString wrong;
    QVERIFY2(writtenActsWhole(copied, 501, &wrong), qPrintable(wrong));
    // The workstation's connection goes on as before.
    db.run(InsertAct, actValues(600));
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM Acts")), 36);
}

// Five runs with --keep 3 leave the three newest copies; other files in the folder, another journal's
// copies among them, stay.
void TestAdminBackup::keepsTheNewestCopies()
{
    const QString journal = makeJournal(5);
    QVERIFY(!journal.isEmpty());
    const QString folder = path(QStringLiteral("backups"));
    QVERIFY(QDir().mkpath(folder));
    const QStringList others = { QStringLiteral("notes.txt"), QStringLiteral("other-2020-01-01_00-00-00.mdb"),
                                 QStringLiteral("actsDB-2020-01-01_00-00-00.mdb.txt"), QStringLiteral("actsDB.mdb") };
    for (const QString& name : others) {
        QFile f(QDir(folder).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(name.toUtf8());
    }
    QStringList written;
    for (int i = 0; i < 5; ++i) {
        const ProgramRun r = backup(journal, folder, { QStringLiteral("--keep"), QStringLiteral("3") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        written.append(QFileInfo(writtenPath(r)).fileName());
        QCOMPARE(r.out.count(QStringLiteral("Removed ")), i < 3 ? 0 : 1);
        if (i >= 3)
            QVERIFY2(r.out.contains(QStringLiteral("Removed ") + QDir(folder).filePath(written.at(i - 3))),
                     qPrintable(r.out));
    }
    QCOMPARE(written.size(), 5);
    QCOMPARE(QSet<QString>(written.cbegin(), written.cend()).size(), 5);
    // By name a second copy of one second ("…-09-2.mdb") sorts before the first ("…-09.mdb"): compared as sets.
    const QStringList left = copiesIn(folder);
    const QStringList newest = written.mid(2);
    QCOMPARE(QSet<QString>(left.cbegin(), left.cend()), QSet<QString>(newest.cbegin(), newest.cend()));
    for (const QString& name : others) {
        QFile f(QDir(folder).filePath(name));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(name));
        QCOMPARE(f.readAll(), name.toUtf8());
    }
    QCOMPARE(allFilesIn(folder).size(), 3 + others.size());
}

// Copies already named for the coming minute are left as they are: the new copy takes a number after them.
void TestAdminBackup::copyOfTheSameSecondNeverOverwritesOne()
{
    const QString journal = makeJournal(3);
    QVERIFY(!journal.isEmpty());
    const QString folder = path(QStringLiteral("backups"));
    QVERIFY(QDir().mkpath(folder));
    const QDateTime start = QDateTime::currentDateTime();
    QStringList taken;
    for (int s = 0; s < 60; ++s) {
        const QString name
            = QStringLiteral("actsDB-%1.mdb").arg(start.addSecs(s).toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
        QFile f(QDir(folder).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("taken");
        taken.append(name);
    }
    const ProgramRun r = backup(journal, folder, { QStringLiteral("--keep"), QStringLiteral("1000") });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QString name = QFileInfo(writtenPath(r)).fileName();
    QVERIFY2(name.endsWith(QStringLiteral("-2.mdb")), qPrintable(name));
    QVERIFY(taken.contains(name.chopped(6) + QStringLiteral(".mdb")));
    for (const QString& t : taken) {
        QFile f(QDir(folder).filePath(t));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("taken"));
    }
    // The next run of that second gets the next number; --keep 1 then leaves only it.
    const ProgramRun again = backup(journal, folder, { QStringLiteral("--keep"), QStringLiteral("1") });
    QVERIFY2(again.exitCode == 0, qPrintable(again.err));
    const QString second = QFileInfo(writtenPath(again)).fileName();
    QVERIFY(second != name);
    QCOMPARE(copiesIn(folder), QStringList{ second });
    QCOMPARE(again.out.count(QStringLiteral("Removed ")), 61);
}

void TestAdminBackup::serverJournalRefused_data()
{
    QTest::addColumn<QString>("journal"); // FILE: a connection file written by the test
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("conninfo") << QStringLiteral("host=db1 dbname=zelkavo user=medic") << QByteArray();
    QTest::newRow("actsDB.pg") << QStringLiteral("actsDB.pg") << QByteArray("host = db1\ndbname = zelkavo\n");
    QTest::newRow("connection file by another name")
        << QStringLiteral("clinic.conf") << QByteArray("[server]\nhost = db1\ndatabase = zelkavo\n");
}

// A journal on a server is the server's to back up: the command says so and writes nothing.
void TestAdminBackup::serverJournalRefused()
{
    QFETCH(QString, journal);
    QFETCH(QByteArray, file);
    if (!file.isEmpty()) {
        journal = path(journal);
        QFile f(journal);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    const QString folder = path(QStringLiteral("backups"));
    const ProgramRun r = backup(journal, folder);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("pg_dump")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("PostgreSQL server")), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(allFilesIn(m_dir->path()).size(), file.isEmpty() ? 0 : 1);
}

void TestAdminBackup::notAJournalRefused_data()
{
    QTest::addColumn<QString>("name"); // a file in the test's folder
    QTest::addColumn<QByteArray>("content"); // "sqlite": a database with no acts; empty: no file at all
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << QStringLiteral("actsDB.mdb") << QByteArray() << QStringLiteral("no journal file");
    QTest::newRow("text") << QStringLiteral("actsDB.mdb") << QByteArray("Standard Jet DB")
                          << QStringLiteral("is not a journal database file");
    QTest::newRow("database of something else")
        << QStringLiteral("other.db") << QByteArray("sqlite") << QStringLiteral("no table of acts");
}

void TestAdminBackup::notAJournalRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString journal = path(name);
    if (content == "sqlite") {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(journal);
        QVERIFY(other.open());
        QSqlQuery q(other);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE Things (ID INTEGER PRIMARY KEY, Name TEXT)")));
        q.finish();
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    } else if (!content.isEmpty()) {
        QFile f(journal);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const QStringList before = allFilesIn(m_dir->path());
    const QString folder = path(QStringLiteral("backups"));
    const ProgramRun r = backup(journal, folder);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(r.err.contains(QDir::toNativeSeparators(journal)), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(allFilesIn(m_dir->path()), before);
}

void TestAdminBackup::badArgumentsRefused_data()
{
    QTest::addColumn<QStringList>("args"); // after "db backup"; JOURNAL and FOLDER stand for the test's
    QTest::addColumn<QString>("message");
    const QString journal = QStringLiteral("JOURNAL");
    const QString folder = QStringLiteral("FOLDER");
    const QString keep = QStringLiteral("--keep");
    const QString keepError = QStringLiteral("--keep takes a whole number from 1 to 100000");
    QTest::newRow("keep 0") << QStringList{ journal, folder, keep, QStringLiteral("0") } << keepError;
    QTest::newRow("keep negative") << QStringList{ journal, folder, keep, QStringLiteral("-3") } << keepError;
    QTest::newRow("keep words") << QStringList{ journal, folder, keep, QStringLiteral("three") } << keepError;
    QTest::newRow("keep fraction") << QStringList{ journal, folder, keep, QStringLiteral("2.5") } << keepError;
    QTest::newRow("keep empty") << QStringList{ journal, folder, keep, QString() } << keepError;
    QTest::newRow("keep without value") << QStringList{ journal, folder, keep }
                                        << QStringLiteral("Missing value after '--keep'");
    QTest::newRow("no folder") << QStringList{ journal } << QStringLiteral("missing FOLDER");
    QTest::newRow("nothing") << QStringList{} << QStringLiteral("missing JOURNAL and FOLDER");
    QTest::newRow("three arguments") << QStringList{ journal, folder, QStringLiteral("more") }
                                     << QStringLiteral("unexpected argument 'more'");
}

// Refused with the usage hint (exit code 2), nothing written.
void TestAdminBackup::badArgumentsRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const QString journal = makeJournal(1);
    QVERIFY(!journal.isEmpty());
    const QString folder = path(QStringLiteral("backups"));
    args.replaceInStrings(QRegularExpression(QStringLiteral("^JOURNAL$")), journal);
    args.replaceInStrings(QRegularExpression(QStringLiteral("^FOLDER$")), folder);
    const ProgramRun r = run(QStringList{ QStringLiteral("db"), QStringLiteral("backup") } + args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("Try 'zelkavo-admin db backup --help'")), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(folder));
}

// The daily units as configured for this build (the service runs this build's tool), verified by systemd.
void TestAdminBackup::systemdUnitsVerify()
{
    const QString units = qEnvironmentVariable("ZELKAVO_SYSTEMD_UNITS");
    const QString service = units + QStringLiteral("/zelkavo-backup.service");
    const QString timer = units + QStringLiteral("/zelkavo-backup.timer");
    QVERIFY2(QFileInfo(service).isFile() && QFileInfo(timer).isFile(), qPrintable(units));
    QFile serviceFile(service);
    QVERIFY(serviceFile.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(serviceFile.readAll());
    QVERIFY2(text.contains(QStringLiteral("ExecStart=") + m_tool
                           + QStringLiteral(" db backup %h/.local/share/Zelkavo/actsDB.mdb "
                                            "%h/.local/share/Zelkavo/backups")),
             qPrintable(text));

    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        QSKIP("systemd-analyze is not installed (package systemd): the units are not verified");
    // A user manager of its own for the check: an empty home and runtime folder, as for a user who never
    // logged in (a container running as root has neither).
    QTemporaryDir home;
    QTemporaryDir runtime;
    QVERIFY(home.isValid() && runtime.isValid());
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("SYSTEMD_LOG_LEVEL"), QStringLiteral("notice"));
    p.setProcessEnvironment(env);
    p.start(analyze,
            { QStringLiteral("verify"), QStringLiteral("--user"), QStringLiteral("--man=no"), service, timer });
    QVERIFY(p.waitForFinished(60000));
    const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("zelkavo-backup")), qPrintable(said));
}

QTEST_GUILESS_MAIN(TestAdminBackup)
#include "tst_adminbackup.moc"
