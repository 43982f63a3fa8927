/*
 * Loads a report template, keeps the data sources, variables and functions bound to it, and hands
 * them to ReportLayout, either for whole prepared pages or for pages streamed one by one to a
 * writer. Templates read from files go into a small process-wide cache guarded by a mutex and
 * keyed by absolute path. Before reuse, an entry is checked against the file's bytes and its
 * parents' bytes. layoutInput() is the one place that merges the template's variables with those
 * set on the report, so prepare() and exportByPage() see the same values.
 */
#include "Report.h"

#include "template/TemplateReader.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace Reports {

namespace {

// Templates already read in this run, with the bytes they were read from: an act form is printed many
// times a night, and reading its XML costs more than laying an act out. A file changed on disk differs in
// its bytes and is read anew.
struct ReadTemplate
{
    QByteArray bytes;
    Template report;
    // An inherited template's parents with the bytes they had: a parent changed on disk is read anew too.
    std::vector<std::pair<QString, QByteArray>> parents;

    // Reads every parent again: any parent that is missing, unreadable or holds other bytes makes
    // the cached template stale.
    bool parentsUnchanged() const
    {
        for (const auto& [path, bytes] : parents) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly) || f.readAll() != bytes)
                return false;
        }
        return true;
    }
};
// When the cache holds this many, the next insertion empties it entirely before adding the new
// template.
constexpr int MaxReadTemplates = 8;

QMutex& readTemplatesLock()
{
    static QMutex lock;
    return lock;
}

QHash<QString, ReadTemplate>& readTemplates()
{
    static QHash<QString, ReadTemplate> templates;
    return templates;
}

} // namespace

Report::Report() = default;

bool Report::loadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_loaded = false;
        m_error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        // A failed open leaves no earlier template behind, so isLoaded() and the template agree.
        m_template = Template();
        return false;
    }
    const QByteArray bytes = file.readAll();
    const QString key = QFileInfo(path).absoluteFilePath();
    {
        QMutexLocker lock(&readTemplatesLock());
        const auto known = readTemplates().constFind(key);
        // A hit needs the same absolute path, the same file bytes and unchanged parents; the copy
        // gets its folder set anew from that path.
        if (known != readTemplates().constEnd() && known->bytes == bytes && known->parentsUnchanged()) {
            m_template = known->report;
            m_template.folder = QFileInfo(key).absolutePath();
            m_loaded = true;
            m_error.clear();
            return true;
        }
    }
    // A miss or a changed file is read in full; r.parentFiles names the parent files the reader
    // used.
    TemplateLoadResult r = TemplateReader::read(bytes, path);
    m_loaded = r.ok;
    m_error = r.error;
    m_template = std::move(r.report);
    if (!m_loaded)
        return false;
    m_template.folder = QFileInfo(key).absolutePath();
    ReadTemplate read{ bytes, m_template, {} };
    for (const QString& parent : std::as_const(r.parentFiles)) {
        QFile f(parent);
        // An unreadable parent is stored as empty bytes; parentsUnchanged() then fails while it
        // stays unreadable, so the template is read again.
        read.parents.emplace_back(parent, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    QMutexLocker lock(&readTemplatesLock());
    if (readTemplates().size() >= MaxReadTemplates)
        readTemplates().clear();
    readTemplates().insert(key, std::move(read));
    return true;
}

bool Report::loadFromData(const QByteArray& bytes)
{
    // Templates read from memory never enter the cache and get no folder.
    TemplateLoadResult r = TemplateReader::read(bytes);
    m_loaded = r.ok;
    m_error = r.error;
    m_template = std::move(r.report);
    return m_loaded;
}

bool Report::hasObject(const QString& name) const
{
    return m_loaded && m_template.hasObject(name);
}

bool Report::bindDataBand(const QString& bandName, const QString& dataSourceName)
{
    Band* band = m_template.findBand(bandName);
    if (!band || !band->isDataBand())
        return false;
    band->dataSetName = dataSourceName;
    return true;
}

void Report::addDataSource(ReportDataSource* source)
{
    if (source)
        m_sources.insert(source->name().toLower(), source);
}

void Report::removeDataSource(const QString& name)
{
    m_sources.remove(name.toLower());
}

void Report::setVariable(const QString& name, const QString& expression)
{
    m_variables.insert(name.toLower(), expression);
}

QString Report::variable(const QString& name) const
{
    const auto it = m_variables.constFind(name.toLower());
    // A value set on the report wins over the template's own variable of that name.
    if (it != m_variables.constEnd())
        return it.value();
    const Variable* v = m_template.findVariable(name);
    return v ? v->value : QString();
}

void Report::addFunction(const QString& name, ReportFunction function)
{
    m_functions.insert(name.toLower(), std::move(function));
}

QString Report::title() const
{
    return m_title.isEmpty() ? m_template.reportName : m_title;
}

QPageLayout Report::pageLayout() const
{
    // A template without pages reads as A4 portrait with 10 mm margins; otherwise only the first
    // page describes the sheet.
    if (m_template.pages.empty())
        return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                           QPageLayout::Millimeter);
    const Page& page = m_template.pages.front();
    // Paper sizes are kept as the designer typed them; a size within a millimetre of a standard one is named.
    const QSizeF portrait
        = page.landscape ? QSizeF(page.paperHeight, page.paperWidth) : QSizeF(page.paperWidth, page.paperHeight);
    // The stored sizes are swapped back to portrait for a landscape page, since QPageSize takes
    // the portrait size and the orientation is given apart.
    QPageLayout layout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Millimeter);
    layout.setMinimumMargins(QMarginsF());
    layout.setMargins(QMarginsF(page.leftMargin, page.topMargin, page.rightMargin, page.bottomMargin));
    return layout;
}

