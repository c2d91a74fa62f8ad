#include "core/name_scripts.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include "core/russian_likeness.h"

namespace korvane {
namespace {

bool isAsciiLetter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool isLetter(char32_t c) {
    return u_isalpha(static_cast<UChar32>(c)) != 0;
}

UScriptCode scriptOf(char32_t c) {
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
    return U_SUCCESS(status) ? script : USCRIPT_INVALID_CODE;
}

// The words of a text: its runs of letters (marks inside a word count as its letters).
template <class Word>
void forEachWord(std::u32string_view text, Word&& word) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool inWord =
            i < text.size() && (isLetter(text[i]) || u_getCombiningClass(static_cast<UChar32>(text[i])) != 0);
        if (!inWord) {
            if (i > start) {
                word(text.substr(start, i - start));
            }
            start = i + 1;
        }
    }
}

bool holdsNonAscii(std::u32string_view word) {
    for (const char32_t c : word) {
        if (c >= 0x80) {
            return true;
        }
    }
    return false;
}

// The other languages written in Cyrillic, each with the letters it has beyond Russian's
// and the Russian letters it lacks.
struct CyrillicLanguage {
    std::u32string_view own;
    std::u32string_view lacks;
};
constexpr CyrillicLanguage kCyrillicLanguages[] = {
    {U"іїєґІЇЄҐ", U"ёъыэЁЪЫЭ"},                  // Ukrainian
    {U"іўІЎ", U"иъщИЪЩ"},                        // Belarusian
    {U"ђјљњћџЂЈЉЊЋЏ", U"ёйщъыьэюяЁЙЩЪЫЬЭЮЯ"},    // Serbian
    {U"ѓѕјљњќџЃЅЈЉЊЌЏ", U"ёйщъыьэюяЁЙЩЪЫЬЭЮЯ"},  // Macedonian
    {U"әғқңөұүһіӘҒҚҢӨҰҮҺІ", U""},                // Kazakh
};
constexpr std::u32string_view kCyrillicVowels = U"аеиоуыэюяёіїєўәөұүрАЕИОУЫЭЮЯЁІЇЄЎӘӨҰҮР";

// Whether a name in Cyrillic letters can be of one of those languages: all its letters
// that Russian lacks are that language's, it holds none that language lacks, and each
// word of three letters or more holds a vowel (or a syllabic р).
bool isOtherCyrillicLanguage(std::u32string_view text) {
    unsigned languages = (1u << std::size(kCyrillicLanguages)) - 1;
    bool own = false;
    for (const char32_t c : text) {
        if (c < 0x80 || !isLetter(c)) {
            continue;
        }
        for (std::size_t i = 0; i < std::size(kCyrillicLanguages); ++i) {
            const CyrillicLanguage& language = kCyrillicLanguages[i];
            const bool fits = isRussianLetter(c) ? language.lacks.find(c) == std::u32string_view::npos
                                                 : language.own.find(c) != std::u32string_view::npos;
            if (!fits) {
                languages &= ~(1u << i);
            }
        }
        own = own || !isRussianLetter(c);
    }
    if (!own || languages == 0) {
        return false;
    }
    bool vowels = true;
    forEachWord(text, [&](std::u32string_view word) {
        if (word.size() >= 3 && word.find_first_of(kCyrillicVowels) == std::u32string_view::npos &&
            holdsNonAscii(word)) {
            vowels = false;
        }
    });
    return vowels;
}


}  // namespace

bool isShortNameOfOneScript(std::u32string_view text, int fewest) {
    for (const char32_t c : text) {
        if (c >= 0x80 && !isLetter(c) && u_getCombiningClass(static_cast<UChar32>(c)) == 0) {
            return false;
        }
    }
    int letters = 0;
    UScriptCode script = USCRIPT_INVALID_CODE;
    bool oneScript = true;
    forEachWord(text, [&](std::u32string_view word) {
        if (!holdsNonAscii(word)) {
            return;
        }
        for (const char32_t c : word) {
            if (!isLetter(c)) {
                continue;  // a combining mark
            }
            ++letters;
            const UScriptCode of = scriptOf(c);
            if (script == USCRIPT_INVALID_CODE) {
                script = of;
            } else if (of != script) {
                oneScript = false;
            }
        }
    });
    return oneScript && letters > 0 && letters < fewest;
}

