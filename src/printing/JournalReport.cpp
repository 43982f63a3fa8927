#include "JournalReport.h"

#include "ActDocument.h"
#include "ActReports.h"
#include "ExportFile.h"
#include "ExportOptionsDialog.h"
#include "PrintSettings.h"
#include "app/Mainunit.h"
#include "db/ResultSet.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"
#include "reports/Report.h"

#include <QAction>
#include <QFileInfo>
#include <QLocale>

namespace Printing {

using namespace Reports;

namespace {

const QString ErrorCaption = QStringLiteral("Ошибка");
const QString MasterBand = QStringLiteral("JurnalMasterData");

QString shortDate(const QDate& day)
{
    return QLocale().toString(day, QLocale::ShortFormat);
}

// Keeps the journal's display still while the report walks its rows, and puts it back on the act it
// showed, also when the command fails half-way.
class FrozenJournal
{
public:
    explicit FrozenJournal(ResultSet& set)
        : m_set(set)
        , m_id(set.isEmpty() ? -1 : set.fieldValue(QStringLiteral("ID")).toLongLong())
    {
        m_set.disableControls();
    }
    ~FrozenJournal()
    {
        if (m_id >= 0)
            m_set.locateId(m_id);
        m_set.enableControls();
    }
    FrozenJournal(const FrozenJournal&) = delete;
    FrozenJournal& operator=(const FrozenJournal&) = delete;

private:
    ResultSet& m_set;
    qint64 m_id;
};

} // namespace

JournalReport::JournalReport(AppContext& ctx, TMainForm& journal, std::function<PrintSettings()> printSettings)
    : m_ctx(ctx)
    , m_journal(journal)
    , m_printSettings(std::move(printSettings))
{
}

JournalReport::~JournalReport() = default;

std::shared_ptr<JournalReport> JournalReport::attach(AppContext& ctx, TMainForm& journal,
                                                     const std::shared_ptr<ActReports>& acts)
{
    std::weak_ptr<ActReports> weakActs = acts;
    auto report = std::make_shared<JournalReport>(ctx, journal, [weakActs] {
        const auto a = weakActs.lock();
        return a ? a->printSettings() : PrintSettings();
    });
    // The journal window owns its hooks and so keeps this alive as long as it lives; the act reports
    // are kept by their own hooks.
    journal.printJournal = [report] { report->NJurnalPrintClick(); };
    return report;
}

QString JournalReport::title(const QDate& day)
{
    return QStringLiteral("Журнал актов медицинского освидетельствования от ") + shortDate(day);
}

QString JournalReport::baseName(const QDate& day)
{
    return QStringLiteral("Журнал от ") + shortDate(day);
}

void JournalReport::NJurnalPrintClick()
{
    Report report;
    if (!report.loadFromFile(Folders::join(m_ctx.folders.programFolder, QStringLiteral("Jurnal.frx")))) {
        m_ctx.boxes->error(&m_journal, ErrorCaption, QStringLiteral("Ошибка загрузки формы журнала!\n"));
        return;
    }
    if (!report.hasObject(MasterBand)) {
        m_ctx.boxes->error(&m_journal, ErrorCaption, QStringLiteral("Ошибка структуры формы журнала!\n"));
        return;
    }

    ResultSet& set = m_journal.MainADOQuery();
    const FrozenJournal frozen(set);
    const QVector<Bookmark> selected = m_journal.selectedBookmarks();
    ResultSetDataSource acts(ActDataSet, &set, ResultSetDataSource::Range::CurrentRow);
    int position = 0;
    auto moveTo = [&set, &selected, &position] {
        if (position >= 0 && position < selected.size())
            set.gotoBookmark(selected[position]);
    };
    CallbackDataSource ticked(QStringLiteral("frxMainUserDataSet"),
                              { [&] {
                                   position = 0;
                                   moveTo();
                               },
                                [&] {
                                    ++position;
                                    moveTo();
                                },
                                [&] {
                                    --position;
                                    moveTo();
                                },
                                [&] { return position >= selected.size(); } });
    report.addDataSource(&acts);
    report.addDataSource(&ticked);
    bool bound;
    if (!selected.isEmpty()) {
        bound = report.bindDataBand(MasterBand, ticked.name());
    } else {
        acts.setRange(ResultSetDataSource::Range::AllRows);
        bound = report.bindDataBand(MasterBand, acts.name());
    }
    if (!bound) {
        m_ctx.boxes->error(&m_journal, ErrorCaption, QStringLiteral("Ошибка структуры формы журнала!\n"));
        return;
    }

    const QDate today = m_ctx.clock ? m_ctx.clock->today() : QDate::currentDate();
    const PrintSettings settings = m_printSettings();
    m_exportFolder = m_ctx.settings ? m_ctx.settings->exportPath() : QString();
    m_openAfterExport = settings.openAfterExport;
    const QString base = baseName(today);
    m_targets = {
        { ExportFormat::Pdf, QStringLiteral("Документ PDF"), base + exportExtension(ExportFormat::Pdf),
          QStringLiteral("Документ PDF (*.pdf)") },
        { ExportFormat::Rtf, QStringLiteral("Документ Word (табличный)"), base + exportExtension(ExportFormat::Rtf),
          QStringLiteral("Документ RTF (*.rtf)") },
        { ExportFormat::Html, QStringLiteral("Документ HTML (табличный)"), base + exportExtension(ExportFormat::Html),
          QStringLiteral("Документ HTML (*.html *.htm)") },
        { ExportFormat::Xls, QStringLiteral("Таблица Excel (XLS)"), base + exportExtension(ExportFormat::Xls),
          QStringLiteral("Книга Excel 97-2003 (*.xls)") },
    };
    report.setTitle(title(today));
    if (const Clock* clock = m_ctx.clock)
        report.setNow([clock] { return clock->now(); });
    const PreparedReport prepared = report.prepare();

    QList<PreviewWindow::ExportCommand> commands;
    for (const ExportTarget& target : m_targets) {
        const ExportFormat format = target.format;
        commands.push_back({ target.caption, int(format) + 1, [this, format] { exportJournal(format); } });
    }
    PreviewWindow window(prepared, settings.printOptions(), commands, &m_journal);
    window.setPageSetup(report.pageLayout(), [&report](const QPageLayout& sheet) {
        report.setPageLayout(sheet);
        return report.prepare();
    });
    m_preview = &window;
    m_report = &report;
    window.exec();
    m_preview = nullptr;
    m_report = nullptr;
    m_targets.clear();
}

void JournalReport::exportJournal(ExportFormat format)
{
    if (!m_preview || !m_report)
        return;
    const auto target = std::find_if(m_targets.cbegin(), m_targets.cend(),
                                     [format](const ExportTarget& t) { return t.format == format; });
    if (target == m_targets.cend())
        return;
    const ExportTarget chosen = *target;
    const PreparedReport& prepared = m_preview->report();

    if (!m_ctx.fileDialogs) {
        qWarning("The journal export has no file dialogs in its context; nothing is exported.");
        return;
    }
    ExportOptionsDialog options(chosen.caption, int(prepared.pages.size()), m_openAfterExport, m_preview);
    if (options.exec() != QDialog::Accepted)
        return;
    const bool openAfter = options.openAfterExport();

    // Replacing an existing file is asked by exportToFile, through the program's own boxes.
    const std::optional<QString> accepted = m_ctx.fileDialogs->saveFileName(
        m_preview, QString(), m_exportFolder, chosen.fileName, chosen.filter, exportExtension(format).mid(1));
    if (!accepted || accepted->isEmpty())
        return;
    const QString path = *accepted;
    // Only the chosen pages go out.
    const QList<int> pages = options.pages();
    PreparedReport part;
    const PreparedReport* out = &prepared;
    if (pages.size() != int(prepared.pages.size())) {
        part.title = prepared.title;
        for (const int p : pages)
            part.pages.push_back(prepared.pages[size_t(p)]);
        out = &part;
    }
    if (!exportToFile(*m_ctx.boxes, m_preview, format, *out, path, &m_report->reportTemplate(), MasterBand))
        return;
    if (openAfter && m_ctx.shell)
        presentWrittenFile(*m_ctx.shell, *m_ctx.boxes, m_preview, path, true);
}

} // namespace Printing
