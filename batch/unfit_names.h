#pragma once
// Names that cannot be given, found before a run: a proposal longer than the folder's file
// system takes, one that no file name can be (empty, ".", "..", holding "/" or NUL), and one
// that would hide a file that was not hidden ("ь.txt" gives ".txt").

#include <string_view>

#include "fs/volume_limits.h"

namespace korvane {

enum class UnfitName {
    none,
    tooLong,     // longer than the folder's file system takes
    notAName,    // empty, "." or ".."
    holdsSlash,  // a "/" would name a file in another folder
    holdsNul,    // no file name holds a NUL
    hides,       // begins with "." where the original name does not: the file would be hidden
};

// Why the file `originalRaw` cannot be given the name `proposedUtf8` in a folder whose names
// `limit` bounds; none when it can. The first reason that applies, in the order above but
// for hiding, which comes last.
UnfitName unfitName(std::string_view proposedUtf8, std::string_view originalRaw, const NameLimit& limit);

// Whether `proposedUtf8` begins with "." where `originalRaw` does not: the new name would hide
// the file.
inline bool hidesFile(std::string_view proposedUtf8, std::string_view originalRaw) {
    return !proposedUtf8.empty() && proposedUtf8.front() == '.' &&
           (originalRaw.empty() || originalRaw.front() != '.');
}

}  // namespace korvane
