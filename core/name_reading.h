#pragma once
// Reading a file name's bytes as the text they were written as. Names from old archives
// and old disks were written in Windows-1251, KOI8-R or CP866, or are UTF-8 already garbled:
// Russian text read through the wrong code page and stored again as UTF-8 ("РџСЂРёРІРµС‚"
// for "Привет"). Each name is read on its own.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/code_pages.h"

namespace korvane {

// How a name was read: the encoding its text was written in and, for a garbled UTF-8
// name, the code page it was wrongly read through before being stored as UTF-8. A plain
// UTF-8 name is {Utf8, Utf8}.
struct NameReading {
    Encoding writtenIn = Encoding::Utf8;
    Encoding garbledThrough = Encoding::Utf8;  // Utf8: not garbled

    bool plainUtf8() const { return writtenIn == Encoding::Utf8 && garbledThrough == Encoding::Utf8; }
    friend bool operator==(const NameReading&, const NameReading&) = default;
};

// How much a name's reading rests on: `sure` where the name alone settles it (five Russian
// letters or more that read plainly one way, or the plain structure of a garbling of
// UTF-8), `unsure` where a folder's other names may tell better (a short name, the case
// swap between Windows-1251 and KOI8-R), `nothing` for a name of ASCII alone.
enum class ReadingCertainty : std::uint8_t { nothing, unsure, sure };

// For the user: "read as CP866", "read as Windows-1251 garbled through CP866"; empty for
// plain UTF-8.
std::string describeReading(NameReading reading);
// For scripts: "cp866", "utf-8 garbled through windows-1251"; "utf-8" for plain UTF-8.
std::string readingKey(NameReading reading);

// Appends the text of a file name held as raw bytes and says how it was read:
// - valid UTF-8 is its UTF-8 text, unless its own evidence plainly says otherwise: it
//   holds rare characters alone that a legacy code page reads as plainly Russian, or it
//   shows the structure of UTF-8 garbled through a code page (each Russian letter two
//   characters) and the repair is plainly Russian (or, for a name with Russian letters,
//   plainly another script), or its repair from a garbling between single-byte code pages
//   has five Russian letters or more and plainly wins by its letter pairs. Plain ASCII, a
//   name whose Russian reads plainly, a name of fewer than five letters of one script in
//   any case, and a plausible name of another script are never re-read on their own;
// - any other name is read as the one of Windows-1251, KOI8-R and CP866 that is most
//   plainly Russian, and as Windows-1251 when none is.
// `certainty`, where given, is told how surely the name was read.
NameReading appendDecodedFileName(std::u32string& out, std::string_view rawName,
                                  ReadingCertainty* certainty = nullptr);

// Appends the text of `rawName` read as `reading` says, and true; false, with `out` as it
// was, when the name cannot be read so (its bytes are not valid UTF-8 where the reading
// needs them to be, or its text has no bytes in the code page it was garbled through).
bool appendReadAs(std::u32string& out, std::string_view rawName, NameReading reading);
// The same into a text of its own.
std::u32string decodeFileName(std::string_view rawName);

}  // namespace korvane
