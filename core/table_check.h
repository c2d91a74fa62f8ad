#pragma once
// Checks a letter table before it is used: the Latin texts that would make names clash, or
// names that some file systems or programs refuse. The marks warn; they never block a save.

#include <string>
#include <vector>

namespace korvane {

// What may go wrong with the names that one row's Latin text makes.
struct RowWarnings {
    // The row's text is the same non-empty text as another row's: names can clash.
    std::string sameText;
    // The same, as its parts (for a text in another language): the letters, in row order,
    // and their text.
    std::vector<std::u32string> sameLetters;
    std::u32string sameLatin;
    // The text holds a character that FAT, exFAT and NTFS refuse in a name.
    bool refusedOnWindows = false;
    // The text holds a character outside printable ASCII.
    bool notPrintableAscii = false;

    bool any() const { return !sameText.empty() || refusedOnWindows || notPrintableAscii; }
    // One line per warning, for a tooltip (UTF-8, lines joined by "\n"); empty when none.
    std::string text() const;
};

// The warnings of each of `rows`, the editor's rows ("ш - sh": the letter at position 1, the
// Latin text from position 5), in the same order.
std::vector<RowWarnings> checkTableRows(const std::vector<std::u32string>& rows);

}  // namespace korvane
