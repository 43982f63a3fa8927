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
    // The exports' folder and file choosers; a context that never exports may leave it out.
    FileDialogs* fileDialogs = nullptr;
    Shell* shell = nullptr;
    const Clock* clock = nullptr;
    Folders folders;
};