bool isPlausibleInItsOwnScript(std::u32string_view text) {
    UScriptCode script = USCRIPT_INVALID_CODE;
    for (const char32_t c : text) {
        if (c < 0x80 || isCommonPunctuation(c) || u_getCombiningClass(static_cast<UChar32>(c)) != 0 ||
            isRussianLetter(c)) {
            continue;
        }
        if (!isLetter(c)) {
            return false;
        }
        const UScriptCode of = scriptOf(c);
        if (script != USCRIPT_INVALID_CODE && of != script) {
            return false;
        }
        script = of;
    }
    if (script == USCRIPT_INVALID_CODE) {
        return false;
    }
    if (script == USCRIPT_CYRILLIC) {
        // Ukrainian, Belarusian, Serbian, Macedonian, Kazakh: their own letters among
        // Russian ones, each word in plain case ("Київ", not "йХ©Б" nor "оТЧЈФ").
        bool plainCase = isOtherCyrillicLanguage(text);
        forEachWord(text, [&](std::u32string_view word) {
            if (word.size() >= 2 && u_islower(static_cast<UChar32>(word[0])) &&
                u_isupper(static_cast<UChar32>(word[1]))) {
                plainCase = false;
            }
        });
        return plainCase;
    }
    for (const char32_t c : text) {
        if (isRussianLetter(c)) {
            return false;
        }
    }
    if (script != USCRIPT_LATIN) {
        return true;
    }
    // Latin words with marks hold plain letters too: three marked letters or more and none
    // plain, in a run between spaces and ASCII punctuation, is a code page's text read
    // through Latin-1 ("Ïðèâåò", "â«Ó«ñ").
    int ascii = 0;
    int marked = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || (text[i] < 0x80 && !isAsciiLetter(text[i]))) {
            if (marked >= 3 && ascii == 0) {
                return false;
            }
            ascii = marked = 0;
        } else if (isAsciiLetter(text[i])) {
            ++ascii;
        } else if (isLetter(text[i])) {
            ++marked;
        }
    }
    return true;
}

bool holdsOnlyRareCharacters(std::u32string_view text) {
    bool any = false;
    for (const char32_t c : text) {
        if (c < 0x80) {
            continue;
        }
        any = true;
        const auto type = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c)));
        if (type == U_UNASSIGNED || type == U_PRIVATE_USE_CHAR || c >= 0x20000) {
            continue;
        }
        switch (scriptOf(c)) {
            case USCRIPT_SAMARITAN:
            case USCRIPT_MANDAIC:
            case USCRIPT_SUNDANESE:
            case USCRIPT_MONGOLIAN:
            case USCRIPT_BUGINESE:
            case USCRIPT_TAI_LE:
            case USCRIPT_NEW_TAI_LUE:
            case USCRIPT_BALINESE:
            case USCRIPT_BATAK:
            case USCRIPT_LEPCHA:
            case USCRIPT_OL_CHIKI:
            case USCRIPT_LIMBU:
            case USCRIPT_NKO:
            case USCRIPT_CANADIAN_ABORIGINAL:
            case USCRIPT_OGHAM:
            case USCRIPT_RUNIC:
            case USCRIPT_TAGALOG:
            case USCRIPT_HANUNOO:
            case USCRIPT_BUHID:
            case USCRIPT_TAGBANWA:
            case USCRIPT_CHEROKEE:
            case USCRIPT_YI:
            case USCRIPT_VAI:
            case USCRIPT_BAMUM:
            case USCRIPT_LISU:
            case USCRIPT_SAURASHTRA:
            case USCRIPT_KAYAH_LI:
            case USCRIPT_REJANG:
            case USCRIPT_CHAM:
            case USCRIPT_TAI_VIET:
            case USCRIPT_MEITEI_MAYEK:
            case USCRIPT_SYLOTI_NAGRI:
            case USCRIPT_PHAGS_PA:
            case USCRIPT_GLAGOLITIC:
            case USCRIPT_COPTIC:
            case USCRIPT_TIFINAGH:
            case USCRIPT_BRAILLE:
                continue;
            default:
                return false;
        }
    }
    return any;
}

bool looksGarbled(std::u32string_view text) {
    // The runs of characters outside ASCII that hold a Cyrillic letter.
    int inRuns = 0;
    int odd = 0;         // of those, characters that are no Russian letter
    int nonLetters = 0;  // of those, characters that are no letter at all
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // Runs end at ASCII and at the punctuation names hold («Он», №5).
        if (i < text.size() && text[i] >= 0x80 && !isCommonPunctuation(text[i])) {
            continue;
        }
        const std::u32string_view run = text.substr(start, i - start);
        start = i + 1;
        bool cyrillic = false;
        for (const char32_t c : run) {
            cyrillic = cyrillic || scriptOf(c) == USCRIPT_CYRILLIC;
        }
        if (!cyrillic) {
            continue;
        }
        for (const char32_t c : run) {
            ++inRuns;
            if (!isRussianLetter(c)) {
                ++odd;
                nonLetters += isLetter(c) ? 0 : 1;
            }
        }
    }
    return nonLetters > 0 && odd >= 2 && 5 * odd > 2 * inRuns;
}

}  // namespace korvane
