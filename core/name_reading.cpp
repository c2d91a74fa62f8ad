#include "core/name_reading.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <optional>

#include "core/name_scripts.h"
#include "core/russian_likeness.h"
#include "core/utf8.h"

namespace korvane {
namespace {

// The least mean pair likeness (quarter bits) of a name kept as it stands: ordinary
// Russian names score about -16, their garblings into Russian letters -30 and below.
constexpr double kKeepAsItStands = -24.0;
// The least mean pair likeness of a reading that replaces the name as it stands.
constexpr double kRepairIsRussian = -28.0;
// How much more likely per character a repair must be than the name as it stands: a
// repair of UTF-8 garbled through a code page, and one between single-byte code pages.
constexpr double kRepairMargin = 8.0;
constexpr double kSwapMargin = 8.0;
// The fewest letters of a name of one script that its own evidence may re-read, and the
// fewest Russian letters of a repair between single-byte code pages: in shorter ones
// letter pairs cannot tell a garbling from the name as it was written ("юг" would read as
// "Нё", "äöü" as "дць"), and a plain name must never be re-read.
constexpr int kFewestLetters = 5;
// How much better per character the likeliest reading of a legacy name must be than the
// next for the name alone to settle it.
constexpr double kSureMargin = 6.0;
constexpr double kNoValue = -1e9;

// The encodings a name may have been written in, most common first: ties go to the first.
constexpr std::array<Encoding, 3> kLegacy = {Encoding::Windows1251, Encoding::Cp866, Encoding::Koi8R};
constexpr std::array<Encoding, 4> kWritten = {Encoding::Utf8, Encoding::Windows1251, Encoding::Cp866,
                                              Encoding::Koi8R};
// The code pages a name may have been garbled through. A name written in a legacy code page
// that happens to be valid UTF-8 as well ("Ёлка" in CP866 is one CJK character) stays
// UTF-8: reading such bytes as a code page would also read emoji as Russian ("ЁЯША").
constexpr std::array<Encoding, 7> kGarbling = {Encoding::Windows1251, Encoding::Cp866,  Encoding::Koi8R,
                                               Encoding::Windows1252, Encoding::Latin1, Encoding::Cp437,
                                               Encoding::Cp850};

// Decodes valid UTF-8 onto `out`, handing each character to `seen` as well; false, with
// `out` as it was, for invalid UTF-8.
template <class Seen>
bool appendValidUtf8(std::u32string& out, std::string_view bytes, bool& nonAscii, Seen&& seen) {
    const std::size_t start = out.size();
    out.resize(start + bytes.size());  // never more characters than bytes
    char32_t* next = out.data() + start;
    std::size_t i = 0;
    unsigned high = 0;
    while (i < bytes.size()) {
        const auto decoded = decodeUtf8At(bytes, i);
        if (!decoded.valid) {
            out.resize(start);
            return false;
        }
        high |= decoded.c;
        seen(decoded.c);
        *next++ = decoded.c;
        i += decoded.length;
    }
    out.resize(static_cast<std::size_t>(next - out.data()));
    nonAscii = high >= 0x80;
    return true;
}

void appendIn(std::u32string& out, std::string_view bytes, Encoding encoding) {
    codePage(encoding).appendText(out, bytes);
}

// Text that UTF-8 garbled into Russian letters plainly held instead: every character
// outside ASCII a letter of some other script, and no Russian letter.
bool isLettersOfAnotherScript(std::u32string_view text) {
    bool any = false;
    for (const char32_t c : text) {
        if (c < 0x80) {
            continue;
        }
        if (isRussianLetter(c) || !u_isalpha(static_cast<UChar32>(c))) {
            return false;
        }
        any = true;
    }
    return any;
}

struct Repair {
    std::u32string text;
    NameReading reading;
    double value;
    int russianLetters;
    double nextValue = kNoValue;  // of the likeliest repair to another text
};

// The best repair of a valid UTF-8 name that does not read plainly as Russian.
std::optional<Repair> repairGarbling(std::u32string_view asItStands, const RussianLikeness& likeness) {
    std::optional<Repair> best;
    std::optional<Repair> otherScript;
    // Only a name that holds a character of no Russian text (© in "Г©tГ©") is taken for
    // another script's UTF-8: Russian letters alone can be valid UTF-8 of CJK ("фейхоа"
    // through CP866 reads as "䥩宠").
    const bool russianAndForeign = likeness.russianLetters > 0 && likeness.foreign > 0;
    // A name that another script plainly holds is re-read only through the structure of a
    // garbling of UTF-8, never from a garbling between code pages.
    const bool ownScript = isPlausibleInItsOwnScript(asItStands);
    // The case of the name as it stands is weak evidence: a repair must win by its letters.
    const double asItStandsValue = likeness.value(RussianLikeness::weakCase);
    std::u32string reading;
    for (const Encoding through : kGarbling) {
        const std::optional<std::string> bytes = codePage(through).toBytes(asItStands);
        if (!bytes) {
            continue;
        }
        for (const Encoding written : kWritten) {
            if (written == through || (written != Encoding::Utf8 && ownScript)) {
                continue;
            }
            reading.clear();
            if (written == Encoding::Utf8) {
                bool nonAscii = false;
                if (!appendValidUtf8(reading, *bytes, nonAscii, [](char32_t) {})) {
                    continue;
                }
            } else {
                appendIn(reading, *bytes, written);
            }
            const bool foreign = holdsForeignCharacters(reading);
            if (foreign && written != Encoding::Utf8) {
                continue;  // no plainly Russian reading; most readings end here, and quickly
            }
            const RussianLikeness repaired = foreign ? RussianLikeness{} : russianLikeness(reading);
            const bool enoughLetters = written == Encoding::Utf8 || repaired.russianLetters >= kFewestLetters;
            if (!foreign && enoughLetters && repaired.plainlyRussian(kRepairIsRussian, true, false)) {
                // Against the name as it stands the case weighs little; between repairs it
                // tells plainly (a garbling between KOI8-R and Windows-1251 swaps case).
                const double margin = written == Encoding::Utf8 ? kRepairMargin : kSwapMargin;
                if (repaired.value(RussianLikeness::weakCase) < asItStandsValue + margin) {
                    continue;
                }
                const double value = repaired.value();
                if (!best || value > best->value) {
                    const double next = !best                   ? kNoValue
                                        : best->text == reading ? best->nextValue
                                                                : best->value;
                    best = Repair{reading, {written, through}, value, repaired.russianLetters, next};
                } else if (reading != best->text && value > best->nextValue) {
                    best->nextValue = value;
                }
            } else if (written == Encoding::Utf8 && russianAndForeign && !otherScript &&
                       isLettersOfAnotherScript(reading)) {
                otherScript = Repair{reading, {written, through}, 0.0, 0};
            }
        }
    }
    if (best) {
        return best;
    }
    return otherScript;
}

// The reading of a name that is not UTF-8, or of UTF-8 that is more likely a legacy name.
// `plainOnly`: read it only where some code page reads it plainly.
std::optional<NameReading> appendLegacy(std::u32string& out, std::string_view rawName,
                                        ReadingCertainty* certainty, bool plainOnly = false) {
    const std::size_t start = out.size();
    Encoding chosen = Encoding::Windows1251;
    double bestValue = 0.0;
    double nextValue = 0.0;
    int letters = 0;
    int found = 0;
    for (const Encoding encoding : kLegacy) {
        out.resize(start);
        appendIn(out, rawName, encoding);
        const RussianLikeness likeness = russianLikeness(std::u32string_view(out).substr(start));
        const bool plain = likeness.russianLetters > 0 && likeness.foreign == 0 && likeness.mixedWords == 0;
        if (!plain) {
            continue;
        }
        const double value = likeness.value();
        if (found == 0 || value > bestValue) {
            nextValue = bestValue;
            chosen = encoding;
            bestValue = value;
            letters = likeness.russianLetters;
        } else if (found == 1 || value > nextValue) {
            nextValue = value;
        }
        ++found;
    }
    if (found == 0 && plainOnly) {
        out.resize(start);
        return std::nullopt;
    }
    if (chosen != kLegacy.back()) {
        out.resize(start);
        appendIn(out, rawName, chosen);
    }
    if (certainty != nullptr) {
        const bool sure =
            found > 0 && letters >= kFewestLetters && (found == 1 || bestValue >= nextValue + kSureMargin);
        *certainty = sure ? ReadingCertainty::sure : ReadingCertainty::unsure;
    }
    return NameReading{chosen, Encoding::Utf8};
}

}  // namespace

std::string describeReading(NameReading reading) {
    if (reading.plainUtf8()) {
        return {};
    }
    std::string text = "read as ";
    text += encodingName(reading.writtenIn);
    if (reading.garbledThrough != Encoding::Utf8) {
        text += " garbled through ";
        text += encodingName(reading.garbledThrough);
    }
    return text;
}

std::string readingKey(NameReading reading) {
    std::string key(encodingName(reading.writtenIn));
    if (reading.garbledThrough != Encoding::Utf8) {
        key += " garbled through ";
        key += encodingName(reading.garbledThrough);
    }
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return key;
}

NameReading appendDecodedFileName(std::u32string& out, std::string_view rawName,
                                  ReadingCertainty* certainty) {
    ReadingCertainty ignored = ReadingCertainty::nothing;
    ReadingCertainty& sure = certainty != nullptr ? *certainty : ignored;
    sure = ReadingCertainty::unsure;
    const std::size_t start = out.size();
    bool nonAscii = false;
    PlainRussianTest plain;  // taken as the name is decoded: an ordinary name is read once
    if (!appendValidUtf8(out, rawName, nonAscii, [&plain](char32_t c) { plain.add(c); })) {
        return *appendLegacy(out, rawName, &sure);
    }
    if (!nonAscii) {
        sure = ReadingCertainty::nothing;
        return {};
    }
    if (plain.plainlyRussian(kKeepAsItStands)) {
        if (plain.russianLetters() >= kFewestLetters) {
            sure = ReadingCertainty::sure;
        }
        return {};
    }
    const std::u32string_view asItStands = std::u32string_view(out).substr(start);
    if (holdsOnlyRareCharacters(asItStands)) {
        // A name of a legacy code page whose bytes happen to be valid UTF-8.
        std::u32string legacy;
        ReadingCertainty legacySure = ReadingCertainty::unsure;
        if (const auto reading = appendLegacy(legacy, rawName, &legacySure, true)) {
            out.resize(start);
            out += legacy;
            sure = legacySure;
            return *reading;
        }
        return {};
    }
    if (isShortNameOfOneScript(asItStands, kFewestLetters)) {
        return {};
    }
    const RussianLikeness likeness = russianLikeness(asItStands);
    std::optional<Repair> repair = repairGarbling(asItStands, likeness);
    if (!repair) {
        if (likeness.plainlyRussian(kKeepAsItStands) && likeness.russianLetters >= kFewestLetters) {
            sure = ReadingCertainty::sure;  // plain Russian with punctuation
        }
        return {};
    }
    out.resize(start);
    out += repair->text;
    // A repair between single-byte code pages that another such repair nearly matches (the
    // case swap between Windows-1251 and KOI8-R) is left to the folder.
    const bool structural = repair->reading.writtenIn == Encoding::Utf8;
    const bool unrivalled = repair->value >= repair->nextValue + kSureMargin;
    if ((structural && repair->russianLetters >= 2) ||
        (repair->russianLetters >= kFewestLetters && unrivalled)) {
        sure = ReadingCertainty::sure;
    }
    return repair->reading;
}

bool appendReadAs(std::u32string& out, std::string_view rawName, NameReading reading) {
    const std::size_t start = out.size();
    bool nonAscii = false;
    if (reading.garbledThrough == Encoding::Utf8) {
        if (reading.writtenIn == Encoding::Utf8) {
            return appendValidUtf8(out, rawName, nonAscii, [](char32_t) {});
        }
        appendIn(out, rawName, reading.writtenIn);
        return true;
    }
    std::u32string garbled;
    if (!appendValidUtf8(garbled, rawName, nonAscii, [](char32_t) {})) {
        return false;
    }
    const std::optional<std::string> bytes = codePage(reading.garbledThrough).toBytes(garbled);
    if (!bytes) {
        return false;
    }
    if (reading.writtenIn == Encoding::Utf8) {
        if (!appendValidUtf8(out, *bytes, nonAscii, [](char32_t) {})) {
            out.resize(start);
            return false;
        }
        return true;
    }
    appendIn(out, *bytes, reading.writtenIn);
    return true;
}

std::u32string decodeFileName(std::string_view rawName) {
    std::u32string text;
    appendDecodedFileName(text, rawName);
    return text;
}

}  // namespace korvane
