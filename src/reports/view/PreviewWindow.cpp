/*
 * Builds the modal preview: a toolbar over a PageView with a status bar below it. The toolbar's
 * zoom and navigation actions drive the view, and the view's signals keep the page label current.
 * Printing and page set-up share m_pagePrinter, so whatever the set-up dialog chooses is carried
 * into the next print. Page set-up only appears once setPageSetup has given a relayout function.
 * Accepting the set-up dialog replaces m_report with a fresh layout and hands the new pages to the
 * view.
 */
#include "PreviewWindow.h"

#include "view/ReportPrinter.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace Reports {

namespace {

// The window's starting size, given to resize() in the constructor.
const QSize DesignedSize(1100, 760);

} // namespace

// m_pagePrinter is made at high resolution here and lives as long as the window, so printer
// settings persist between set-up and print commands.
PreviewWindow::PreviewWindow(const PreparedReport& report, const PrintOptions& options,
                             const QList<ExportCommand>& exports, QWidget* parent)
    : QDialog(parent)
    , m_report(report)
    , m_options(options)
    , m_pagePrinter(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(report.title);
    setModal(true);
    // Qt::Window makes the dialog a top-level window, which the flags give its own minimize,
    // maximize and close buttons.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(DesignedSize);

    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("PreviewToolBar"));
    m_view = new PageView(this);
    m_view->setObjectName(QStringLiteral("PreviewPages"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    // Stretch 1 gives the page view all the height the toolbar and status line leave.
    layout->addWidget(m_view, 1);
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("PreviewStatusBar"));
    m_statusBar->setSizeGripEnabled(false);
    m_status = new QLabel(m_statusBar);
    m_status->setObjectName(QStringLiteral("PrintStatusLabel"));
    // Selectable, so the user can copy a printer or file name out of the message.
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_statusBar->addWidget(m_status, 1);
    layout->addWidget(m_statusBar);

    m_print = toolBar->addAction(QStringLiteral("Печать"));
    m_print->setObjectName(QStringLiteral("PrintAction"));
    m_print->setShortcut(QKeySequence::Print);
    connect(m_print, &QAction::triggered, this, &PreviewWindow::printReport);

    m_exportMenu = new QMenu(QStringLiteral("Экспорт"), this);
    m_exportMenu->setObjectName(QStringLiteral("ExportMenu"));
    // Each command becomes a menu action, in the order given, with its tag as the action's data. A
    // command without a handler still appears, but it does nothing until the caller connects it.
    for (const ExportCommand& command : exports) {
        QAction* action = m_exportMenu->addAction(command.caption);
        action->setData(command.tag);
        if (command.handler)
            connect(action, &QAction::triggered, this, command.handler);
    }
    m_exportButton = new QToolButton(this);
    m_exportButton->setObjectName(QStringLiteral("ExportButton"));
    m_exportButton->setText(QStringLiteral("Экспорт"));
    m_exportButton->setMenu(m_exportMenu);
    m_exportButton->setPopupMode(QToolButton::InstantPopup);
    // With no export commands the button stays visible but cannot be clicked.
    m_exportButton->setEnabled(!exports.isEmpty());
    toolBar->addWidget(m_exportButton);
    toolBar->addSeparator();

    QAction* zoomIn = toolBar->addAction(QStringLiteral("Увеличить"));
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    connect(zoomIn, &QAction::triggered, m_view, [this] { m_view->zoomIn(); });
    QAction* zoomOut = toolBar->addAction(QStringLiteral("Уменьшить"));
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    connect(zoomOut, &QAction::triggered, m_view, [this] { m_view->zoomOut(); });
    QAction* fitWidth = toolBar->addAction(QStringLiteral("По ширине"));
    // Both fit commands switch to the one-column view first. "Все страницы" goes back to the grid,
    // fitted so that whole pages show.
    connect(fitWidth, &QAction::triggered, m_view, [this] {
        m_view->setViewMode(PageView::SinglePageView);
        m_view->fitToWidth();
    });
    QAction* wholePage = toolBar->addAction(QStringLiteral("Страница целиком"));
    connect(wholePage, &QAction::triggered, m_view, [this] {
        m_view->setViewMode(PageView::SinglePageView);
        m_view->fitInView();
    });
    QAction* allPages = toolBar->addAction(QStringLiteral("Все страницы"));
    connect(allPages, &QAction::triggered, m_view, [this] {
        m_view->setViewMode(PageView::AllPagesView);
        m_view->fitInView();
    });
    toolBar->addSeparator();

    QAction* firstPage = toolBar->addAction(QStringLiteral("<<"));
    firstPage->setToolTip(QStringLiteral("Первая страница"));
    connect(firstPage, &QAction::triggered, m_view, [this] { m_view->setCurrentPage(1); });
    QAction* priorPage = toolBar->addAction(QStringLiteral("<"));
    priorPage->setToolTip(QStringLiteral("Предыдущая страница"));
    // Steps from the view's own current page, which follows scrolling as well as commands.
    connect(priorPage, &QAction::triggered, m_view, [this] { m_view->setCurrentPage(m_view->currentPage() - 1); });
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("PageLabel"));
    m_pageLabel->setContentsMargins(6, 0, 6, 0);
    toolBar->addWidget(m_pageLabel);
    QAction* nextPage = toolBar->addAction(QStringLiteral(">"));
    nextPage->setToolTip(QStringLiteral("Следующая страница"));
    connect(nextPage, &QAction::triggered, m_view, [this] { m_view->setCurrentPage(m_view->currentPage() + 1); });
    QAction* lastPage = toolBar->addAction(QStringLiteral(">>"));
    lastPage->setToolTip(QStringLiteral("Последняя страница"));
    // pageCount() is also the 1-based number of the last page.
    connect(lastPage, &QAction::triggered, m_view, [this] { m_view->setCurrentPage(m_view->pageCount()); });
    toolBar->addSeparator();

    m_pageSetup = toolBar->addAction(QStringLiteral("Параметры страницы"));
    m_pageSetup->setObjectName(QStringLiteral("PageSetupAction"));
    connect(m_pageSetup, &QAction::triggered, this, &PreviewWindow::pageSetup);
    // Hidden until setPageSetup supplies a relayout function.
    m_pageSetup->setVisible(false);
    toolBar->addSeparator();
    QAction* close = toolBar->addAction(QStringLiteral("Закрыть"));
    connect(close, &QAction::triggered, this, &QDialog::reject);

    connect(m_view, &PageView::currentPageChanged, this, &PreviewWindow::updatePageLabel);
    // setPages changes the page count without necessarily changing the current page, so the label
    // also listens to previewChanged.
    connect(m_view, &PageView::previewChanged, this, &PreviewWindow::updatePageLabel);

    // Several whole pages in view at first.
    m_view->setViewMode(PageView::AllPagesView);
    m_view->setZoomMode(PageView::FitInView);
    // One default sheet, so a report without pages shows a single blank page, matching what
    // paintOnPrinter prints for it.
    m_blank.emplace_back();
    showPages();
}

