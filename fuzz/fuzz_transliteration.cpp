// Fuzz target: isRusWord and ToTrans on arbitrary names under arbitrary tables.
//
// Input layout: the file name's raw bytes, then, each after a NUL byte, up to 33 table texts
// in UTF-8 for ё, а, б, ... я (missing texts are empty). The name is decoded as the file list
// decodes a raw name (UTF-8, a garbling of it undone, or a legacy Russian code page).
//
// Checked on every input, against ICU's simple case mapping as the reference:
// - the text conversions: the reading of a name gives back its bytes exactly: plain UTF-8
//   survives a round trip, a repaired garbling garbles again into the same bytes, a legacy
//   reading keeps one character per byte and encodes back to them; and a result always
//   encodes to valid UTF-8 and back;
// - the quick test of plainly Russian text agrees with the full measure;
// - isRusWord is true exactly when some character lower-cases to ё or а..я;
// - a name without Russian letters comes back unchanged;
// - every other name becomes, character by character, the unchanged non-Russian characters
//   and each letter's table text lower-cased (small letter), upper-cased (a capital whose
//   text is shorter than 2, or next to an upper-case neighbour) or capitalised;
// - so when no table text holds a Russian letter in any case, the result holds none;
// - ToTransUtf8, which works on the UTF-8 bytes directly, gives exactly the UTF-8 of ToTrans
//   on the decoded name, for any bytes.

#include <unicode/uchar.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "core/letter_table.h"
#include "core/name_reading.h"
#include "core/name_scripts.h"
#include "core/russian_likeness.h"
#include "core/text.h"
#include "core/transliteration.h"
#include "fuzz/check.h"

