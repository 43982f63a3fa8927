#pragma once

#include "PrintSettings.h"
#include "ResultSetDataSource.h"
#include "reports/output/ReportExport.h"
#include "reports/view/PreviewWindow.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

struct AppContext;
class Printers;
class QWidget;
class ResultSet;
class TMainForm;

namespace Reports {
class Report;
}

namespace Printing {

// The act on the organisation's form: preview and print of the journal's current act, and the main
// window's copy of the print settings that the journal report also uses.
class ActReports
{
public:
    // printers: the system's printers when null.
    ActReports(AppContext& ctx, ResultSet& journal, QWidget* parent, const Printers* printers = nullptr);
    ~ActReports();

    // Plugs the preview, print and print-settings commands into the journal window.
    static std::shared_ptr<ActReports> attach(AppContext& ctx, TMainForm& journal, const Printers* printers = nullptr);

    void loadPrintSettings();
    const PrintSettings& printSettings() const { return m_settings; }

    void preview(); // NPreviewClick
    void print(); // NPrintClick
    // An export command of the open act preview, by its tag (1 PDF, 2 Word, 3 HTML): asks for a folder
    // through the context's file dialogs (starting at the last one), writes "Акт " + number there and shows
    // or opens the file. A context without file dialogs exports nothing.
    void frxExportClick(int tag);

    // The open act preview, null when there is none.
    Reports::PreviewWindow* previewWindow() const { return m_preview; }

private:
    struct ExportTarget
    {
        int tag;
        Reports::ExportFormat format;
        QString fileName;
    };

    bool loadTemplate(Reports::Report& report, const QString& title, bool quoted);
    QString currentField(const QString& name) const;

    AppContext& m_ctx;
    ResultSet& m_journal;
    QWidget* m_parent;
    const Printers* m_printers;
    std::unique_ptr<Printers> m_systemPrinters;
    ResultSetDataSource m_source;
    PrintSettings m_settings;
    QPointer<Reports::PreviewWindow> m_preview;
    QList<ExportTarget> m_targets; // only while the act preview is open
};

} // namespace Printing