PreviewWindow::~PreviewWindow() = default;

QList<QAction*> PreviewWindow::exportActions() const
{
    return m_exportMenu->actions();
}

int PreviewWindow::pageCount() const
{
    return m_view->pageCount();
}

int PreviewWindow::currentPage() const
{
    return m_view->currentPage();
}

void PreviewWindow::showPages()
{
    // The view keeps this pointer. Any change to m_report.pages must therefore be followed by
    // another call here, as applyPageLayout does.
    m_view->setPages(m_report.pages.empty() ? &m_blank : &m_report.pages);
    updatePageLabel();
}

void PreviewWindow::updatePageLabel()
{
    // Reads like "3 из 12": the current page, then the total.
    m_pageLabel->setText(QStringLiteral("%1 из %2").arg(m_view->currentPage()).arg(m_view->pageCount()));
}

void PreviewWindow::setPageSetup(const QPageLayout& current, Relayout relayout)
{
    m_pageLayout = current;
    m_relayout = std::move(relayout);
    // An empty function hides the command again.
    m_pageSetup->setVisible(bool(m_relayout));
}

void PreviewWindow::pageSetup()
{
    if (!m_relayout)
        return;
    // An empty name and "По умолчанию" both leave the printer's default, the same rule printReport
    // follows.
    if (!m_options.printerName.isEmpty() && m_options.printerName != QLatin1String("По умолчанию"))
        m_pagePrinter->setPrinterName(m_options.printerName);
    // The dialog opens on the sheet the report is laid out on now.
    m_pagePrinter->setPageLayout(m_pageLayout);
    QPageSetupDialog dialog(m_pagePrinter.get(), this);
    // Cancel leaves the report and the layout untouched.
    if (dialog.exec() == QDialog::Accepted)
        applyPageLayout(m_pagePrinter->pageLayout());
}

void PreviewWindow::applyPageLayout(const QPageLayout& layout)
{
    if (!m_relayout)
        return;
    // The title is kept because printReport uses it as the job name, and the relayout may return a
    // report without one.
    const QString title = m_report.title;
    m_report = m_relayout(layout);
    if (m_report.title.isEmpty())
        m_report.title = title;
    // Stored only after a successful relayout, so pageLayout() and the next set-up dialog both
    // start from the sheet actually shown.
    m_pageLayout = layout;
    showPages();
}

PrintOutcome PreviewWindow::printReport()
{
    // The shared printer carries the page set-up's choices into the print.
    const PrintOutcome outcome = Reports::printReport(m_report, m_options, this, m_pagePrinter.get());
    // A cancelled dialog leaves the line as it was.
    if (outcome.status != PrintOutcome::Status::Cancelled) {
        m_status->setText(outcome.message);
        // A failure shows bold and red; a success goes back to the default look.
        m_status->setStyleSheet(outcome.sent() ? QString() : QStringLiteral("color: #c00000; font-weight: bold;"));
    }
    // Emitted for every outcome, including a cancelled dialog that left the status line alone.
    emit printed(outcome);
    return outcome;
}

QString PreviewWindow::statusText() const
{
    return m_status->text();
}

} // namespace Reports
