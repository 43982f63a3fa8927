/*
 * Runs the built zelkavo-admin as a separate process against SQLite journals, made either by its
 * own "db demo" command or by TestEnvironment, and checks what its report commands write. The
 * outputs are read back with outside readers: pdftotext, pdfinfo and pdffonts for PDF, and
 * ExportReaders for HTML, RTF and XLS. Expected values are read straight from the journal with
 * Database and Query. They are then searched for, in order, in the extracted text through
 * missingInOrder, after words() has evened out the whitespace. init() gives every test a new
 * temporary folder, so no output file outlives its test. The "report check" tests compare the
 * tool's standard output against expected fragments in the same ordered way.
 */
#include "ExportReaders.h"
#include "support/ProgramRun.h"
#include "support/TestDatabase.h"
#include "support/TestEnvironment.h"

#include "db/Database.h"
#include "db/Query.h"
#include "db/ServerConnection.h"
#include "reports/expression/Expression.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Run = ProgramRun;

// Where each of texts first appears in text after the previous one; -1 for the first missing.
int missingInOrder(const QString& text, const QStringList& texts)
{
    // from moves past the end of each match, so every text must start after the previous one ends.
    // For example, {"ab","b"} in "abb" finds "ab" at 0, sets from to 2, then finds "b" at 2 and
    // returns -1; in "ab" the search for "b" from 2 fails and returns 1.
    qsizetype from = 0;
    for (int i = 0; i < texts.size(); ++i) {
        const qsizetype at = text.indexOf(texts.at(i), from);
        // The index of the first text not found, not its position, so callers can print it with
        // texts.value(i).
        if (at < 0)
            return i;
        from = at + texts.at(i).size();
    }
    // Every text was found in order; an empty list also ends here.
    return -1;
}

// pdftotext -layout breaks lines and pads them with blanks: compare texts as runs of words.
QString words(const QString& text)
{
    // simplified() trims the ends and turns every run of blanks and line breaks into one space.
    // Values wrapped across lines in pdftotext output then match the same value from the database,
    // provided that value goes through words() too.
    return text.simplified();
}

// Finding columns of Acts. Used to read an act for comparison and to fill every one of them in
// longFindingsArePrintedWhole, where the position in this list numbers each finding's last word.
const QStringList FindingColumns = {
    QStringLiteral("Patient"),
    QStringLiteral("Birthday"),
    QStringLiteral("HomeAddress"),
    QStringLiteral("FromInfo"),
    QStringLiteral("Reason"),
    QStringLiteral("Place"),
    QStringLiteral("DoctorName"),
    QStringLiteral("DoctorInfo"),
    QStringLiteral("Appearance"),
    QStringLiteral("Claim"),
    QStringLiteral("Mental"),
    QStringLiteral("Schulte"),
    QStringLiteral("VegetativeReaction"),
    QStringLiteral("Pupils"),
    QStringLiteral("LightReaction"),
    QStringLiteral("Sclera"),
    QStringLiteral("Nystagm"),
    QStringLiteral("Motion"),
    QStringLiteral("Speech"),
    QStringLiteral("Step"),
    QStringLiteral("Stability"),
    QStringLiteral("Accuracy"),
    QStringLiteral("Taschen"),
    QStringLiteral("Nerves"),
    QStringLiteral("LastDrink"),
    QStringLiteral("FirstResult"),
    QStringLiteral("SecondResult"),
    QStringLiteral("BioTime"),
    QStringLiteral("BioResult"),
    QStringLiteral("OtherResult"),
    QStringLiteral("Result"),
};

} // namespace

// zelkavo-admin's report commands run as real processes on real SQLite files, read back with poppler.
class TestAdminReport : public QObject
{
    Q_OBJECT

private slots:
    // Any failed check here stops the whole run, since every test needs the tool and the
    // templates.
    void initTestCase();
    // Runs before every test, giving each one its own empty folder.
    void init();

    void demoActPrintsEveryItemInOrder();
    void longFindingsArePrintedWhole();
    void actErrors_data();
    void actErrors();
    void actAsRtfAndHtml();
    void actByNumberFromAFileOrAServer_data();
    void actByNumberFromAFileOrAServer();
    void actTemplateWhateverItsLetterCase();
    void journalInEveryFormat();
    void journalOfAPeriod();
    void journalErrors_data();
    void journalErrors();
    void checkShippedTemplates_data();
    void checkShippedTemplates();
    void checkRefusesBrokenFiles_data();
    void checkRefusesBrokenFiles();
    void checkNamesWhatTheJournalLacksAndWhatIsNotDrawn();
    void checkNamesExpressionsTooDeep();

private:
    // Runs the tool under test and returns its exit code and both outputs as text.
    Run admin(const QStringList& args) { return runProgram(m_tool, args); }
    // A path inside the current test's folder; it needs init() to have run first.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Text of a PDF laid out as on the page, or empty if pdftotext fails, so later searches fail
    // rather than pass by accident.
    QString pdfText(const QString& pdf);

