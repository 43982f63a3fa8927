#pragma once

#include "reports/output/ReportExport.h"
#include "reports/view/PreviewWindow.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

struct AppContext;
class ResultSet;
class TMainForm;

namespace Reports {
class Report;
}

namespace Printing {

class ActReports;
struct PrintSettings;

// The journal as a list on the template Jurnal.frx: the rows ticked in the grid in the order shown, or every
// row of the journal in its order, into the preview, from which it prints or exports to PDF, RTF, HTML and
// XLS with an options dialog and a save dialog of its own.
class JournalReport
{
public:
    // printSettings: the main window's copy of the print settings as it is at the moment of the command.
    JournalReport(AppContext& ctx, TMainForm& journal, std::function<PrintSettings()> printSettings);
    ~JournalReport();

    // Plugs the journal command into the journal window, with the print settings the act reports hold.
    static std::shared_ptr<JournalReport> attach(AppContext& ctx, TMainForm& journal,
                                                 const std::shared_ptr<ActReports>& acts);

    void NJurnalPrintClick();

    // The open journal preview, null when there is none.
    Reports::PreviewWindow* previewWindow() const { return m_preview; }
    // An export command of the open preview: the options dialog, then the file name through the context's
    // file dialogs (a context without them exports nothing).
    void exportJournal(Reports::ExportFormat format);

    static QString title(const QDate& day);
    static QString baseName(const QDate& day); // "Журнал от " + the short date

    // How long preparing or exporting goes on before its progress window shows (a short journal shows
    // none), in milliseconds.
    void setProgressDelay(int ms) { m_progressDelay = ms; }

private:
    struct ExportTarget
    {
        Reports::ExportFormat format;
        QString caption;
        QString fileName;
        QString filter;
    };

    AppContext& m_ctx;
    TMainForm& m_journal;
    std::function<PrintSettings()> m_printSettings;
    QPointer<Reports::PreviewWindow> m_preview;
    const Reports::Report* m_report = nullptr; // while the preview is open
    QString m_exportFolder;
    bool m_openAfterExport = false;
    QList<ExportTarget> m_targets; // only while the preview is open
    int m_progressDelay = 500;
};

} // namespace Printing
