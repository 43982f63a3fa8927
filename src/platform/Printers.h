#pragma once

#include <QString>
#include <QStringList>

// The printers installed in the system. A printer's position is its place in names().
class Printers
{
public:
    virtual ~Printers() = default;
    virtual QStringList names() const = 0;
    // Empty when the system names no default printer.
    virtual QString defaultName() const = 0;
};
