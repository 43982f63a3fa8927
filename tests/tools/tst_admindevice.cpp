// zelkavo-admin's breathalyzer commands run as real processes: listen on a real pseudo-terminal fed by
// the test, simulate writing to one the test reads, and the two talking through a socat pair.
#include "PseudoTerminal.h"
#include "device/BreathPrintout.h"
#include "device/BreathRecordReader.h"
#include "device/SerialLine.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using Layout = BreathPrintout::Layout;

namespace {

// Parses one line of the tool's standard output; a line that is not valid JSON, or is valid JSON
// but not an object, comes back as an object holding the raw text under "unparsed", so a QCOMPARE
// against an expected record fails and prints that text instead of an empty object.
QJsonObject parseLine(const QByteArray& line)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return QJsonObject{ { QStringLiteral("unparsed"), QString::fromUtf8(line) } };
    return doc.object();
}

// Builds the whole object "device listen" prints for an accepted printout. The calibration fields
// are fixed, so every printout compared with it must carry the stamp "09:41  14/03/16  ", which is
// also the default stamp the simulate rows expect.
QJsonObject record(const char* serial, const char* time, const char* resultText, double value, const char* unit,
                   const char* display, const char* accuracy)
{
    return QJsonObject{ { QStringLiteral("event"), QStringLiteral("record") },
                        { QStringLiteral("serial"), QString::fromUtf8(serial) },
                        { QStringLiteral("time"), QString::fromUtf8(time) },
                        { QStringLiteral("resultText"), QString::fromUtf8(resultText) },
                        { QStringLiteral("value"), value },
                        { QStringLiteral("unit"), QString::fromUtf8(unit) },
                        { QStringLiteral("calibrationStamp"), QStringLiteral("09:41  14/03/16  ") },
                        { QStringLiteral("calibrationDate"), QStringLiteral("2016-03-14") },
                        { QStringLiteral("display"), QString::fromUtf8(display) },
                        { QStringLiteral("accuracy"), QString::fromUtf8(accuracy) } };
}

// The complete object expected for a rejected printout: tests compare whole objects, so a
// rejection line that carried any other field would fail.
const QJsonObject Rejected{ { QStringLiteral("event"), QStringLiteral("rejected") } };

// A process that does not outlive its test.
class Process : public QProcess
{
public:
    // Kills a child still running when the test ends, including when a failed QVERIFY returns
    // early, so a listen or socat process cannot keep holding the pseudo-terminal for the next
    // test; waitForFinished reaps it before QProcess is torn down.
    ~Process() override
    {
        if (state() != QProcess::NotRunning) {
            kill();
            waitForFinished();
        }
    }
};

} // namespace

class TestAdminDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void listenPrintsEveryPrintout_data();
    void listenPrintsEveryPrintout();
    void listenRawShowsArrivals();
    void listenEndsCleanlyOnSignal_data();
    void listenEndsCleanlyOnSignal();
    void listenReportsPortThatDoesNotOpen();
    void simulateSendsAcceptedPrintout_data();
    void simulateSendsAcceptedPrintout();
    void listenAndSimulateThroughSocat();
    void badArguments_data();
    void badArguments();
    void help_data();
    void help();

private:
    // Starts "device listen" and waits until it has opened the port.
    bool startListening(QProcess& process, const QStringList& args);
    QList<QJsonObject> lines(QProcess& process, int count);
    // Runs the tool to completion and returns its exit code, or -1 on a 60 s timeout or a crash, a
    // value no test expects; out and err are filled only when given.
    int run(const QStringList& args, QString* out = nullptr, QString* err = nullptr);

    // Full path of the tool, set once in initTestCase from ZELKAVO_BINARY_DIR and used by every
    // start.
    QString m_tool;
};

void TestAdminDevice::initTestCase()
{
    m_tool = qEnvironmentVariable("ZELKAVO_BINARY_DIR") + QStringLiteral("/tools/zelkavo-admin");
    // Checked once here so every later test does not fail with a less clear start error.
    QVERIFY2(QFileInfo(m_tool).isExecutable(), qPrintable(m_tool));
}

