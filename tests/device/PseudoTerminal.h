#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

// A real pseudo-terminal: the program opens the slave's path as its serial port, the test plays the
// instrument on the master side. The test keeps a slave descriptor open too, so the terminal lives on
// whoever closes it, and can look at the line settings through it.
class PseudoTerminal
{
public:
    PseudoTerminal()
    {
        char name[256] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
            m_master = m_slave = -1;
            return;
        }
        m_path = QString::fromLocal8Bit(name);
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal()
    {
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool isValid() const { return m_master >= 0; }

    // The instrument's side goes away, as an adapter pulled out: the program's end of the line then
    // reports an error on reading.
    void unplug()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }
    QString path() const { return m_path; }
    int slave() const { return m_slave; }

    // Writes bytes as the instrument would, in pieces of chunk bytes; between pieces the event loop runs
    // for pauseMs so that each piece arrives on its own.
    bool send(const QByteArray& bytes, int chunk = 0, int pauseMs = 5)
    {
        if (chunk <= 0)
            chunk = int(bytes.size());
        for (qsizetype at = 0; at < bytes.size(); at += chunk) {
            if (!writeAll(bytes.mid(at, chunk)))
                return false;
            if (at + chunk < bytes.size())
                QTest::qWait(pauseMs);
        }
        return true;
    }

    // What the slave side has written, gathered until size bytes are in or timeoutMs has passed.
    QByteArray receive(qsizetype size, int timeoutMs)
    {
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        while (got.size() < size && timer.elapsed() < timeoutMs) {
            char buffer[4096];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
            else
                QTest::qWait(5);
        }
        return got;
    }

private:
    bool writeAll(const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            if (n > 0)
                done += n;
            else
                QTest::qWait(1);
        }
        return true;
    }

    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};
