// The rights of every file that holds a person's data, made by the program and by zelkavo-admin under the
// usual umask 022: the owner alone may read them. A journal the administrator shared with a group keeps
// its rights, and so do the logs the engine makes beside it.
#include "support/ProgramRun.h"
#include "support/TestEnvironment.h"

#include "db/Database.h"
#include "db/NewJournal.h"
#include "editor/ActDraftStore.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

namespace {

// The rights bits of a file, as ls shows them in octal.
int modeOf(const QString& path)
{
    // The buffer starts zeroed; if stat fails, modeOf gives -1, and octal turns that into a string
    // no expected mode equals, so a missing file fails the comparison instead of passing.
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The mask 07777 keeps the rights bits plus setuid, setgid and sticky and drops the file type.
    // For example, a regular file with st_mode 0100600 gives 0600 (384 in decimal).
    return int(st.st_mode & 07777);
}

QString octal(int mode)
{
    // The mode is written in base 8, padded with zeros to three digits and prefixed with 0, so 384
    // becomes "0600" and 448 becomes "0700". Comparing these strings makes a failure print the
    // rights the way ls shows them.
    return QStringLiteral("0%1").arg(mode, 3, 8, QLatin1Char('0'));
}

} // namespace

// initTestCase must run before every other slot: it sets the umask and builds the demonstration
// journal that later slots copy or hand to zelkavo-admin. Every file the slots make lives under
// one temporary directory, which is removed when the test object is destroyed.
class TestFileRights : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void newJournalAndItsLogsAreTheOwners();
    void sharedJournalKeepsItsGroupRights();
    void draftsAreTheOwners();
    void settingsFileIsTheOwners();
    void everyFileTheAdminMakesIsTheOwners_data();
    void everyFileTheAdminMakesIsTheOwners();

private:
    // Resolves a name inside the temporary directory, so it can be used only once initTestCase has
    // made m_dir.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // The started program inherits this process's umask, so the admin rows are made under 022 as
    // well.
    ProgramRun admin(const QStringList& args) { return runProgram(m_tool, args); }

    // Made in initTestCase rather than at construction, so the directory exists only once the
    // environment is set up and the umask changed.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_tool;
    QString m_templates;
    QString m_demo;
};

void TestFileRights::initTestCase()
{
    TestEnvironment::setUp();
    // What most systems give a user: rights for everybody to read what is made, unless it says otherwise.
    // The programs the test starts inherit it.
    ::umask(022);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_tool = qEnvironmentVariable("ZELKAVO_BINARY_DIR") + QStringLiteral("/tools/zelkavo-admin");
    // Prints the expected path on failure, so an unbuilt or misplaced tool is named in the log.
    QVERIFY2(QFileInfo(m_tool).isExecutable(), qPrintable(m_tool));
    m_templates = qEnvironmentVariable("ZELKAVO_TEMPLATES");
    QVERIFY(QFileInfo::exists(m_templates + QStringLiteral("/Jurnal.frx")));
    // A five-act journal, made once, that the shared-journal slot copies and the admin rows read
    // as %DB%.
    m_demo = path(QStringLiteral("demo.mdb"));
    const ProgramRun demo = admin(
        { QStringLiteral("db"), QStringLiteral("demo"), m_demo, QStringLiteral("--acts"), QStringLiteral("5") });
    QVERIFY2(demo.exitCode == 0, qPrintable(demo.err));
}

void TestFileRights::newJournalAndItsLogsAreTheOwners()
{
    // The program's first start makes its journal through the same call.
    const QString journal = path(QStringLiteral("first/actsDB.mdb"));
    // The journal's folder does not exist yet; the test makes it, so NewJournal::create is never
    // asked to make folders.
    QVERIFY(QDir().mkpath(QFileInfo(journal).absolutePath()));
    NewJournal::create(journal);
    // This is checked before any open, so these rights come from creation alone.
    QCOMPARE(octal(modeOf(journal)), QStringLiteral("0600"));

    Database db(QStringLiteral("rights-new"));
    QVERIFY2(db.open(journal), qPrintable(db.lastError()));
    // A write makes the engine create the -wal and -shm logs beside the journal; an open with no
    // write is not relied on to do so.
    db.exec(QStringLiteral("UPDATE Setup SET ActNumber = ActNumber + 1"));
    // Checking that the log exists first means a missing log fails here plainly, not as a puzzling
    // mode of -1.
    QVERIFY(QFileInfo::exists(journal + QStringLiteral("-wal")));
    QCOMPARE(octal(modeOf(journal + QStringLiteral("-wal"))), QStringLiteral("0600"));
    QCOMPARE(octal(modeOf(journal + QStringLiteral("-shm"))), QStringLiteral("0600"));
    db.close();
    // Closing may fold the log back into the journal; the journal must still be the owner's
    // afterwards.
    QCOMPARE(octal(modeOf(journal)), QStringLiteral("0600"));
}

