#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The program's small preferences: the registry key Software\kovrel\Zelkavo on Windows, an INI file
// in the user's (or the machine's) configuration folder elsewhere. This class owns every key name.
// Each operation opens the store, uses it and closes it; failures are passed over in silence.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    // Grid layouts: one subkey per grid ("MainDBGrid"), one value per column. Saving empties the subkey first.
    QMap<QString, QString> gridLayout(const QString& subkey) const;
    void setGridLayout(const QString& subkey, const QMap<QString, QString>& values);

    // Autocomplete list of one act column: subkey named by the column, values "0" to "9". Raw values only;
    // what counts as an entry is up to the list's own rules. The positions that hold a value, as stored.
    QMap<int, QString> historyValues(const QString& column) const;
    // Writes the given positions and deletes every other position of the list.
    void setHistoryValues(const QString& column, const QMap<int, QString>& values);

    QString rejectInfo() const;
    void setRejectInfo(const QString& text);

    QString exportPath() const;
    void setExportPath(const QString& path);

    // Machine-wide: whether the About window shows at start-up. Missing or unreadable reads as true.
    bool showLogo() const;
    // Returns false when the value could not be written (no rights to the machine-wide store).
    bool setShowLogo(bool show);

    // Password handed to database engines that take one. Machine-wide, falls back to the build's default.
    QString databasePassword() const;

    static constexpr int HistoryCapacity = 10;

private:
    QString userValue(const QString& key) const;
    void setUserValue(const QString& key, const QString& value);
};
