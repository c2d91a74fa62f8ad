#include "core/code_pages.h"

#include <unicode/ucnv.h>

#include <stdexcept>

namespace korvane {
namespace {

const char* icuNameOf(Encoding encoding) {
    switch (encoding) {
        case Encoding::Windows1251:
            return "windows-1251";
        case Encoding::Koi8R:
            return "KOI8-R";
        case Encoding::Cp866:
            return "ibm-866";
        case Encoding::Cp437:
            return "ibm-437";
        case Encoding::Cp850:
            return "ibm-850";
        case Encoding::Latin1:
            return "ISO-8859-1";
        case Encoding::Windows1252:
            return "windows-1252";
        case Encoding::Utf8:
            break;
    }
    throw std::logic_error("UTF-8 is no single-byte code page");
}

}  // namespace

std::string_view encodingName(Encoding encoding) {
    switch (encoding) {
        case Encoding::Utf8:
            return "UTF-8";
        case Encoding::Windows1251:
            return "Windows-1251";
        case Encoding::Koi8R:
            return "KOI8-R";
        case Encoding::Cp866:
            return "CP866";
        case Encoding::Cp437:
            return "CP437";
        case Encoding::Cp850:
            return "CP850";
        case Encoding::Latin1:
            return "Latin-1";
        case Encoding::Windows1252:
            return "Windows-1252";
    }
    return "?";
}

CodePage::CodePage(const char* icuName) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(icuName, &status);
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("ICU has no converter ") + icuName);
    }
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFallback(converter, false);
    for (std::size_t byte = 0; byte < 256; ++byte) {
        toChar_[byte] = static_cast<char32_t>(byte);
        if (byte < 0x80) {
            defined_[byte] = true;
            continue;
        }
        const char in = static_cast<char>(byte);
        UChar out[4];
        status = U_ZERO_ERROR;
        ucnv_reset(converter);
        const int32_t length = ucnv_toUChars(converter, out, 4, &in, 1, &status);
        if (U_SUCCESS(status) && length == 1) {
            toChar_[byte] = out[0];
            defined_[byte] = true;
        }
    }
    ucnv_close(converter);
    for (std::size_t byte = 0x80; byte < 256; ++byte) {
        const char32_t c = toChar_[byte];
        if (c >= kBlocks * 256) {
            throw std::logic_error(std::string(icuName) + " holds a character past the blocks");
        }
        std::uint8_t& block = blockOf_[c >> 8];
        if (block == 0) {
            blocks_.emplace_back();
            block = static_cast<std::uint8_t>(blocks_.size());
        }
        blocks_[block - 1][c & 0xFF] = static_cast<std::uint8_t>(byte);
    }
}

std::optional<std::uint8_t> CodePage::toByte(char32_t c) const {
    if (c < 0x80) {
        return static_cast<std::uint8_t>(c);
    }
    if (c >= kBlocks * 256 || blockOf_[c >> 8] == 0) {
        return std::nullopt;
    }
    const std::uint8_t byte = blocks_[blockOf_[c >> 8] - 1][c & 0xFF];
    if (byte == 0) {
        return std::nullopt;
    }
    return byte;
}

void CodePage::appendText(std::u32string& out, std::string_view bytes) const {
    for (const char b : bytes) {
        out.push_back(toChar_[static_cast<unsigned char>(b)]);
    }
}

std::optional<std::string> CodePage::toBytes(std::u32string_view text) const {
    std::string bytes;
    bytes.reserve(text.size());
    for (const char32_t c : text) {
        const auto byte = toByte(c);
        if (!byte) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(*byte));
    }
    return bytes;
}

const CodePage& codePage(Encoding encoding) {
    static const std::array<CodePage, 7> pages = {
        CodePage(icuNameOf(Encoding::Windows1251)), CodePage(icuNameOf(Encoding::Koi8R)),
        CodePage(icuNameOf(Encoding::Cp866)),       CodePage(icuNameOf(Encoding::Cp437)),
        CodePage(icuNameOf(Encoding::Cp850)),       CodePage(icuNameOf(Encoding::Latin1)),
        CodePage(icuNameOf(Encoding::Windows1252)),
    };
    if (encoding == Encoding::Utf8) {
        throw std::logic_error("UTF-8 is no single-byte code page");
    }
    return pages[static_cast<std::size_t>(encoding) - 1];
}

}  // namespace korvane