// Reads standard error until "Listening on" appears: at most 200 rounds of 50 ms, about 10 s. It
// returns false as soon as the process exits, and it must succeed before the test sends anything.
bool TestAdminDevice::startListening(QProcess& process, const QStringList& args)
{
    process.start(m_tool, QStringList{ QStringLiteral("device"), QStringLiteral("listen") } + args);
    if (!process.waitForStarted(10000))
        return false;
    QByteArray err;
    // The collected error text is searched whole each round, so the phrase counts even when it
    // arrives split across two reads.
    for (int i = 0; i < 200 && !err.contains("Listening on"); ++i) {
        if (process.state() == QProcess::NotRunning)
            return false;
        // waitForReadyRead may return on data or on its timeout; either way whatever standard
        // error holds is taken.
        process.waitForReadyRead(50);
        err += process.readAllStandardError();
    }
    // Checked again because the loop also ends when its 200 rounds run out.
    return err.contains("Listening on");
}

// The next count lines of standard output, each as a JSON object.
QList<QJsonObject> TestAdminDevice::lines(QProcess& process, int count)
{
    // Collects at most count lines in up to 400 rounds of 50 ms, about 20 s; on timeout it returns
    // fewer, which is why callers compare the size first.
    QList<QJsonObject> got;
    for (int i = 0; i < 400 && got.size() < count; ++i) {
        // It waits only when no complete line is buffered, so lines already read return at once.
        if (!process.canReadLine())
            process.waitForReadyRead(50);
        // It stops at count, so any further lines stay buffered for the next call or the final
        // empty-output check.
        while (process.canReadLine() && got.size() < count)
            got.append(parseLine(process.readLine().trimmed()));
    }
    return got;
}

