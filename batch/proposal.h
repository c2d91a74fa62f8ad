#pragma once
// The candidates of a folder, for the window's lists and korvane-cli alike: an entry whose name
// holds a Russian letter, and the Latin name proposed for it by the letter table.

#include <string>
#include <string_view>

#include "core/letter_table.h"
#include "core/transliteration.h"

namespace korvane {

// Whether the entry called `name` (its text) is a candidate; if it is, `latin` holds the name
// proposed for it (what it held before is replaced; one buffer serves every entry).
inline bool propose(std::u32string_view name, const LetterTable& letters, std::u32string& latin) {
    if (!isRusWord(name)) {
        return false;
    }
    latin.clear();
    appendToTrans(latin, name, letters);
    return true;
}

}  // namespace korvane
