/*
 * Maps the port names of the settings to device paths and back, and wraps a QSerialPort that opens
 * with the instrument's fixed settings, passes every non-empty read on as arrived() and reports a
 * vanished device through lost(). While the port is open, a timer looks for a hang-up on Unix.
 * Failures end in fail() or loseLine(), which store the message for errorString() and close the
 * port, so open() can simply be called again.
 */
#include "SerialLine.h"

#include <QElapsedTimer>
#include <QSerialPortInfo>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <termios.h>
#endif

QString serialPortLocation(const QString& name, PortNaming naming)
{
    if (naming == PortNaming::Windows)
        return name;
    // At least one character must follow "COM": COM3 gives /dev/ttyS2, while COM0, COMx or COM-1
    // fall through and are used as a path.
    if (name.size() > 3 && name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) {
        bool ok = false;
        const QStringView digits = QStringView(name).sliced(3);
        const int n = digits.toInt(&ok);
        // toInt() alone would accept a sign, so every character is also checked to be a digit.
        bool allDigits = true;
        for (QChar c : digits)
            allDigits = allDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (ok && allDigits && n >= 1)
            return QStringLiteral("/dev/ttyS%1").arg(n - 1);
    }
    return name;
}

QString serialPortName(const QString& location, PortNaming naming)
{
    if (naming == PortNaming::Windows)
        return location;
    const QLatin1String prefix("/dev/ttyS");
    if (location.size() > prefix.size() && location.startsWith(prefix)) {
        const QStringView digits = QStringView(location).sliced(prefix.size());
        bool allDigits = true;
        for (QChar c : digits)
            allDigits = allDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        bool ok = false;
        const int n = digits.toInt(&ok);
        // Keeps n + 1 at four digits at most: /dev/ttyS0 becomes COM1.
        if (allDigits && ok && n < 9999)
            return QStringLiteral("COM%1").arg(n + 1);
    }
    return location;
}

QStringList systemSerialPortNames()
{
    QStringList names;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& port : ports) {
#ifdef Q_OS_WIN
        names.append(port.portName());
#else
        names.append(serialPortName(port.systemLocation()));
#endif
    }
    return names;
}

SerialLine::SerialLine(QObject* parent)
    : QObject(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialLine::readArrival);
    // Only a resource error on an open port counts as a lost line here; other errors are left to
    // the call that met them.
    connect(&m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (error == QSerialPort::ResourceError && m_port.isOpen())
            loseLine(m_port.errorString());
    });
    // A terminal that has hung up (a USB adapter pulled out, the other end of a pseudo-terminal closed)
    // reads as empty without an error, so the port never tells; the line looks for the hang-up itself.
    m_watch.setInterval(250);
    connect(&m_watch, &QTimer::timeout, this, &SerialLine::checkLine);
}

SerialLine::~SerialLine()
{
    if (m_port.isOpen())
        m_port.close();
}

bool SerialLine::fail(const QString& what)
{
    m_watch.stop();
    // The port's error text is read before the port is closed.
    m_error = what + QStringLiteral(": ") + m_port.errorString();
    if (m_port.isOpen())
        m_port.close();
    return false;
}

bool SerialLine::open(const QString& name, QIODevice::OpenMode mode)
{
    m_error.clear();
    // Closing a port already open first lets the same object serve a retry after a loss.
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
    m_port.setPortName(serialPortLocation(name));
    if (!m_port.open(mode))
        return fail(QStringLiteral("cannot open %1").arg(name));
    if (!m_port.setBaudRate(BaudRate) || !m_port.setDataBits(QSerialPort::Data8)
        || !m_port.setParity(QSerialPort::NoParity) || !m_port.setStopBits(QSerialPort::OneStop)
        || !m_port.setFlowControl(QSerialPort::NoFlowControl))
        return fail(QStringLiteral("cannot configure %1").arg(name));
    // Lines without modem control (pseudo-terminals, some adapters) cannot raise DTR or lower RTS;
    // the instrument sends all the same, so only a real failure counts.
    if (!m_port.setDataTerminalReady(true) && m_port.error() != QSerialPort::UnsupportedOperationError)
        return fail(QStringLiteral("cannot configure %1").arg(name));
    if (!m_port.setRequestToSend(false) && m_port.error() != QSerialPort::UnsupportedOperationError)
        return fail(QStringLiteral("cannot configure %1").arg(name));
    // Clears the unsupported-operation errors just tolerated, so none of them lingers after a
    // successful open.
    m_port.clearError();
    m_watch.start();
    return true;
}

void SerialLine::checkLine()
{
#ifdef Q_OS_UNIX
    if (!m_port.isOpen())
        return;
    // With no events asked for and a zero timeout, poll() returns at once; POSIX reports POLLHUP,
    // POLLERR and POLLNVAL whatever events were asked for.
    pollfd line{ int(m_port.handle()), 0, 0 };
    if (::poll(&line, 1, 0) == 1 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)))
        loseLine(QStringLiteral("%1 has hung up").arg(m_port.portName()));
#endif
}

void SerialLine::loseLine(const QString& error)
{
    m_error = error;
    m_watch.stop();
    m_port.close();
    m_port.clearError();
    emit lost(error);
}

bool SerialLine::close()
{
    m_watch.stop();
    if (!m_port.isOpen())
        return true;
    // Clearing first means any error seen afterwards comes from closing itself.
    m_port.clearError();
    m_port.close();
    if (m_port.error() != QSerialPort::NoError) {
        m_error = QStringLiteral("cannot close %1: %2").arg(m_port.portName(), m_port.errorString());
        m_port.clearError();
        return false;
    }
    return true;
}

void SerialLine::readArrival()
{
    const QByteArray bytes = m_port.readAll();
    if (!bytes.isEmpty())
        emit arrived(bytes);
}

bool SerialLine::write(const QByteArray& bytes, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // A partial write counts as a failure and closes the port.
    if (m_port.write(bytes) != bytes.size())
        return fail(QStringLiteral("cannot write to %1").arg(m_port.portName()));
    while (m_port.bytesToWrite() > 0) {
        // The time left shrinks across the loop: with timeoutMs 1000 and 600 ms gone, the next
        // wait gets 400 ms.
        const int left = timeoutMs - int(timer.elapsed());
        if (left <= 0 || !m_port.waitForBytesWritten(left))
            return fail(QStringLiteral("cannot write to %1").arg(m_port.portName()));
    }
#ifdef Q_OS_UNIX
    // Wait until the bytes have left the line, so closing right after loses nothing.
    tcdrain(int(m_port.handle()));
#endif
    return true;
}
