#pragma once
// The order in which a file manager shows names.

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/folder_listing.h"

namespace korvane {

// Sorts by the user's collation (LC_ALL, LC_COLLATE or LANG; the root collation for
// C and POSIX): case-insensitive, runs of digits by their numeric value. Names that
// collate equal are ordered by their raw bytes, so the order is total and repeatable.
void sortAsFileManager(std::vector<ListedName>& names);

// The same under the collation of an ICU locale ("" is the root collation).
void sortAsFileManager(std::vector<ListedName>& names, const char* locale);

// A name that is not yet a ListedName: its raw bytes and its text.
struct NameView {
    std::string_view raw;
    std::u32string_view text;
};

// The positions of `names` in the order sortAsFileManager puts them, under the user's
// collation or that of an ICU locale.
std::vector<std::size_t> orderAsFileManager(const std::vector<NameView>& names);
std::vector<std::size_t> orderAsFileManager(const std::vector<NameView>& names, const char* locale);

}  // namespace korvane
