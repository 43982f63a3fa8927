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
#include "platform/gui/WindowFit.h"
#include "reports/Report.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QProgressDialog>
#include <QTimer>

#include <limits>
#include <optional>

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

// The progress of work that may take seconds, the journal laid out or written to a file: the busy cursor from
// its first step, a modal window once it has gone on for a while, the window's bar following the work and its
// "Отмена" stopping it (when it may be stopped). Events are let through only while the window shows, and at
// most about a thousand times in the whole work.
class WorkProgress
{
public:
    WorkProgress(QWidget* parent, const QString& caption, const QString& text, int delayMs, bool cancellable)
        : m_dialog(text, cancellable ? QStringLiteral("Отмена") : QString(), 0, 0, parent)
        , m_delay(delayMs)
        , m_cancellable(cancellable)
    {
        m_dialog.setWindowTitle(caption);
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
        // Shown by step() alone, never by the dialog's own timer.
        m_dialog.setMinimumDuration(std::numeric_limits<int>::max());
    }
    ~WorkProgress()
    {
        if (m_dialog.isVisible()) {
            // Gone from the screen at once, not only when the next long step (a preview of thousands of
            // pages being drawn) lets the events through.
            m_dialog.hide();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        if (m_started)
            QGuiApplication::restoreOverrideCursor();
    }
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    Reports::Progress callback()
    {
        return [this](int done, int total) { return step(done, total); };
    }
    bool cancelled() const { return m_cancellable && m_dialog.wasCanceled(); }

private:
    bool step(int done, int total)
    {
        if (!m_started) {
            m_started = true;
            m_clock.start();
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        }
        if (cancelled())
            return false;
        if (total != m_dialog.maximum()) {
            m_dialog.setRange(0, qMax(0, total)); // 0 to 0: a busy bar when nothing can be counted
            m_every = qMax(1, total / 1000);
            m_shown = -1;
        }
        if (!m_dialog.isVisible()) {
            if (m_clock.elapsed() < m_delay)
                return true;
            m_dialog.show();
        } else if (done != total && done - m_shown < m_every) {
            return true;
        }
        m_shown = done;
        m_dialog.setValue(done);
        QCoreApplication::processEvents();
        return !cancelled();
    }

    QProgressDialog m_dialog;
    const int m_delay;
    const bool m_cancellable;
    bool m_started = false;
    QElapsedTimer m_clock;
    int m_every = 1; // steps between two updates of the window
    int m_shown = -1; // the step the window shows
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
    if (!report.loadFromFile(m_ctx.folders.shippedFile(QStringLiteral("Jurnal.frx")))) {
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
    std::optional<PreparedReport> laidOut;
    {
        WorkProgress progress(&m_journal, QStringLiteral("Журнал"), QStringLiteral("Подготовка журнала к просмотру..."),
                              m_progressDelay, true);
        laidOut = report.prepare(progress.callback());
    }
    if (!laidOut) {
        // Stopped by the user: no preview.
        m_targets.clear();
        return;
    }
    const PreparedReport& prepared = *laidOut;

    QList<PreviewWindow::ExportCommand> commands;
    for (const ExportTarget& target : m_targets) {
        const ExportFormat format = target.format;
        commands.push_back({ target.caption, int(format) + 1, [this, format] { exportJournal(format); } });
    }
    PreviewWindow window(prepared, settings.printOptions(), commands, &m_journal);
    WindowFit::fitOnShow(&window);
    window.setPageSetup(report.pageLayout(), [this, &report, &window](const QPageLayout& sheet) {
        report.setPageLayout(sheet);
        // The preview has no way back to the earlier sheet, so this laying out runs to its end.
        WorkProgress progress(&window, QStringLiteral("Журнал"), QStringLiteral("Подготовка журнала к просмотру..."),
                              m_progressDelay, false);
        return *report.prepare(progress.callback());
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
    bool written;
    {
        WorkProgress progress(m_preview, QStringLiteral("Экспорт"),
                              QStringLiteral("Экспорт журнала в файл\n") + QFileInfo(path).fileName(), m_progressDelay,
                              true);
        written = exportToFile(*m_ctx.boxes, m_preview, format, *out, path, &m_report->reportTemplate(), MasterBand,
                               progress.callback());
    }
    if (!written)
        return;
    if (openAfter && m_ctx.shell)
        presentWrittenFile(*m_ctx.shell, *m_ctx.boxes, m_preview, path, true);
}

} // namespace Printing
