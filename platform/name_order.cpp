#include "platform/name_order.h"

#include <unicode/ucol.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace korvane {

namespace {

using Collator = std::unique_ptr<UCollator, void (*)(UCollator*)>;

// "ru_RU.UTF-8@euro" -> "ru_RU"; C and POSIX -> "" (root).
std::string collationLocale() {
    const char* chosen = nullptr;
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            chosen = value;
            break;
        }
    }
    if (chosen == nullptr) {
        return {};
    }
    std::string locale(chosen);
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX") {
        return {};
    }
    return locale;
}

Collator openCollator(const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    Collator collator(ucol_open(locale, &status), ucol_close);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator.reset(ucol_open("", &status));
        if (U_FAILURE(status)) {
            return Collator(nullptr, ucol_close);
        }
    }
    // Secondary strength ignores case but keeps accents (е and ё stay apart).
    ucol_setStrength(collator.get(), UCOL_SECONDARY);
    ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    return collator;
}

// One NUL-terminated sort key per name, stored end to end.
struct SortKeys {
    std::string bytes;
    std::vector<std::size_t> offsets;
};

SortKeys makeSortKeys(const UCollator* collator, const std::vector<ListedName>& names) {
    SortKeys keys;
    keys.offsets.reserve(names.size());
    keys.bytes.reserve(names.size() * 32);
    std::u16string utf16;
    std::vector<uint8_t> buffer(1024);
    for (const ListedName& name : names) {
        utf16.clear();
        for (const char32_t c : name.text) {
            if (c <= 0xFFFF) {
                utf16.push_back(static_cast<char16_t>(c));
            } else if (c <= 0x10FFFF) {
                utf16.push_back(static_cast<char16_t>(U16_LEAD(c)));
                utf16.push_back(static_cast<char16_t>(U16_TRAIL(c)));
            } else {
                utf16.push_back(u'\uFFFD');
            }
        }
        keys.offsets.push_back(keys.bytes.size());
        const auto length = ucol_getSortKey(collator, reinterpret_cast<const UChar*>(utf16.data()),
                                            static_cast<int32_t>(utf16.size()), buffer.data(),
                                            static_cast<int32_t>(buffer.size()));
        if (length > static_cast<int32_t>(buffer.size())) {
            buffer.resize(static_cast<std::size_t>(length));
            ucol_getSortKey(collator, reinterpret_cast<const UChar*>(utf16.data()),
                            static_cast<int32_t>(utf16.size()), buffer.data(), length);
        }
        if (length > 0) {
            keys.bytes.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(length));
        }
        if (length <= 0 || keys.bytes.back() != '\0') {
            keys.bytes.push_back('\0');  // an empty key from a collator that failed
        }
    }
    return keys;
}

}  // namespace

void sortAsFileManager(std::vector<ListedName>& names) {
    sortAsFileManager(names, collationLocale().c_str());
}

void sortAsFileManager(std::vector<ListedName>& names, const char* locale) {
    const Collator collator = openCollator(locale);
    SortKeys keys;
    if (collator) {
        keys = makeSortKeys(collator.get(), names);
    }

    // The first eight bytes of each key, read as a big-endian number, decide most
    // comparisons without following a pointer.
    struct Entry {
        std::uint64_t prefix;
        const char* key;
        std::size_t index;
    };
    static const char noKey[] = "";
    std::vector<Entry> entries(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const char* key = collator ? keys.bytes.data() + keys.offsets[i] : noKey;
        std::uint64_t prefix = 0;
        bool ended = false;
        for (int byte = 0; byte < 8; ++byte) {
            ended = ended || key[byte] == '\0';
            prefix = (prefix << 8) | (ended ? 0U : static_cast<unsigned char>(key[byte]));
        }
        entries[i] = {prefix, key, i};
    }
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (a.prefix != b.prefix) {
            return a.prefix < b.prefix;
        }
        // Equal prefixes ending in a zero byte are equal keys; otherwise both go on.
        if ((a.prefix & 0xFF) != 0) {
            const int byKey = std::strcmp(a.key + 8, b.key + 8);
            if (byKey != 0) {
                return byKey < 0;
            }
        }
        return names[a.index].raw < names[b.index].raw;
    });

    std::vector<ListedName> sorted;
    sorted.reserve(names.size());
    for (const Entry& entry : entries) {
        sorted.push_back(std::move(names[entry.index]));
    }
    names = std::move(sorted);
}

}  // namespace korvane