    // Path of the built tool, taken from the build folder's environment variable.
    QString m_tool;
    // Folder of the shipped templates; checked to hold Jurnal.frx.
    QString m_templates;
    // Held by pointer so that init() can swap in a new folder; the old QTemporaryDir is destroyed,
    // and with it its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestAdminReport::initTestCase()
{
    // Called before the tool path is read, as the rest of the tests expect it done once for the
    // run.
    TestEnvironment::setUp();
    m_tool = qEnvironmentVariable("ZELKAVO_BINARY_DIR") + QStringLiteral("/tools/zelkavo-admin");
    QVERIFY2(QFileInfo(m_tool).isExecutable(), qPrintable(m_tool));
    m_templates = qEnvironmentVariable("ZELKAVO_TEMPLATES");
    // The journal template must be there: several tests build template paths from this folder.
    QVERIFY(QFileInfo::exists(m_templates + QStringLiteral("/Jurnal.frx")));
}

void TestAdminReport::init()
{
    // Assigning a new folder destroys the previous test's one.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestAdminReport::pdfText(const QString& pdf)
{
    // "-" sends the text to standard output; -layout keeps words in their printed positions.
    const Run r = runProgram(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
    return r.exitCode == 0 ? r.out : QString();
}

void TestAdminReport::demoActPrintsEveryItemInOrder()
{
    // A demo journal of 40 acts, enough for at least one finished act to be found below.
    const QString db = path(QStringLiteral("demo.mdb"));
    QCOMPARE(admin({ QStringLiteral("db"), QStringLiteral("demo"), db, QStringLiteral("--acts"), QStringLiteral("40") })
                 .exitCode,
             0);

    // The finished act with the most to say.
    qint64 id = 0;
    QString organisation;
    QMap<QString, QString> act;
    {
        Database database(QStringLiteral("demo-read"));
        QVERIFY(database.open(db));
        Query q(database);
        // Sorting by the summed lengths of six findings, longest first, picks the act that fills
        // the most space, so that more of the layout is exercised.
        q.setSql(
            QStringLiteral("SELECT * FROM Acts WHERE ResultVal>=0 ORDER BY length(Appearance)+length(Mental)+"
                           "length(VegetativeReaction)+length(Motion)+length(BioResult)+length(OtherResult) DESC"));
        q.open();
        // The demo must have made at least one act matching the filter, or there is nothing to
        // print.
        QVERIFY(!q.eof());
        id = q.asInteger(QStringLiteral("ID"));
        for (const QString& c : FindingColumns)
            act[c] = q.asString(c);
        // Number is not a finding column, so it is read on its own for the heading.
        act[QStringLiteral("Number")] = q.asString(QStringLiteral("Number"));
        Query s(database);
        s.setSql(QStringLiteral("SELECT Name FROM Setup"));
        s.open();
        // The organisation's name from Setup, expected at the top of the act.
        organisation = s.asString(QStringLiteral("Name"));
    }
    QVERIFY(!organisation.isEmpty());

    // The template the settings name, found beside the program as the program finds it.
    const QString pdf = path(QStringLiteral("act.pdf"));
    // No --template: the tool takes the template the settings name, and its output names the file
    // it used.
    const Run r = admin({ QStringLiteral("report"), QStringLiteral("act"), QStringLiteral("--db"), db,
                          QStringLiteral("--id"), QString::number(id), QStringLiteral("--out"), pdf });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QString::fromUtf8("Акт.fr3")), qPrintable(r.out));

    // The whole PDF as one line of words, so values wrapped over lines still match.
    const QString text = words(pdfText(pdf));
    // The heading comes first: organisation, title, then the act's number.
    QStringList expected{ organisation, QStringLiteral("АКТ"),
                          QStringLiteral("№ ") + act.value(QStringLiteral("Number")) };
    // The items expected in print order, a subset of FindingColumns; only these take part in the
    // order check.
    const QStringList items = { QStringLiteral("Patient"),
                                QStringLiteral("Birthday"),
                                QStringLiteral("HomeAddress"),
                                QStringLiteral("FromInfo"),
                                QStringLiteral("Reason"),
                                QStringLiteral("Place"),
                                QStringLiteral("DoctorName"),
                                QStringLiteral("Appearance"),
                                QStringLiteral("Claim"),
                                QStringLiteral("Mental"),
                                QStringLiteral("VegetativeReaction"),
                                QStringLiteral("Motion"),
                                QStringLiteral("Nerves"),
                                QStringLiteral("LastDrink"),
                                QStringLiteral("FirstResult"),
                                QStringLiteral("SecondResult"),
                                QStringLiteral("BioResult"),
                                QStringLiteral("OtherResult"),
                                QStringLiteral("Result") };
    // Empty values are left out: an empty string is always found and says nothing about order.
    for (const QString& column : items) {
        const QString value = words(act.value(column));
        if (!value.isEmpty())
            expected << value;
    }
    const int missing = missingInOrder(text, expected);
    QVERIFY2(missing < 0,
             qPrintable(QStringLiteral("not found in order: ") + expected.value(missing) + QLatin1Char('\n') + text));
    // Each numbered item label, from " 1. " to " 17. ", must appear with spaces on both sides, so
    // " 1. " is not satisfied by " 11. ".
    for (int item = 1; item <= 17; ++item)
        QVERIFY2(text.contains(QStringLiteral(" %1. ").arg(item)), qPrintable(QString::number(item)));

    // The PDF's title metadata must read as the act's number with the patient in brackets.
    const Run info = runProgram(QStringLiteral("pdfinfo"), { pdf });
    QVERIFY(info.out.contains(
        QStringLiteral("Акт %1 (%2)").arg(act.value(QStringLiteral("Number")), act.value(QStringLiteral("Patient")))));
    // Every font the act uses travels inside the file.
    const Run fonts = runProgram(QStringLiteral("pdffonts"), { pdf });
    QCOMPARE(fonts.exitCode, 0);
    // The first two lines of pdffonts output are the header and its rule, so they are dropped.
    const QStringList lines = fonts.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QVERIFY(!lines.isEmpty());
    for (const QString& line : lines) {
        const QStringList cols = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The embedded column is counted from the end, as font names and types such as "Type 1C"
        // can hold spaces; the fifth word from the end is "emb".
        QVERIFY2(cols.size() >= 5 && cols.at(cols.size() - 5) == QLatin1String("yes"), qPrintable(line));
    }
}

void TestAdminReport::longFindingsArePrintedWhole()
{
    const QString db = path(QStringLiteral("long.mdb"));
    // A new journal built by the test support, filled by hand below instead of by the demo.
    TestEnvironment::createDatabase(db);
    QStringList lastWords;
    {
        Database database(QStringLiteral("long-write"));
        QVERIFY(database.open(db));
        // An organisation name with guillemets and an apostrophe, checked later to come through
        // whole.
        database.exec(QStringLiteral("UPDATE Setup SET Name=?, Address=?, License=?"),
                      { QStringLiteral("ГБУЗ «Больница O'Нила»"), QStringLiteral("г. Энск"),
                        QStringLiteral("Л041-01 от 01.01.2020") });
        QStringList columns;
        QVariantList values;
        for (int i = 0; i < FindingColumns.size(); ++i) {
            // Each finding runs over several lines and ends in a word of its own.
            const QString last = QStringLiteral("конец%1").arg(i + 1, 2, 10, QLatin1Char('0'));
            lastWords << last;
            columns << FindingColumns.at(i);
            // The sentence is repeated 14 times, so each finding wraps over several printed lines
            // before its last word.
            values << QStringLiteral("подробно описанное наблюдение врача, ").repeated(14) + last;
        }
        // These fields are added after the findings so the act has a number, times and a result
        // like a finished one.
        columns << QStringLiteral("Number") << QStringLiteral("CreateDate") << QStringLiteral("EndTime")
                << QStringLiteral("ResultVal");
        values << 77 << QDateTime(QDate(2026, 3, 14), QTime(9, 5)) << QDateTime(QDate(2026, 3, 14), QTime(10, 40)) << 1;
        QStringList marks;
        // One placeholder per column, so columns and values line up by position.
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        database.exec(QStringLiteral("INSERT INTO Acts (%1) VALUES (%2)")
                          .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                      values);
    }
    const QString pdf = path(QStringLiteral("long.pdf"));
    // The report asks for ID 1, the row this insert is expected to get in the new journal; the
    // template is named explicitly.
    const Run r = admin({ QStringLiteral("report"), QStringLiteral("act"), QStringLiteral("--db"), db,
                          QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--template"),
                          m_templates + QString::fromUtf8("/Акт.fr3"), QStringLiteral("--out"), pdf });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QString text = words(pdfText(pdf));
    QVERIFY(text.contains(QStringLiteral("ГБУЗ «Больница O'Нила»")));
    // An act of March 2026: the second breath test by the rule in force since 1 September 2025.
    QVERIFY2(text.contains(QStringLiteral("13.2. Второе исследование через 15–25 минут")), qPrintable(text));
    // The first finding's end word must come before the last one's.
    QCOMPARE(missingInOrder(text, { lastWords.at(0), lastWords.last() }), -1);
    for (const QString& last : lastWords)
        QVERIFY2(text.contains(last), qPrintable(last));
    // Spread over the sheets with the page count at the foot of each.
    const Run info = runProgram(QStringLiteral("pdfinfo"), { pdf });
    // The pattern reads only the count's first digit, which must be 3 to 9.
    QVERIFY(info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+[3-9]"))));
    // The page footer shows "Лист 1 из " followed by the total.
    QVERIFY(text.contains(QStringLiteral("Лист 1 из ")));
}

void TestAdminReport::actErrors_data()
{
    // Each row's args go after --db and --out. Exit code 1 here is a failure while running and 2 a
    // bad command line, as the rows expect.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("no such act") << QStringList{ QStringLiteral("--id"), QStringLiteral("999") } << 1
                                 << QStringLiteral("no act with ID 999");
    QTest::newRow("missing template") << QStringList{ QStringLiteral("--id"), QStringLiteral("1"),
                                                      QStringLiteral("--template"), QStringLiteral("nowhere.fr3") }
                                      << 1 << QStringLiteral("cannot load the act template");
    // With no --id at all, the command line itself is refused.
    QTest::newRow("no id") << QStringList{} << 2 << QStringLiteral("missing --id");
    QTest::newRow("bad id") << QStringList{ QStringLiteral("--id"), QStringLiteral("x") } << 2
                            << QStringLiteral("--id takes a whole number");
}

void TestAdminReport::actErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // A journal of three acts, so ID 999 is surely absent.
    const QString db = path(QStringLiteral("small.mdb"));
    QCOMPARE(admin({ QStringLiteral("db"), QStringLiteral("demo"), db, QStringLiteral("--acts"), QStringLiteral("3") })
                 .exitCode,
             0);
    const QString pdf = path(QStringLiteral("out.pdf"));
    // The common part first, then each row's own arguments.
    const Run r = admin(QStringList{ QStringLiteral("report"), QStringLiteral("act"), QStringLiteral("--db"), db,
                                     QStringLiteral("--out"), pdf }
                        + args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // No error leaves an output file behind.
    QVERIFY(!QFileInfo::exists(pdf));
}

void TestAdminReport::actAsRtfAndHtml()
{
    const QString db = path(QStringLiteral("acts.mdb"));
    QCOMPARE(admin({ QStringLiteral("db"), QStringLiteral("demo"), db, QStringLiteral("--acts"), QStringLiteral("5") })
                 .exitCode,
             0);
    QString patient;
    QString organisation;
    {
        Database database(QStringLiteral("acts-read"));
        QVERIFY(database.open(db));
        Query q(database);
        // ID 1 exists in a five-act demo journal.
        q.setSql(QStringLiteral("SELECT Patient FROM Acts WHERE ID=1"));
        q.open();
        patient = q.asString(QStringLiteral("Patient"));
        Query s(database);
        s.setSql(QStringLiteral("SELECT Name FROM Setup"));
        s.open();
        organisation = s.asString(QStringLiteral("Name"));
    }
    QStringList texts;
    // The output suffix alone picks the format.
    for (const QString& suffix : { QStringLiteral("rtf"), QStringLiteral("html") }) {
        const QString out = path(QStringLiteral("act.") + suffix);
        const Run r = admin({ QStringLiteral("report"), QStringLiteral("act"), QStringLiteral("--db"), db,
                              QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--out"), out });
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(QFileInfo::exists(out));
    }
    QString error;
    // The error text is filled only if reading the HTML failed.
    texts << ExportReaders::htmlTexts(path(QStringLiteral("act.html")), &error).join(QLatin1Char(' '));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // RTF can only be read back through LibreOffice, so it is checked only where that is
    // installed.
    if (ExportReaders::hasLibreOffice())
        texts << ExportReaders::textsByLibreOffice({ path(QStringLiteral("act.rtf")) }).value(0);
    for (const QString& text : texts)
        QCOMPARE(missingInOrder(words(text), { organisation, QStringLiteral("АКТ"), patient }), -1);

    // An act is no table.
    const Run xls
        = admin({ QStringLiteral("report"), QStringLiteral("act"), QStringLiteral("--db"), db, QStringLiteral("--id"),
                  QStringLiteral("1"), QStringLiteral("--out"), path(QStringLiteral("act.xls")) });
    // Acts are written only as PDF, RTF or HTML; .xls is refused with exit code 1.
    QCOMPARE(xls.exitCode, 1);
    QVERIFY2(xls.err.contains(QStringLiteral(".pdf, .rtf or .html")), qPrintable(xls.err));
}

void TestAdminReport::actByNumberFromAFileOrAServer_data()
{
    // Each row runs the same checks once on the file and once on a server copy.
    QTest::addColumn<bool>("server");
    QTest::newRow("file") << false;
    QTest::newRow("server") << true;
}

// An act picked by the number users know it by, from a journal file or from the same journal on the server;
// a number two acts carry is refused with their IDs.
void TestAdminReport::actByNumberFromAFileOrAServer()
{
    QFETCH(bool, server);
    // Four acts, so the journal report below counts exactly four.
    const QString file = path(QStringLiteral("acts.mdb"));
    QCOMPARE(
        admin({ QStringLiteral("db"), QStringLiteral("demo"), file, QStringLiteral("--acts"), QStringLiteral("4") })
            .exitCode,
        0);
    TestDb::Fresh onServer(TestDb::Engine::Postgres);
    QString journal = file;
    QString journalName = file;
    if (server) {
        // Only the server row makes the database; the file row leaves onServer unused.
        QVERIFY(onServer.create(false));
        // Copying the file to the server gives both rows the same acts.
        const Run copied = admin({ QStringLiteral("db"), QStringLiteral("copy"), file, onServer.target() });
        QVERIFY2(copied.exitCode == 0, qPrintable(copied.err));
        journal = onServer.target();
        // The name the tool gives the server in its messages, built the same way so the error text
        // below can be matched.
        journalName = QStringLiteral("the server ") + ServerConnection::fromConnInfo(journal).describe();
    }
    Database db(QStringLiteral("by-number"));
    QVERIFY(server ? onServer.open(db) : db.open(file));
    Query q(db);
    // Act ID 2's number is used; the duplicate added later must then be reported alongside ID 2.
    q.setSql(QStringLiteral("SELECT Number, Patient FROM Acts WHERE ID=2"));
    q.open();
    const int number = q.asInteger(QStringLiteral("Number"));
    const QString patient = q.asString(QStringLiteral("Patient"));
    // Closed before the same connection runs the insert below.
    q.close();

    const QString html = path(QStringLiteral("act.html"));
    // Kept in one list so the very same command is run again after the duplicate is added.
    const QStringList byNumber{ QStringLiteral("report"),   QStringLiteral("act"),   QStringLiteral("--db"),  journal,
                                QStringLiteral("--number"), QString::number(number), QStringLiteral("--out"), html };
    Run r = admin(byNumber);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The HTML shows the number after "№" and then the patient of act ID 2.
    QCOMPARE(missingInOrder(words(ExportReaders::htmlTexts(html).join(QLatin1Char(' '))),
                            { QStringLiteral("№ %1").arg(number), patient }),
             -1);

    const Run journalRun = admin({ QStringLiteral("report"), QStringLiteral("journal"), QStringLiteral("--db"), journal,
                                   QStringLiteral("--out"), path(QStringLiteral("journal.html")) });
    QVERIFY2(journalRun.exitCode == 0, qPrintable(journalRun.err));
    // The journal from the same source counts the four demo acts.
    QVERIFY2(journalRun.out.contains(QStringLiteral("with 4 acts")), qPrintable(journalRun.out));

    // A typed number may repeat another act's number.
    db.exec(QStringLiteral("INSERT INTO Acts (Number, Patient) VALUES (?, ?)"), { number, QStringLiteral("Двойник") });
    // Removed so the check below proves the refused run wrote no file.
    QFile::remove(html);
    r = admin(byNumber);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(
        r.err.contains(
            QStringLiteral("2 acts carry number %1 in %2 (IDs 2, 5); pick one with --id").arg(number).arg(journalName)),
        qPrintable(r.err));
    // A refused number writes nothing.
    QVERIFY(!QFileInfo::exists(html));
}

// The act template the settings name, found beside the tool whatever the letter case of its file.
void TestAdminReport::actTemplateWhateverItsLetterCase()
{
    // The tool is copied into a folder of its own, with the act template beside it under a name in
    // other letter case.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("bin")));
    const QString tool = path(QStringLiteral("bin/zelkavo-admin"));
    QVERIFY(QFile::copy(m_tool, tool));
    QVERIFY(QFile::copy(m_templates + QString::fromUtf8("/Акт.fr3"), path(QString::fromUtf8("bin/АКТ.FR3"))));
    const QString db = path(QStringLiteral("acts.mdb"));
    QCOMPARE(admin({ QStringLiteral("db"), QStringLiteral("demo"), db, QStringLiteral("--acts"), QStringLiteral("2") })
                 .exitCode,
             0);
    {
        Database database(QStringLiteral("template-name"));
        QVERIFY(database.open(db));
        // The settings name the template without an extension and in other case than the file
        // beside the tool.
        database.exec(QStringLiteral("UPDATE Setup SET ReportName=?"), { QStringLiteral("Акт") });
    }
    const QString pdf = path(QStringLiteral("act.pdf"));
    const Run r = runProgram(tool,
                             { QStringLiteral("report"), QStringLiteral("act"), QStringLiteral("--db"), db,
                               QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--out"), pdf });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The tool's output ends with the path it found, in the file's actual case.
    QVERIFY2(r.out.endsWith(QString::fromUtf8("/bin/АКТ.FR3\n")), qPrintable(r.out));
    QVERIFY(QFileInfo(pdf).size() > 0);
}

void TestAdminReport::journalInEveryFormat()
{
    const QString db = path(QStringLiteral("journal.mdb"));
    QCOMPARE(admin({ QStringLiteral("db"), QStringLiteral("demo"), db, QStringLiteral("--acts"), QStringLiteral("12") })
                 .exitCode,
             0);
    QStringList patients;
    QStringList numbers;
    {
        Database database(QStringLiteral("journal-read"));
        QVERIFY(database.open(db));
        Query q(database);
        // Acts in creation order, ties broken by ID: the order every format is expected to list
        // them in.
        q.setSql(QStringLiteral("SELECT Number, Patient FROM Acts ORDER BY CreateDate, ID"));
        q.open();
        for (; !q.eof(); q.next()) {
            numbers << q.asString(QStringLiteral("Number"));
            patients << q.asString(QStringLiteral("Patient"));
        }
    }
    QCOMPARE(patients.size(), 12);
    QStringList files;
    // One run per format, each reporting the act count and the journal template it used.
    for (const QString& suffix :
         { QStringLiteral("pdf"), QStringLiteral("rtf"), QStringLiteral("html"), QStringLiteral("xls") }) {
        files << path(QStringLiteral("Журнал.") + suffix);
        const Run r = admin({ QStringLiteral("report"), QStringLiteral("journal"), QStringLiteral("--db"), db,
                              QStringLiteral("--out"), files.last() });
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("with 12 acts")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("Jurnal.frx")), qPrintable(r.out));
    }

    // PDF and HTML are always read; RTF and XLS need LibreOffice.
    QStringList texts{ words(pdfText(files[0])), words(ExportReaders::htmlTexts(files[2]).join(QLatin1Char(' '))) };
    if (ExportReaders::hasLibreOffice()) {
        // The texts come back in the order of the files given.
        const QStringList converted = ExportReaders::textsByLibreOffice({ files[1], files[3] });
        texts << words(converted.value(0)) << words(converted.value(1));
    }
    for (const QString& text : texts) {
        const int missing = missingInOrder(text, patients);
        QVERIFY2(missing < 0, qPrintable(patients.value(missing) + QStringLiteral(" not in order in: ") + text));
    }

    // Skipping ends the test here; the checks above still count.
    if (!ExportReaders::hasXlrd())
        QSKIP("python3-xlrd is not installed (scripts/install-deps.sh installs it)");
    const QJsonArray sheets = ExportReaders::xlsSheets(files[3]);
    QCOMPARE(sheets.size(), 1);
    const QJsonArray rows = sheets[0].toObject().value(QStringLiteral("rows")).toArray();
    // 13 rows: the header and the 12 acts.
    QCOMPARE(rows.size(), 13);
    // The header row has 8 columns.
    QCOMPARE(rows[0].toArray().size(), 8);
    for (int r = 1; r < rows.size(); ++r) {
        const QJsonArray row = rows[r].toArray();
        QCOMPARE(row[0].toObject().value(QStringLiteral("type")).toString(), QStringLiteral("number"));
        // The number cell must be numeric, and its value is compared as text with the journal's
        // number.
        QCOMPARE(QString::number(row[0].toObject().value(QStringLiteral("value")).toInt()), numbers[r - 1]);
        QCOMPARE(row[1].toObject().value(QStringLiteral("type")).toString(), QStringLiteral("date"));
        // startsWith, as the patient cell may hold more after the name.
        QVERIFY(row[3].toObject().value(QStringLiteral("value")).toString().startsWith(patients[r - 1]));
    }
}

void TestAdminReport::journalOfAPeriod()
{
    const QString db = path(QStringLiteral("period.mdb"));
    TestEnvironment::createDatabase(db);
    {
        Database database(QStringLiteral("period-write"));
        QVERIFY(database.open(db));
        int number = 0;
        // Four acts around the period: the last minute before it, its first minute, its last
        // minute, and the first minute after. A braced list is evaluated left to right, so each
        // name carries the number ++number just gave.
        for (const QDateTime& at :
             { QDateTime(QDate(2025, 12, 31), QTime(23, 59)), QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
               QDateTime(QDate(2026, 1, 31), QTime(23, 59)), QDateTime(QDate(2026, 2, 1), QTime(0, 0)) })
            database.exec(
                QStringLiteral("INSERT INTO Acts (Number, CreateDate, EndTime, Patient, ResultVal) VALUES (?,?,?,?,0)"),
                { ++number, at, at, QStringLiteral("Лицо %1").arg(number) });
    }
    const QString out = path(QStringLiteral("january.html"));
    // Both bounds are included: acts 2 and 3 fall inside, acts 1 and 4 do not.
    const Run r = admin({ QStringLiteral("report"), QStringLiteral("journal"), QStringLiteral("--db"), db,
                          QStringLiteral("--from"), QStringLiteral("2026-01-01"), QStringLiteral("--to"),
                          QStringLiteral("2026-01-31"), QStringLiteral("--out"), out });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("with 2 acts")), qPrintable(r.out));
    const QString text = ExportReaders::htmlTexts(out).join(QLatin1Char(' '));
    QVERIFY(text.contains(QStringLiteral("Лицо 2")));
    QVERIFY(text.contains(QStringLiteral("Лицо 3")));
    // "Лицо 1" cannot match inside "Лицо 2" or "Лицо 3", so the absence check is exact.
    QVERIFY(!text.contains(QStringLiteral("Лицо 1")));
    QVERIFY(!text.contains(QStringLiteral("Лицо 4")));
}

void TestAdminReport::journalErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // An unknown suffix fails while running (1); a missing or malformed option is a command-line
    // error (2).
    QTest::newRow("unknown format") << QStringList{ QStringLiteral("--out"), QStringLiteral("j.doc") } << 1
                                    << QStringLiteral(".pdf, .rtf, .html or .xls");
    QTest::newRow("no output") << QStringList{} << 2 << QStringLiteral("missing --out");
    QTest::newRow("bad date") << QStringList{ QStringLiteral("--out"), QStringLiteral("j.pdf"),
                                              QStringLiteral("--from"), QStringLiteral("01.01.2026") }
                              << 2 << QStringLiteral("--from takes a date as YYYY-MM-DD");
    QTest::newRow("backwards") << QStringList{ QStringLiteral("--out"),  QStringLiteral("j.pdf"),
                                               QStringLiteral("--from"), QStringLiteral("2026-02-01"),
                                               QStringLiteral("--to"),   QStringLiteral("2026-01-01") }
                               << 1 << QStringLiteral("--to is before --from");
    // "ACT" is swapped for the act template's path in journalErrors; that template has no journal
    // band.
    QTest::newRow("template without the band") << QStringList{ QStringLiteral("--out"), QStringLiteral("j.pdf"),
                                                               QStringLiteral("--template"), QStringLiteral("ACT") }
                                               << 1 << QStringLiteral("has no band JurnalMasterData");
}

void TestAdminReport::journalErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const QString db = path(QStringLiteral("errors.mdb"));
    TestEnvironment::createDatabase(db);
    QStringList full{ QStringLiteral("report"), QStringLiteral("journal"), QStringLiteral("--db"), db };
    // Arguments are mapped: ACT becomes the act template, names starting "j." go into the test
    // folder, and the rest pass as written.
    for (const QString& a : args) {
        if (a == QLatin1String("ACT"))
            full << m_templates + QString::fromUtf8("/Акт.fr3");
        else if (a.startsWith(QLatin1String("j.")))
            full << path(a);
        else
            full << a;
    }
    const Run r = admin(full);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // No j.* file is left in the folder after any of these errors.
    QVERIFY(QDir(m_dir->path()).entryList({ QStringLiteral("j.*") }, QDir::Files).isEmpty());
}

