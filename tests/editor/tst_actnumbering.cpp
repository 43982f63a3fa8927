// The act number counter in Setup: numbers handed out one after another, the typed-number rule, and
// several programs numbering and saving acts on one journal at the same time, on an SQLite file and on
// a PostgreSQL server.
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/ResultSet.h"
#include "db/ServerConnection.h"
#include "db/SetupRow.h"
#include "editor/ActNumbering.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

using TestDb::Engine;

namespace {

// Set in the environment of a copy of this program started as one workstation of the concurrency test.
const char* const WorkerDatabase = "ZELKAVO_NUMBERING_WORKER_DATABASE";
const char* const WorkerEngine = "ZELKAVO_NUMBERING_WORKER_ENGINE";
const char* const WorkerTakes = "ZELKAVO_NUMBERING_WORKER_TAKES";
const char* const WorkerSaves = "ZELKAVO_NUMBERING_WORKER_SAVES"; // set: number and save whole acts
// A short pause between two numbers of one workstation keeps the workstations' runs overlapping, so that
// none of them gets through all its numbers before the others start.
constexpr unsigned long PauseMs = 5;

bool openTarget(Database& db, Engine engine, const QString& target)
{
    if (engine == Engine::Sqlite)
        return db.open(target);
    try {
        return db.openServer(ServerConnection::fromConnInfo(target));
    } catch (const DbError&) {
        return false;
    }
}

// The counter as another connection sees it: NULL stays NULL.
QVariant storedCounter(const TestDb::Fresh& fresh)
{
    Database db(QStringLiteral("check"));
    if (!openTarget(db, fresh.engine(), fresh.target()))
        return QStringLiteral("not opened: %1").arg(db.lastError());
    Query q(db);
    q.setSql(QStringLiteral("SELECT ActNumber FROM Setup"));
    q.open();
    return q.isEmpty() ? QVariant(QStringLiteral("no row")) : q.value(QStringLiteral("ActNumber"));
}

void setCounter(const TestDb::Fresh& fresh, const QVariant& value)
{
    Database db(QStringLiteral("prepare"));
    QVERIFY(fresh.open(db));
    db.exec(QStringLiteral("UPDATE Setup SET ActNumber=?"), { value });
}

} // namespace

class TestActNumbering : public QObject
{
    Q_OBJECT

private slots:
    // Every test runs on an SQLite file and on the PostgreSQL server.
    void initTestCase_data() { TestDb::addEngines(); }
    void initTestCase() { TestEnvironment::setUp(); }
    void init();
    void cleanup()
    {
        m_db.close();
        m_fresh.reset();
    }

    void takesCounterAndRaisesIt();
    void emptyCounterCountsAsZero();
    void noSetupRowHandsOutNothing();
    void wrongCounterHandsOutNothing_data();
    void wrongCounterHandsOutNothing();
    void refusedWriteLeavesCounterAndLock();
    void openTransactionIsLeftAlone();
    void counterHeldByAnotherWorkstation();
    void saveForNextSetsFollowingNumber();
    void typedNumber_data();
    void typedNumber();
    void concurrentProgramsNeverShareANumber_data();
    void concurrentProgramsNeverShareANumber();
    void workstationsNumberAndSaveActsTogether();

private:
    void takeInThreads(int workers, int takesEach, QList<int>& all, QStringList& errors);
    void runPrograms(int workers, int takesEach, bool saves, QStringList& lines);

    std::unique_ptr<TestDb::Fresh> m_fresh;
    Database m_db{ QStringLiteral("numbering") };
};

void TestActNumbering::init()
{
    TestDb::fetchGlobalEngine();
    m_fresh = std::make_unique<TestDb::Fresh>();
    QVERIFY(m_fresh->create());
    QVERIFY(m_fresh->open(m_db));
}

// The first keystroke in a new act's name takes 57; a window closed unsaved does not give it back.
void TestActNumbering::takesCounterAndRaisesIt()
{
    setCounter(*m_fresh, 57);

    QCOMPARE(ActNumbering::TakeNextNumber(m_db), 57);
    QCOMPARE(storedCounter(*m_fresh).toLongLong(), 58);
    QVERIFY(!m_db.inTransaction());

    QCOMPARE(ActNumbering::TakeNextNumber(m_db), 58);
    QCOMPARE(storedCounter(*m_fresh).toLongLong(), 59);
}

