/*
 * The test, which needs root, builds a 15-act journal on the ordinary disk and mounts a 4 MiB
 * tmpfs to write into. Each data row replaces its placeholders, fills the tmpfs with fill(), runs
 * the command, deletes the filler, and checks the failure and that leftOnDisk is empty. It then
 * runs the same command with room and expects exactly the output file. Rows share one tmpfs, so
 * each row deletes its output at the end, and cleanupTestCase unmounts only what initTestCase
 * mounted.
 */
#include "support/ProgramRun.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

// Every file zelkavo-admin makes, written on a disk that is full: the command fails with the reason and a
// status other than 0, and leaves nothing behind, not even its temporary file, so the same command run
// again once there is room makes the whole file.
class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    // A QSKIP here skips the whole test case, both when the process is not root and when the mount
    // fails.
    void initTestCase();
    void cleanupTestCase();

    void everyFileIsWrittenWholeOrNotAtAll_data();
    void everyFileIsWrittenWholeOrNotAtAll();

private:
    ProgramRun admin(const QStringList& args) { return runProgram(m_tool, args); }
    // Fills the small disk to the last byte.
    void fill();
    // Lists every name on the tmpfs except the filler, hidden and system entries included, so any
    // stray temporary file counts.
    QStringList leftOnDisk() const;

    QString m_tool;
    QString m_templates;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_disk; // a small tmpfs of its own
    QString m_filler;
    QString m_journal; // a demonstration journal on the ordinary disk
    // This is set only after a successful mount, so cleanup never runs umount on a folder that was
    // never mounted.
    bool m_mounted = false;
};

