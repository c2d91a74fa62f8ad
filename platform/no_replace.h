#pragma once
// Giving a file a new name inside one folder without ever replacing another file.

#include <string>

namespace korvane {

// Renames `from` to `to` in the folder `folderFd` with RENAME_NOREPLACE; where the file
// system refuses the flag, through renameByLink. Never a plain rename(). Throws Failure
// (EEXIST when `to` exists; the OS's errno otherwise).
void renameNoReplace(int folderFd, const std::string& from, const std::string& to);

// The fallback: a second name `to` for the file (linkat, which never replaces), then
// `from` removed. If `from` cannot be removed, `to` is removed again and the file keeps
// its old name. Throws Failure with the failing call's errno.
void renameByLink(int folderFd, const std::string& from, const std::string& to);

}  // namespace korvane