// A counter never set (NULL) gives 0 and starts counting from there.
void TestActNumbering::emptyCounterCountsAsZero()
{
    setCounter(*m_fresh, QVariant());
    QVERIFY(storedCounter(*m_fresh).isNull());

    QCOMPARE(ActNumbering::TakeNextNumber(m_db), 0);
    QCOMPARE(storedCounter(*m_fresh).toLongLong(), 1);
}

// Without the settings row no number can be counted, so none is handed out, and the connection is
// left ready for the next statement.
void TestActNumbering::noSetupRowHandsOutNothing()
{
    m_db.exec(QStringLiteral("DELETE FROM Setup"));

    QVERIFY_THROWS_EXCEPTION(DbError, ActNumbering::TakeNextNumber(m_db));
    QVERIFY(!m_db.inTransaction());
    m_db.beginWriteTransaction();
    m_db.rollback();
    QCOMPARE(storedCounter(*m_fresh).toString(), QStringLiteral("no row"));
}

void TestActNumbering::wrongCounterHandsOutNothing_data()
{
    QTest::addColumn<QVariant>("counter");
    QTest::addColumn<bool>("fileOnly"); // a value the server's integer column cannot hold

    QTest::newRow("past the largest number") << QVariant(qlonglong(2147483648LL)) << true;
    QTest::newRow("far past it") << QVariant(qlonglong(99999999999LL)) << true;
    QTest::newRow("the smallest integer") << QVariant(-2147483647 - 1) << false;
    QTest::newRow("negative") << QVariant(-5) << false;
    QTest::newRow("zero") << QVariant(0) << false;
}

// A stored counter that is no act's number is an error naming it; the counter stays as it is and the
// connection is ready for the next statement.
void TestActNumbering::wrongCounterHandsOutNothing()
{
    QFETCH(QVariant, counter);
    QFETCH(bool, fileOnly);
    if (fileOnly && m_fresh->engine() != Engine::Sqlite)
        QSKIP("the server's integer column cannot hold this counter");
    setCounter(*m_fresh, counter);

    try {
        const int number = ActNumbering::TakeNextNumber(m_db);
        QFAIL(qPrintable(QStringLiteral("handed out %1").arg(number)));
    } catch (const DbError& e) {
        QVERIFY2(
            e.text().startsWith(QStringLiteral("В таблице Setup неверный номер акта (%1): ").arg(counter.toString())),
            qPrintable(e.text()));
    }
    QVERIFY(!m_db.inTransaction());
    QCOMPARE(storedCounter(*m_fresh).toString(), counter.toString());
}

