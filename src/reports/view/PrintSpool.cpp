#include "PrintSpool.h"

#ifdef ZELKAVO_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace Reports {

QString spoolRefusal(const QString& printer)
{
#ifdef ZELKAVO_HAVE_CUPS
    // Qt hands the finished job to CUPS on the thread that ends the painter and keeps no answer; CUPS
    // keeps the status of the last request of each thread, which is that job's.
    const ipp_status_t status = cupsLastError();
    if (status < IPP_STATUS_REDIRECTION_OTHER_SITE) // the successful statuses
        return QString();
    const QString name = QStringLiteral("«") + printer + QStringLiteral("»");
    switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return QStringLiteral("принтер %1 не принимает задания").arg(name);
    case IPP_STATUS_ERROR_NOT_FOUND:
        return QStringLiteral("принтер %1 не найден").arg(name);
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
        return QStringLiteral("нет права печатать на принтере %1").arg(name);
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return QStringLiteral("служба печати недоступна");
    default:
        return QStringLiteral("принтер %1 не принял задание (%2)")
            .arg(name, QString::fromLocal8Bit(cupsLastErrorString()));
    }
#else
    Q_UNUSED(printer)
    return QString();
#endif
}

} // namespace Reports