namespace korvane::fuzz {
namespace {

constexpr int kYo = 184;
constexpr int kFirstLetter = 224;
constexpr int kLastLetter = 255;

char32_t lowerOf(char32_t c) {
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}
char32_t upperOf(char32_t c) {
    return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
}
bool isUpperCase(char32_t c) {
    return lowerOf(c) != c;
}

// The letter code of a Russian letter (184, or 224..255), or 0 for any other character.
int letterCode(char32_t c) {
    const char32_t lower = lowerOf(c);
    if (lower == U'\u0451') {
        return kYo;
    }
    if (lower >= U'\u0430' && lower <= U'\u044F') {
        return kFirstLetter + static_cast<int>(lower - U'\u0430');
    }
    return 0;
}

std::u32string mapped(std::u32string_view text, char32_t (*map)(char32_t)) {
    std::u32string out(text);
    for (char32_t& c : out) {
        c = map(c);
    }
    return out;
}

// The piece a Russian letter of the name becomes, from its neighbours' case.
std::u32string expectedPiece(char32_t letter, char32_t previous, char32_t next, const std::u32string& text) {
    if (!isUpperCase(letter)) {
        return mapped(text, lowerOf);
    }
    if (text.size() < 2 || isUpperCase(previous) || isUpperCase(next)) {
        return mapped(text, upperOf);
    }
    return mapped(text.substr(0, 1), upperOf) + mapped(text.substr(1), lowerOf);
}

void checkTextConversions(std::string_view raw, const std::u32string& name, NameReading reading) {
    if (reading.plainUtf8()) {
        require(fromUtf8(raw) == name, "a name read as UTF-8 was not decoded as UTF-8");
        require(toUtf8(name) == raw, "valid UTF-8 did not survive a round trip");
        return;
    }
    const std::optional<std::string> written =
        reading.writtenIn == Encoding::Utf8 ? toUtf8(name) : codePage(reading.writtenIn).toBytes(name);
    require(written.has_value(), "a reading's text does not fit the encoding it was read in");
    if (reading.garbledThrough == Encoding::Utf8) {
        // Valid UTF-8 is read in a code page only when, read as UTF-8, it would be characters
        // that names hardly ever hold (a CP866 name's bytes can be such UTF-8).
        require(!isValidUtf8(raw) || holdsOnlyRareCharacters(fromUtf8(raw)),
                "valid UTF-8 of characters names hold was read in a legacy code page");
        require(name.size() == raw.size(), "a name that is not UTF-8 did not keep one character per byte");
        require(*written == raw, "a legacy reading does not encode back to the name's bytes");
        return;
    }
    std::u32string garbled;
    codePage(reading.garbledThrough).appendText(garbled, *written);
    require(toUtf8(garbled) == raw, "a repaired garbling does not garble back into the name's bytes");
}

bool holdsRussian(std::u32string_view text) {
    for (char32_t c : text) {
        if (letterCode(c) != 0 || letterCode(upperOf(c)) != 0) {
            return true;
        }
    }
    return false;
}

void checkTransliteration(const std::u32string& name, const LetterTable& table, bool tableHoldsRussian) {
    bool anyRussian = false;
    for (char32_t c : name) {
        const bool russian = letterCode(c) != 0;
        require(isRus(std::u32string(1, c)) == russian, "isRus disagrees with the lower-case test");
        require(isUCase(std::u32string(1, c)) == isUpperCase(c), "isUCase disagrees with lower-casing");
        anyRussian = anyRussian || russian;
    }
    require(isRusWord(name) == anyRussian, "isRusWord disagrees with its characters");

    const std::u32string result = ToTrans(name, table);
    if (!anyRussian) {
        if (result != name) {
            fail("a name without Russian letters changed: " + codePoints(name));
        }
        return;
    }

    std::size_t at = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char32_t c = name[i];
        const int code = letterCode(c);
        const std::u32string piece =
            code == 0 ? std::u32string(1, c)
                      : expectedPiece(c, i == 0 ? U' ' : name[i - 1],
                                      i + 1 == name.size() ? U' ' : name[i + 1], table[code]);
        if (result.compare(at, piece.size(), piece) != 0) {
            fail("ToTrans gave " + codePoints(result) + " for " + codePoints(name));
        }
        at += piece.size();
    }
    require(at == result.size(), "ToTrans gave more than the pieces of the name");
    require(fromUtf8(toUtf8(result)) == result, "a result did not survive a UTF-8 round trip");
    if (!tableHoldsRussian) {
        require(!isRusWord(result), "a Russian letter came through a table that holds none");
    }
}

}  // namespace
}  // namespace korvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvane;
    using namespace korvane::fuzz;
    std::string_view rest(reinterpret_cast<const char*>(data), size);

    const std::size_t nameEnd = rest.find('\0');
    const std::string_view raw = rest.substr(0, nameEnd);
    rest = nameEnd == std::string_view::npos ? std::string_view() : rest.substr(nameEnd + 1);

    LetterTable table;
    bool tableHoldsRussian = false;
    for (int code = kYo; code <= kLastLetter && !rest.empty(); code = code == kYo ? kFirstLetter : code + 1) {
        const std::size_t end = rest.find('\0');
        table[code] = fromUtf8(rest.substr(0, end));
        tableHoldsRussian = tableHoldsRussian || holdsRussian(table[code]);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }

    std::u32string name;
    const NameReading reading = appendDecodedFileName(name, raw);
    checkTextConversions(raw, name, reading);
    for (const double threshold : {-28.0, -24.0}) {
        require(plainlyRussian(name, threshold) == russianLikeness(name).plainlyRussian(threshold, false),
                "the quick plain-Russian test disagrees with the full measure");
    }
    try {
        checkTransliteration(name, table, tableHoldsRussian);
        if (ToTransUtf8(raw, table) != toUtf8(ToTrans(fromUtf8(raw), table))) {
            fail("ToTransUtf8 and ToTrans disagree on " + codePoints(fromUtf8(raw)));
        }
    } catch (const Failure& failure) {
        fail("a Failure escaped the transliteration: " + failure.description());
    }
    return 0;
}