// A counter the database refuses to write: the error reaches the caller with the database's text,
// the counter keeps its value and the write lock is released for the other programs.
void TestActNumbering::refusedWriteLeavesCounterAndLock()
{
    setCounter(*m_fresh, 57);
    if (m_fresh->engine() == Engine::Sqlite) {
        m_db.exec(QStringLiteral("CREATE TRIGGER KeepCounter BEFORE UPDATE ON Setup BEGIN SELECT RAISE(ABORT, "
                                 "'counter is read-only'); END"));
    } else {
        m_db.exec(QStringLiteral("CREATE FUNCTION KeepCounter() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                                 "'counter is read-only'; END $$ LANGUAGE plpgsql"));
        m_db.exec(QStringLiteral(
            "CREATE TRIGGER KeepCounter BEFORE UPDATE ON Setup FOR EACH ROW EXECUTE FUNCTION KeepCounter()"));
    }

    try {
        ActNumbering::TakeNextNumber(m_db);
        QFAIL("a refused write handed out a number");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains(QStringLiteral("counter is read-only")), qPrintable(e.text()));
    }
    QVERIFY(!m_db.inTransaction());
    QCOMPARE(storedCounter(*m_fresh).toLongLong(), 57);

    Database other(QStringLiteral("other"));
    QVERIFY(m_fresh->open(other));
    QCOMPARE(other.exec(QStringLiteral("INSERT INTO Medics (Name) VALUES ('Петров')")), 1);
}

// The settings window keeps a transaction open on the shared connection: numbering must not end it,
// neither by committing nor by rolling back the user's unsaved settings.
void TestActNumbering::openTransactionIsLeftAlone()
{
    setCounter(*m_fresh, 57);
    m_db.beginTransaction();
    m_db.exec(QStringLiteral("UPDATE Setup SET Name=?"), { QStringLiteral("ГБУЗ") });

    QVERIFY_THROWS_EXCEPTION(DbError, ActNumbering::TakeNextNumber(m_db));
    QVERIFY(m_db.inTransaction());
    Query q(m_db);
    q.setSql(QStringLiteral("SELECT Name, ActNumber FROM Setup"));
    q.open();
    QCOMPARE(q.asString(QStringLiteral("Name")), QStringLiteral("ГБУЗ"));
    QCOMPARE(q.asInteger(QStringLiteral("ActNumber")), 57);
    q.close();
    m_db.rollback();
    QCOMPARE(storedCounter(*m_fresh).toLongLong(), 57);
}

// Another workstation holds the counter (between reading it and writing it back) for longer than the
// engine waits: the number is refused with the program's own words, nothing changes, and once the other
// workstation is done the number is taken.
void TestActNumbering::counterHeldByAnotherWorkstation()
{
    setCounter(*m_fresh, 57);
    Database other(QStringLiteral("holder"));
    QVERIFY(m_fresh->open(other));
    other.beginWriteTransaction();
    QCOMPARE(SetupRow::readActNumberForUpdate(other).value_or(-1), 57);

    try {
        ActNumbering::TakeNextNumber(m_db);
        QFAIL("a number was handed out while another workstation held the counter");
    } catch (const DbError& e) {
        QCOMPARE(e.text(), QStringLiteral("Номер акта сейчас выдаёт другое рабочее место, повторите попытку"));
    }
    QVERIFY(!m_db.inTransaction());
    other.rollback();
    QCOMPARE(storedCounter(*m_fresh).toLongLong(), 57);
    Query acts(m_db);
    acts.setSql(QStringLiteral("SELECT COUNT(*) AS n FROM Acts"));
    acts.open();
    QCOMPARE(acts.asInteger(QStringLiteral("n")), 0);

    QCOMPARE(ActNumbering::TakeNextNumber(m_db), 57);
    QCOMPARE(storedCounter(*m_fresh).toLongLong(), 58);
}

void TestActNumbering::saveForNextSetsFollowingNumber()
{
    setCounter(*m_fresh, 58);
    ActNumbering::SaveNumberForNext(m_db, 120);
    QCOMPARE(storedCounter(*m_fresh).toLongLong(), 121);
    QCOMPARE(ActNumbering::TakeNextNumber(m_db), 121);
}

void TestActNumbering::typedNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");

    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("zero") << QStringLiteral("0") << 0;
    QTest::newRow("letters") << QStringLiteral("abc") << 0;
    QTest::newRow("digits then letters") << QStringLiteral("12a") << 0;
    QTest::newRow("number") << QStringLiteral("120") << 120;
    QTest::newRow("leading zeros") << QStringLiteral("007") << 7;
    QTest::newRow("largest integer") << QStringLiteral("2147483647") << 2147483647;
    QTest::newRow("beyond the integer range") << QStringLiteral("2147483648") << 0;
    QTest::newRow("far beyond") << QStringLiteral("99999999999") << 0;
    QTest::newRow("negative") << QStringLiteral("-5") << 0;
}

// What the number dialog's text gives; 0 means the number is refused.
void TestActNumbering::typedNumber()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QCOMPARE(ActNumbering::TypedNumber(text), number);
}

void TestActNumbering::concurrentProgramsNeverShareANumber_data()
{
    QTest::addColumn<bool>("processes");

    QTest::newRow("programs") << true;
    QTest::newRow("threads with their own connections") << false;
}

// Workstations sharing one journal file number acts at the same moment: every number is handed out
// exactly once, none is skipped, and the counter ends just past the last one.
void TestActNumbering::concurrentProgramsNeverShareANumber()
{
    QFETCH(bool, processes);
    constexpr int Start = 1000;
    constexpr int Workers = 4;
    constexpr int TakesEach = 100;
    setCounter(*m_fresh, Start);
    m_db.close();

    QList<int> all;
    QStringList errors;
    if (processes) {
        QStringList lines;
        runPrograms(Workers, TakesEach, false, lines);
        for (const QString& line : std::as_const(lines)) {
            bool ok = false;
            const int number = line.toInt(&ok);
            if (ok)
                all.append(number);
            else
                errors.append(line);
        }
    } else {
        takeInThreads(Workers, TakesEach, all, errors);
    }

    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    std::sort(all.begin(), all.end());
    QList<int> expected;
    for (int n = Start; n < Start + Workers * TakesEach; ++n)
        expected.append(n);
    QCOMPARE(all, expected);
    QCOMPARE(storedCounter(*m_fresh).toLongLong(), qlonglong(Start + Workers * TakesEach));
}

