#pragma once

#include "layout/PreparedReport.h"
#include "output/PrintOptions.h"
#include "view/PageView.h"
#include "view/ReportPrinter.h"

#include <QDialog>
#include <QList>
#include <QPageLayout>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QShowEvent;
class QStatusBar;
class QToolButton;

namespace Reports {

// The modal preview of a prepared report: the report's title as caption, several whole pages in view at
// first, zoom, page navigation, page set-up, printing and the export commands the caller offers. Pages
// are drawn by the same painter as the printer and PDF, only those in view (PageView). The caller may adjust the window once it is
// built, before exec(): window buttons, and the export actions (rename, reroute, hide). The window comes
// up at 1100 by 760 where the screen's available area holds it with its frame, smaller where it does not,
// centred on its parent. Its status line tells what became of the last print command.
class PreviewWindow : public QDialog
{
    Q_OBJECT
public:
    struct ExportCommand
    {
        QString caption;
        int tag = 0;
        std::function<void()> handler;
    };

    PreviewWindow(const PreparedReport& report, const PrintOptions& options, const QList<ExportCommand>& exports,
                  QWidget* parent = nullptr);
    ~PreviewWindow() override;

    const PreparedReport& report() const { return m_report; }
    const PrintOptions& printOptions() const { return m_options; }
    PageView* pageView() const { return m_view; }
    QMenu* exportMenu() const { return m_exportMenu; }
    QToolButton* exportButton() const { return m_exportButton; }
    // The export commands, in the order given; their data is the tag.
    QList<QAction*> exportActions() const;
    QAction* printAction() const { return m_print; }
    QAction* pageSetupAction() const { return m_pageSetup; }
    int pageCount() const;
    int currentPage() const;

    // Prints as the print options say (the toolbar's "Печать") and tells the outcome in the status line.
    PrintOutcome printReport();
    // The status line's text: what became of the last print command, empty before the first.
    QString statusText() const;

    // Page set-up lays the report out again on the sheet chosen; the command is hidden until this is given.
    using Relayout = std::function<PreparedReport(const QPageLayout&)>;
    void setPageSetup(const QPageLayout& current, Relayout relayout);
    QPageLayout pageLayout() const { return m_pageLayout; }
    // Lays the report out on this sheet and shows the new pages (the page set-up dialog's OK).
    void applyPageLayout(const QPageLayout& layout);

signals:
    // After every print command, the dialog's cancel included.
    void printed(const Reports::PrintOutcome& outcome);

protected:
private:
    void showPages();
    void updatePageLabel();
    void pageSetup();

    PreparedReport m_report;
    PrintOptions m_options;
    QPageLayout m_pageLayout;
    Relayout m_relayout;
    std::unique_ptr<QPrinter> m_pagePrinter; // the printer the page set-up dialog edits
    PageStore m_blank; // one empty sheet, shown for a report without pages as it prints
    PageView* m_view;
    QMenu* m_exportMenu;
    QToolButton* m_exportButton;
    QAction* m_print;
    QAction* m_pageSetup;
    QLabel* m_pageLabel;
    QStatusBar* m_statusBar;
    QLabel* m_status;
};

} // namespace Reports
