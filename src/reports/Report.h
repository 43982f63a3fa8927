#pragma once

#include "DataSource.h"
#include "layout/PreparedReport.h"
#include "layout/Progress.h"
#include "layout/ReportLayout.h"
#include "output/ReportExport.h"
#include "template/Template.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QPageLayout>
#include <QString>

#include <functional>
#include <optional>

namespace Reports {

// One report as the act and journal commands drive it: load a template, bind data, set variables and the
// title, prepare the pages. Errors come back as values; nothing is shown to the user from here.
class Report
{
public:
    Report();

    // False with errorString() when the file is missing, empty, damaged or not a FastReport 4 template.
    bool loadFromFile(const QString& path);
    bool loadFromData(const QByteArray& bytes);
    bool isLoaded() const { return m_loaded; }
    QString errorString() const { return m_error; }
    const Template& reportTemplate() const { return m_template; }
    // What the template uses that is passed over (for the template check).
    QStringList notes() const { return m_template.notes; }

    // A named band or object of the loaded template.
    bool hasObject(const QString& name) const;
    // Makes a data band walk the named data source. False when there is no such data band.
    bool bindDataBand(const QString& bandName, const QString& dataSourceName);

    // Data sources are known to templates by their names; the report does not own them.
    void addDataSource(ReportDataSource* source);
    void removeDataSource(const QString& name);

    // A variable's value is an expression: use QuoteReportValue for a text that must print as it is.
    void setVariable(const QString& name, const QString& expression);
    QString variable(const QString& name) const;
    void addFunction(const QString& name, ReportFunction function);

    // The preview caption, print job name and document title; the template's own name when not set.
    void setTitle(const QString& title) { m_title = title; }
    QString title() const;

    // What Date and Time print; the system clock when not set.
    void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }
    void setLocale(const QLocale& locale) { m_locale = locale; }

    // The sheet of the template's first page: paper, orientation and margins.
    QPageLayout pageLayout() const;
    // Puts every page of the template on this sheet (the preview's page set-up).
    void setPageLayout(const QPageLayout& layout);

    PreparedReport prepare() const;
    // The same, telling progress after each record of the report's outer data bands (done of total
    // records; a report built twice for its page count counts each record twice). Empty when progress
    // answered false: the preparing stopped there.
    std::optional<PreparedReport> prepare(const Progress& progress) const;

    // Lays the report out and writes it to path a page at a time, as PDF or XLS (pageWriter): each page is
    // written and dropped before the next is laid out, so memory holds a page however long the report, and
    // the file is the one exportReport() makes of prepare(). A report that prints its page count is laid out
    // once before to count its sheets: counting hears of the records of that pass, writing of the records of
    // the pass that writes the pages. False with error when the format needs every page at once (RTF, HTML),
    // the file cannot be written or a progress said stop; no file is left then.
    bool exportByPage(ExportFormat format, const QString& path, QString* error = nullptr,
                      const QString& dataBand = QString(), const Progress& counting = Progress(),
                      const Progress& writing = Progress()) const;

    // Forgets the template, variables and title; data sources stay known.
    void clear();

private:
    LayoutInput layoutInput(const Progress& progress) const;

    Template m_template;
    bool m_loaded = false;
    QString m_error;
    QHash<QString, ReportDataSource*> m_sources;
    QHash<QString, QString> m_variables; // lower-case name -> expression
    QHash<QString, ReportFunction> m_functions;
    QString m_title;
    std::function<QDateTime()> m_now;
    QLocale m_locale;
};

} // namespace Reports
