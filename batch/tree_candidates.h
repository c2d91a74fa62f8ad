#pragma once
// The candidates of a folder and of every folder below it, for the window's "Sub-folders":
// the tree read folder by folder through descriptors (each sub-folder opened from its
// parent's, never through a link), each folder's candidates a CandidateList of its own, so
// that a clash is judged inside the file's own folder, and the rows of all of them shown as
// one list, folder by folder in the order a file manager shows a tree.
// Plain C++: no widgets, so that a worker thread reads the tree.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "batch/candidate_list.h"
#include "core/letter_table.h"
#include "names/folder_listing.h"
#include "names/name_list.h"

namespace korvane {

// One folder of the tree that has rows.
struct TreeFolder {
    std::string path;             // the folder's full path (as its journal knows it)
    std::string relative;         // below the top folder, raw bytes, "" for the top folder
    std::u32string relativeText;  // the same as shown, "Альбом/Диск 1"
    int depth = 0;                // 0 for the top folder
    FolderIdentity identity;      // the folder read
    NameList files;
    NameList subfolders;
    // The folder's candidates: its files, then (with "Folders too") its sub-folders.
    CandidateList candidates;
    int fileRows = 0;  // the rows of candidates before the first folder row
    bool isFolderRow(int row) const { return row >= fileRows; }
};

struct TreeReadOptions {
    bool folders = false;   // folder names are candidates too
    int limit = 32767;      // the rows kept, over the whole tree
    std::string collation;  // the ICU locale the names are sorted under (userCollation())
};

class TreeCandidates {
public:
    // The folders with rows, top folder first, each followed by the folders below it.
    const std::vector<std::unique_ptr<TreeFolder>>& folders() const { return folders_; }
    std::vector<std::unique_ptr<TreeFolder>>& folders() { return folders_; }

    int size() const { return rows_; }
    bool empty() const { return rows_ == 0; }
    bool has(int row) const { return row >= 0 && row < rows_; }
    // Every candidate of the tree, those beyond the limit included.
    long long total() const { return total_; }
    long long leftOut() const { return total_ - rows_; }
    int foldersRead() const { return foldersRead_; }
    // Folders that could not be read, with why (the tree is read without them).
    const std::vector<std::pair<std::string, Failure>>& unread() const { return unread_; }

    // The folder and the folder's own row of a row of the tree (row must be one).
    std::pair<TreeFolder*, int> locate(int row) const;
    int checkedCount() const;

    // Counts the rows anew after the folders were added.
    void finishRows();

    void addRead() { ++foldersRead_; }
    void addTotal(long long candidates) { total_ += candidates; }
    void addUnread(std::string path, Failure why) { unread_.emplace_back(std::move(path), std::move(why)); }

private:
    std::vector<std::unique_ptr<TreeFolder>> folders_;
    std::vector<int> starts_;  // the first row of each folder
    int rows_ = 0;
    long long total_ = 0;
    int foldersRead_ = 0;
    std::vector<std::pair<std::string, Failure>> unread_;
};

// Reads the tree below `top` (a link named as `top` is followed, no link below it).
// `progress` hears how many folders are read so far, now and then; the read ends early,
// returning null, once `cancel` is set. Throws Failure when `top` itself cannot be read.
std::unique_ptr<TreeCandidates> readTree(const std::string& top, const LetterTable& letters,
                                         const TreeReadOptions& options, const std::atomic<bool>& cancel,
                                         const std::function<void(int foldersRead)>& progress = {});

}  // namespace korvane
