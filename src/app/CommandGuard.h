#pragma once

#include <QString>

#include <functional>

class MessageBoxes;
class QWidget;

// The application title: caption of the main window and of the box for errors no command handles itself.
QString applicationTitle();

// Runs a command; an error it does not handle itself (a statement the database refuses, say) is shown in
// an error box captioned with the application title, the command is abandoned and the program goes on.
// Gives false when the command failed that way.
bool runCommand(MessageBoxes& boxes, QWidget* parent, const std::function<void()>& command);
