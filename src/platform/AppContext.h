#pragma once

#include "platform/Folders.h"

class Clock;
class Database;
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
};
