#pragma once
// Reading the names of one folder together. An old archive is nearly always written in one
// code page: where most of a folder's names are surely read one way, a name that says too
// little on its own (a short name, the case swap between Windows-1251 and KOI8-R) is read
// the same way, unless that reading is plainly worse for it. A folder of mixed writings
// reads each name on its own.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/name_reading.h"

namespace korvane {

// How a folder's names were read on their own, name by name; the reading they prevail
// with. The result depends only on which names the folder holds, never on their order.
class FolderEvidence {
public:
    void add(NameReading reading, ReadingCertainty certainty);
    // The reading of at least two of the surely read names and of two in three of them or
    // more, if there is one. Garblings through code pages that read most bytes alike
    // (Latin-1 and Windows-1252; CP437, CP850 and CP866, whose box-drawing characters are
    // one) count as one: a name in capitals alone cannot tell them apart. The one of them
    // most names were read through is given.
    std::optional<NameReading> prevailing() const;

private:
    static constexpr std::size_t kEncodings = 8;
    std::array<int, kEncodings * kEncodings> sure_{};  // [writtenIn][garbledThrough]
    int allSure_ = 0;
};

// For a name of `rawName`'s bytes read on its own as `ownText` (`own`, as surely as
// `certainty` says), in a folder whose names prevail with `prevailing`: appends the name's
// text read as the folder reads (through `prevailing`'s code page, or where the name has no
// bytes there, through one that reads most bytes alike) and returns that reading, where it reads as Russian
// and, for a name read unsurely, is not plainly worse than its own reading, or, for a name read surely, has
// letter pairs nearly as likely as its own (the case swap between Windows-1251 and KOI8-R can leave five
// letters or more Russian in both readings); nothing, with `out` as it was, otherwise.
std::optional<NameReading> appendAsFolderReads(std::u32string& out, std::string_view rawName,
                                               std::u32string_view ownText, NameReading own,
                                               ReadingCertainty certainty, NameReading prevailing);

// One name read with its folder.
struct FolderName {
    std::u32string text;
    NameReading reading;
    ReadingCertainty certainty = ReadingCertainty::nothing;  // of its reading on its own
};

// The names of one folder, given by their bytes, read together: each on its own
// (appendDecodedFileName), then each as the folder's names prevail where
// appendAsFolderReads says so. A folder listing reads its names the same way.
std::vector<FolderName> readFolderNames(const std::vector<std::string>& rawNames);

}  // namespace korvane