void TestFileRights::sharedJournalKeepsItsGroupRights()
{
    const QString journal = path(QStringLiteral("shared.mdb"));
    QVERIFY(QFile::copy(m_demo, journal));
    QVERIFY(::chmod(QFile::encodeName(journal).constData(), 0660) == 0);
    // No log is there yet, so the logs checked below are made by this open and not copied from the
    // demonstration journal.
    QVERIFY(!QFileInfo::exists(journal + QStringLiteral("-wal")));

    Database db(QStringLiteral("rights-shared"));
    QVERIFY2(db.open(journal), qPrintable(db.lastError()));
    db.exec(QStringLiteral("UPDATE Setup SET ActNumber = ActNumber + 1"));
    // Every workstation of the group writes through these logs: they have the journal's rights.
    QCOMPARE(octal(modeOf(journal + QStringLiteral("-wal"))), QStringLiteral("0660"));
    QCOMPARE(octal(modeOf(journal + QStringLiteral("-shm"))), QStringLiteral("0660"));
    // Opening and writing must not narrow the journal's own group rights either.
    QCOMPARE(octal(modeOf(journal)), QStringLiteral("0660"));
    db.close();
    QCOMPARE(octal(modeOf(journal)), QStringLiteral("0660"));
}

void TestFileRights::draftsAreTheOwners()
{
    // Neither data nor data/Zelkavo exists yet, so ActDraftStore has to make both folders, and the
    // checks below require each of them to be 0700.
    const QString folder = path(QStringLiteral("data/Zelkavo"));
    const QString file = folder + QStringLiteral("/actDrafts.sqlite");
    {
        // The inner block destroys the store before the last checks, so the file's rights are also
        // checked after the store lets go of it.
        ActDraftStore store(file);
        ActDraft draft;
        draft.id = QStringLiteral("d1");
        draft.fields.insert(QStringLiteral("FIO"), QStringLiteral("Иванов Иван Иванович"));
        // Saving one draft with a single field is enough to create the file and its -wal log.
        store.save(draft);
        QCOMPARE(octal(modeOf(file)), QStringLiteral("0600"));
        QCOMPARE(octal(modeOf(file + QStringLiteral("-wal"))), QStringLiteral("0600"));
    }
    QCOMPARE(octal(modeOf(file)), QStringLiteral("0600"));
    QCOMPARE(octal(modeOf(folder)), QStringLiteral("0700"));
    QCOMPARE(octal(modeOf(path(QStringLiteral("data")))), QStringLiteral("0700"));
}

void TestFileRights::settingsFileIsTheOwners()
{
    TestEnvironment::clearSettings();
    // This is the native settings file for organisation "kovrel" and application "Zelkavo". It is
    // removed so that SettingsStore has to create it afresh under the 022 umask.
    const QString file
        = QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("kovrel"), QStringLiteral("Zelkavo"))
              .fileName();
    QFile::remove(file);
    QVERIFY(!QFileInfo::exists(file));

    SettingsStore store;
    store.setHistoryValues(QStringLiteral("FIO"), { { 0, QStringLiteral("Иванов Иван Иванович") } });
    QVERIFY(QFileInfo::exists(file));
    QCOMPARE(octal(modeOf(file)), QStringLiteral("0600"));
    // Rewritten, it stays so.
    store.setExportPath(path(QStringLiteral("exports")));
    store.setHistoryValues(QStringLiteral("FIO"), { { 0, QStringLiteral("Петров Пётр Петрович") } });
    QCOMPARE(octal(modeOf(file)), QStringLiteral("0600"));
    // Reading back the second name proves the rewrite reached this file, so the rights check above
    // covers a rewritten file and not a stale one.
    QCOMPARE(store.historyValues(QStringLiteral("FIO")).value(0), QStringLiteral("Петров Пётр Петрович"));
}