void TestAdminReport::checkShippedTemplates_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");

    // Fragments expected in order in the check's report; a trailing "\n" makes sure the line ends
    // right there, so "nothing\n" cannot be followed by a list.
    QTest::newRow("act") << QString::fromUtf8("Акт.fr3")
                         << QStringList{ QStringLiteral("210 x 297 mm portrait, margins left 20, right 10, top 10, "
                                                        "bottom 10 mm"),
                                         QStringLiteral("report title ActTitle"),
                                         QStringLiteral("child Item17"),
                                         QStringLiteral("TfrxMemoView"),
                                         QStringLiteral("Variables: SetupName, SetupAddress, SetupLicense"),
                                         QStringLiteral("Data sets referenced: frxMainDBDataset\n"),
                                         QStringLiteral("Not in the journal: nothing\n"),
                                         QStringLiteral("Passed over: nothing") };
    QTest::newRow("journal") << QStringLiteral("Jurnal.frx")
                             << QStringList{ QStringLiteral("297 x 210 mm landscape"),
                                             QStringLiteral("header JurnalColumnHeader"),
                                             QStringLiteral("on every page"),
                                             QStringLiteral("master data JurnalMasterData"),
                                             QStringLiteral("data set frxMainUserDataSet"),
                                             QStringLiteral("page footer JurnalPageFooter"),
                                             QStringLiteral("Variables: none"),
                                             QStringLiteral(
                                                 "Data sets referenced: frxMainDBDataset, frxMainUserDataSet"),
                                             QStringLiteral("Not in the journal: nothing\n"),
                                             QStringLiteral("Passed over: nothing") };
}

