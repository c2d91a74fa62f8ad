#pragma once
// What a folder tree holds, entry by entry, to prove that a run changed nothing but what it
// was meant to: every entry's raw name with its type, its bytes (a file's content, a link's
// target), its permission bits and, for files, its modification time. Links are never
// followed and pipes never opened, so taking a snapshot cannot hang or change anything.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <ctime>
#include <map>
#include <string>

namespace korvane::testing {

struct SnapshotEntry {
    enum class Type { File, Link, Folder, Pipe, Other };
    Type type = Type::Other;
    std::string bytes;  // a file's content or a link's target; empty for the others
    mode_t permissions = 0;
    timespec modified{};  // files only

    friend bool operator==(const SnapshotEntry& a, const SnapshotEntry& b);
};

class FolderSnapshot {
public:
    // Every entry below `root`, by its path relative to `root` ("work/Жук.txt").
    static FolderSnapshot of(const std::string& root);

    // The snapshot as it should be after `from` was renamed to `to` (both relative paths).
    FolderSnapshot& renamed(const std::string& from, const std::string& to);
    // The snapshot as it should be after `from` was copied to `to`: a regular file with the
    // content, permissions and modification time of `from`, or, when `from` is a link, a link
    // with the same target (a copy never follows a link).
    FolderSnapshot& copied(const std::string& from, const std::string& to);
    // The snapshot as it should be after `path` was removed.
    FolderSnapshot& removed(const std::string& path);

    const std::map<std::string, SnapshotEntry>& entries() const { return entries_; }

private:
    std::map<std::string, SnapshotEntry> entries_;
};

// Success when both hold the same entries, else a list of every entry that is missing,
// unexpected or different, with names printed byte-safe.
::testing::AssertionResult sameEntries(const FolderSnapshot& expected, const FolderSnapshot& actual);

// A raw name made printable: valid UTF-8 as it stands, other bytes and control characters
// as \xNN.
std::string printableName(const std::string& raw);

}  // namespace korvane::testing
