// zelkavo-admin db check as a real process, on journal files and on the test server: a good journal passes
// on both engines; each fault made in a file journal is named in the output and ends the command with
// status 1; db backup runs the same checks on its copy; and a server database without the journal's
// tables names the command that makes them, wherever a command opens a journal.
#include "support/ProgramRun.h"
#include "support/TestDatabase.h"
#include "support/TestEnvironment.h"

#include "db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString NoTables
    = QStringLiteral("в базе данных нет таблиц журнала — создайте их командой zelkavo-admin db init --postgres");

} // namespace

// Runs zelkavo-admin as a separate process for every case, so each check reads only its exit code,
// stdout and stderr, plus the files it leaves behind.
class TestAdminCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void goodJournalPasses_data();
    void goodJournalPasses();
    void faultsAreNamed_data();
    void faultsAreNamed();
    void backupChecksItsCopy();
    void serverWithoutTablesNamesTheCommand_data();
    void serverWithoutTablesNamesTheCommand();

private:
    ProgramRun admin(const QStringList& args) { return runProgram(m_tool, args); }
    // A copy of the demonstration journal, changed by statements run on it.
    QString faultyCopy(const QString& name, const QStringList& statements);
    // Overwrites the first page of the table of acts with bytes no page holds.
    void damageActsPage(const QString& path);

    // Made once in initTestCase and shared by every test function and data row, so names such as
    // faulty.mdb are reused from one row to the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_tool;
    // The demonstration journal the copies start from; goodJournalPasses and backupChecksItsCopy
    // also use it directly, so nothing may change it.
    QString m_demo;
};

void TestAdminCheck::initTestCase()
{
    TestEnvironment::setUp();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_tool = qEnvironmentVariable("ZELKAVO_BINARY_DIR") + QStringLiteral("/tools/zelkavo-admin");
    QVERIFY2(QFileInfo(m_tool).isExecutable(), qPrintable(m_tool));
    m_demo = m_dir->filePath(QStringLiteral("demo.mdb"));
    // The 40-act demonstration journal is built once here; every later test depends on this run
    // having succeeded.
    const ProgramRun demo = admin(
        { QStringLiteral("db"), QStringLiteral("demo"), m_demo, QStringLiteral("--acts"), QStringLiteral("40") });
    QVERIFY2(demo.exitCode == 0, qPrintable(demo.err));
}

QString TestAdminCheck::faultyCopy(const QString& name, const QStringList& statements)
{
    const QString path = m_dir->filePath(name);
    // QFile::copy does not overwrite an existing file, so the previous row's faulty.mdb must be
    // removed first or the copy would fail and an empty path would be returned.
    QFile::remove(path);
    if (!QFile::copy(m_demo, path))
        return QString();
    Database db(QStringLiteral("fault"));
    if (!db.open(path))
        return QString();
    // The statements run in order on the copy and their results are ignored; an empty list leaves
    // an unchanged copy, which the damaged-page cases use.
    for (const QString& sql : statements)
        db.exec(sql);
    // Closed before the path is returned, so the tool and any raw byte reads see the journal with
    // this connection gone.
    db.close();
    return path;
}