void TestActNumbering::takeInThreads(int workers, int takesEach, QList<int>& all, QStringList& errors)
{
    std::vector<QList<int>> taken(workers);
    std::vector<QStringList> failed(workers);
    QSemaphore ready;
    QSemaphore go;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int w = 0; w < workers; ++w) {
        // A connection is made and used in its own thread.
        threads.emplace_back(QThread::create([&, w] {
            Database db(QStringLiteral("workstation-%1").arg(w));
            const bool opened = openTarget(db, m_fresh->engine(), m_fresh->target());
            ready.release();
            if (!opened) {
                failed[w].append(db.lastError());
                return;
            }
            go.acquire();
            for (int i = 0; i < takesEach; ++i) {
                try {
                    taken[w].append(ActNumbering::TakeNextNumber(db));
                } catch (const DbError& e) {
                    failed[w].append(e.text());
                }
                QThread::msleep(PauseMs);
            }
        }));
        threads.back()->start();
    }
    ready.acquire(workers);
    go.release(workers);
    for (const auto& t : threads)
        QVERIFY(t->wait());
    for (int w = 0; w < workers; ++w) {
        all += taken[w];
        errors += failed[w];
    }
}

// Starts the workstation programs, lets them go at once and collects what they printed.
void TestActNumbering::runPrograms(int workers, int takesEach, bool saves, QStringList& lines)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(WorkerDatabase), m_fresh->target());
    env.insert(QLatin1String(WorkerEngine), QString::number(int(m_fresh->engine())));
    env.insert(QLatin1String(WorkerTakes), QString::number(takesEach));
    if (saves)
        env.insert(QLatin1String(WorkerSaves), QStringLiteral("1"));
    std::vector<std::unique_ptr<QProcess>> programs;
    for (int w = 0; w < workers; ++w) {
        programs.push_back(std::make_unique<QProcess>());
        QProcess& p = *programs.back();
        env.insert(QStringLiteral("ZELKAVO_NUMBERING_WORKER_NAME"), QStringLiteral("w%1").arg(w));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
    }
    // Every program has its connection open before any of them starts numbering.
    for (const auto& p : programs) {
        while (!p->canReadLine())
            QVERIFY2(p->waitForReadyRead(60000), "a numbering program did not get ready");
        const QString line = QString::fromUtf8(p->readLine()).trimmed();
        QCOMPARE(line, QStringLiteral("ready"));
    }
    for (const auto& p : programs) {
        p->write("go\n");
        p->closeWriteChannel();
    }
    // Written out to every program before waiting for any of them, so they all start together.
    for (const auto& p : programs)
        QVERIFY(p->bytesToWrite() == 0 || p->waitForBytesWritten(60000));
    for (const auto& p : programs) {
        QVERIFY(p->waitForFinished(240000));
        QCOMPARE(p->exitCode(), 0);
        lines += QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
}

