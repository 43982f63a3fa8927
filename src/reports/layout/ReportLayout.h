#pragma once

#include "DataSource.h"
#include "expression/Expression.h"
#include "layout/PreparedReport.h"
#include "layout/Progress.h"
#include "template/Template.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <functional>
#include <optional>

namespace Reports {

// A function the host adds to the templates' language (looked up before the built-in ones).
using ReportFunction = std::function<Value(const QVector<Value>& args)>;

struct LayoutInput
{
    const Template* report = nullptr;
    QHash<QString, ReportDataSource*> dataSources; // by lower-case name
    QHash<QString, QString> variables; // lower-case name -> expression text
    QHash<QString, ReportFunction> functions; // lower-case name
    QDateTime now; // the report's Date and Time
    QLocale locale;
    QString title;
    // Told after each record of the report's outer data bands (of the page itself for a page repeated per
    // record); the records are counted by walking the data sources once before the pages are laid out.
    Progress progress;
    // When set, each sheet is handed on here as soon as the next one begins (the last once the report ends),
    // with the number of sheets in all when the report prints it (else 0), and is not kept in the result: a long report
    // never holds more than the sheet being filled. A report that prints the page count is then laid out twice, the
    // first time only to count its sheets. Answering false stops the laying out as progress does.
    std::function<bool(PreparedPage&& page, int totalPages)> pageSink;
    // With a page sink: told of the records of the pass that only counts the sheets, so that progress hears
    // of the pass that hands them on alone. Unset, progress hears of both passes.
    Progress countingProgress;
};

// Lays the template's bands down the pages: the report title once, page header and footer on every sheet,
// a data band once per record with its headers, footers and groups, the summary at the end. Memos that
// stretch with their text push what lies below them down and make their band taller; a band that does not
// fit starts a new sheet. When the template prints the page count the report is built twice (and the
// progress counts both builds). Empty only when the input's progress (or page sink) said stop.
class ReportLayout
{
public:
    static std::optional<PreparedReport> prepare(const LayoutInput& input);
};

} // namespace Reports
