/*
 * Drives external programs as readers of exported files. Each reader looks up its program (PATH,
 * or the system Python first), runs it to its end through QProcess and turns its output into text,
 * JSON or word boxes for the tests to check. LibreOffice and Chromium runs each get a temporary
 * profile directory that is removed when the helper returns. A batch of files goes through one
 * LibreOffice run per filter, and the outputs are found again by base name in the output folder. A
 * missing program, a timeout or a nonzero exit yields empty output, which callers turn into empty
 * lists, zero pages or false.
 */
#include "ExportReaders.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

namespace ExportReaders {

namespace {

// Prefers /usr/bin/python3 whenever that file exists, otherwise the first python3 on PATH; an
// empty string when there is none, which run() answers with empty output.
QString python()
{
    // The system's Python has the Debian packages (python3-xlrd) even when another one comes first.
    if (QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// findExecutable searches PATH only; an empty result makes the matching has...() check false and
// its readers give empty results.
QString soffice()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

QString chromium()
{
    return QStandardPaths::findExecutable(QStringLiteral("chromium"));
}

// Headless Chromium on a profile of its own; --no-sandbox as the tests may run as root.
bool runChromium(const QStringList& args)
{
    // The QTemporaryDir is removed when this function returns, so every run starts from a fresh
    // profile.
    QTemporaryDir profile;
    QStringList all{ QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                     QStringLiteral("--user-data-dir=") + profile.path() };
    QProcess p;
    p.start(chromium(), all + args);
    // Two minutes at most; success needs a normal exit with code 0, so a crash gives false even if
    // an output file was written.
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString runPython(const QString& script, const QStringList& args, QString* errors)
{
    // The script goes in with -c, so sys.argv[1] inside it is the first of args; five minutes are
    // allowed, and errors receives stderr, such as a Python traceback.
    return run(python(), QStringList{ QStringLiteral("-c"), script } + args, 300000, errors);
}

// LibreOffice on its own profile and home, so that tests running side by side do not meet.
bool libreOffice(const QStringList& args, const QString& outDir)
{
    // HOME points into the temporary dir and UserInstallation names a profile below it as a file
    // URL, so no two runs share a user profile; both vanish on return.
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    p.setProcessEnvironment(env);
    QStringList all{ QStringLiteral("-env:UserInstallation=")
                         + QUrl::fromLocalFile(home.path() + QStringLiteral("/profile")).toString(),
                     QStringLiteral("--headless"), QStringLiteral("--norestore") };
    // LibreOffice names each output after its input's base name inside outDir, which the callers
    // rely on to find the results.
    all << args << QStringLiteral("--outdir") << outDir;
    p.start(soffice(), all);
    // Five minutes at most; the callers ignore this result and instead look for the output files.
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

// An empty program (not found) returns empty without starting anything. Stderr goes to errors even
// when the run failed, so a caller can report why; stdout is returned only after a normal exit
// with code 0.
QString run(const QString& program, const QStringList& args, int timeoutMs, QString* errors)
{
    if (program.isEmpty())
        return QString();
    QProcess p;
    p.start(program, args);
    const bool done = p.waitForFinished(timeoutMs);
    if (errors)
        *errors = QString::fromUtf8(p.readAllStandardError());
    if (!done || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool hasLibreOffice()
{
    return !soffice().isEmpty();
}

// Runs a one-line script that imports xlrd and prints ok; a missing module makes Python exit
// nonzero, run() then gives empty output and the check is false.
bool hasXlrd()
{
    return !python().isEmpty()
        && run(python(), { QStringLiteral("-c"), QStringLiteral("import xlrd; print('ok')") })
               .startsWith(QLatin1String("ok"));
}

bool hasChromium()
{
    return !chromium().isEmpty();
}

// pdfText and pdfWords use pdftotext and pdfPages uses pdfinfo; only pdftotext is looked for here.
bool hasPoppler()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// Files ending in .xls (any case) go to the CSV conversion, every other file to plain text, one
// LibreOffice run per group; results are then gathered in the order of files.
QStringList textsByLibreOffice(const QStringList& files)
{
    QTemporaryDir out;
    QStringList rtf;
    QStringList xls;
    for (const QString& f : files)
        (f.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive) ? xls : rtf) << f;
    if (!rtf.isEmpty())
        libreOffice(QStringList{ QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8") } + rtf,
                    out.path());
    if (!xls.isEmpty())
        libreOffice(
            QStringList{ QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76") }
                + xls,
            out.path());
    QStringList texts;
    for (const QString& f : files) {
        const bool sheet = f.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive);
        // completeBaseName drops only the last suffix: a.b.xls is looked for as a.b.csv, notes.rtf
        // as notes.txt.
        QFile converted(
            QDir(out.path())
                .filePath(QFileInfo(f).completeBaseName() + (sheet ? QStringLiteral(".csv") : QStringLiteral(".txt"))));
        QString text;
        // A file LibreOffice did not write leaves text empty, so every input still gets exactly
        // one entry.
        if (converted.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(converted.readAll());
        // A leading byte-order mark U+FEFF is dropped so the text compares from its first real
        // character.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        texts << text;
    }
    return texts;
}

QJsonArray xlsSheets(const QString& path, QString* error)
{
    // Every cell is reported, blank ones as type empty with null; dates are converted with the
    // workbook's datemode to ISO text, and the whole result is printed as one JSON array.
    static const QString script = QStringLiteral(R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheets = []
for sheet in book.sheets():
    rows = []
    for r in range(sheet.nrows):
        row = []
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_TEXT:
                row.append({"type": "text", "value": cell.value})
            elif cell.ctype == xlrd.XL_CELL_NUMBER:
                row.append({"type": "number", "value": cell.value})
            elif cell.ctype == xlrd.XL_CELL_DATE:
                row.append({"type": "date", "value": xlrd.xldate_as_datetime(cell.value, book.datemode).isoformat()})
            else:
                row.append({"type": "empty", "value": None})
        rows.append(row)
    sheets.append({"name": sheet.name, "rows": rows})
print(json.dumps(sheets))
)");
    const QString out = runPython(script, { path }, error);
    // Output that is not a JSON array, such as the empty output after a failure, parses to an
    // empty array.
    return QJsonDocument::fromJson(out.toUtf8()).array();
}

QStringList htmlTexts(const QString& path, QString* error)
{
    // Text is collected only inside a div whose class list contains t. depth counts open tags from
    // that div down, a br inside it adds a newline, and void tags are skipped so they do not raise
    // depth. Any src or href not starting with data: or #, and every link's href, is recorded as
    // outside; charset is set by a meta charset equal to utf-8 in any case.
    static const QString script = QStringLiteral(R"(
import json, sys
from html.parser import HTMLParser
class Texts(HTMLParser):
    def __init__(self):
        super().__init__()
        self.texts = []
        self.depth = 0
        self.charset = False
        self.outside = []
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "meta" and a.get("charset", "").lower() == "utf-8":
            self.charset = True
        for key in ("src", "href"):
            if key in a and not a[key].startswith("data:") and not a[key].startswith("#"):
                self.outside.append(a[key])
        if tag == "link":
            self.outside.append(a.get("href", ""))
        if tag == "br" and self.depth:
            self.texts[-1] += "\n"
        elif tag in ("br", "img", "col", "meta", "link", "hr", "input", "wbr"):
            pass
        elif tag == "div" and "t" in a.get("class", "").split():
            self.depth = 1
            self.texts.append("")
        elif self.depth:
            self.depth += 1
    def handle_endtag(self, tag):
        if self.depth:
            self.depth -= 1
    def handle_data(self, data):
        if self.depth:
            self.texts[-1] += data
p = Texts()
p.feed(open(sys.argv[1], encoding="utf-8").read())
print(json.dumps({"texts": p.texts, "charset": p.charset, "outside": p.outside}))
)");
    const QString out = runPython(script, { path }, error);
    const QJsonObject result = QJsonDocument::fromJson(out.toUtf8()).object();
    // These notes are appended to the stderr that run() put into error, each ending in '; '. A
    // failed run also leaves charset false, so it adds the UTF-8 note as well.
    if (error) {
        if (!result.value(QStringLiteral("charset")).toBool())
            *error += QStringLiteral("no UTF-8 declaration; ");
        if (!result.value(QStringLiteral("outside")).toArray().isEmpty())
            *error += QStringLiteral("refers to files outside itself; ");
    }
    QStringList texts;
    for (const QJsonValue& v : result.value(QStringLiteral("texts")).toArray())
        texts << v.toString();
    return texts;
}

QString pdfText(const QString& path)
{
    // pdftotext is found on PATH by QProcess; '-' sends the text to stdout, which run() returns.
    return run(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
}

QStringList pdfsByLibreOffice(const QStringList& files, const QString& outDir)
{
    QStringList html;
    QStringList others;
    for (const QString& f : files)
        (f.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) ? html : others) << f;
    const QString toPdf = QStringLiteral("pdf:writer_pdf_Export");
    if (!html.isEmpty())
        libreOffice(QStringList{ QStringLiteral("--infilter=HTML (StarWriter)"), QStringLiteral("--convert-to"), toPdf }
                        + html,
                    outDir);
    if (!others.isEmpty())
        libreOffice(QStringList{ QStringLiteral("--convert-to"), toPdf } + others, outDir);
    QStringList pdfs;
    for (const QString& f : files) {
        const QString pdf = QDir(outDir).filePath(QFileInfo(f).completeBaseName() + QStringLiteral(".pdf"));
        // Only existence is checked, so a PDF of that base name already in outDir counts as
        // converted too.
        pdfs << (QFileInfo::exists(pdf) ? pdf : QString());
    }
    return pdfs;
}

bool pdfByChromium(const QString& html, const QString& pdf)
{
    // Success needs Chromium on PATH, a clean exit and a nonempty output file.
    return !chromium().isEmpty()
        && runChromium({ QStringLiteral("--no-pdf-header-footer"), QStringLiteral("--print-to-pdf=") + pdf,
                         QUrl::fromLocalFile(html).toString() })
        && QFileInfo(pdf).size() > 0;
}

bool screenshotByChromium(const QString& html, const QString& png, QSize window)
{
    // The window QSize(800, 600), for example, becomes --window-size=800,600; the screenshot must
    // be nonempty to count.
    return !chromium().isEmpty()
        && runChromium({ QStringLiteral("--hide-scrollbars"), QStringLiteral("--screenshot=") + png,
                         QStringLiteral("--window-size=%1,%2").arg(window.width()).arg(window.height()),
                         QUrl::fromLocalFile(html).toString() })
        && QFileInfo(png).size() > 0;
}

int pdfPages(const QString& path)
{
    // pdfinfo prints a line such as 'Pages:          3'; mid(6) skips 'Pages:' and trimmed leaves
    // '3'. No such line, or a failed run, gives 0.
    const QString info = run(QStringLiteral("pdfinfo"), { path });
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return 0;
}

QList<PdfWord> pdfWords(const QString& path)
{
    QList<PdfWord> words;
    // With -bbox-layout pdftotext writes XHTML with page, line and word elements, each word
    // carrying its xMin, yMin, xMax and yMax coordinates.
    QXmlStreamReader xml(
        run(QStringLiteral("pdftotext"), { QStringLiteral("-bbox-layout"), path, QStringLiteral("-") }));
    // Both counters count start tags seen so far, so the first page is 1 and line numbers keep
    // rising across pages instead of restarting.
    int page = 0;
    int line = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("line")) {
            ++line;
        } else if (xml.name() == QLatin1String("word")) {
            const QXmlStreamAttributes a = xml.attributes();
            PdfWord w;
            w.page = page;
            w.line = line;
            w.box
                = QRectF(QPointF(a.value(QLatin1String("xMin")).toDouble(), a.value(QLatin1String("yMin")).toDouble()),
                         QPointF(a.value(QLatin1String("xMax")).toDouble(), a.value(QLatin1String("yMax")).toDouble()));
            // readElementText consumes the word's end tag, so the loop goes on after the word.
            w.text = xml.readElementText();
            words << w;
        }
    }
    return words;
}

QStringList overlappingWords(const QList<PdfWord>& words)
{
    QStringList found;
    // Each word is compared only with the words after it; the inner loop stops at the first word
    // of another page, as words come in page order.
    for (int i = 0; i < words.size(); ++i)
        for (int j = i + 1; j < words.size() && words[j].page == words[i].page; ++j) {
            const PdfWord& a = words[i];
            const PdfWord& b = words[j];
            // Words of one line may touch or overlap slightly and are not reported.
            if (a.line == b.line)
                continue;
            const QRectF both = a.box.intersected(b.box);
            const qreal smaller = qMin(a.box.width() * a.box.height(), b.box.width() * b.box.height());
            // Example: boxes of 10x10 and 4x4 give smaller 16 and limit 4; a 2x2 overlap (4) is
            // not reported, a 3x2 overlap (6) is. Disjoint boxes intersect in an empty rectangle
            // of area 0.
            if (both.width() * both.height() > smaller / 4)
                found << QStringLiteral("page %1: «%2» over «%3»").arg(a.page).arg(a.text, b.text);
        }
    return found;
}

} // namespace ExportReaders
