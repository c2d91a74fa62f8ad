#include "core/text.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/case_fast.h"
#include "core/utf8.h"

namespace korvane {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The Windows-1251 code page as ICU's converter defines it, read once: the character of
// every byte (nothing for a byte the code page leaves undefined) and, for the bytes
// 0x80..0xFF, the way back from a character to its byte.
struct Cp1251Tables {
    std::array<std::optional<char32_t>, 256> toChar{};
    std::vector<std::pair<char32_t, std::uint8_t>> toByte;  // sorted by character
};

Cp1251Tables readCp1251FromIcu() {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("windows-1251", &status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("ICU has no windows-1251 converter");
    }
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFallback(converter, false);

    Cp1251Tables tables;
    for (int byte = 0; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        UChar out[4];
        status = U_ZERO_ERROR;
        ucnv_reset(converter);
        const int32_t length = ucnv_toUChars(converter, out, 4, &in, 1, &status);
        if (U_SUCCESS(status) && length == 1) {
            tables.toChar[byte] = out[0];
            if (byte >= 0x80) {
                tables.toByte.emplace_back(out[0], static_cast<std::uint8_t>(byte));
            }
        }
    }
    ucnv_close(converter);
    std::sort(tables.toByte.begin(), tables.toByte.end());
    return tables;
}

const Cp1251Tables& cp1251() {
    static const Cp1251Tables tables = readCp1251FromIcu();
    return tables;
}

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

namespace {

void appendFromCp1251(std::u32string& text, std::string_view bytes) {
    const auto& table = cp1251().toChar;
    for (const char b : bytes) {
        text.push_back(table[static_cast<unsigned char>(b)].value_or(kReplacement));
    }
}

}  // namespace

std::u32string fromCp1251(std::string_view bytes) {
    std::u32string text;
    text.reserve(bytes.size());
    appendFromCp1251(text, bytes);
    return text;
}

std::optional<std::uint8_t> cp1251Code(char32_t c) {
    if (c < 0x80) {
        return static_cast<std::uint8_t>(c);
    }
    const auto& toByte = cp1251().toByte;
    const auto it = std::lower_bound(toByte.begin(), toByte.end(), c,
                                     [](const auto& entry, char32_t key) { return entry.first < key; });
    if (it == toByte.end() || it->first != c) {
        return std::nullopt;
    }
    return it->second;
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

std::u32string decodeFileName(std::string_view rawName) {
    std::u32string text;
    appendDecodedFileName(text, rawName);
    return text;
}

void appendDecodedFileName(std::u32string& out, std::string_view rawName) {
    // One pass: decoded as UTF-8 into room made for the worst case (a character a byte);
    // at the first byte that is not UTF-8 the whole name is read again as Windows-1251.
    const std::size_t start = out.size();
    out.resize(start + rawName.size());
    char32_t* next = out.data() + start;
    std::size_t i = 0;
    while (i < rawName.size()) {
        const auto decoded = decodeUtf8At(rawName, i);
        if (!decoded.valid) {
            out.resize(start);
            appendFromCp1251(out, rawName);
            return;
        }
        *next++ = decoded.c;
        i += decoded.length;
    }
    out.resize(static_cast<std::size_t>(next - out.data()));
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