void TestFileRights::everyFileTheAdminMakesIsTheOwners_data()
{
    // %OUT% stands for the file written, %DB% for the demonstration journal, %ACT% and %JOURNAL% for the
    // templates. An empty file name: the command names what it makes itself (a backup).
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("output");

    const QStringList actReport{ QStringLiteral("report"),     QStringLiteral("act"),   QStringLiteral("--db"),
                                 QStringLiteral("%DB%"),       QStringLiteral("--id"),  QStringLiteral("1"),
                                 QStringLiteral("--template"), QStringLiteral("%ACT%"), QStringLiteral("--out"),
                                 QStringLiteral("%OUT%") };
    const QStringList journalReport{ QStringLiteral("report"),     QStringLiteral("journal"),
                                     QStringLiteral("--db"),       QStringLiteral("%DB%"),
                                     QStringLiteral("--template"), QStringLiteral("%JOURNAL%"),
                                     QStringLiteral("--out"),      QStringLiteral("%OUT%") };
    // This makes three rows, "act as pdf", "act as rtf" and "act as html", sharing one argument
    // list.
    for (const QString& suffix : { QStringLiteral("pdf"), QStringLiteral("rtf"), QStringLiteral("html") })
        QTest::addRow("act as %s", qPrintable(suffix)) << actReport << QStringLiteral("Акт.") + suffix;
    QTest::newRow("journal as xls") << journalReport << QStringLiteral("Журнал.xls");
    QTest::newRow("db init") << QStringList{ QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("%OUT%") }
                             << QStringLiteral("actsDB.mdb");
    QTest::newRow("db demo") << QStringList{ QStringLiteral("db"), QStringLiteral("demo"), QStringLiteral("%OUT%"),
                                             QStringLiteral("--acts"), QStringLiteral("3") }
                             << QStringLiteral("demo.mdb");
    QTest::newRow("db copy") << QStringList{ QStringLiteral("db"), QStringLiteral("copy"), QStringLiteral("%DB%"),
                                             QStringLiteral("%OUT%") }
                             << QStringLiteral("copy.mdb");
    // The backup row alone uses %FOLDER% and has no file name. The test does not make its folder,
    // so the command must make it.
    QTest::newRow("db backup") << QStringList{ QStringLiteral("db"), QStringLiteral("backup"), QStringLiteral("%DB%"),
                                               QStringLiteral("%FOLDER%") }
                               << QString();
}

void TestFileRights::everyFileTheAdminMakesIsTheOwners()
{
    QFETCH(QStringList, args);
    QFETCH(QString, output);
    // Each row writes into a folder of its own, which the command may have to make.
    const QString folder = path(QStringLiteral("out/") + QString::fromUtf8(QTest::currentDataTag()));
    const QString target = folder + QLatin1Char('/') + output;
    // The folder is made beforehand only for named outputs; for the backup row, making it is left
    // to the command.
    if (!output.isEmpty())
        QVERIFY(QDir().mkpath(folder));
    // Placeholders are replaced in every argument, and arguments without one are left as they are.
    // For example, in "db init" %OUT% becomes the row's folder followed by /actsDB.mdb.
    for (QString& a : args) {
        a.replace(QStringLiteral("%OUT%"), target);
        a.replace(QStringLiteral("%FOLDER%"), folder);
        a.replace(QStringLiteral("%DB%"), m_demo);
        a.replace(QStringLiteral("%ACT%"), m_templates + QStringLiteral("/Акт.fr3"));
        a.replace(QStringLiteral("%JOURNAL%"), m_templates + QStringLiteral("/Jurnal.frx"));
    }
    const ProgramRun r = admin(args);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    // Hidden files are listed too, so a leftover temporary file or a -wal or -shm log beside the
    // output makes the count differ from one.
    const QStringList made = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QCOMPARE(made.size(), 1);
    // For the backup row the name is whatever the command chose, so only the count and the rights
    // are checked.
    if (!output.isEmpty())
        QCOMPARE(made.first(), output);
    QCOMPARE(octal(modeOf(QDir(folder).filePath(made.first()))), QStringLiteral("0600"));
}

QTEST_GUILESS_MAIN(TestFileRights)
#include "tst_filerights.moc"
