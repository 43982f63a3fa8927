// The HTML export of an act and of a journal of 60 acts, made by zelkavo-admin from a demo journal, as a
// browser prints it (Chromium) and as a word processor reads it (LibreOffice Writer), each compared with the
// printed PDF of the same document.
#include "ExportReaders.h"
#include "support/ProgramRun.h"
#include "support/TestEnvironment.h"

#include "db/Database.h"
#include "db/Query.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Words as a reader sees them: pdftotext puts the texts where they stand, with blanks and line ends.
QStringList wordsOf(const QList<ExportReaders::PdfWord>& words)
{
    QStringList out;
    for (const ExportReaders::PdfWord& w : words)
        out << w.text;
    return out;
}

// Where a reader shows each of texts, in the order given: the first not yet taken place of its first word
// (a cell's lines may be read interleaved with those of the cells beside it). The first of
// texts not shown, or not below or right of the text before it, with what went wrong; empty when all are.
QString outOfOrder(const QList<ExportReaders::PdfWord>& words, const QStringList& texts)
{
    QList<bool> taken(words.size(), false);
    const ExportReaders::PdfWord* before = nullptr;
    QRectF beforeBox;
    for (const QString& text : texts) {
        // A word long enough not to stand for a number inside another text.
        QStringList parts;
        for (const QString& word : text.section(QLatin1Char('\n'), 0, 0).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (parts.isEmpty() && word.size() >= 5)
                parts << word;
        if (parts.isEmpty())
            continue;
        qsizetype found = -1;
        for (qsizetype i = 0; found < 0 && i + parts.size() <= words.size(); ++i) {
            bool same = !taken[i] && (!before || words[i].page >= before->page);
            for (qsizetype k = 0; same && k < parts.size(); ++k)
                same = words[i + k].text == parts[k];
            if (same)
                found = i;
        }
        if (found < 0)
            return QStringLiteral("not shown: ") + text;
        QRectF box;
        for (qsizetype k = 0; k < parts.size(); ++k) {
            taken[found + k] = true;
            box = box.united(words[found + k].box);
        }
        const ExportReaders::PdfWord& at = words[found];
        if (before && at.page == before->page && box.top() < beforeBox.top() - 2 && box.left() < beforeBox.right() - 2)
            return QStringLiteral("above and left of the text before it: ") + text;
        before = &at;
        beforeBox = box;
    }
    return QString();
}

// The words of printed, as often as they occur there, that reader lacks.
QStringList lostWords(const QStringList& printed, const QStringList& reader)
{
    QHash<QString, int> left;
    for (const QString& w : reader)
        ++left[w];
    QStringList lost;
    for (const QString& w : printed)
        if (--left[w] < 0)
            lost << w;
    return lost;
}

} // namespace

class TestHtmlReaders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readersShowEveryTextInOrder_data();
    void readersShowEveryTextInOrder();

private:
    ProgramRun admin(const QStringList& args) { return runProgram(m_tool, args); }

    QString m_tool;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
    QString m_longestAct;
};

void TestHtmlReaders::initTestCase()
{
    TestEnvironment::setUp();
    if (!ExportReaders::hasChromium() || !ExportReaders::hasLibreOffice() || !ExportReaders::hasPoppler())
        QSKIP("Chromium, LibreOffice and poppler are needed (scripts/install-deps.sh installs them)");
    m_tool = qEnvironmentVariable("ZELKAVO_BINARY_DIR") + QStringLiteral("/tools/zelkavo-admin");
    QVERIFY2(QFileInfo(m_tool).isExecutable(), qPrintable(m_tool));
    m_dir = std::make_unique<QTemporaryDir>();
    m_db = m_dir->filePath(QStringLiteral("actsDB.mdb"));
    const ProgramRun demo
        = admin({ QStringLiteral("db"), QStringLiteral("demo"), m_db, QStringLiteral("--acts"), QStringLiteral("60") });
    QVERIFY2(demo.exitCode == 0, qPrintable(demo.err));
    // The act with the most to say, on more than one sheet.
    Database database(QStringLiteral("html-readers"));
    QVERIFY(database.open(m_db));
    Query q(database);
    q.setSql(QStringLiteral("SELECT ID FROM Acts ORDER BY length(Appearance)+length(Mental)+length(VegetativeReaction)"
                            "+length(Motion)+length(BioResult)+length(OtherResult) DESC"));
    q.open();
    QVERIFY(!q.eof());
    m_longestAct = q.asString(QStringLiteral("ID"));
}

void TestHtmlReaders::readersShowEveryTextInOrder_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::newRow("act") << QStringList{ QStringLiteral("act"), QStringLiteral("--id"), QStringLiteral("ACT") };
    QTest::newRow("journal of 60 acts") << QStringList{ QStringLiteral("journal") };
}

void TestHtmlReaders::readersShowEveryTextInOrder()
{
    QFETCH(QStringList, command);
    command.replaceInStrings(QStringLiteral("ACT"), m_longestAct);
    const QString name = command.front();
    QTemporaryDir out;
    const QString printed = out.filePath(name + QStringLiteral(".pdf"));
    const QString html = out.filePath(name + QStringLiteral(".html"));
    for (const QString& file : { printed, html }) {
        const ProgramRun r = admin(QStringList{ QStringLiteral("report") } + command
                                   + QStringList{ QStringLiteral("--db"), m_db, QStringLiteral("--out"), file });
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    }
    const int printedPages = ExportReaders::pdfPages(printed);
    QVERIFY(printedPages >= 2);
    const QStringList printedWords = wordsOf(ExportReaders::pdfWords(printed));
    // The texts of the page in the order the file gives them.
    QString error;
    const QStringList texts = ExportReaders::htmlTexts(html, &error);
    QVERIFY2(error.isEmpty() && !texts.isEmpty(), qPrintable(error));

    const QString browser = out.filePath(QStringLiteral("browser.pdf"));
    QVERIFY(ExportReaders::pdfByChromium(html, browser));
    QDir(out.path()).mkdir(QStringLiteral("writer"));
    const QString writer = ExportReaders::pdfsByLibreOffice({ html }, out.filePath(QStringLiteral("writer"))).value(0);
    QVERIFY2(!writer.isEmpty(), "LibreOffice Writer did not open the HTML file");

    for (const QString& pdf : { browser, writer }) {
        const QString reader = pdf == browser ? QStringLiteral("Chromium") : QStringLiteral("LibreOffice");
        const QList<ExportReaders::PdfWord> words = ExportReaders::pdfWords(pdf);
        const QStringList read = wordsOf(words);
        const QStringList lost = lostWords(printedWords, read);
        QVERIFY2(lost.isEmpty(), qPrintable(reader + QStringLiteral(" lacks: ") + lost.join(QLatin1Char(' '))));
        const QString wrong = outOfOrder(words, texts);
        QVERIFY2(wrong.isEmpty(), qPrintable(reader + QStringLiteral(": ") + wrong));
        const QStringList overlaps = ExportReaders::overlappingWords(words);
        QVERIFY2(overlaps.isEmpty(), qPrintable(reader + QStringLiteral(": ") + overlaps.join(QLatin1Char('\n'))));
        const int pages = ExportReaders::pdfPages(pdf);
        if (name == QLatin1String("act") || pdf == browser)
            QVERIFY2(qAbs(pages - printedPages) <= (pdf == browser ? 0 : 1),
                     qPrintable(QStringLiteral("%1: %2 pages, printed %3").arg(reader).arg(pages).arg(printedPages)));
    }
}

QTEST_MAIN(TestHtmlReaders)
#include "tst_htmlreaders.moc"
