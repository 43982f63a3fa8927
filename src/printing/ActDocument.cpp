#include "ActDocument.h"

#include "device/SecondTestInterval.h"
#include "reports/Report.h"
#include "reports/expression/Expression.h"

namespace Printing {

const QString ActDataSet = QStringLiteral("frxMainDBDataset");
const QString SecondTestIntervalVariable = QStringLiteral("SecondTestInterval");

QString secondTestIntervalExpression(const QString& dateExpression)
{
    // The day as one number (20250901) so that a date the data source hands over as text compares too.
    const QString day = QStringLiteral("(YearOf(%1) * 10000 + MonthOf(%1) * 100 + DayOf(%1))").arg(dateExpression);
    const std::vector<SecondTestInterval>& rules = SecondTestInterval::table();
    QString expression = QuoteReportValue(rules.front().text());
    for (size_t i = 1; i < rules.size(); ++i) {
        const QDate from = rules[i].inForceFrom;
        const int fromDay = from.year() * 10000 + from.month() * 100 + from.day();
        expression = QStringLiteral("IIF(%1 < %2, %3, %4)")
                         .arg(day, QString::number(fromDay), expression, QuoteReportValue(rules[i].text()));
    }
    // A sample without a date (the settings window's preview) states the latest rule.
    return QStringLiteral("IIF(VarToStr(%1) = '', %2, %3)")
        .arg(dateExpression, QuoteReportValue(rules.back().text()), expression);
}

bool prepareActDocument(Reports::Report& report, const QString& templatePath, Reports::ReportDataSource& act,
                        const Organisation& organisation, const QString& title, QString* error)
{
    if (!report.loadFromFile(templatePath)) {
        if (error)
            *error = report.errorString();
        return false;
    }
    report.addDataSource(&act);
    report.setVariable(QStringLiteral("SetupName"), QuoteReportValue(organisation.name));
    report.setVariable(QStringLiteral("SetupAddress"), QuoteReportValue(organisation.address));
    report.setVariable(QStringLiteral("SetupLicense"), QuoteReportValue(organisation.license));
    // Item 13.2 states the interval of the rule in force on the act's own date, so an old act reprinted
    // keeps the wording of its time.
    report.setVariable(SecondTestIntervalVariable,
                       secondTestIntervalExpression(QStringLiteral("<%1.\"CreateDate\">").arg(ActDataSet)));
    if (!title.isEmpty())
        report.setTitle(title);
    return true;
}

QString actTitle(const QString& number, const QString& patient)
{
    return QStringLiteral("Акт ") + number + QStringLiteral(" (") + patient + QStringLiteral(")");
}

} // namespace Printing
