#include "core/text.h"

#include <unicode/uchar.h>

#include <optional>

#include "core/case_fast.h"
#include "core/code_pages.h"
#include "core/utf8.h"

namespace korvane {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isUnicodeScalar(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

}  // namespace

namespace {

void appendFromUtf8(std::u32string& text, std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto decoded = decodeUtf8At(utf8, i);
        text.push_back(decoded.valid ? decoded.c : kReplacement);
        i += decoded.length;
    }
}

}  // namespace

std::u32string fromUtf8(std::string_view utf8) {
    std::u32string text;
    text.reserve(utf8.size());
    appendFromUtf8(text, utf8);
    return text;
}

std::string toUtf8(std::u32string_view text) {
    std::string utf8;
    utf8.reserve(text.size() * 2);
    for (const char32_t c : text) {
        appendUtf8(utf8, c);
    }
    return utf8;
}

void appendToUtf8(std::string& out, std::u32string_view text) {
    for (const char32_t c : text) {
        appendUtf8(out, c);
    }
}

bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto decoded = decodeUtf8At(bytes, i);
        if (!decoded.valid) {
            return false;
        }
        i += decoded.length;
    }
    return true;
}

// Windows-1251 as ICU defines it: a byte it leaves undefined (0x98) reads as U+FFFD and
// no character is written as it.
std::u32string fromCp1251(std::string_view bytes) {
    const CodePage& page = codePage(Encoding::Windows1251);
    std::u32string text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto byte = static_cast<std::uint8_t>(b);
        text.push_back(page.defines(byte) ? page.toChar(byte) : kReplacement);
    }
    return text;
}

std::optional<std::uint8_t> cp1251Code(char32_t c) {
    const CodePage& page = codePage(Encoding::Windows1251);
    const std::optional<std::uint8_t> byte = page.toByte(c);
    if (!byte || !page.defines(*byte)) {
        return std::nullopt;
    }
    return byte;
}

std::optional<std::string> toCp1251(std::u32string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (const char32_t c : text) {
        const auto code = cp1251Code(c);
        if (!code) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(*code));
    }
    return bytes;
}

char32_t lowerByIcu(char32_t c) {
    return isUnicodeScalar(c) ? static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))) : c;
}

char32_t upperByIcu(char32_t c) {
    return isUnicodeScalar(c) ? static_cast<char32_t>(u_toupper(static_cast<UChar32>(c))) : c;
}

// ASCII and the Russian letters, which make up nearly every file name, are mapped inline;
// every other character goes to ICU's simple case mapping.
char32_t toLower(char32_t c) {
    return lowerFast(c);
}

char32_t toUpper(char32_t c) {
    return upperFast(c);
}

std::u32string toLower(std::u32string_view text) {
    std::u32string lower(text);
    for (char32_t& c : lower) {
        c = toLower(c);
    }
    return lower;
}

std::u32string toUpper(std::u32string_view text) {
    std::u32string upper(text);
    for (char32_t& c : upper) {
        c = toUpper(c);
    }
    return upper;
}

}  // namespace korvane
