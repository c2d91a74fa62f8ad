#pragma once
// Opening the main window on a folder from outside: the folder given on the command line,
// or a folder (or a file, meaning its folder) dropped on the window.

#include <optional>
#include <string>

#include "core/failure.h"

class QMimeData;

namespace korvane {

class frmMain;

// The folder to open for `path`: a file that exists stands for the folder that holds it;
// anything else (a folder, a link to one, a path that does not exist) is taken as it is.
std::string folderToOpen(const std::string& path);

// The folder to open for what is dropped: the first local file or folder among its URLs, by
// its bytes; nothing when no local one is there.
std::optional<std::string> droppedFolder(const QMimeData& data);

// Tells the user that `folder` could not be opened (critical icon, OK) and why.
void tellFolderNotOpened(frmMain& window, const std::string& folder, const Failure& failure);

}  // namespace korvane
