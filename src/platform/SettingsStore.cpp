/*
 * Wraps two QSettings stores that share one organisation and application name. The per-user store
 * holds grid layouts, the autocomplete lists and single values such as the export path; the
 * machine-wide store holds the logo switch and the database password. Each call opens its own
 * QSettings object. Every write to the user store goes through keepPrivate() first, which on Unix
 * other than macOS makes the settings file for the owner only before QSettings writes to it.
 */
#include "SettingsStore.h"

#include "BuildConfig.h"

#include "PrivateFiles.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const QString Organisation = QStringLiteral("kovrel");
const QString Application = QStringLiteral("Zelkavo");

QSettings userSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, Organisation, Application);
}

// Called on the user's store before a write. It holds the autocomplete lists (names, addresses): an INI
// file made here is for the user only, and the settings library keeps a file's rights when it rewrites it.
void keepPrivate(const QSettings& s)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const QString path = s.fileName();
    // Only a missing file is made here; an existing file keeps whatever rights it has.
    if (!path.isEmpty() && !QFileInfo::exists(path)) {
        PrivateFiles::makeFolders(QFileInfo(path).absolutePath());
        PrivateFiles::createEmpty(path);
    }
#else
    Q_UNUSED(s);
#endif
}

QSettings machineSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::SystemScope, Organisation, Application);
}

} // namespace

QMap<QString, QString> SettingsStore::gridLayout(const QString& subkey) const
{
    QMap<QString, QString> result;
    QSettings s = userSettings();
    s.beginGroup(subkey);
    for (const QString& key : s.childKeys())
        result.insert(key, s.value(key).toString());
    return result;
}

void SettingsStore::setGridLayout(const QString& subkey, const QMap<QString, QString>& values)
{
    QSettings s = userSettings();
    keepPrivate(s);
    // Removing the whole group first drops keys that the new layout no longer has.
    s.remove(subkey);
    s.beginGroup(subkey);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        s.setValue(it.key(), it.value());
    s.endGroup();
}

QMap<int, QString> SettingsStore::historyValues(const QString& column) const
{
    QMap<int, QString> values;
    QSettings s = userSettings();
    s.beginGroup(column);
    for (int i = 0; i < HistoryCapacity; ++i) {
        const QString key = QString::number(i);
        // A missing position is skipped rather than ending the loop, so the map may have holes
        // such as {0, 2}.
        if (!s.contains(key))
            continue;
        const QVariant v = s.value(key);
        // An INI line edited by hand with unquoted commas reads back as a list: keep it as one text.
        const bool isList = v.typeId() == QMetaType::QStringList;
        values.insert(i, isList ? v.toStringList().join(QStringLiteral(", ")) : v.toString());
    }
    return values;
}

void SettingsStore::setHistoryValues(const QString& column, const QMap<int, QString>& values)
{
    QSettings s = userSettings();
    keepPrivate(s);
    s.beginGroup(column);
    for (int i = 0; i < HistoryCapacity; ++i) {
        const QString key = QString::number(i);
        const auto it = values.constFind(i);
        // Every position in range is touched, and those absent from values are removed, so a
        // shorter list leaves no old entries behind.
        if (it != values.cend())
            s.setValue(key, it.value());
        else
            s.remove(key);
    }
    s.endGroup();
}

QString SettingsStore::userValue(const QString& key) const
{
    return userSettings().value(key).toString();
}

void SettingsStore::setUserValue(const QString& key, const QString& value)
{
    QSettings s = userSettings();
    keepPrivate(s);
    s.setValue(key, value);
}

QString SettingsStore::rejectInfo() const
{
    return userValue(QStringLiteral("RejectInfo"));
}

void SettingsStore::setRejectInfo(const QString& text)
{
    setUserValue(QStringLiteral("RejectInfo"), text);
}

QString SettingsStore::exportPath() const
{
    return userValue(QStringLiteral("ExportPath"));
}

void SettingsStore::setExportPath(const QString& path)
{
    setUserValue(QStringLiteral("ExportPath"), path);
}

bool SettingsStore::showLogo() const
{
    const QSettings s = machineSettings();
    const QVariant v = s.value(QStringLiteral("ShowLogo"));
    if (!v.isValid())
        return true;
    bool ok = false;
    const int n = v.toInt(&ok);
    // A missing value shows the logo, and so does a value that is not a number; only a number
    // equal to 0 hides it, so "0" hides the logo and "no" shows it.
    return !ok || n != 0;
}

bool SettingsStore::setShowLogo(bool show)
{
    QSettings s = machineSettings();
    // An unwritable machine store gives false without any write being tried.
    if (!s.isWritable())
        return false;
    s.setValue(QStringLiteral("ShowLogo"), show ? 1 : 0);
    // sync() writes at once, so status() can report a failed write to the caller.
    s.sync();
    return s.status() == QSettings::NoError;
}

QString SettingsStore::databasePassword() const
{
    const QSettings s = machineSettings();
    return s.value(QStringLiteral("DatabasePassword"), QStringLiteral(ZELKAVO_DEFAULT_DB_PASSWORD)).toString();
}
