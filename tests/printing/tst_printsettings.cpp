// The print settings of the settings row and the rules around them, without windows.
#include "Doubles.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "db/Database.h"
#include "platform/Folders.h"
#include "platform/Printers.h"
#include "printing/ActTemplates.h"
#include "printing/PrintSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <QTemporaryDir>
#include <QTest>

using namespace Printing;

// Qt Test fixture whose global data rows come from TestDb::addEngines, so every test function and
// every row of it runs once per engine; only readFromTheSettingsRow opens a database, and the
// other tests work on strings or on temporary folders.
class TestPrintSettings : public QObject
{
    Q_OBJECT

private slots:
    // The settings are read from an SQLite file and from the PostgreSQL server alike.
    void initTestCase_data() { TestDb::addEngines(); }
    void initTestCase() { TestEnvironment::setUp(); }
    // Qt calls init before each row of each test function, so the engine is fetched again for
    // every row rather than once per run.
    void init() { TestDb::fetchGlobalEngine(); }

    // The rows fix the naming rule: only an extension after the last dot of the last path part is
    // replaced by .fr3, otherwise .fr3 is appended, and both '/' and '\' end a path part; for
    // example "Акт.2024.doc" keeps "Акт.2024" and becomes "Акт.2024.fr3", while "формы.old/Акт"
    // gets ".fr3" appended.
    void templateFileName_data()
    {
        QTest::addColumn<QString>("reportName");
        QTest::addColumn<QString>("file");
        QTest::newRow("no extension") << QStringLiteral("Акт1") << QStringLiteral("Акт1.fr3");
        QTest::newRow("own extension") << QStringLiteral("Акт1.fr3") << QStringLiteral("Акт1.fr3");
        QTest::newRow("other extension") << QStringLiteral("Акт1.frx") << QStringLiteral("Акт1.fr3");
        QTest::newRow("last dot only") << QStringLiteral("Акт.2024.doc") << QStringLiteral("Акт.2024.fr3");
        QTest::newRow("dot in a folder") << QStringLiteral("формы.old/Акт") << QStringLiteral("формы.old/Акт.fr3");
        QTest::newRow("dot in a Windows folder")
            << QStringLiteral("формы.old\\Акт") << QStringLiteral("формы.old\\Акт.fr3");
        // A null name is not rejected: it yields the bare ".fr3", a file name with no stem.
        QTest::newRow("empty") << QString() << QStringLiteral(".fr3");
    }
    void templateFileName()
    {
        QFETCH(QString, reportName);
        QFETCH(QString, file);
        QCOMPARE(PrintSettings::templateFileName(reportName), file);
    }

