#include "platform/name_order.h"

#include <unicode/ucol.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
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
        const std::size_t offset = keys.bytes.size();
        keys.offsets.push_back(offset);
        std::size_t room = utf16.size() * 4 + 16;
        for (;;) {
            keys.bytes.resize(offset + room);
            const auto length = static_cast<std::size_t>(ucol_getSortKey(
                collator, reinterpret_cast<const UChar*>(utf16.data()), static_cast<int32_t>(utf16.size()),
                reinterpret_cast<uint8_t*>(keys.bytes.data() + offset), static_cast<int32_t>(room)));
            if (length <= room) {
                keys.bytes.resize(offset + length);
                break;
            }
            room = length;
        }
        if (keys.bytes.size() == offset || keys.bytes.back() != '\0') {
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
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});

    const Collator collator = openCollator(locale);
    SortKeys keys;
    if (collator) {
        keys = makeSortKeys(collator.get(), names);
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (collator) {
            const int byKey =
                std::strcmp(keys.bytes.data() + keys.offsets[a], keys.bytes.data() + keys.offsets[b]);
            if (byKey != 0) {
                return byKey < 0;
            }
        }
        return names[a].raw < names[b].raw;
    });

    std::vector<ListedName> sorted;
    sorted.reserve(names.size());
    for (const std::size_t index : order) {
        sorted.push_back(std::move(names[index]));
    }
    names = std::move(sorted);
}

}  // namespace korvane
