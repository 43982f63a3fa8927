/*
 * Runs a private PostgreSQL server from the newest installed version's binaries, with its data
 * folder, log and socket all inside one temporary folder. start() runs initdb once per object,
 * then pg_ctl start with fixed settings plus the caller's. stop() and restart() use pg_ctl again,
 * and the destructor stops a server still marked running. Every external command goes through
 * run(), which runs it as the postgres user when the test runs as root and fails the test with the
 * command's output when it does not end cleanly.
 */
#include "TestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <unistd.h>

namespace {

// The server refuses to run as root: then it runs as the postgres system user.
bool asRoot()
{
    return ::geteuid() == 0;
}

} // namespace

TestServer::TestServer()
    : m_dir(QDir::tempPath() + QStringLiteral("/zelkavo-pg-test.XXXXXX"))
{
    // The newest installed server (PostgreSQL's Debian layout).
    const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql"))
                                     .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    // Directories are visited in reverse name order, and the first with an executable pg_ctl wins.
    // When none has one, m_bin stays empty and start() fails.
    for (const QString& v : versions) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v);
        if (QFileInfo(bin + QStringLiteral("/pg_ctl")).isExecutable()) {
            m_bin = bin;
            break;
        }
    }
}

TestServer::~TestServer()
{
    if (m_running)
        stop();
}

QString TestServer::binary(const QString& name) const
{
    return m_bin + QLatin1Char('/') + name;
}

bool TestServer::run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess p;
    // Merged channels put the program's error output into readAll(), so the failure message shows
    // it.
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (asRoot())
        p.start(QStringLiteral("runuser"),
                QStringList{ QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program }
                    + arguments);
    else
        p.start(program, arguments);
    // A timeout, an abnormal exit and a nonzero exit code all count as failure.
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QTest::qFail(qPrintable(QStringLiteral("%1 %2 failed: %3")
                                    .arg(program, arguments.join(QLatin1Char(' ')),
                                         QString::fromLocal8Bit(p.readAll()) + p.errorString())),
                     __FILE__, __LINE__);
        return false;
    }
    return true;
}

bool TestServer::start(const QStringList& extraOptions)
{
    if (m_bin.isEmpty()) {
        QTest::qFail("no PostgreSQL server installed (scripts/install-deps.sh installs it)", __FILE__, __LINE__);
        return false;
    }
    if (!m_dir.isValid()) {
        QTest::qFail("no temporary folder", __FILE__, __LINE__);
        return false;
    }
    // m_made keeps initdb to the first start, so a later start or restart reuses the same data
    // folder.
    if (!m_made) {
        if (asRoot()
            && QProcess::execute(QStringLiteral("chown"), { QStringLiteral("postgres:"), m_dir.path() }) != 0) {
            QTest::qFail("cannot give the server's folder to the postgres user", __FILE__, __LINE__);
            return false;
        }
        if (!run(binary(QStringLiteral("initdb")),
                 { QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-U"),
                   QStringLiteral("postgres"), QStringLiteral("--auth=trust"), QStringLiteral("-E"),
                   QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync") }))
            return false;
        m_made = true;
    }
    // An empty listen_addresses turns TCP off, which leaves the socket in m_dir as the only way
    // in. restart() drops the first four entries to recover extraOptions, so the length of this
    // fixed part and restart() must stay in step.
    m_options = QStringList{ QStringLiteral("-c listen_addresses=''"), QStringLiteral("-c port=5432"),
                             QStringLiteral("-c unix_socket_directories=%1").arg(m_dir.path()),
                             QStringLiteral("-c fsync=off") }
        + extraOptions;
    if (!run(binary(QStringLiteral("pg_ctl")),
             { QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-l"),
               m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-t"),
               QStringLiteral("60"), QStringLiteral("-o"), m_options.join(QLatin1Char(' ')), QStringLiteral("start") }))
        return false;
    // Set only after pg_ctl reports the server started, so the destructor does not stop a server
    // that never ran.
    m_running = true;
    return true;
}

bool TestServer::stop()
{
    if (!run(binary(QStringLiteral("pg_ctl")),
             { QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
               QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop") }))
        return false;
    m_running = false;
    return true;
}

bool TestServer::restart()
{
    return stop() && start(m_options.mid(4));
}

QString TestServer::connInfo() const
{
    // A host that is an absolute path makes libpq use the socket in that folder. The port must
    // match the one start() passes.
    return QStringLiteral("host=%1 port=5432 dbname=postgres user=postgres").arg(m_dir.path());
}

QString TestServer::log() const
{
    QFile f(m_dir.filePath(QStringLiteral("server.log")));
    // Before the first start there is no log file yet, and the result is empty.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}
