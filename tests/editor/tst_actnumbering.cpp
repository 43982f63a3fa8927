// The act number counter in Setup: numbers handed out one after another, the typed-number rule, and
// several programs numbering acts on one database file at the same time.
#include "TestEnvironment.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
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
#include <vector>

namespace {

// Set in the environment of a copy of this program started as one workstation of the concurrency test.
const char* const WorkerDatabase = "ZELKAVO_NUMBERING_WORKER_DATABASE";
const char* const WorkerTakes = "ZELKAVO_NUMBERING_WORKER_TAKES";
// A short pause between two numbers of one workstation keeps the workstations' runs overlapping, so that
// none of them gets through all its numbers before the others start.
constexpr unsigned long PauseMs = 5;

// The counter as another connection sees it: NULL stays NULL.
QVariant storedCounter(const QString& path)
{
    Database db(QStringLiteral("check"));
    if (!db.open(path))
        return QStringLiteral("not opened: %1").arg(db.lastError());
    Query q(db);
    q.setSql(QStringLiteral("SELECT ActNumber FROM Setup"));
    q.open();
    return q.isEmpty() ? QVariant(QStringLiteral("no row")) : q.value(QStringLiteral("ActNumber"));
}

void setCounter(const QString& path, const QVariant& value)
{
    Database db(QStringLiteral("prepare"));
    QVERIFY(db.open(path));
    db.exec(QStringLiteral("UPDATE Setup SET ActNumber=?"), { value });
}

} // namespace

class TestActNumbering : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::setUp(); }
    void init();
    void cleanup() { m_db.close(); }

    void takesCounterAndRaisesIt();
    void emptyCounterCountsAsZero();
    void noSetupRowHandsOutNothing();
    void refusedWriteLeavesCounterAndLock();
    void openTransactionIsLeftAlone();
    void saveForNextSetsFollowingNumber();
    void typedNumber_data();
    void typedNumber();
    void concurrentProgramsNeverShareANumber_data();
    void concurrentProgramsNeverShareANumber();

private:
    void takeInThreads(int workers, int takesEach, QList<int>& all, QStringList& errors);
    void takeInProcesses(int workers, int takesEach, QList<int>& all, QStringList& errors);

    QTemporaryDir m_dir;
    QString m_path;
    int m_files = 0;
    Database m_db{ QStringLiteral("numbering") };
};

void TestActNumbering::init()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("journal%1.mdb").arg(++m_files));
    TestEnvironment::createDatabase(m_path);
    QVERIFY(m_db.open(m_path));
}

// The first keystroke in a new act's name takes 57; a window closed unsaved does not give it back.
void TestActNumbering::takesCounterAndRaisesIt()
{
    setCounter(m_path, 57);

    QCOMPARE(ActNumbering::TakeNextNumber(m_db), 57);
    QCOMPARE(storedCounter(m_path).toLongLong(), 58);
    QVERIFY(!m_db.inTransaction());

    QCOMPARE(ActNumbering::TakeNextNumber(m_db), 58);
    QCOMPARE(storedCounter(m_path).toLongLong(), 59);
}

// A counter never set (NULL) gives 0 and starts counting from there.
void TestActNumbering::emptyCounterCountsAsZero()
{
    setCounter(m_path, QVariant());
    QVERIFY(storedCounter(m_path).isNull());

    QCOMPARE(ActNumbering::TakeNextNumber(m_db), 0);
    QCOMPARE(storedCounter(m_path).toLongLong(), 1);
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
    QCOMPARE(storedCounter(m_path).toString(), QStringLiteral("no row"));
}

// A counter the database refuses to write: the error reaches the caller with the database's text,
// the counter keeps its value and the write lock is released for the other programs.
void TestActNumbering::refusedWriteLeavesCounterAndLock()
{
    setCounter(m_path, 57);
    m_db.exec(QStringLiteral(
        "CREATE TRIGGER KeepCounter BEFORE UPDATE ON Setup BEGIN SELECT RAISE(ABORT, 'counter is read-only'); END"));

    try {
        ActNumbering::TakeNextNumber(m_db);
        QFAIL("a refused write handed out a number");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains(QStringLiteral("counter is read-only")), qPrintable(e.text()));
    }
    QVERIFY(!m_db.inTransaction());
    QCOMPARE(storedCounter(m_path).toLongLong(), 57);

    Database other(QStringLiteral("other"));
    QVERIFY(other.open(m_path));
    QCOMPARE(other.exec(QStringLiteral("INSERT INTO Medics (Name) VALUES ('Петров')")), 1);
}

// The settings window keeps a transaction open on the shared connection: numbering must not end it,
// neither by committing nor by rolling back the user's unsaved settings.
void TestActNumbering::openTransactionIsLeftAlone()
{
    setCounter(m_path, 57);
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
    QCOMPARE(storedCounter(m_path).toLongLong(), 57);
}

void TestActNumbering::saveForNextSetsFollowingNumber()
{
    setCounter(m_path, 58);
    ActNumbering::SaveNumberForNext(m_db, 120);
    QCOMPARE(storedCounter(m_path).toLongLong(), 121);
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
    setCounter(m_path, Start);
    m_db.close();

    QList<int> all;
    QStringList errors;
    if (processes)
        takeInProcesses(Workers, TakesEach, all, errors);
    else
        takeInThreads(Workers, TakesEach, all, errors);

    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    std::sort(all.begin(), all.end());
    QList<int> expected;
    for (int n = Start; n < Start + Workers * TakesEach; ++n)
        expected.append(n);
    QCOMPARE(all, expected);
    QCOMPARE(storedCounter(m_path).toLongLong(), qlonglong(Start + Workers * TakesEach));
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
            const bool opened = db.open(m_path);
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

void TestActNumbering::takeInProcesses(int workers, int takesEach, QList<int>& all, QStringList& errors)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(WorkerDatabase), m_path);
    env.insert(QLatin1String(WorkerTakes), QString::number(takesEach));
    std::vector<std::unique_ptr<QProcess>> programs;
    for (int w = 0; w < workers; ++w) {
        programs.push_back(std::make_unique<QProcess>());
        QProcess& p = *programs.back();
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
        QVERIFY(p->waitForFinished(120000));
        QCOMPARE(p->exitCode(), 0);
        const QStringList lines
            = QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            bool ok = false;
            const int number = line.toInt(&ok);
            if (ok)
                all.append(number);
            else
                errors.append(line);
        }
    }
}

// One workstation of the concurrency test: opens the database, says "ready", waits for "go", then takes
// numbers and prints each one on a line of its own (or the error in its place).
static int numberingWorker(const QString& path, int takes)
{
    QTextStream out(stdout);
    Database db(QStringLiteral("workstation"));
    if (!db.open(path)) {
        out << "not opened: " << db.lastError() << Qt::endl;
        return 1;
    }
    out << "ready" << Qt::endl;
    QTextStream in(stdin);
    in.readLine();
    for (int i = 0; i < takes; ++i) {
        try {
            out << ActNumbering::TakeNextNumber(db) << '\n';
        } catch (const DbError& e) {
            out << "error: " << e.text() << '\n';
        }
        QThread::msleep(PauseMs);
    }
    out.flush();
    return 0;
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(WorkerDatabase))
        return numberingWorker(qEnvironmentVariable(WorkerDatabase), qEnvironmentVariableIntValue(WorkerTakes));
    QTEST_SET_MAIN_SOURCE_PATH
    TestActNumbering test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_actnumbering.moc"
