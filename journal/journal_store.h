#pragma once
// Where the journals live: one folder of the user's own, one journal a run folder, named for a
// hash of the folder's path, and the side files a run keeps beside a journal for a moment.

#include <optional>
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

// A folder's key and its journal's path, found together: resolving a folder's path takes a look
// at each of its parts, so a run finds them once and hands them to every piece that needs them.
struct JournalPlace {
    std::string key;   // folderKey of the folder
    std::string path;  // journalPathFor the folder
};
JournalPlace journalPlaceOf(const std::string& folder);

// Journals are trusted only in a folder that no one but the user can change: the journals'
// folder and each folder from the state home (or the home) down to it must be a folder of the
// user's own (as the program runs: its effective user) that neither its group nor others may
// write to. A folder above the state home is the system's (a sticky /tmp among them) and is
// not asked about. journalFolderDistrust says what is wrong with the folders that exist, or
// nothing.
std::optional<std::string> journalFolderDistrust();

// Makes journalFolder() and its missing parents, each new one of mode 0700, and makes the
// journals' folder the user's alone where it is the user's own. Refuses (journalWriteFailure
// with the reason) a folder that another user owns or that others may write to, and changes
// nothing of it. Throws journalWriteFailure.
void makeJournalFolder();

// For as long as one lives, makeJournalFolder checks the journals' folder once, not at every
// call, and removeOwnTemporaries reads it once: for a run that goes through many folders.
class JournalFolderPass {
public:
    JournalFolderPass();
    ~JournalFolderPass();
    JournalFolderPass(const JournalFolderPass&) = delete;
    JournalFolderPass& operator=(const JournalFolderPass&) = delete;
};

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
