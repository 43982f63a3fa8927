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

namespace ExportReaders {

namespace {

QString python()
{
    // The system's Python has the Debian packages (python3-xlrd) even when another one comes first.
    if (QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

QString soffice()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

QString runPython(const QString& script, const QStringList& args, QString* errors)
{
    return run(python(), QStringList{ QStringLiteral("-c"), script } + args, 300000, errors);
}

// LibreOffice on its own profile and home, so that tests running side by side do not meet.
bool libreOffice(const QStringList& args, const QString& outDir)
{
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    p.setProcessEnvironment(env);
    QStringList all{ QStringLiteral("-env:UserInstallation=")
                         + QUrl::fromLocalFile(home.path() + QStringLiteral("/profile")).toString(),
                     QStringLiteral("--headless"), QStringLiteral("--norestore") };
    all << args << QStringLiteral("--outdir") << outDir;
    p.start(soffice(), all);
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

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

bool hasXlrd()
{
    return !python().isEmpty()
        && run(python(), { QStringLiteral("-c"), QStringLiteral("import xlrd; print('ok')") })
               .startsWith(QLatin1String("ok"));
}

bool hasPoppler()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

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
        QFile converted(
            QDir(out.path())
                .filePath(QFileInfo(f).completeBaseName() + (sheet ? QStringLiteral(".csv") : QStringLiteral(".txt"))));
        QString text;
        if (converted.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(converted.readAll());
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        texts << text;
    }
    return texts;
}

QJsonArray xlsSheets(const QString& path, QString* error)
{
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
    return QJsonDocument::fromJson(out.toUtf8()).array();
}

QStringList htmlTexts(const QString& path, QString* error)
{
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
        if tag == "div" and "t" in a.get("class", "").split():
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
    return run(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
}

QString pdfByLibreOffice(const QString& file, const QString& outDir)
{
    if (!libreOffice({ QStringLiteral("--convert-to"), QStringLiteral("pdf"), file }, outDir))
        return QString();
    const QString pdf = QDir(outDir).filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".pdf"));
    return QFileInfo::exists(pdf) ? pdf : QString();
}

int pdfPageCount(const QString& path)
{
    const QString info = run(QStringLiteral("pdfinfo"), { path });
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    return pages.match(info).captured(1).toInt();
}

} // namespace ExportReaders
