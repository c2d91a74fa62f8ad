#pragma once
// The command Letters... of the main window.

#include <functional>

class QWidget;

namespace korvane {

class Dialogs;

// Opens the letters editor modally over `owner` (unless it closed itself because the
// table could not be read) and, however it closed, then runs `startupStep`, the main
// window's start-up step, which reloads the table so that a saved one takes effect.
void runLettersCommand(QWidget* owner, Dialogs& dialogs, const std::function<void()>& startupStep);

}  // namespace korvane