int TestAdminDevice::run(const QStringList& args, QString* out, QString* err)
{
    QProcess p;
    p.start(m_tool, args);
    // On timeout the process is killed and reaped, so no child outlives the call.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    // Output is read only after exit; QProcess keeps it buffered until then.
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    // A crash gives -1 instead of the meaningless exit code, so it cannot match the 0, 1 or 2 the
    // tests expect.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Records and rejected printouts, one JSON line each, in the order they came; --count ends the run.
void TestAdminDevice::listenPrintsEveryPrintout_data()
{
    QTest::addColumn<QByteArray>("printout");
    // chunk is the piece size pty.send splits the printout into, so the reader must join pieces
    // from 5 up to 64 bytes.
    QTest::addColumn<int>("chunk");
    QTest::addColumn<QJsonObject>("expected");

    QTest::newRow("plain 0.35") << BreathPrintout().setResult("0.35").setTestTime("10:20").build() << 16
                                << record("123456D", "10:20", "0.35", 0.35, "mg/L", "0.35 мг/л", "±0.048 мг/л");
    QTest::newRow("plain per mille") << BreathPrintout().setPerMille(true).setResult("0.70").build() << 5
                                     << record("123456D", "09:41", "0.70", 0.7, "permille", "0.70‰", "±10%");
    // Built with setPerMille(true), yet the expected record reports mg/L with accuracy "не
    // нормирована".
    QTest::newRow("marked with the per-mille byte")
        << BreathPrintout(Layout::Marked).setPerMille(true).setSerial("7654321").setResult("1.20").build() << 64
        << record("7654321", "09:41", "1.20", 1.2, "mg/L", "1.20 мг/л", "не нормирована");
    // A result of four blanks gives only a rejection line, with no record fields.
    QTest::newRow("blank result") << BreathPrintout().setResult("    ").build() << 32 << Rejected;
    QTest::newRow("no serial number") << BreathPrintout().omit(BreathProtocol::Value::SerialPlain).build() << 32
                                      << Rejected;
}

void TestAdminDevice::listenPrintsEveryPrintout()
{
    QFETCH(QByteArray, printout);
    QFETCH(int, chunk);
    QFETCH(QJsonObject, expected);

    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    Process listen;
    // With --count 2 the tool exits by itself after its second printout, rejected ones included.
    QVERIFY(startListening(listen, { pty.path(), QStringLiteral("--count"), QStringLiteral("2") }));

    // A known printout first, then the one of the row.
    QVERIFY(pty.send(BreathPrintout().setSerial("111111D").build(), 50));
    const QList<QJsonObject> first = lines(listen, 1);
    QCOMPARE(first.size(), 1);
    QCOMPARE(first.first().value(QStringLiteral("serial")).toString(), QStringLiteral("111111D"));

    QVERIFY(pty.send(printout, chunk));
    const QList<QJsonObject> second = lines(listen, 1);
    QCOMPARE(second.size(), 1);
    QCOMPARE(second.first(), expected);

    // The exit comes from --count being reached, not from a signal or a kill.
    QVERIFY(listen.waitForFinished(10000));
    QCOMPARE(listen.exitStatus(), QProcess::NormalExit);
    QCOMPARE(listen.exitCode(), 0);
    // Nothing beyond the two counted lines was printed.
    QVERIFY(listen.readAllStandardOutput().isEmpty());
    // Opening the port after the exit shows the tool released it.
    QVERIFY(SerialLine().open(pty.path()));
}

// Every arrival as hex, before the printout it completes: together exactly the bytes sent.
void TestAdminDevice::listenRawShowsArrivals()
{
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    Process listen;
    QVERIFY(startListening(listen,
                           { pty.path(), QStringLiteral("--raw"), QStringLiteral("--count"), QStringLiteral("1") }));
    const QByteArray printout = BreathPrintout(Layout::Marked).build();
    // Sent in pieces of 25 bytes, so the printout should arrive in several reads.
    QVERIFY(pty.send(printout, 25, 20));
    QVERIFY(listen.waitForFinished(20000));
    QCOMPARE(listen.exitCode(), 0);

    QByteArray hex;
    QJsonObject last;
    // The whole output is taken after exit; splitting on newlines leaves an empty last piece,
    // skipped below.
    const QList<QByteArray> output = listen.readAllStandardOutput().split('\n');
    int arrivals = 0;
    for (const QByteArray& line : output) {
        if (line.isEmpty())
            continue;
        last = parseLine(line);
        if (last.value(QStringLiteral("event")).toString() == QLatin1String("arrival")) {
            ++arrivals;
            // Each arrival's hex is decoded and its length is checked against the "bytes" count it
            // reports.
            const QByteArray bytes = QByteArray::fromHex(last.value(QStringLiteral("hex")).toString().toLatin1());
            QCOMPARE(last.value(QStringLiteral("bytes")).toInt(), int(bytes.size()));
            // Encoded again so the final comparison shows a readable hex difference when it fails.
            hex += bytes.toHex();
        }
    }
    // More than one arrival shows the pieces were reported separately and not joined first.
    QVERIFY(arrivals > 1);
    QCOMPARE(hex, printout.toHex());
    // The last line is the record, so every arrival was printed before the printout it completed.
    QCOMPARE(last.value(QStringLiteral("event")).toString(), QStringLiteral("record"));
}

void TestAdminDevice::listenEndsCleanlyOnSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void TestAdminDevice::listenEndsCleanlyOnSignal()
{
    QFETCH(int, signal);
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    Process listen;
    QVERIFY(startListening(listen, { pty.path() }));
    QVERIFY(pty.send(BreathPrintout().build(), 64));
    const QList<QJsonObject> got = lines(listen, 1);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().value(QStringLiteral("event")).toString(), QStringLiteral("record"));

    // ::kill is used so SIGINT can be sent too; QProcess::terminate would only send SIGTERM.
    QCOMPARE(::kill(pid_t(listen.processId()), signal), 0);
    QVERIFY(listen.waitForFinished(10000));
    // NormalExit with code 0 means the tool handled the signal and ended itself; dying from the
    // signal would show as CrashExit.
    QCOMPARE(listen.exitStatus(), QProcess::NormalExit);
    QCOMPARE(listen.exitCode(), 0);
    // The port is let go.
    QVERIFY(SerialLine().open(pty.path()));
}