void TestFullDisk::initTestCase()
{
    TestEnvironment::setUp();
    if (geteuid() != 0)
        QSKIP("mounting a small tmpfs to fill needs root");
    m_tool = qEnvironmentVariable("ZELKAVO_BINARY_DIR") + QStringLiteral("/tools/zelkavo-admin");
    QVERIFY2(QFileInfo(m_tool).isExecutable(), qPrintable(m_tool));
    m_templates = qEnvironmentVariable("ZELKAVO_TEMPLATES");
    QVERIFY(QFileInfo::exists(m_templates + QStringLiteral("/Jurnal.frx")));

    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_journal = m_dir->filePath(QStringLiteral("journal.mdb"));
    const ProgramRun demo = admin(
        { QStringLiteral("db"), QStringLiteral("demo"), m_journal, QStringLiteral("--acts"), QStringLiteral("15") });
    QVERIFY2(demo.exitCode == 0, qPrintable(demo.err));

    m_disk = m_dir->filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(m_disk));
    // The size=4m option keeps the disk small enough for fill() to cover; the word tmpfs is the
    // source argument mount requires.
    const ProgramRun mount = runProgram(QStringLiteral("mount"),
                                        { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=4m"), QStringLiteral("tmpfs"), m_disk });
    if (mount.exitCode != 0)
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: ") + mount.err));
    m_mounted = true;
    m_filler = QDir(m_disk).filePath(QStringLiteral("filler"));
}

void TestFullDisk::cleanupTestCase()
{
    if (m_mounted)
        runProgram(QStringLiteral("umount"), { m_disk });
}

void TestFullDisk::fill()
{
    QFile filler(m_filler);
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QByteArray block(64 * 1024, 'z');
    // Each write is flushed because QFile buffers; without the flush, a failure could surface only
    // at close, and the loop would not stop at the real limit.
    while (filler.write(block) == block.size() && filler.flush()) { }
    // The last bytes that fitted.
    while (filler.write("z", 1) == 1 && filler.flush()) { }
    filler.close();
    QFile probe(QDir(m_disk).filePath(QStringLiteral("probe")));
    QVERIFY(probe.open(QIODevice::WriteOnly));
    // The probe file may be created, but one byte must not be written to it; this proves the disk
    // is really full before the command runs.
    QVERIFY(probe.write("z", 1) != 1 || !probe.flush());
    probe.close();
    probe.remove();
}

QStringList TestFullDisk::leftOnDisk() const
{
    // QDir::System adds special entries such as sockets and broken links, so nothing the command
    // leaves is missed.
    QStringList names = QDir(m_disk).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    names.removeAll(QStringLiteral("filler"));
    return names;
}

void TestFullDisk::everyFileIsWrittenWholeOrNotAtAll_data()
{
    // %OUT% stands for the file written, %DB% for the journal, %ACT% and %JOURNAL% for the templates.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("output");

    const QString out = QStringLiteral("%OUT%");
    const QString db = QStringLiteral("%DB%");
    const QString act = QStringLiteral("%ACT%");
    const QStringList actReport{ QStringLiteral("report"),     QStringLiteral("act"),
                                 QStringLiteral("--db"),       db,
                                 QStringLiteral("--id"),       QStringLiteral("1"),
                                 QStringLiteral("--template"), act,
                                 QStringLiteral("--out"),      out };
    const QStringList journalReport{ QStringLiteral("report"),     QStringLiteral("journal"),
                                     QStringLiteral("--db"),       db,
                                     QStringLiteral("--template"), QStringLiteral("%JOURNAL%"),
                                     QStringLiteral("--out"),      out };
    for (const QString& suffix : { QStringLiteral("pdf"), QStringLiteral("rtf"), QStringLiteral("html") })
        QTest::addRow("act as %s", qPrintable(suffix)) << actReport << QStringLiteral("Акт.") + suffix;
    for (const QString& suffix :
         { QStringLiteral("pdf"), QStringLiteral("rtf"), QStringLiteral("html"), QStringLiteral("xls") })
        QTest::addRow("journal as %s", qPrintable(suffix)) << journalReport << QStringLiteral("Журнал.") + suffix;
    QTest::newRow("db init") << QStringList{ QStringLiteral("db"), QStringLiteral("init"), out }
                             << QStringLiteral("actsDB.mdb");
    // This row writes a 300-act demonstration journal.
    QTest::newRow("db demo") << QStringList{ QStringLiteral("db"), QStringLiteral("demo"), out,
                                             QStringLiteral("--acts"), QStringLiteral("300") }
                             << QStringLiteral("demo.mdb");
    QTest::newRow("db copy") << QStringList{ QStringLiteral("db"), QStringLiteral("copy"), db, out }
                             << QStringLiteral("copy.mdb");
}

void TestFullDisk::everyFileIsWrittenWholeOrNotAtAll()
{
    QFETCH(QStringList, args);
    QFETCH(QString, output);
    // Only the output goes to the tmpfs. %DB% points to the journal on the ordinary disk, so
    // reading it is not affected by the full disk.
    const QString target = QDir(m_disk).filePath(output);
    for (QString& a : args) {
        a.replace(QStringLiteral("%OUT%"), target);
        a.replace(QStringLiteral("%DB%"), m_journal);
        a.replace(QStringLiteral("%ACT%"), m_templates + QStringLiteral("/Акт.fr3"));
        a.replace(QStringLiteral("%JOURNAL%"), m_templates + QStringLiteral("/Jurnal.frx"));
    }

    fill();
    const ProgramRun full = admin(args);
    // The filler is deleted before any check, so a failing check still leaves room for the next
    // row.
    QFile::remove(m_filler);
    QVERIFY2(full.exitCode != 0, qPrintable(full.out + full.err));
    // Either the system's own message for a full device or the database engine's report that the
    // disk is full is accepted as the stated reason.
    QVERIFY2(full.err.contains(QLatin1String("No space left on device"))
                 || full.err.contains(QLatin1String("disk is full")),
             qPrintable(full.err));
    // "Wrote" in standard output would mean the command claimed success despite the failure.
    QVERIFY2(!full.out.contains(QLatin1String("Wrote")), qPrintable(full.out));
    QCOMPARE(leftOnDisk(), QStringList());

    // With room again the same command makes the whole file: nothing of the failed run stands in its way.
    const ProgramRun roomy = admin(args);
    QVERIFY2(roomy.exitCode == 0, qPrintable(roomy.err));
    QCOMPARE(leftOnDisk(), QStringList{ output });
    // A non-empty file shows the second run wrote real content, not just the name.
    QVERIFY(QFileInfo(target).size() > 0);
    // The output is removed so the next row's leftOnDisk starts from an empty disk.
    QFile::remove(target);
}

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
