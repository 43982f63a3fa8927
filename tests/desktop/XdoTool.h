#pragma once

#include <QString>
#include <QStringList>

// The real program driven through the X server as a user drives it, by xdotool: windows found by title,
// keys sent to them.
namespace XdoTool {

// How long the program may take to show or close a window, at most.
constexpr int Wait = 30000;

// xdotool's output, trimmed; ok tells whether it ran and exited 0.
QString output(const QStringList& arguments, bool* ok = nullptr);
bool run(const QStringList& arguments);

// The visible window whose title matches pattern (a regular expression); 0 when there is none.
qulonglong windowNamed(const QString& pattern);
// The window once it is there; 0 when it did not come within Wait.
qulonglong waitForWindow(const QString& pattern);
bool waitForNoWindow(const QString& pattern);

// Sends key to one window; false when there is no window. A window that closes on the key's press is gone
// before its release, which then fails (so xdotool's exit code says nothing) and leaves the key held in the
// X server, repeating into whatever gets the focus next: the key is released once more to the whole
// display. Callers check what the key did.
bool pressOn(qulonglong window, const QString& key);

} // namespace XdoTool