void TestAdminDevice::listenReportsPortThatDoesNotOpen()
{
    QString err;
    // A port path that cannot exist must give exit 1 and a message naming the path.
    QCOMPARE(
        run({ QStringLiteral("device"), QStringLiteral("listen"), QStringLiteral("/nonexistent/COM9") }, nullptr, &err),
        1);
    QVERIFY2(err.contains(QStringLiteral("/nonexistent/COM9")), qPrintable(err));

    // Held by another program.
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    SerialLine holder;
    // While this holder keeps the pseudo-terminal open, both simulate and listen must fail with 1;
    // err is overwritten and not inspected for these two.
    QVERIFY(holder.open(pty.path()));
    QCOMPARE(run({ QStringLiteral("device"), QStringLiteral("simulate"), pty.path() }, nullptr, &err), 1);
    QCOMPARE(run({ QStringLiteral("device"), QStringLiteral("listen"), pty.path() }, nullptr, &err), 1);
}

// What simulate writes is one printout that the reader accepts with the values asked for.
void TestAdminDevice::simulateSendsAcceptedPrintout_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("resultText");
    QTest::addColumn<bool>("perMille");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("stamp");

    // The stamp ends in two blanks; the third row passes one without them and expects the same
    // padding added.
    const QString defaultStamp = QStringLiteral("09:41  14/03/16  ");
    QTest::newRow("defaults") << QStringList{ QStringLiteral("--time"), QStringLiteral("08:05") }
                              << QStringLiteral("123456D") << QStringLiteral("0.35") << false << false << defaultStamp;
    // "0.7" is given and "0.70" expected; the third row likewise turns "0" into "0.00".
    QTest::newRow("per mille in pieces") << QStringList{ QStringLiteral("--result"),   QStringLiteral("0.7"),
                                                         QStringLiteral("--unit"),     QStringLiteral("permille"),
                                                         QStringLiteral("--time"),     QStringLiteral("08:05"),
                                                         QStringLiteral("--chunk"),    QStringLiteral("7"),
                                                         QStringLiteral("--delay-ms"), QStringLiteral("5") }
                                         << QStringLiteral("123456D") << QStringLiteral("0.70") << true << false
                                         << defaultStamp;
    QTest::newRow("marked, seven digits, own stamp")
        << QStringList{ QStringLiteral("--layout"),       QStringLiteral("marked"),   QStringLiteral("--serial"),
                        QStringLiteral("7654321"),        QStringLiteral("--result"), QStringLiteral("0"),
                        QStringLiteral("--time"),         QStringLiteral("08:05"),    QStringLiteral("--calibration"),
                        QStringLiteral("07:30  01/02/23") }
        << QStringLiteral("7654321") << QStringLiteral("0.00") << false << true << QStringLiteral("07:30  01/02/23  ");
}

void TestAdminDevice::simulateSendsAcceptedPrintout()
{
    QFETCH(QStringList, options);
    QFETCH(QString, serial);
    QFETCH(QString, resultText);
    QFETCH(bool, perMille);
    QFETCH(bool, marked);
    QFETCH(QString, stamp);

    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    Process simulate;
    simulate.start(m_tool, QStringList{ QStringLiteral("device"), QStringLiteral("simulate"), pty.path() } + options);
    // Reading stops once the received bytes end with this sequence, taken as the printout's end.
    const QByteArray end = QByteArray::fromHex("0D0D0D0C0A");
    QByteArray got;
    // Up to 100 receive calls; the loop ends early once the end sequence has arrived.
    for (int i = 0; i < 100 && !got.endsWith(end); ++i)
        got += pty.receive(1, 100);
    QVERIFY(simulate.waitForFinished(20000));
    QVERIFY2(simulate.exitCode() == 0, simulate.readAllStandardError().constData());
    // The byte count the tool reports must equal what the test received, so nothing was added or
    // lost on the line.
    QVERIFY(simulate.readAllStandardOutput().contains("Sent a printout of " + QByteArray::number(got.size())));

    BreathRecordReader reader;
    // The whole capture is given to the reader in one call, and it must yield exactly one accepted
    // record.
    const BreathRecordReader::Result r = reader.receive(got);
    QCOMPARE(r.outcome, BreathRecordReader::Outcome::Accepted);
    QCOMPARE(r.record.serialNumber, serial);
    QCOMPARE(r.record.resultText, resultText);
    QCOMPARE(r.record.testTime, QStringLiteral("08:05"));
    QCOMPARE(r.record.unit == BreathRecord::Unit::PerMille, perMille);
    QCOMPARE(r.record.markedLayout, marked);
    QCOMPARE(r.record.calibrationStamp, stamp);
}

