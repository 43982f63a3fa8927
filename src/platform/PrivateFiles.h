#pragma once

#include <QString>

class QFileDevice;

// Files that hold a person's data (the journal, act drafts, the user's settings, exported acts) are made
// readable and writable by their owner only, whatever the process's umask. A file that already exists is
// never narrowed here: a journal the administrator shared with a group keeps the rights it was given.
// On Windows the rights come from the folder; these calls do nothing there and succeed.
namespace PrivateFiles {

// Makes an empty file at path for its owner only. Refuses a path where anything already is (false, with
// the system's words in error).
bool createEmpty(const QString& path, QString* error = nullptr);

// Narrows a file the program has just created, before it holds anything or is renamed into place.
bool restrictToOwner(QFileDevice& file);
bool restrictToOwner(const QString& path);

// Makes path and the folders above it that are missing; the folders it makes are for their owner only.
bool makeFolders(const QString& path);

} // namespace PrivateFiles