// One workstation of the concurrency tests: opens the database, says "ready", waits for "go", then takes
// numbers and prints each one on a line of its own (or the error in its place). With saves, every number
// becomes an act saved as the act window saves it (appended to the journal's set and posted, then edited
// and posted a second time) and the line is "number ID patient".
static int numberingWorker(Engine engine, const QString& target, int takes, bool saves)
{
    QTextStream out(stdout);
    Database db(QStringLiteral("workstation"));
    if (!openTarget(db, engine, target)) {
        out << "not opened: " << db.lastError() << Qt::endl;
        return 1;
    }
    const QString name = qEnvironmentVariable("ZELKAVO_NUMBERING_WORKER_NAME");
    ResultSet journal(db);
    if (saves) {
        try {
            journal.open(QStringLiteral("SELECT * FROM Acts WHERE CreateDate>=?"),
                         { QDateTime(QDate(2024, 1, 1), QTime()) }, QStringLiteral("Acts"));
        } catch (const DbError& e) {
            out << "not opened: " << e.text() << Qt::endl;
            return 1;
        }
    }
    out << "ready" << Qt::endl;
    QTextStream in(stdin);
    in.readLine();
    for (int i = 0; i < takes; ++i) {
        try {
            const int number = ActNumbering::TakeNextNumber(db);
            if (!saves) {
                out << number << '\n';
            } else {
                const QString patient = QStringLiteral("%1-%2").arg(name).arg(i);
                journal.append();
                journal.setValue(QStringLiteral("Number"), number);
                journal.setValue(QStringLiteral("Patient"), patient);
                journal.setValue(QStringLiteral("CreateDate"), QDateTime(QDate(2024, 3, 31), QTime(12, 0)));
                journal.setValue(QStringLiteral("ResultVal"), -1);
                journal.post();
                const qlonglong id = journal.fieldValue(QStringLiteral("ID")).toLongLong();
                // The act is finished later: the second save edits the same row.
                if (!journal.locateId(id))
                    throw DbError(QStringLiteral("saved act %1 not in the journal").arg(id));
                journal.edit();
                journal.setValue(QStringLiteral("Result"), patient);
                journal.setValue(QStringLiteral("ResultVal"), 0);
                journal.post();
                out << number << ' ' << id << ' ' << patient << '\n';
            }
        } catch (const DbError& e) {
            if (journal.state() != ResultSet::State::Browse)
                journal.cancel();
            out << "error: " << e.text() << '\n';
        }
        QThread::msleep(PauseMs);
    }
    out.flush();
    return 0;
}

// Four workstations number and save 500 acts each on one journal at the same moment: 2,000 acts with
// 2,000 different numbers, each row holding what its own workstation saved, none lost or overwritten.
void TestActNumbering::workstationsNumberAndSaveActsTogether()
{
    constexpr int Workers = 4;
    constexpr int ActsEach = 500;
    setCounter(*m_fresh, 1);
    m_db.close();

    QStringList lines;
    runPrograms(Workers, ActsEach, true, lines);

    QStringList errors;
    QMap<qlonglong, QPair<int, QString>> saved; // ID -> number, patient
    std::set<int> numbers;
    for (const QString& line : std::as_const(lines)) {
        const QStringList parts = line.split(QLatin1Char(' '));
        bool ok = false;
        const int number = parts.value(0).toInt(&ok);
        if (!ok || parts.size() != 3) {
            errors.append(line);
            continue;
        }
        const qlonglong id = parts.at(1).toLongLong();
        QVERIFY2(!saved.contains(id), qPrintable(QStringLiteral("ID %1 handed to two acts").arg(id)));
        saved.insert(id, { number, parts.at(2) });
        numbers.insert(number);
    }
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    QCOMPARE(int(saved.size()), Workers * ActsEach);
    QCOMPARE(int(numbers.size()), Workers * ActsEach);
    QCOMPARE(*numbers.begin(), 1);
    QCOMPARE(*numbers.rbegin(), Workers * ActsEach);

    Database check(QStringLiteral("check-acts"));
    QVERIFY(m_fresh->open(check));
    ResultSet acts(check);
    acts.open(QStringLiteral("SELECT ID, Number, Patient, Result, ResultVal FROM Acts"));
    QCOMPARE(acts.rowCount(), Workers * ActsEach);
    for (int row = 0; row < acts.rowCount(); ++row) {
        const qlonglong id = acts.value(row, QStringLiteral("ID")).toLongLong();
        QVERIFY2(saved.contains(id), qPrintable(QStringLiteral("act %1 saved by nobody").arg(id)));
        const auto& [number, patient] = saved.value(id);
        QCOMPARE(acts.value(row, QStringLiteral("Number")).toInt(), number);
        QCOMPARE(acts.value(row, QStringLiteral("Patient")).toString(), patient);
        QCOMPARE(acts.value(row, QStringLiteral("Result")).toString(), patient);
        QCOMPARE(acts.value(row, QStringLiteral("ResultVal")).toInt(), 0);
    }
    QCOMPARE(storedCounter(*m_fresh).toLongLong(), qlonglong(1 + Workers * ActsEach));
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(WorkerDatabase)) {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        return numberingWorker(Engine(qEnvironmentVariableIntValue(WorkerEngine)), qEnvironmentVariable(WorkerDatabase),
                               qEnvironmentVariableIntValue(WorkerTakes), qEnvironmentVariableIsSet(WorkerSaves));
    }
    QTEST_SET_MAIN_SOURCE_PATH
    TestActNumbering test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_actnumbering.moc"
