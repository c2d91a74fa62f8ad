#pragma once
// The order in which a file manager shows names.

#include <vector>

#include "platform/folder_listing.h"

namespace korvane {

// Sorts by the user's collation (LC_ALL, LC_COLLATE or LANG; the root collation for
// C and POSIX): case-insensitive, runs of digits by their numeric value. Names that
// collate equal are ordered by their raw bytes, so the order is total and repeatable.
void sortAsFileManager(std::vector<ListedName>& names);

// The same under the collation of an ICU locale ("" is the root collation).
void sortAsFileManager(std::vector<ListedName>& names, const char* locale);

}  // namespace korvane
