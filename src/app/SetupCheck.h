#pragma once

#include <QString>

// A new act prints the organisation's name, subdivision, address and licence: all four must be filled in
// (spaces alone do not count) before an act can be started.
bool SetupIsComplete(const QString& name, const QString& place, const QString& address, const QString& license);