    // The rows fix a ranking for one folder: the exact file name from templateFileName wins, then
    // a single file whose stem has the name's own case, then a single case-insensitive match; two
    // candidates of equal rank give no match.
    void actTemplates_data()
    {
        QTest::addColumn<QStringList>("files"); // in the program's folder
        QTest::addColumn<QString>("reportName");
        QTest::addColumn<QString>("found"); // empty: none is taken, the name as stored is tried
        // Builds the list from UTF-8 literals so the Cyrillic names arrive intact.
        const auto files = [](std::initializer_list<const char*> names) {
            QStringList list;
            for (const char* n : names)
                list << QString::fromUtf8(n);
            return list;
        };
        QTest::newRow("exact") << files({ "Акт.fr3" }) << QStringLiteral("Акт") << QStringLiteral("Акт.fr3");
        QTest::newRow("upper-case extension")
            << files({ "Ещё.FR3" }) << QStringLiteral("Ещё") << QStringLiteral("Ещё.FR3");
        QTest::newRow("stored with its extension")
            << files({ "Ещё.FR3" }) << QStringLiteral("Ещё.fr3") << QStringLiteral("Ещё.FR3");
        QTest::newRow("the name in another case")
            << files({ "ЕЩЁ.Fr3" }) << QStringLiteral("Ещё") << QStringLiteral("ЕЩЁ.Fr3");
        QTest::newRow("exact before any other case")
            << files({ "АКТ.fr3", "Акт.FR3", "Акт.fr3" }) << QStringLiteral("Акт") << QStringLiteral("Акт.fr3");
        QTest::newRow("the name's own case before another")
            << files({ "АКТ.fr3", "Акт.FR3" }) << QStringLiteral("Акт") << QStringLiteral("Акт.FR3");
        // Both files have the stem's own case and differ only in the extension's case, so neither
        // ranks higher and none is taken.
        QTest::newRow("two extensions, neither exact")
            << files({ "Акт.FR3", "Акт.Fr3" }) << QStringLiteral("Акт") << QString();
        QTest::newRow("two names, neither exact")
            << files({ "АКТ.fr3", "акт.fr3" }) << QStringLiteral("Акт") << QString();
        // Neither ".frx" nor ".fr3.bak" ends in .fr3 in any case, so nothing is listed and the
        // lookup falls back to "Акт.fr3", a file that does not exist here.
        QTest::newRow("another extension") << files({ "Акт.frx", "Акт.fr3.bak" }) << QStringLiteral("Акт") << QString();
    }
    // One lookup for the settings window's list and every loader, on a file system that tells cases apart.
    void actTemplates()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, reportName);
        QFETCH(QString, found);
        QTemporaryDir program;
        QVERIFY(program.isValid());
        const QDir dir(program.path());
        // The files are created empty, because only their names matter to the listing and the
        // lookup.
        for (const QString& name : std::as_const(files)) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // A dot-file and a folder that both end in .FR3 are added to every row; since the expected
        // list below leaves them out, actTemplateNames must skip hidden files and directories.
        QFile hidden(dir.filePath(QStringLiteral(".Скрытый.FR3")));
        QVERIFY(hidden.open(QIODevice::WriteOnly));
        QVERIFY(dir.mkdir(QStringLiteral("Папка.FR3")));
        // On a case-folding file system a file made as "Акт.fr3" also answers to "АКТ.FR3", so the
        // existence check disagrees with the row's own list and the row is skipped instead of
        // failing.
        if (QFileInfo::exists(dir.filePath(QStringLiteral("АКТ.FR3"))) != files.contains(QStringLiteral("АКТ.FR3")))
            QSKIP("the temporary folder does not tell letter cases apart");

        // The names within one folder come in the file system's order, so both sides are sorted
        // before comparing.
        QStringList names = actTemplateNames({ program.path() });
        names.sort();
        QStringList expected;
        // Expected names are the created files ending in .fr3 in any case, minus the
        // four-character extension, e.g. "Ещё.FR3" gives "Ещё".
        for (const QString& name : std::as_const(files)) {
            if (name.endsWith(QStringLiteral(".fr3"), Qt::CaseInsensitive))
                expected << name.chopped(4);
        }
        expected.sort();
        QCOMPARE(names, expected);
        const QString path = findActTemplate({ program.path() }, reportName);
        // An empty "found" means the lookup returns the stored name turned into a file name in the
        // folder, e.g. "Акт" gives "<folder>/Акт.fr3" whether or not it exists.
        QCOMPARE(path, dir.filePath(found.isEmpty() ? PrintSettings::templateFileName(reportName) : found));
    }

    // Files as "folder/name" over the four folders the program reads act templates from, in its order.
    void actTemplatesOverFolders_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("names"); // listed, in this order
        QTest::addColumn<bool>("oneFolder"); // the names come from one folder, in the file system's order: sorted
        QTest::addColumn<QString>("reportName");
        QTest::addColumn<QString>("found"); // "folder/file"
        const auto L = [](std::initializer_list<const char*> items) {
            QStringList list;
            for (const char* n : items)
                list << QString::fromUtf8(n);
            return list;
        };
        // The rows fix the folder order user, machine, program, share: the first folder holding
        // any case-insensitive match wins, and inside it the one-folder ranking applies.
        QTest::newRow("shipped only") << L({ "share/Акт.fr3" }) << L({ "Акт" }) << false << QStringLiteral("Акт")
                                      << QStringLiteral("share/Акт.fr3");
        QTest::newRow("beside the program before the installed folder")
            << L({ "program/Акт.fr3", "share/Акт.fr3" }) << L({ "Акт" }) << false << QStringLiteral("Акт")
            << QStringLiteral("program/Акт.fr3");
        QTest::newRow("the clinic's own replaces the shipped one")
            << L({ "user/Акт.fr3", "program/Акт.fr3", "share/Акт.fr3" }) << L({ "Акт" }) << false
            << QStringLiteral("Акт") << QStringLiteral("user/Акт.fr3");
        QTest::newRow("per-user before machine-wide")
            << L({ "machine/Акт.fr3", "user/Акт.fr3", "share/Акт.fr3" }) << L({ "Акт" }) << false
            << QStringLiteral("Акт") << QStringLiteral("user/Акт.fr3");
        QTest::newRow("machine-wide before shipped")
            << L({ "machine/Акт.fr3", "share/Акт.fr3" }) << L({ "Акт" }) << false << QStringLiteral("Акт")
            << QStringLiteral("machine/Акт.fr3");
        QTest::newRow("own forms listed with the shipped ones")
            << L({ "user/Справка.fr3", "machine/Акт 2.fr3", "share/Акт.fr3" }) << L({ "Справка", "Акт 2", "Акт" })
            << false << QStringLiteral("Акт 2") << QStringLiteral("machine/Акт 2.fr3");
        // Names that differ only in case are one form across folders, so only the earlier folder's
        // "АКТ" is listed and found.
        QTest::newRow("a name in another case is the same form")
            << L({ "user/АКТ.FR3", "share/Акт.fr3" }) << L({ "АКТ" }) << false << QStringLiteral("Акт")
            << QStringLiteral("user/АКТ.FR3");
        // The earlier folder wins even though the later folder holds the exact name "Акт.fr3".
        QTest::newRow("an exact name in a later folder does not beat an earlier one")
            << L({ "user/акт.fr3", "program/Акт.fr3" }) << L({ "акт" }) << false << QStringLiteral("Акт")
            << QStringLiteral("user/акт.fr3");
        // With no match anywhere the fallback path lies in the first folder, here user.
        QTest::newRow("found in none: the name in the first folder")
            << L({ "share/Акт.fr3" }) << L({ "Акт" }) << false << QStringLiteral("Справка")
            << QStringLiteral("user/Справка.fr3");
        // The machine folder holds two equal-rank matches, so the lookup falls back to that
        // folder's "Акт.fr3" rather than share's existing exact file; the listing keeps both
        // machine names and drops share's "Акт".
        QTest::newRow("two of the name in a folder: that folder's exact name")
            << L({ "machine/АКТ.fr3", "machine/акт.fr3", "share/Акт.fr3" }) << L({ "АКТ", "акт" }) << true
            << QStringLiteral("Акт") << QStringLiteral("machine/Акт.fr3");
    }
    void actTemplatesOverFolders()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, names);
        QFETCH(bool, oneFolder);
        QFETCH(QString, reportName);
        QFETCH(QString, found);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QDir dir(root.path());
        Folders folders;
        // Each folder is a path under the temporary root; none exists until a row's file is
        // created in it.
        folders.userDataFolder = dir.filePath(QStringLiteral("data-home"));
        folders.machineDataFolder = dir.filePath(QStringLiteral("data-dirs"));
        folders.programFolder = dir.filePath(QStringLiteral("bin"));
        folders.sharedDataFolder = dir.filePath(QStringLiteral("share/zelkavo"));
        // User and machine folders are expected with a fixed subfolder appended, while the program
        // and shared folders are used as they are.
        const QMap<QString, QString> place{
            { QStringLiteral("user"), folders.userDataFolder + QStringLiteral("/Zelkavo") },
            { QStringLiteral("machine"), folders.machineDataFolder + QStringLiteral("/Zelkavo") },
            { QStringLiteral("program"), folders.programFolder },
            { QStringLiteral("share"), folders.sharedDataFolder }
        };
        // Splits "folder/file" at the first slash, e.g. "machine/Акт 2.fr3" becomes the machine
        // place joined with "Акт 2.fr3".
        const auto pathOf = [&](const QString& file) {
            const int slash = file.indexOf(QLatin1Char('/'));
            return QDir(place.value(file.left(slash))).filePath(file.mid(slash + 1));
        };
        for (const QString& file : std::as_const(files)) {
            // The parent folder is made first, because opening a file for writing does not create
            // missing folders.
            QVERIFY(QDir().mkpath(QFileInfo(pathOf(file)).path()));
            QFile f(pathOf(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Rows here may create upper-case names, so case folding is tested with a separate probe
        // file at the root: if "ПРОБА" answers, the file system ignores case.
        QFile probe(dir.filePath(QStringLiteral("Проба")));
        QVERIFY(probe.open(QIODevice::WriteOnly));
        if (QFileInfo::exists(dir.filePath(QStringLiteral("ПРОБА"))))
            QSKIP("the temporary folder does not tell letter cases apart");

        // Pins the search order the lookups below depend on.
        QCOMPARE(folders.actTemplateFolders(),
                 QStringList({ place.value(QStringLiteral("user")), place.value(QStringLiteral("machine")),
                               place.value(QStringLiteral("program")), place.value(QStringLiteral("share")) }));
        QStringList listed = actTemplateNames(folders.actTemplateFolders());
        // Only names from a single folder are sorted; across folders the listing order itself is
        // checked, following folder order.
        if (oneFolder)
            listed.sort();
        QCOMPARE(listed, names);
        QCOMPARE(findActTemplate(folders.actTemplateFolders(), reportName), pathOf(found));
    }

    // Jurnal.frx and logo.jpg beside the executable first, then in the installed data folder.
    void shippedFiles_data()
    {
        QTest::addColumn<bool>("beside");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("found"); // "program" or "share"
        QTest::newRow("both") << true << true << QStringLiteral("program");
        QTest::newRow("installed only") << false << true << QStringLiteral("share");
        QTest::newRow("beside only") << true << false << QStringLiteral("program");
        // With the file in neither folder the lookup still returns the path beside the executable.
        QTest::newRow("none: the path beside the executable") << false << false << QStringLiteral("program");
    }
    void shippedFiles()
    {
        QFETCH(bool, beside);
        QFETCH(bool, installed);
        QFETCH(QString, found);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        Folders folders;
        folders.programFolder = QDir(root.path()).filePath(QStringLiteral("bin"));
        folders.sharedDataFolder = QDir(root.path()).filePath(QStringLiteral("share/zelkavo"));
        // The user folder gets its own Jurnal.frx so the test shows shippedFile never looks there.
        folders.userDataFolder = QDir(root.path()).filePath(QStringLiteral("home"));
        for (const QString& folder :
             { folders.programFolder, folders.sharedDataFolder, folders.userDataFolder + QStringLiteral("/Zelkavo") })
            QVERIFY(QDir().mkpath(folder));
        // A clinic's own Jurnal.frx is not looked for: only act templates are the clinic's to replace.
        QFile own(folders.userDataFolder + QStringLiteral("/Zelkavo/Jurnal.frx"));
        QVERIFY(own.open(QIODevice::WriteOnly));
        // The QFile is built for both folders but opened only when the row asks for the file, so
        // an unopened one leaves nothing on disk.
        for (const auto& [make, folder] :
             { std::pair{ beside, folders.programFolder }, std::pair{ installed, folders.sharedDataFolder } }) {
            QFile f(QDir(folder).filePath(QStringLiteral("Jurnal.frx")));
            if (make)
                QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(folders.shippedFileFolders(), QStringList({ folders.programFolder, folders.sharedDataFolder }));
        const QString folder = found == QLatin1String("share") ? folders.sharedDataFolder : folders.programFolder;
        // Folders::join builds the expected path, so the comparison does not depend on how
        // separators are written.
        QCOMPARE(folders.shippedFile(QStringLiteral("Jurnal.frx")),
                 Folders::join(folder, QStringLiteral("Jurnal.frx")));
    }

    // The rows fix the rule: an index inside the list picks that name; otherwise the default if it
    // is listed, else the first name; an empty list gives an empty name whatever the default.
    void printerAt_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("defaultName");
        QTest::addColumn<QString>("printer");
        const QStringList three{ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") };
        QTest::newRow("first") << 0 << three << QStringLiteral("B") << QStringLiteral("A");
        QTest::newRow("last") << 2 << three << QStringLiteral("B") << QStringLiteral("C");
        QTest::newRow("equal to the count") << 3 << three << QStringLiteral("B") << QStringLiteral("B");
        QTest::newRow("far beyond") << 40 << three << QStringLiteral("C") << QStringLiteral("C");
        QTest::newRow("negative") << -1 << three << QStringLiteral("B") << QStringLiteral("B");
        // Index 5 is out of range and "X" is not among the names, so the first printer, "A", is
        // taken.
        QTest::newRow("default not listed") << 5 << three << QStringLiteral("X") << QStringLiteral("A");
        QTest::newRow("no default") << -1 << three << QString() << QStringLiteral("A");
        QTest::newRow("no printer") << 0 << QStringList() << QString() << QString();
        QTest::newRow("no printer, out of range") << -1 << QStringList() << QStringLiteral("B") << QString();
    }
    void printerAt()
    {
        QFETCH(int, index);
        QFETCH(QStringList, names);
        QFETCH(QString, defaultName);
        QFETCH(QString, printer);
        QCOMPARE(PrintSettings::printerAt(index, names, defaultName), printer);
    }

    // The rows fix a case-insensitive substring test checked in the order pdf, word, html, so
    // "Word в Pdf" gives 1; any other caption, empty included, gives 0.
    void exportTagOfCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("tag");
        QTest::newRow("pdf") << QStringLiteral("Документ PDF") << 1;
        QTest::newRow("word") << QStringLiteral("Документ Word (табличный)") << 2;
        QTest::newRow("html") << QStringLiteral("Документ HTML (табличный)") << 3;
        QTest::newRow("any case") << QStringLiteral("в pdf") << 1;
        QTest::newRow("pdf before word") << QStringLiteral("Word в Pdf") << 1;
        QTest::newRow("excel") << QStringLiteral("Таблица Excel") << 0;
        QTest::newRow("empty") << QString() << 0;
    }
    void exportTagOfCaption()
    {
        QFETCH(QString, caption);
        QFETCH(int, tag);
        QCOMPARE(Printing::exportTagOfCaption(caption), tag);
    }

    // The rows show the stored printer index resolved as in printerAt against the listed printers,
    // and any non-zero AfterExport meaning the file is opened after export.
    void readFromTheSettingsRow_data()
    {
        QTest::addColumn<int>("printerIndex");
        QTest::addColumn<int>("afterExport");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<bool>("openAfterExport");
        QTest::newRow("second printer, show folder") << 1 << 0 << QStringLiteral("Kyocera") << false;
        // Index 3 equals the count of three printers, so the default "PDF" is taken.
        QTest::newRow("out of range, open file") << 3 << 1 << QStringLiteral("PDF") << true;
        QTest::newRow("any non-zero opens") << 0 << 7 << QStringLiteral("HP") << true;
    }
    void readFromTheSettingsRow()
    {
        QFETCH(int, printerIndex);
        QFETCH(int, afterExport);
        QFETCH(QString, printer);
        QFETCH(bool, openAfterExport);

        // Each row starts from a freshly created database on the current engine, so one row's
        // update cannot leak into the next.
        TestDb::Fresh fresh;
        QVERIFY(fresh.create());
        Database db(QStringLiteral("print-settings"));
        QVERIFY(fresh.open(db));
        // The update has no WHERE and so sets every Setup row; the quotes and guillemets check
        // that values pass through bound parameters unchanged.
        db.exec(QStringLiteral("UPDATE Setup SET Name=?, Address=?, License=?, ReportName=?, Copies=?, PrintProperty=?,"
                               " PrinterIndex=?, AfterExport=?"),
                { QStringLiteral("ГБУЗ «ОНД»"), QStringLiteral("г. Энск"), QStringLiteral("ЛО-1 от 'вчера'"),
                  QStringLiteral("Акт2.frx"), 3, 1, printerIndex, afterExport });

        // Three listed printers with "PDF" as the default, the list against which PrinterIndex is
        // resolved.
        const ListedPrinters printers({ QStringLiteral("HP"), QStringLiteral("Kyocera"), QStringLiteral("PDF") },
                                      QStringLiteral("PDF"));
        const PrintSettings s = PrintSettings::read(db, printers);
        QCOMPARE(s.name, QStringLiteral("ГБУЗ «ОНД»"));
        QCOMPARE(s.address, QStringLiteral("г. Энск"));
        QCOMPARE(s.license, QStringLiteral("ЛО-1 от 'вчера'"));
        // The stored "Акт2.frx" comes back through the templateFileName rule as "Акт2.fr3".
        QCOMPARE(s.templateFile, QStringLiteral("Акт2.fr3"));
        QCOMPARE(s.copies, 3);
        // A stored PrintProperty of 1 reads back as showing the print dialog.
        QVERIFY(s.showPrintDialog);
        QCOMPARE(s.printerName, printer);
        QCOMPARE(s.openAfterExport, openAfterExport);
        db.close();
    }
};

// Runs the tests under a core application with no GUI, and the moc include is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_GUILESS_MAIN(TestPrintSettings)
#include "tst_printsettings.moc"
