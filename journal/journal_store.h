#pragma once
// Where the journals live: one folder of the user's own, one journal a run folder, named for a
// hash of the folder's path, and the side files a run keeps beside a journal for a moment.

#include <string>
#include <string_view>

#include "journal/journal_records.h"

namespace korvane {

// The folder that holds the journals: $XDG_STATE_HOME/korvane when XDG_STATE_HOME is an
// absolute path, else ~/.local/state/korvane. Creates nothing.
std::string journalFolder();

// The folder's path as every journal names it: absolute, with its links resolved where it
// exists, so that one folder reached by two paths has one journal.
std::string folderKey(const std::string& folder);

// The journal of the last run in `folder` (a path as the window or the command names it):
// a file in journalFolder() named for a hash of the folder's path.
std::string journalPathFor(const std::string& folder);

// Makes `path` and its missing parents, each new one of mode 0700, and makes `path` itself
// the user's alone. Throws journalWriteFailure.
void makePrivateFolder(const std::string& path);

// A journal's temporary: "<journal>.XXXXXX", as mkostemp makes it beside the journal.
bool isJournalTemporary(std::string_view name);

// Removes the journal temporaries of `folder` that a killed run left; see the .cpp.
void removeAbandonedTemporaries(const std::string& folder);

// Removes every temporary of the journal `journal`: only for the run that holds its folder's lock.
void removeOwnTemporaries(const std::string& journal);

// fsync of a folder, for a rename or removal in it to reach the disk; a failure is not reported.
void syncFolder(const std::string& path);

// Where a run keeps the folder's last journal until it ends: beside it, under a name that no
// journal and no journal's temporary has.
std::string keptPathFor(const std::string& journal);

// Whether `path` names `file` (its device and inode), without following a link.
bool isFile(const std::string& path, const FileIdentity& file);

// Removes `path` if it is still `file`: a later run may have put its own there.
void removeIfStill(const std::string& path, const FileIdentity& file);

}  // namespace korvane