// The tool on both ends of a socat pair, as an installer would check a line without the instrument.
void TestAdminDevice::listenAndSimulateThroughSocat()
{
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    // The test is skipped, not failed, where socat is absent.
    if (socat.isEmpty())
        QSKIP("socat is not installed (scripts/install-deps.sh installs it)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString id = QString::number(QCoreApplication::applicationPid());
    const QString computer = dir.filePath(QStringLiteral("computer-") + id);
    const QString instrument = dir.filePath(QStringLiteral("instrument-") + id);
    Process pair;
    // With two pty addresses socat makes a linked pair of raw pseudo-terminals without echo,
    // symlinked at these paths; bytes written to one come out of the other.
    pair.start(socat,
               { QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("pty,raw,echo=0,link=") + computer,
                 QStringLiteral("pty,raw,echo=0,link=") + instrument });
    QVERIFY(pair.waitForStarted(10000));
    // socat creates the links only after it starts, so the test waits for both before listening.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(computer) && QFileInfo::exists(instrument), 10000);

    Process listen;
    QVERIFY(startListening(listen, { computer, QStringLiteral("--count"), QStringLiteral("2") }));
    // The two simulate runs finish one after the other, so listen must report the records in that
    // order.
    QCOMPARE(run({ QStringLiteral("device"), QStringLiteral("simulate"), instrument, QStringLiteral("--result"),
                   QStringLiteral("0.16"), QStringLiteral("--time"), QStringLiteral("11:02"), QStringLiteral("--chunk"),
                   QStringLiteral("16"), QStringLiteral("--delay-ms"), QStringLiteral("10") }),
             0);
    QCOMPARE(
        run({ QStringLiteral("device"), QStringLiteral("simulate"), instrument, QStringLiteral("--layout"),
              QStringLiteral("marked"), QStringLiteral("--serial"), QStringLiteral("2222222"),
              QStringLiteral("--result"), QStringLiteral("0.49"), QStringLiteral("--time"), QStringLiteral("11:09") }),
        0);
    const QList<QJsonObject> got = lines(listen, 2);
    QCOMPARE(got.size(), 2);
    // The first printout uses the default serial, unit and plain layout, with only result and time
    // given.
    QCOMPARE(got.at(0), record("123456D", "11:02", "0.16", 0.16, "mg/L", "0.16 мг/л", "±0.048 мг/л"));
    QCOMPARE(got.at(1), record("2222222", "11:09", "0.49", 0.49, "mg/L", "0.49 мг/л", "±10%"));
    QVERIFY(listen.waitForFinished(10000));
    QCOMPARE(listen.exitCode(), 0);
}

void TestAdminDevice::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    const QString device = QStringLiteral("device");
    const QString listen = QStringLiteral("listen");
    const QString simulate = QStringLiteral("simulate");
    const QString port = QStringLiteral("/nonexistent/COM1");
    // The port never exists, so a row that wrongly passed parsing would end with exit 1 from
    // opening the port, not 2.
    QTest::newRow("device alone") << QStringList{ device };
    QTest::newRow("unknown device command") << QStringList{ device, QStringLiteral("sniff"), port };
    QTest::newRow("listen without port") << QStringList{ device, listen };
    QTest::newRow("listen with two ports") << QStringList{ device, listen, port, port };
    // A count must be a positive number; 0 and "two" are both usage errors.
    QTest::newRow("listen count 0") << QStringList{ device, listen, port, QStringLiteral("--count"),
                                                    QStringLiteral("0") };
    QTest::newRow("listen count word") << QStringList{ device, listen, port, QStringLiteral("--count"),
                                                       QStringLiteral("two") };
    QTest::newRow("listen unknown option")
        << QStringList{ device, listen, port, QStringLiteral("--baud"), QStringLiteral("9600") };
    QTest::newRow("simulate without port") << QStringList{ device, simulate };
    QTest::newRow("negative result") << QStringList{ device, simulate, port, QStringLiteral("--result"),
                                                     QStringLiteral("-0.1") };
    QTest::newRow("result too large") << QStringList{ device, simulate, port, QStringLiteral("--result"),
                                                      QStringLiteral("10") };
    QTest::newRow("result word") << QStringList{ device, simulate, port, QStringLiteral("--result"),
                                                 QStringLiteral("high") };
    QTest::newRow("unknown unit") << QStringList{ device, simulate, port, QStringLiteral("--unit"),
                                                  QStringLiteral("mg") };
    // Per mille together with the marked layout is refused as a combination, although each option
    // is valid alone.
    QTest::newRow("per mille marked") << QStringList{ device,
                                                      simulate,
                                                      port,
                                                      QStringLiteral("--unit"),
                                                      QStringLiteral("permille"),
                                                      QStringLiteral("--layout"),
                                                      QStringLiteral("marked") };
    QTest::newRow("unknown layout") << QStringList{ device, simulate, port, QStringLiteral("--layout"),
                                                    QStringLiteral("fancy") };
    QTest::newRow("short serial") << QStringList{ device, simulate, port, QStringLiteral("--serial"),
                                                  QStringLiteral("12345") };
    QTest::newRow("serial with blank") << QStringList{ device, simulate, port, QStringLiteral("--serial"),
                                                       QStringLiteral("12345 D") };
    QTest::newRow("bad time") << QStringList{ device, simulate, port, QStringLiteral("--time"),
                                              QStringLiteral("25:00") };
    // A calibration stamp longer than the printout allows is refused, not cut short.
    QTest::newRow("long stamp") << QStringList{ device, simulate, port, QStringLiteral("--calibration"),
                                                QStringLiteral("09:41  14/03/2016  x") };
    QTest::newRow("chunk 0") << QStringList{ device, simulate, port, QStringLiteral("--chunk"), QStringLiteral("0") };
    QTest::newRow("negative delay") << QStringList{ device, simulate, port, QStringLiteral("--delay-ms"),
                                                    QStringLiteral("-1") };
}