void TestAdminReport::checkShippedTemplates()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    const Run r = admin({ QStringLiteral("report"), QStringLiteral("check"), m_templates + QLatin1Char('/') + file });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(missingInOrder(r.out, expected), -1);
}

void TestAdminReport::checkRefusesBrokenFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    // An empty file cannot be loaded at all.
    QTest::newRow("empty") << QByteArray() << QStringLiteral("cannot load");
    // Cut off mid-element: the message only needs to mention a line.
    QTest::newRow("truncated") << QByteArray(
        "<?xml version=\"1.0\"?>\n<TfrxReport><TfrxReportPage Name=\"P\"><TfrxMemo")
                               << QStringLiteral("line");
    // Well-formed XML whose root is not a report is refused like an empty file.
    QTest::newRow("foreign root") << QByteArray("<?xml version=\"1.0\"?>\n<Report><TextObject/></Report>")
                                  << QStringLiteral("cannot load");
}

void TestAdminReport::checkRefusesBrokenFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString file = path(QStringLiteral("broken.fr3"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    const Run r = admin({ QStringLiteral("report"), QStringLiteral("check"), file });
    // A refused file gives exit code 1, its reason on the error output and nothing on standard
    // output.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(reason), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());

    // A file that does not exist is refused with the same exit code.
    const Run missing = admin({ QStringLiteral("report"), QStringLiteral("check"), path(QStringLiteral("none.fr3")) });
    QCOMPARE(missing.exitCode, 1);
}

// A template brought from another program: what it reads that the journal does not have, and the pictures and
// barcodes with fixed contents that cannot be drawn, each named with the objects concerned.
void TestAdminReport::checkNamesWhatTheJournalLacksAndWhatIsNotDrawn()
{
    // In Known, Patient, the lowercase "number" and Result through the dataset's alias Act are all
    // journal fields. Photo, Signature, Barcode and the whole Orders data set are not. Stamp,
    // Outside and Web are pictures that cannot be loaded, Code holds letters for EAN-13, and Good
    // holds a valid Code 128 text.
    const QByteArray form
        = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.9\">"
          "<Datasets><item DataSet=\"frxMainDBDataset\" DataSetName=\"Act\"/></Datasets>"
          "<TfrxReportPage Name=\"Page1\">"
          "<TfrxReportTitle Name=\"Title\" Top=\"10\" Height=\"300\">"
          "<TfrxMemoView Name=\"Known\" Width=\"200\" Height=\"20\" "
          "Text=\"[frxMainDBDataset.&#34;Patient&#34;] [&#60;frxMainDBDataset.&#34;number&#34;&#62; + 1] "
          "[Act.&#34;Result&#34;]\"/>"
          "<TfrxMemoView Name=\"Photo\" Top=\"20\" Width=\"200\" Height=\"20\" "
          "Text=\"[IIF(&#60;frxMainDBDataset.&#34;Photo&#34;&#62; = '', '-', '+')]\"/>"
          "<TfrxMemoView Name=\"Sign\" Top=\"40\" Width=\"200\" Height=\"20\" Text=\"[Act.&#34;Signature&#34;]\"/>"
          "<Tfrx2DBarCodeView Name=\"QR\" Top=\"60\" Width=\"80\" Height=\"80\" BarType=\"bcCodeQR\" "
          "DataSetName=\"frxMainDBDataset\" DataField=\"Barcode\"/>"
          "<TfrxPictureView Name=\"Stamp\" Top=\"150\" Width=\"40\" Height=\"40\" FileLink=\"stamp.png\"/>"
          "<TfrxPictureView Name=\"Outside\" Top=\"150\" Left=\"50\" Width=\"40\" Height=\"40\" "
          "FileLink=\"..\\logo.png\"/>"
          "<TfrxPictureView Name=\"Web\" Top=\"150\" Left=\"100\" Width=\"40\" Height=\"40\" "
          "FileLink=\"https://example.org/logo.png\"/>"
          "<TfrxBarCodeView Name=\"Code\" Top=\"200\" Width=\"200\" Height=\"60\" BarType=\"bcCodeEAN13\" "
          "Text=\"ABC\"/>"
          "<TfrxBarCodeView Name=\"Good\" Top=\"200\" Left=\"220\" Width=\"200\" Height=\"60\" "
          "BarType=\"bcCode128\" Text=\"A-15\"/>"
          "</TfrxReportTitle>"
          "<TfrxGroupHeader Name=\"Group1\" Top=\"340\" Height=\"20\" Condition=\"Orders.&#34;Client&#34;\"/>"
          "<TfrxMasterData Name=\"MasterData1\" Top=\"380\" Height=\"20\" DataSetName=\"Orders\">"
          "<TfrxMemoView Name=\"OrderSum\" Width=\"200\" Height=\"20\" Text=\"[Orders.&#34;Sum&#34;]\"/>"
          "</TfrxMasterData></TfrxReportPage></TfrxReport>";
    // The template sits in a subfolder so that ..\logo.png points to the test folder, just above
    // it.
    const QString file = path(QStringLiteral("forms/brought.fr3"));
    QVERIFY(QDir().mkpath(path(QStringLiteral("forms"))));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(form);
    f.close();
    // A picture beside the forms' folder is still outside it.
    QFile logo(path(QStringLiteral("logo.png")));
    QVERIFY(logo.open(QIODevice::WriteOnly));
    // The file exists, so Outside is reported for lying outside the folder and not for being
    // missing.
    logo.write(QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=="));
    logo.close();

    const Run r = admin({ QStringLiteral("report"), QStringLiteral("check"), file });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Data sets and fields come first, each with the objects that use them, then each object that
    // cannot be drawn with its reason.
    QCOMPARE(
        missingInOrder(r.out,
                       { QStringLiteral("Not in the journal:\n"),
                         QStringLiteral("  data set Orders (Group1, MasterData1, OrderSum)\n"),
                         QStringLiteral("  field Act.\"Signature\" (Sign)\n"),
                         QStringLiteral("  field frxMainDBDataset.\"Barcode\" (QR)\n"),
                         QStringLiteral("  field frxMainDBDataset.\"Photo\" (Photo)\n"), QStringLiteral("Not drawn:\n"),
                         QStringLiteral("  Stamp: picture file stamp.png is not found beside the template\n"),
                         QStringLiteral("  Outside: picture file ..\\logo.png is outside the template's folder\n"),
                         QStringLiteral("  Web: picture https://example.org/logo.png is a URL"),
                         QStringLiteral("  Code: bcCodeEAN13 takes digits only\n"), QStringLiteral("Passed over:") }),
        -1);
    // What the journal has and what can be drawn is not listed.
    const QString listed
        = r.out.section(QStringLiteral("Not in the journal:"), 1).section(QStringLiteral("Passed over:"), 0, 0);
    // Names that must stay out of the listed part: Known's references, the valid barcode and its
    // text.
    for (const char* known : { "Known", "Result", "Patient", "Good", "A-15" })
        QVERIFY2(!listed.contains(QLatin1String(known)), qPrintable(r.out));
}

// An expression nested past the engine's limit prints an error marker in its memo: the check names it with
// its memo; one at the limit is not named.
void TestAdminReport::checkNamesExpressionsTooDeep()
{
    // sum(n) builds n ones joined by plus signs; sum(3) is "1+1+1".
    auto sum = [](int terms) {
        QStringList ones;
        for (int i = 0; i < terms; ++i)
            ones << QStringLiteral("1");
        return ones.join(QLatin1Char('+'));
    };
    // Deep holds 20000 terms, well past the limit; Limit holds exactly MaxExpressionDepth terms.
    const QString form
        = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.9\">"
                         "<TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"Title\" Top=\"10\" Height=\"300\">"
                         "<TfrxMemoView Name=\"Deep\" Width=\"200\" Height=\"20\" Text=\"Итого [%1]\"/>"
                         "<TfrxMemoView Name=\"Limit\" Top=\"20\" Width=\"200\" Height=\"20\" Text=\"[%2]\"/>"
                         "</TfrxReportTitle></TfrxReportPage></TfrxReport>")
              .arg(sum(20000), sum(Reports::MaxExpressionDepth));
    const QString file = path(QStringLiteral("deep.fr3"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(form.toUtf8());
    f.close();

    const Run r = admin({ QStringLiteral("report"), QStringLiteral("check"), file });
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Only the part between the "too deep" header and "Passed over:" is compared.
    const QString tooDeep
        = r.out.section(QStringLiteral("Expressions too deep:\n"), 1).section(QStringLiteral("Passed over:"), 0, 0);
    // Only Deep is listed, with its expression cut to 40 characters and an ellipsis. Those 40
    // characters are twenty ones and twenty plus signs, ending in "+". Limit, at the limit itself,
    // must not appear.
    QCOMPARE(tooDeep,
             QStringLiteral("  Deep: [%1%2] nests deeper than %3 levels and prints an error\n")
                 .arg(sum(20000).left(40))
                 .arg(QChar(0x2026))
                 .arg(Reports::MaxExpressionDepth));
}

QTEST_MAIN(TestAdminReport)
#include "tst_adminreport.moc"
