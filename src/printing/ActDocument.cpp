#include "ActDocument.h"

#include "reports/Report.h"
#include "reports/expression/Expression.h"

namespace Printing {

const QString ActDataSet = QStringLiteral("frxMainDBDataset");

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
    if (!title.isEmpty())
        report.setTitle(title);
    return true;
}

QString actTitle(const QString& number, const QString& patient)
{
    return QStringLiteral("Акт ") + number + QStringLiteral(" (") + patient + QStringLiteral(")");
}

} // namespace Printing
