#pragma once
// Undo on the main window for the last run over a tree from its folder (Go! with
// "Sub-folders"): every folder of that run taken back at once, the last first.

#include <QString>
#include <string>

namespace korvane {

class frmMain;

// Whether the last run in `folder` was a run over its tree that can still be taken back; when
// its record cannot be used, `why` says why (and it is not).
bool canUndoTreeRun(const std::string& folder, QString* why = nullptr);

// Asks, takes the tree run back with the progress window, and says what was left alone.
void UndoTreeOnWindow(frmMain& window);

}  // namespace korvane
