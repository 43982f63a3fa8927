#pragma once

#include <QString>
#include <QTemporaryDir>

class Database;

// Per-test-program set-up: settings redirected into a temporary folder (never the developer's own),
// a fixed Russian locale, and helpers for database files.
namespace TestEnvironment {

// Call first in initTestCase(). Returns the temporary root (settings live under it).
QString setUp();
// Removes every stored setting of both scopes.
void clearSettings();

// A new database file in the current layout at path (with one Setup row when withSetup).
void createDatabase(const QString& path, bool withSetup = true);

} // namespace TestEnvironment
