#pragma once

#include "platform/Printers.h"

// The printers the print system (CUPS on Linux) reports.
class SystemPrinters final : public Printers
{
public:
    QStringList names() const override;
    QString defaultName() const override;
};
