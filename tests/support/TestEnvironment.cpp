/*
 * Points Qt's standard paths, and both settings formats in both scopes, at one temporary folder,
 * and sets a fixed default locale. setUp() must run before anything reads settings. The file also
 * creates SQLite journal files, with an optional Setup row.
 */
#include "TestEnvironment.h"

#include "TestDatabase.h"

#include "db/Database.h"

#include <QDir>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

namespace TestEnvironment {

namespace {
QTemporaryDir& root()
{
    // Created on first call and kept until the program ends, when its folder and every setting
    // under it are removed.
    static QTemporaryDir dir;
    return dir;
}
} // namespace

QString setUp()
{
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QString base = root().path();
    QDir().mkpath(base + QStringLiteral("/user"));
    QDir().mkpath(base + QStringLiteral("/machine"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, base + QStringLiteral("/user"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, base + QStringLiteral("/machine"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, base + QStringLiteral("/user"));
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, base + QStringLiteral("/machine"));
    return base;
}

void clearSettings()
{
    for (QSettings::Scope scope : { QSettings::UserScope, QSettings::SystemScope }) {
        QSettings s(QSettings::NativeFormat, scope, QStringLiteral("kovrel"), QStringLiteral("Zelkavo"));
        // clear() empties the store, and sync() writes that to disk at once, in both user and
        // system scope.
        s.clear();
        s.sync();
    }
}

void createDatabase(const QString& path, bool withSetup)
{
    Database db(QStringLiteral("test-create"));
    db.createSqlite(path);
    if (withSetup) {
        TestDb::insertSetupRow(db);
    }
    // The connection is closed before returning, so the file is released for whoever opens it
    // next.
    db.close();
}

} // namespace TestEnvironment
