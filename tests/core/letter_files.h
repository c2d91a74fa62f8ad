#pragma once
// Table-file fixtures: the 33 letters in record order and files or editor rows built from
// one Latin text per letter.

#include <string>
#include <vector>

namespace korvane::testing {

// ё, then а to я: the record order of the table file and the row order of the editor.
inline const std::u32string kRecordLetters = U"ёабвгдежзийклмнопрстуфхцчшщъыьэюя";

// The Latin texts of the default table, in record order.
inline const std::vector<std::u32string> kDefaultLatin = {
    U"yo", U"a",  U"b",  U"v",  U"g",    U"d", U"e", U"zh", U"z", U"i",  U"y",
    U"k",  U"l",  U"m",  U"n",  U"o",    U"p", U"r", U"s",  U"t", U"u",  U"f",
    U"kh", U"ts", U"ch", U"sh", U"shch", U"",  U"y", U"",   U"e", U"yu", U"ya"};

// The table slot of the record at `index` (0 for ё, 1..32 for а..я).
inline int slotOfRecord(std::size_t index) {
    return index == 0 ? 184 : 223 + static_cast<int>(index);
}

// The text of a table file: "<letter>, <latin><lineEnd>" for each record.
inline std::u32string tableText(const std::vector<std::u32string>& latin,
                                const std::u32string& lineEnd = U"\r\n") {
    std::u32string text;
    for (std::size_t i = 0; i < latin.size(); ++i) {
        text += kRecordLetters[i];
        text += U", " + latin[i] + lineEnd;
    }
    return text;
}

// The editor's rows "<letter> - <latin>".
inline std::vector<std::u32string> editorRows(const std::vector<std::u32string>& latin) {
    std::vector<std::u32string> rows;
    for (std::size_t i = 0; i < latin.size(); ++i) {
        rows.push_back(kRecordLetters.substr(i, 1) + U" - " + latin[i]);
    }
    return rows;
}

}  // namespace korvane::testing