void TestAdminCheck::damageActsPage(const QString& path)
{
    int page = 0;
    int pageSize = 0;
    {
        // This scope ends the connection before the file is opened as raw bytes, and the inner
        // scope finishes both queries before the connection closes.
        Database db(QStringLiteral("pages"));
        QVERIFY(db.open(path));
        {
            QSqlQuery q = db.run(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'Acts'"));
            QVERIFY(q.next());
            page = q.value(0).toInt();
            QSqlQuery size = db.run(QStringLiteral("PRAGMA page_size"));
            QVERIFY(size.next());
            pageSize = size.value(0).toInt();
        }
    }
    // Closed, the journal holds everything in the file itself: the bytes overwritten are the ones read.
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
    // Page 1 holds the file header and the schema, so overwriting it would break the whole file
    // rather than only the table of acts.
    QVERIFY(page > 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // rootpage counts from 1, so page N begins at byte (N-1)*pageSize: for example, rootpage 3
    // with 4096-byte pages is overwritten from offset 8192.
    QVERIFY(file.seek(qint64(page - 1) * pageSize));
    // The whole page is filled with one repeated byte, and the write must report every byte
    // written.
    QCOMPARE(file.write(QByteArray(pageSize, '\xee')), qint64(pageSize));
}

void TestAdminCheck::goodJournalPasses_data()
{
    QTest::addColumn<bool>("onServer");
    QTest::newRow("file") << false;
    QTest::newRow("server") << true;
}

void TestAdminCheck::goodJournalPasses()
{
    QFETCH(bool, onServer);
    // Declared outside the if so that it stays alive while the check runs on the server row; the
    // file row never creates it.
    TestDb::Fresh server(TestDb::Engine::Postgres);
    QString journal = m_demo;
    if (onServer) {
        QVERIFY(server.create(false));
        // db copy puts the same demonstration journal on the server, so both rows check the same
        // content.
        const ProgramRun copied = admin({ QStringLiteral("db"), QStringLiteral("copy"), m_demo, server.target() });
        QVERIFY2(copied.exitCode == 0, qPrintable(copied.err));
        journal = server.target();
    }
    const ProgramRun r = admin({ QStringLiteral("db"), QStringLiteral("check"), journal });
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    // A passing check prints one line starting with this text and writes nothing to stderr.
    QVERIFY2(r.out.startsWith(QLatin1String("No problems found in ")), qPrintable(r.out));
    QCOMPARE(r.err, QString());
}

void TestAdminCheck::faultsAreNamed_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("damagePage");
    QTest::addColumn<QString>("named");

    // Picks only the act with the lowest ID, so exactly one act is changed.
    const QString firstAct = QStringLiteral("(SELECT min(ID) FROM Acts)");
    QTest::newRow("counter 0") << QStringList{ QStringLiteral("UPDATE Setup SET ActNumber = 0") } << false
                               << QStringLiteral("the act number counter (Setup.ActNumber) is 0: it must be 1 or more");
    // The counter must be strictly above the highest number in use: both one below and equal to
    // the highest are expected to be named.
    QTest::newRow("counter below the highest number")
        << QStringList{ QStringLiteral("UPDATE Setup SET ActNumber = (SELECT max(Number) FROM Acts) - 1") } << false
        << QStringLiteral("not above the highest act number in use");
    QTest::newRow("counter at the highest number")
        << QStringList{ QStringLiteral("UPDATE Setup SET ActNumber = (SELECT max(Number) FROM Acts)") } << false
        << QStringLiteral("not above the highest act number in use");
    // The two acts with the lowest IDs both get number -5, so the message counts 2 holders.
    QTest::newRow("duplicate number") << QStringList{ QStringLiteral(
        "UPDATE Acts SET Number = -5 WHERE ID IN (SELECT ID FROM Acts ORDER BY ID "
        "LIMIT 2)") } << false << QStringLiteral("act number -5 is held by 2 acts");
    QTest::newRow("unknown ResultVal") << QStringList{ QStringLiteral("UPDATE Acts SET ResultVal = 7 WHERE ID = ")
                                                       + firstAct }
                                       << false << QStringLiteral("has the unknown state ResultVal 7");
    // A NULL state is expected to be reported with the word "empty" in place of a value.
    QTest::newRow("empty ResultVal") << QStringList{ QStringLiteral("UPDATE Acts SET ResultVal = NULL WHERE ID = ")
                                                     + firstAct }
                                     << false << QStringLiteral("has the unknown state ResultVal empty");
    QTest::newRow("no settings row") << QStringList{ QStringLiteral("DELETE FROM Setup") } << false
                                     << QStringLiteral("the settings row (Setup) is missing");
    QTest::newRow("missing table") << QStringList{ QStringLiteral("DROP TABLE Medics") } << false
                                   << QStringLiteral("the journal's table Medics is missing");
    // No statements are run; the damage is done by damageActsPage. Only the prefix is matched,
    // because the engine's own text follows it.
    QTest::newRow("damaged page") << QStringList() << true << QStringLiteral("integrity check: ");
}

void TestAdminCheck::faultsAreNamed()
{
    QFETCH(QStringList, statements);
    QFETCH(bool, damagePage);
    QFETCH(QString, named);
    const QString journal = faultyCopy(QStringLiteral("faulty.mdb"), statements);
    QVERIFY(!journal.isEmpty());
    if (damagePage)
        damageActsPage(journal);
    // The bytes are read before the check so they can be compared byte for byte afterwards; a file
    // that fails to open gives an empty array.
    const QByteArray before = [&journal] {
        QFile f(journal);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    const ProgramRun r = admin({ QStringLiteral("db"), QStringLiteral("check"), journal });
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains(named), qPrintable(r.out + r.err));
    QVERIFY2(!r.out.contains(QLatin1String("No problems found")), qPrintable(r.out));
    // stderr must name the file and contain a summary with " found", while the problems themselves
    // go to stdout.
    QVERIFY2(r.err.contains(QStringLiteral("faulty.mdb: ")) && r.err.contains(QLatin1String(" found")),
             qPrintable(r.err));
    // One line a problem: the line naming this fault is one of them.
    QVERIFY(r.out.split(QLatin1Char('\n')).filter(named).size() >= 1);
    // The check changes nothing.
    QFile after(journal);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QVERIFY(after.readAll() == before);
}

void TestAdminCheck::backupChecksItsCopy()
{
    // A journal whose counter would repeat a number: the copy is taken as the journal stands, and the
    // problem is a warning.
    const QString journal
        = faultyCopy(QStringLiteral("counter.mdb"),
                     { QStringLiteral("UPDATE Setup SET ActNumber = (SELECT max(Number) FROM Acts)") });
    QVERIFY(!journal.isEmpty());
    const QString folder = m_dir->filePath(QStringLiteral("backups"));
    // A counter fault is only a warning for backup: exit code 0, with the copy kept.
    const ProgramRun r = admin({ QStringLiteral("db"), QStringLiteral("backup"), journal, folder });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(QLatin1String("warning: the act number counter (Setup.ActNumber) is "))
                 && r.err.contains(QLatin1String("not above the highest act number in use")),
             qPrintable(r.err));
    // Exactly one file: the copy alone, with no log or other file beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A damaged page: the copy fails the engine's check and is not kept.
    const QString damaged = faultyCopy(QStringLiteral("damaged.mdb"), {});
    damageActsPage(damaged);
    const QString damagedFolder = m_dir->filePath(QStringLiteral("damaged-backups"));
    const ProgramRun d = admin({ QStringLiteral("db"), QStringLiteral("backup"), damaged, damagedFolder });
    QVERIFY2(d.exitCode != 0, qPrintable(d.out));
    // Either wording of the engine's refusal is accepted.
    QVERIFY2(d.err.contains(QLatin1String("integrity check")) || d.err.contains(QLatin1String("malformed")),
             qPrintable(d.err));
    // An entryList of a folder that does not exist is empty, so this holds both when the folder
    // was never made and when it is left empty.
    QCOMPARE(QDir(damagedFolder).entryList(QDir::Files | QDir::Hidden), QStringList());

    // A good journal: the copy, and no word of a problem.
    const QString goodFolder = m_dir->filePath(QStringLiteral("good-backups"));
    const ProgramRun g = admin({ QStringLiteral("db"), QStringLiteral("backup"), m_demo, goodFolder });
    QVERIFY2(g.exitCode == 0, qPrintable(g.err));
    // An empty stderr shows that a good journal produces no warning at all.
    QCOMPARE(g.err, QString());
    QCOMPARE(QDir(goodFolder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestAdminCheck::serverWithoutTablesNamesTheCommand_data()
{
    // %DB% stands for the empty server database, %OUT% for a file in the test's folder.
    QTest::addColumn<QStringList>("args");
    // Each row names a different command that opens a journal; all must refuse the empty server
    // database in the same way.
    QTest::newRow("db check") << QStringList{ QStringLiteral("db"), QStringLiteral("check"), QStringLiteral("%DB%") };
    QTest::newRow("db copy from it") << QStringList{ QStringLiteral("db"), QStringLiteral("copy"),
                                                     QStringLiteral("%DB%"), QStringLiteral("%OUT%") };
    QTest::newRow("report act") << QStringList{ QStringLiteral("report"), QStringLiteral("act"),
                                                QStringLiteral("--db"),   QStringLiteral("%DB%"),
                                                QStringLiteral("--id"),   QStringLiteral("1"),
                                                QStringLiteral("--out"),  QStringLiteral("%OUT%.pdf") };
    QTest::newRow("report journal") << QStringList{ QStringLiteral("report"), QStringLiteral("journal"),
                                                    QStringLiteral("--db"),   QStringLiteral("%DB%"),
                                                    QStringLiteral("--out"),  QStringLiteral("%OUT%.xls") };
}

void TestAdminCheck::serverWithoutTablesNamesTheCommand()
{
    QFETCH(QStringList, args);
    // Each row gets its own server database, created without the journal's tables.
    TestDb::Fresh server(TestDb::Engine::Postgres);
    QVERIFY(server.create(false));
    const QString out = m_dir->filePath(QStringLiteral("from-empty-server"));
    // The placeholders are replaced inside each argument, so "%OUT%.pdf" becomes the output path
    // followed by .pdf.
    for (QString& a : args) {
        a.replace(QStringLiteral("%DB%"), server.target());
        a.replace(QStringLiteral("%OUT%"), out);
    }
    const ProgramRun r = admin(args);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2((r.out + r.err).contains(NoTables), qPrintable(r.out + r.err));
    // The server's raw error about a missing relation must not reach the user; only the message
    // naming the init command should appear.
    QVERIFY2(!(r.out + r.err).contains(QLatin1String("does not exist")), qPrintable(r.out + r.err));
    QVERIFY(!QFileInfo::exists(out));
}

QTEST_GUILESS_MAIN(TestAdminCheck)
#include "tst_admincheck.moc"
