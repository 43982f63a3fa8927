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
};

// Lays the template's bands down the pages: the report title once, page header and footer on every sheet,
// a data band once per record with its headers, footers and groups, the summary at the end. Memos that
// stretch with their text push what lies below them down and make their band taller; a band that does not
// fit starts a new sheet. When the template prints the page count the report is built twice (and the
// progress counts both builds). Empty only when the input's progress said stop.
class ReportLayout
{
public:
    static std::optional<PreparedReport> prepare(const LayoutInput& input);
};

} // namespace Reports
