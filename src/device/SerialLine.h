#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <QTimer>

// How port names of the settings ("COM1") become serial devices.
enum class PortNaming { Windows, Unix };
constexpr PortNaming NativePortNaming =
#ifdef Q_OS_WIN
    PortNaming::Windows;
#else
    PortNaming::Unix;
#endif

// On Windows the name is the port's own. Elsewhere "COMn" is the n-th serial port, /dev/ttyS<n-1>, and any
// other name is a device path.
QString serialPortLocation(const QString& name, PortNaming naming = NativePortNaming);
// The other way round: the name a device is known by in the settings. Elsewhere than on Windows
// /dev/ttyS<n> is "COM<n+1>" and any other device keeps its path.
QString serialPortName(const QString& location, PortNaming naming = NativePortNaming);
// The serial ports the system lists, by their names in the settings, in the system's order.
QStringList systemSerialPortNames();

// The breathalyzer's serial line: 1200 baud, 8 data bits, no parity, 1 stop bit, DTR raised, RTS
// lowered, no flow control. The program only listens; every arrival of bytes comes out of arrived()
// on the thread that owns the line (the user-interface thread).
class SerialLine : public QObject
{
    Q_OBJECT
public:
    explicit SerialLine(QObject* parent = nullptr);
    ~SerialLine() override;

    // Opens and configures the port, read-only unless mode says otherwise (the simulator writes).
    // False with errorString() when the port cannot be opened or configured; nothing is retried.
    bool open(const QString& name, QIODevice::OpenMode mode = QIODevice::ReadOnly);
    // False when the port reported an error while closing; it is closed all the same.
    bool close();
    bool isOpen() const { return m_port.isOpen(); }
    QString errorString() const { return m_error; }

    // Writes all of bytes and waits until the line has taken them.
    bool write(const QByteArray& bytes, int timeoutMs);

    static constexpr qint32 BaudRate = 1200;

signals:
    void arrived(const QByteArray& bytes);
    // The device went away (unplugged adapter, the other end of a pseudo-terminal closed). The port is
    // closed by then, so the device can be opened again once it is back; errorString() tells why.
    void lost(const QString& error);

private:
    void readArrival();
    void checkLine();
    void loseLine(const QString& error);
    bool fail(const QString& what);

    QSerialPort m_port;
    QTimer m_watch; // looks for a hang-up while the port is open
    QString m_error;
};