void Report::setPageLayout(const QPageLayout& layout)
{
    // fullRect follows the orientation, so width and height are stored as the sheet lies, which
    // pageLayout() swaps back.
    const QRectF sheet = layout.fullRect(QPageLayout::Millimeter);
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    for (Page& page : m_template.pages) {
        page.paperWidth = sheet.width();
        page.paperHeight = sheet.height();
        page.landscape = layout.orientation() == QPageLayout::Landscape;
        page.leftMargin = margins.left();
        page.topMargin = margins.top();
        page.rightMargin = margins.right();
        page.bottomMargin = margins.bottom();
    }
}

PreparedReport Report::prepare() const
{
    // Nothing can stop a preparing that nobody watches.
    return *prepare(Progress());
}

std::optional<PreparedReport> Report::prepare(const Progress& progress) const
{
    // An unloaded report prepares to an empty report rather than a stopped one.
    if (!m_loaded)
        return PreparedReport();
    return ReportLayout::prepare(layoutInput(progress));
}

bool Report::exportByPage(ExportFormat format, const QString& path, QString* error, const QString& dataBand,
                          const Progress& counting, const Progress& writing) const
{
    const auto failed = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    // pageWriter gives no writer for formats that need every page at once.
    std::unique_ptr<PageWriter> writer = pageWriter(format, path, title(), &m_template, dataBand);
    if (!writer)
        return failed(
            QStringLiteral("%1 is written from the whole report, not page by page").arg(exportExtension(format)));
    // A writer that already reports an error is refused before any layout work.
    if (!writer->error().isEmpty())
        return failed(writer->error());
    LayoutInput in = layoutInput(writing);
    in.countingProgress = counting ? counting : Progress([](int, int) { return true; });
    bool written = true;
    // The sink returns the writer's answer, so a page the writer refuses is reported back to the
    // layout as false.
    in.pageSink = [&writer, &written](PreparedPage&& page, int) {
        written = writer->add(page);
        return written;
    };
    // An unloaded report lays out nothing but still counts as laid out, so its writer is finished
    // with no pages.
    const bool laidOut = !m_loaded || ReportLayout::prepare(in).has_value();
    // A writer failure is reported before a stopped layout, so the writer's own error is the one
    // returned.
    if (!written)
        return failed(writer->error());
    if (!laidOut)
        return failed(ExportProgress::stoppedMessage(path));
    if (!writer->finish())
        return failed(writer->error());
    return true;
}

LayoutInput Report::layoutInput(const Progress& progress) const
{
    LayoutInput in;
    in.report = &m_template;
    in.dataSources = m_sources;
    // Template variables go in first, and the report's own then overwrite them under the same
    // lower-case key.
    for (const Variable& v : m_template.variables)
        in.variables.insert(v.name.toLower(), v.value);
    for (auto it = m_variables.constBegin(); it != m_variables.constEnd(); ++it)
        in.variables.insert(it.key(), it.value());
    in.functions = m_functions;
    // Read once here, so in.now is one moment for the whole preparation.
    in.now = m_now ? m_now() : QDateTime::currentDateTime();
    in.locale = m_locale;
    in.title = title();
    in.progress = progress;
    return in;
}

void Report::clear()
{
    m_template = Template();
    m_loaded = false;
    m_error.clear();
    m_variables.clear();
    m_title.clear();
}

} // namespace Reports
