#pragma once
// Whether a folder's file system tells names apart by case: FAT, exFAT, NTFS mounted to
// ignore case, and ext4 or f2fs folders with case folding switched on take "Zhuk.txt" and
// "ZHUK.TXT" for one name.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "names/name_list.h"

namespace korvane {

// Which letters a folder takes for one name whatever their case. Some file systems fold
// only the ASCII letters (FAT under a UTF-8 character set), others every letter (exFAT,
// case-folded ext4), so the two are found apart.
struct CaseFolding {
    bool ascii = false;  // A-Z and a-z
    bool other = false;  // every other letter with a case (Cyrillic among them)
    bool any() const { return ascii || other; }
    bool operator==(const CaseFolding&) const = default;
};

// Appends the UTF-8 of `text` with the letters that `folding` folds in lower case: two
// names are one name to the folder exactly when these keys are equal.
void appendFoldedName(std::string& out, std::u32string_view text, CaseFolding folding);

// Finds out, without writing anything into the folder, how `folder` compares names;
// `entries` are what the folder was just listed to hold (its files and its sub-folders).
//
// 1. A folder that carries the case-folding attribute (FS_CASEFOLD_FL, read with
//    FS_IOC_GETFLAGS) folds every letter.
// 2. Otherwise an entry is looked up under its name with the case of its letters turned
//    round ("Zhuk.txt" as "zHUK.TXT"), once with only the ASCII letters turned and once
//    with only the others, where the listing holds no entry of that other name. If the
//    look-up finds something, the file system took the other name for the entry's own:
//    it folds those letters. If it finds nothing, it tells them apart. (Inode numbers
//    are not compared: FUSE drivers give one file a number per name it is looked up by.)
// 3. Where no entry has such letters, the kind of file system decides: FAT and exFAT
//    (as the kernel mounts them) fold ASCII letters, exFAT every letter; any other is
//    taken to tell cases apart.
// A folder that cannot be opened is taken to tell cases apart.
CaseFolding probeCaseFolding(const std::string& folder, const std::vector<const NameList*>& entries);
// The same on the open folder `folderFd`, which stays open.
CaseFolding probeCaseFolding(int folderFd, const std::vector<const NameList*>& entries);

// probeCaseFolding, kept for the folder last probed: the answer is its file system's and
// holds while the folder does, so a folder shown again and again (every rebuild) is looked
// into once. A folder is known by its device and inode; an answer that the kind of file
// system gave (no entry could tell) is not kept, as the next listing may tell.
class CaseFoldingCache {
public:
    CaseFolding of(const std::string& folder, const std::vector<const NameList*>& entries);

private:
    bool known_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    CaseFolding folding_;
};

}  // namespace korvane
