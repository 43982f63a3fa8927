/*
 * Each call asks QPrinterInfo afresh for printer names or default.
 */
#include "SystemPrinters.h"

#include <QPrinterInfo>

QStringList SystemPrinters::names() const
{
    return QPrinterInfo::availablePrinterNames();
}

QString SystemPrinters::defaultName() const
{
    return QPrinterInfo::defaultPrinterName();
}
