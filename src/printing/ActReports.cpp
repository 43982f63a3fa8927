/*
 * Previews, prints and exports the act in the journal's current row. attach hands the journal
 * window's three hooks one shared instance. Each preview or print first rereads the print
 * settings, binds the current row and loads the template. While a preview is open, the window and
 * its export targets are held in members, and the window's export commands come back through
 * frxExportClick.
 */
#include "ActReports.h"

#include "ActDocument.h"
#include "ActTemplates.h"
#include "ExportFile.h"
#include "app/Mainunit.h"
#include "db/ResultSet.h"
#include "platform/AppContext.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"
#include "platform/gui/SystemPrinters.h"
#include "platform/gui/WindowFit.h"
#include "reports/Report.h"
#include "reports/output/ReportPainter.h"
#include "reports/view/PreviewWindow.h"
#include "reports/view/ReportPrinter.h"

#include <QAction>
#include <QFileInfo>
#include <QStandardPaths>

namespace Printing {

using namespace Reports;

namespace {
const QString ErrorCaption = QStringLiteral("Ошибка");
}

// When no printers object is given, the system's printers are used and owned here; a given one
// must outlive this object.
ActReports::ActReports(AppContext& ctx, ResultSet& journal, QWidget* parent, const Printers* printers)
    : m_ctx(ctx)
    , m_journal(journal)
    , m_parent(parent)
    , m_printers(printers)
    , m_source(ActDataSet, &journal, ResultSetDataSource::Range::CurrentRow)
{
    if (!m_printers) {
        m_systemPrinters = std::make_unique<SystemPrinters>();
        m_printers = m_systemPrinters.get();
    }
}

ActReports::~ActReports() = default;

std::shared_ptr<ActReports> ActReports::attach(AppContext& ctx, TMainForm& journal, const Printers* printers)
{
    // The journal's query feeds the act, and the journal window is the parent of every box and
    // window.
    auto reports = std::make_shared<ActReports>(ctx, journal.MainADOQuery(), &journal, printers);
    // The journal window owns its hooks and so keeps this alive as long as it lives.
    journal.loadPrintSettings = [reports] { reports->loadPrintSettings(); };
    journal.previewAct = [reports] { reports->preview(); };
    journal.printAct = [reports] { reports->print(); };
    return reports;
}

void ActReports::loadPrintSettings()
{
    // This is reread before every preview and print, so settings changed elsewhere apply to the
    // next act.
    m_settings = PrintSettings::read(*m_ctx.db, *m_printers);
}

QString ActReports::currentField(const QString& name) const
{
    return m_journal.fieldValue(name).toString();
}

// The settings name the template file, which is looked up among the act template folders. On
// failure the user is told, with the name in quotes when quoted.
bool ActReports::loadTemplate(Report& report, const QString& title, bool quoted)
{
    const QString file = m_settings.templateFile;
    if (prepareActDocument(report, findActTemplate(m_ctx.folders.actTemplateFolders(), file), m_source,
                           m_settings.organisation(), title))
        return true;
    const QString name = quoted ? QStringLiteral("'") + file + QStringLiteral("'") : file;
    m_ctx.boxes->error(m_parent, ErrorCaption, QStringLiteral("Ошибка загрузки формы акта!\n") + name);
    return false;
}

void ActReports::preview()
{
    loadPrintSettings();
    m_source.setRange(ResultSetDataSource::Range::CurrentRow);
    const QString number = currentField(QStringLiteral("Number"));
    Report report;
    if (!loadTemplate(report, actTitle(number, currentField(QStringLiteral("Patient"))), true))
        return;
    const QString base = QStringLiteral("Акт ") + number;
    // Tags 1 to 3 link each export entry to a format and file name: for act 15 the PDF is "Акт 15"
    // plus the PDF extension.
    m_targets = { { 1, ExportFormat::Pdf, base + exportExtension(ExportFormat::Pdf) },
                  { 2, ExportFormat::Rtf, base + exportExtension(ExportFormat::Rtf) },
                  { 3, ExportFormat::Html, base + exportExtension(ExportFormat::Html) } };
    const PreparedReport prepared = report.prepare();

    PreviewWindow window(prepared, m_settings.printOptions(),
                         { { QStringLiteral("Документ PDF"), 1, nullptr },
                           { QStringLiteral("Документ Word (табличный)"), 2, nullptr },
                           { QStringLiteral("Документ HTML (табличный)"), 3, nullptr } },
                         m_parent);
    WindowFit::fitOnShow(&window);
    // No minimise button on a modal window; every export command goes to the act export by its caption.
    window.setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    for (QAction* action : window.exportActions()) {
        const int tag = exportTagOfCaption(action->text());
        action->setData(tag);
        // The preview's own export handler is dropped, so only frxExportClick runs. An action
        // whose tag matches no target does nothing there.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        QObject::connect(action, &QAction::triggered, &window, [this, tag] { frxExportClick(tag); });
    }
    // Page set-up re-prepares the report with the new layout. The lambda captures report by
    // reference, which holds only while exec runs.
    window.setPageSetup(report.pageLayout(), [&report](const QPageLayout& sheet) {
        report.setPageLayout(sheet);
        return report.prepare();
    });
    // m_preview and m_targets are valid only during exec; outside it frxExportClick returns at
    // once.
    m_preview = &window;
    window.exec();
    m_preview = nullptr;
    m_targets.clear();
}

void ActReports::print()
{
    loadPrintSettings();
    // An empty printer name in the settings counts as no printer installed.
    if (m_settings.printerName.isEmpty()) {
        m_ctx.boxes->error(m_parent, ErrorCaption, QStringLiteral("В вашей системе не установлено принтеров"));
        return;
    }
    m_source.setRange(ResultSetDataSource::Range::CurrentRow);
    Report report;
    if (!loadTemplate(report, QString(), false))
        return;
    // Printing straight away has no status line to tell in: a job that did not go out is told in a box.
    const PrintOutcome outcome = printReport(report.prepare(), m_settings.printOptions(), m_parent);
    if (outcome.status == PrintOutcome::Status::NoPrinter || outcome.status == PrintOutcome::Status::Refused)
        m_ctx.boxes->error(m_parent, ErrorCaption, outcome.message);
}

void ActReports::frxExportClick(int tag)
{
    if (!m_preview)
        return;
    const auto target
        = std::find_if(m_targets.cbegin(), m_targets.cend(), [tag](const ExportTarget& t) { return t.tag == tag; });
    if (target == m_targets.cend())
        return;
    const ExportTarget chosenTarget = *target;

    if (!m_ctx.fileDialogs) {
        qWarning("The act export has no file dialogs in its context; nothing is exported.");
        return;
    }
    const std::optional<QString> accepted = m_ctx.fileDialogs->chooseFolder(
        m_preview,
        QStringLiteral("Выбирите папку для сохранения файла '") + chosenTarget.fileName + QStringLiteral("'"),
        m_ctx.settings ? m_ctx.settings->exportPath() : QString());
    if (!accepted)
        return; // nothing written, the last folder kept

    // Accepted, but not a folder that is there: the file goes to the user's Documents folder.
    QString folder = *accepted;
    // An empty or missing folder falls back to Documents, which is also remembered as the next
    // start folder. If even that is unknown, the bare file name is used.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (m_ctx.settings)
        m_ctx.settings->setExportPath(folder);
    const QString path = folder.isEmpty() ? chosenTarget.fileName : Folders::join(folder, chosenTarget.fileName);

    // If the write fails, nothing is opened or shown.
    if (!exportToFile(*m_ctx.boxes, m_preview, chosenTarget.format, m_preview->report(), path))
        return;
    // openAfterExport chooses between opening the file and showing its folder. Without a shell,
    // nothing follows the write.
    if (m_ctx.shell)
        presentWrittenFile(*m_ctx.shell, *m_ctx.boxes, m_preview, path, m_settings.openAfterExport);
}

} // namespace Printing
