#pragma once

#include "platform/Folders.h"

class Clock;
class Database;
class FileDialogs;
class MessageBoxes;
class SettingsStore;
class Shell;

// The services a window needs, handed down from start-up (tests hand in their own).
struct AppContext
{
    Database* db = nullptr;
    SettingsStore* settings = nullptr;
    MessageBoxes* boxes = nullptr;
    Shell* shell = nullptr;
    const Clock* clock = nullptr;
    Folders folders;
    // Needed by the commands that ask for a file or a folder (the exports); a context that never
    // exports may leave it out. Last, so a context listed member by member needs no change.
    FileDialogs* fileDialogs = nullptr;
};
