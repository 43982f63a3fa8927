#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A PostgreSQL server of one test's own, in a temporary folder and reached only by a socket there, for
// tests that stop and restart the server or read its log: the shared server of the test script is never
// disturbed. The role "postgres" is trusted. Every call fails the running test, saying why, when the
// server cannot be made, started or stopped.
class TestServer
{
public:
    TestServer();
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // The first start makes the server's folder (initdb). extraOptions: more "-c name=value" settings.
    bool start(const QStringList& extraOptions = {});
    bool stop();
    // A fast restart (as an administrator's): every connection is closed by the server.
    bool restart();

    // libpq key=value parameters of the server's maintenance database.
    QString connInfo() const;
    // Everything the server has written to its log so far.
    QString log() const;

private:
    bool run(const QString& program, const QStringList& arguments, int timeoutMs = 120000);
    QString binary(const QString& name) const;

    QTemporaryDir m_dir;
    QString m_bin;
    QStringList m_options;
    bool m_made = false;
    bool m_running = false;
};
