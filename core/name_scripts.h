#pragma once
// What the characters of a name as it stands say about it, apart from Russian letter pairs:
// whether it is a short name in one script, a plausible name in a script of its own,
// characters so rare that its bytes were more likely meant in a code page, or text that
// still looks garbled.

#include <string_view>

namespace korvane {

// Every character outside ASCII a letter, and every letter of the words that hold one of
// one script (the ASCII letters of those words counting as Latin), fewer than `fewest` in
// all: "юЛЯ.txt", "Ö.txt", "äöü", "ÆØÅ.txt". Such a name says too little to be re-read on its
// own.
bool isShortNameOfOneScript(std::u32string_view text, int fewest);

// Every character outside ASCII a letter (or common punctuation), at least one a letter of
// a script other than Cyrillic, and the whole a name that script could plainly hold: Latin
// words with marks each hold a letter of ASCII too ("Müller", "été", not "Ïðèâåò"); the
// letters of other scripts are all of that one script (Greek, Hebrew, CJK, ...).
bool isPlausibleInItsOwnScript(std::u32string_view text);

// Every character outside ASCII one that names hardly ever hold: unassigned, private use,
// a rare ideograph beyond the first plane, or of a script few names are written in. Bytes of
// a CP866 name can be valid UTF-8 of such characters ("Ёлка" is U+2BAA0).
bool holdsOnlyRareCharacters(std::u32string_view text);

// Whether a text still looks garbled: in its runs of characters outside ASCII (and outside
// the punctuation names hold, « » — №) that hold a Cyrillic letter, two characters in five
// or more are no Russian letter, and some are no letter at all but box-drawing,
// punctuation-like or Latin-1 symbols ("РџСЂРёРІРµС‚ ╨Я╨╕╤А").
bool looksGarbled(std::u32string_view text);

}  // namespace korvane