void TestAdminDevice::badArguments()
{
    QFETCH(QStringList, args);
    QString err;
    // Exit code 2, distinct from the 1 for a port that fails, plus a pointer to --help on standard
    // error.
    QCOMPARE(run(args, nullptr, &err), 2);
    QVERIFY2(err.contains(QStringLiteral("--help")), qPrintable(err));
}

void TestAdminDevice::help_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("usage");
    QTest::newRow("device") << QStringList{ QStringLiteral("device"), QStringLiteral("--help") }
                            << QStringLiteral("Usage: zelkavo-admin device [options]");
    // -h is accepted as well as --help, and each command prints its own usage line.
    QTest::newRow("listen") << QStringList{ QStringLiteral("device"), QStringLiteral("listen"), QStringLiteral("-h") }
                            << QStringLiteral("Usage: zelkavo-admin device listen [options] PORT");
    QTest::newRow("simulate") << QStringList{ QStringLiteral("device"), QStringLiteral("simulate"),
                                              QStringLiteral("--help") }
                              << QStringLiteral("Usage: zelkavo-admin device simulate [options] PORT");
}

void TestAdminDevice::help()
{
    QFETCH(QStringList, args);
    QFETCH(QString, usage);
    QString out;
    // Help goes to standard output with exit 0, and the usage line comes first.
    QCOMPARE(run(args, &out), 0);
    QVERIFY2(out.startsWith(usage), qPrintable(out));
}

QTEST_GUILESS_MAIN(TestAdminDevice)
#include "tst_admindevice.moc"
