#pragma once
// Listing a folder with the raw bytes of every name (Qt's listing would skip names
// that are not valid UTF-8). Every listing reads the names of all the folder's entries
// together (NameList::readAsOneFolder), so that a name is read the same way by every
// listing of the same folder.

#include <sys/types.h>

#include <string>

#include "names/name_list.h"

namespace korvane {

// Which folder a listing read: its device and inode, as the open folder had them.
struct FolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;  // false when the listing could not tell (or there was none)
    friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

// Every entry of `folder` that is not a folder (a link to a folder counts as a folder;
// a broken link, a pipe, a socket are files), hidden dot-files included, sorted as a file
// manager does: case-insensitive, numbers in numeric order. A copy's temporary is never
// listed, and one that a killed copy left behind is removed (copy_temporaries.h). Throws
// Failure when the folder cannot be read.
NameList listFiles(const std::string& folder);
// The same, and which folder it read in `identity`; the list keeps its names' texts as
// `texts` says.
NameList listFiles(const std::string& folder, FolderIdentity& identity, NameTexts texts = NameTexts::kept);

// The sub-folders of `folder` (links to folders included, "." and ".." not), sorted the
// same way. Throws Failure when the folder cannot be read.
NameList listSubfolders(const std::string& folder);

// What a listing does with the copies' temporaries that killed copies left in the folder:
// a listing for a run removes them; one that must change nothing (a dry run) leaves them.
enum class LeftTemporaries { remove, keep };

// Every entry of `folder` in one pass: its files as listFiles gives them (and its
// abandoned temporaries removed, unless `left` keeps them) and its sub-folders as
// listSubfolders gives them. Throws Failure when the folder cannot be read.
struct FolderListing {
    NameList files;
    NameList subfolders;
    FolderIdentity folder;  // the folder read
};
// Its lists keep their names' texts as `texts` says.
FolderListing listFolder(const std::string& folder, LeftTemporaries left = LeftTemporaries::remove,
                         NameTexts texts = NameTexts::kept);

// The same, sorted under the ICU locale `collation` (as userCollation() names it), for a
// thread that must not read the environment while others may change it.
FolderListing listFolder(const std::string& folder, const std::string& collation,
                         NameTexts texts = NameTexts::kept);

// listSubfolders and listFolder on the open folder `folderFd` (an O_PATH descriptor will do),
// which stays open: no path is resolved, so the folder listed is the one the caller holds.
NameList listSubfolders(int folderFd);
FolderListing listFolder(int folderFd, LeftTemporaries left = LeftTemporaries::remove);
// The same, its lists keeping the names' texts as `texts` says.
FolderListing listFolder(int folderFd, LeftTemporaries left, NameTexts texts);
// The same, sorted under the ICU locale `collation`, for a thread that must not read the
// environment.
FolderListing listFolder(int folderFd, const std::string& collation, LeftTemporaries left);

// `folder` joined with `name` with one separator between them ("/" + "a" is "/a").
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace korvane
