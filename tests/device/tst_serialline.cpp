// The serial line on real pseudo-terminals: port names, the line settings the instrument needs, bytes
// arriving unchanged, and ports that cannot be opened.
#include "PseudoTerminal.h"
#include "device/SerialLine.h"

#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(PortNaming)

class TestSerialLine : public QObject
{
    Q_OBJECT

private slots:
    void portLocation_data();
    void portLocation();
    void lineSettings();
    void bytesArriveUnchanged();
    void openFailures();
    void unpluggedLineIsLost();
};

void TestSerialLine::portLocation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<PortNaming>("naming");
    QTest::addColumn<QString>("location");

    const auto row = [](const char* tag, const char* name, PortNaming naming, const char* location) {
        QTest::newRow(tag) << QString::fromLatin1(name) << naming << QString::fromLatin1(location);
    };
    row("COM1", "COM1", PortNaming::Unix, "/dev/ttyS0");
    row("COM2", "COM2", PortNaming::Unix, "/dev/ttyS1");
    row("COM10", "COM10", PortNaming::Unix, "/dev/ttyS9");
    row("lower case", "com3", PortNaming::Unix, "/dev/ttyS2");
    row("leading nought", "COM04", PortNaming::Unix, "/dev/ttyS3");
    row("COM0 is no port number", "COM0", PortNaming::Unix, "COM0");
    row("COM alone", "COM", PortNaming::Unix, "COM");
    row("sign", "COM+1", PortNaming::Unix, "COM+1");
    row("trailing letters", "COM1a", PortNaming::Unix, "COM1a");
    row("trailing blank", "COM1 ", PortNaming::Unix, "COM1 ");
    row("device path", "/dev/ttyUSB0", PortNaming::Unix, "/dev/ttyUSB0");
    row("link path", "/tmp/breathalyzer", PortNaming::Unix, "/tmp/breathalyzer");
    row("Windows COM1", "COM1", PortNaming::Windows, "COM1");
    row("Windows COM12", "COM12", PortNaming::Windows, "COM12");
    row("Windows device name", "\\\\.\\COM12", PortNaming::Windows, "\\\\.\\COM12");
}

void TestSerialLine::portLocation()
{
    QFETCH(QString, name);
    QFETCH(PortNaming, naming);
    QFETCH(QString, location);
    QCOMPARE(serialPortLocation(name, naming), location);
}

// 1200 baud, 8 data bits, no parity, one stop bit, no flow control of either kind, and a raw line, so
// that carriage returns and form feeds reach the reader as they were sent.
void TestSerialLine::lineSettings()
{
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    SerialLine line;
    QVERIFY2(line.open(pty.path()), qPrintable(line.errorString()));

    termios t{};
    QCOMPARE(tcgetattr(pty.slave(), &t), 0);
    QCOMPARE(cfgetispeed(&t), speed_t(B1200));
    QCOMPARE(cfgetospeed(&t), speed_t(B1200));
    QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QVERIFY(t.c_cflag & CREAD);
    QCOMPARE(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP), tcflag_t(0));
    QCOMPARE(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t(0));

    QVERIFY(line.close());
    QVERIFY(!line.isOpen());
}

void TestSerialLine::bytesArriveUnchanged()
{
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    SerialLine line;
    QVERIFY2(line.open(pty.path()), qPrintable(line.errorString()));
    QSignalSpy spy(&line, &SerialLine::arrived);

    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QByteArray sent = all + QByteArray::fromHex("0D0D0D0C0A 11 13 7F 03 1A");
    QVERIFY(pty.send(sent, 32));
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            got.clear();
            for (const QList<QVariant>& args : spy)
                got += args.at(0).toByteArray();
            return got.size() >= sent.size();
        }(),
        10000);
    QCOMPARE(got.toHex(' '), sent.toHex(' '));
    QVERIFY(spy.size() > 1);
}

void TestSerialLine::openFailures()
{
    SerialLine missing;
    QVERIFY(!missing.open(QStringLiteral("/nonexistent/breathalyzer")));
    QVERIFY(!missing.isOpen());
    QVERIFY(!missing.errorString().isEmpty());

    // A port held by another program stays its own until it lets go.
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    SerialLine holder;
    QVERIFY(holder.open(pty.path()));
    SerialLine second;
    QVERIFY(!second.open(pty.path()));
    QVERIFY(!second.errorString().isEmpty());
    QVERIFY(holder.close());
    QVERIFY2(second.open(pty.path()), qPrintable(second.errorString()));
}

// The other end goes away while the line listens: lost() tells so once, with the system's reason, and the
// port is let go, so the device can be opened again when it comes back.
void TestSerialLine::unpluggedLineIsLost()
{
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    SerialLine line;
    QVERIFY2(line.open(pty.path()), qPrintable(line.errorString()));
    QSignalSpy lost(&line, &SerialLine::lost);
    QSignalSpy arrived(&line, &SerialLine::arrived);
    QVERIFY(pty.send("AB"));
    QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 1, 10000);

    pty.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 10000);
    QVERIFY(!lost.first().at(0).toString().isEmpty());
    QVERIFY(!line.isOpen());
    QTest::qWait(100);
    QCOMPARE(lost.size(), 1);
    QVERIFY(line.close());
}

QTEST_GUILESS_MAIN(TestSerialLine)
#include "tst_serialline.moc"
