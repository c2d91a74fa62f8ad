#pragma once
// The order in which a file manager shows names.

#include <cstddef>
#include <string>
#include <vector>

#include "names/name_view.h"

namespace korvane {

// The positions of `names` in the order a file manager shows them, under the user's
// collation (LC_ALL, LC_COLLATE or LANG; the root collation for C and POSIX) or that of an
// ICU locale ("" is the root collation): case-insensitive, runs of digits by their numeric
// value. Names that collate equal are ordered by their raw bytes, so the order is total
// and repeatable.
std::vector<std::size_t> orderAsFileManager(const std::vector<NameView>& names);
std::vector<std::size_t> orderAsFileManager(const std::vector<NameView>& names, const char* locale);
// The same for the names of a list, whether it keeps their texts or not.
class NameList;
std::vector<std::size_t> orderAsFileManager(const NameList& names, const char* locale);

// The ICU locale of the user's collation, as orderAsFileManager(names) reads it from the
// environment ("" for the root collation).
std::string userCollation();

}  // namespace korvane
