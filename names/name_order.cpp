#include "names/name_order.h"

#include <unicode/ucol.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "names/primary_keys.h"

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

void appendUtf16(std::u16string& out, std::u32string_view text) {
    for (const char32_t c : text) {
        if (c <= 0xFFFF) {
            out.push_back(static_cast<char16_t>(c));
        } else if (c <= 0x10FFFF) {
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        } else {
            out.push_back(u'\uFFFD');
        }
    }
}

// The collator's sort key of `text`, NUL-terminated, appended to `out`.
void appendCollatorKey(const UCollator* collator, std::u32string_view text, std::u16string& utf16,
                       std::vector<uint8_t>& buffer, std::string& out) {
    utf16.clear();
    appendUtf16(utf16, text);
    const auto* units = reinterpret_cast<const UChar*>(utf16.data());
    const auto count = static_cast<int32_t>(utf16.size());
    int32_t length =
        ucol_getSortKey(collator, units, count, buffer.data(), static_cast<int32_t>(buffer.size()));
    if (length > static_cast<int32_t>(buffer.size())) {
        buffer.resize(static_cast<std::size_t>(length));
        length = ucol_getSortKey(collator, units, count, buffer.data(), length);
    }
    if (length > 0) {
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(length));
    }
    if (length <= 0 || out.back() != '\0') {
        out.push_back('\0');  // an empty key from a collator that failed
    }
}

// One NUL-terminated sort key per name, stored end to end.
struct SortKeys {
    std::string bytes;
    std::vector<std::size_t> offsets;
};

SortKeys collatorKeys(const UCollator* collator, const std::vector<NameView>& names) {
    SortKeys keys;
    keys.offsets.reserve(names.size());
    keys.bytes.reserve(names.size() * 32);
    std::u16string utf16;
    std::vector<uint8_t> buffer(1024);
    for (const NameView& name : names) {
        keys.offsets.push_back(keys.bytes.size());
        appendCollatorKey(collator, name.text, utf16, buffer, keys.bytes);
    }
    return keys;
}

// The table's primary keys, or nothing when a name holds a character the table refuses.
std::optional<SortKeys> primaryKeys(PrimaryKeys& table, const std::vector<NameView>& names) {
    if (!table.usable()) {
        return std::nullopt;
    }
    SortKeys keys;
    keys.offsets.reserve(names.size());
    keys.bytes.reserve(names.size() * 48);
    for (const NameView& name : names) {
        keys.offsets.push_back(keys.bytes.size());
        if (!table.append(name.text, keys.bytes)) {
            return std::nullopt;
        }
    }
    return keys;
}

// One locale's collator and the primary-key table learnt from it, kept from one sort to
// the next: opening the collator and learning its weights cost more than sorting a
// small folder does. Each thread keeps its own, so threads that sort share nothing.
class LocaleCollation {
public:
    static LocaleCollation& of(const char* locale) {
        thread_local LocaleCollation cached;
        if (!cached.collator_ || cached.locale_ != locale) {
            cached.table_.reset();
            cached.collator_ = openCollator(locale);
            cached.locale_ = locale;
            if (cached.collator_) {
                cached.table_.emplace(cached.collator_.get());
            }
        }
        return cached;
    }
    // Null when no collator could be opened.
    const UCollator* collator() const { return collator_.get(); }
    PrimaryKeys& table() { return *table_; }

private:
    LocaleCollation() = default;
    std::string locale_;
    Collator collator_{nullptr, ucol_close};
    std::optional<PrimaryKeys> table_;  // learnt from collator_, so it goes first
};

// A name's place while sorting: the first 32 bytes of its key, read as four big-endian
// numbers, decide nearly every comparison without following a pointer (names in one
// folder often agree on their first word or two, and a Cyrillic letter takes two bytes).
constexpr std::size_t kPrefixWords = 4;
using Prefix = std::array<std::uint64_t, kPrefixWords>;

struct Entry {
    Prefix prefix;
    const char* key;
    std::uint32_t index;  // a folder's names are far fewer than 2^32: they are all in memory
    std::uint32_t tail;   // a hash of the key's bytes past the prefix
};

Prefix prefixOf(const char* key) {
    std::array<unsigned char, 8 * kPrefixWords> bytes{};
    std::memcpy(bytes.data(), key, strnlen(key, bytes.size()));
    Prefix prefix{};
    for (std::size_t w = 0; w < kPrefixWords; ++w) {
        std::uint64_t word = 0;
        for (std::size_t b = 0; b < 8; ++b) {
            word = (word << 8) | bytes[8 * w + b];
        }
        prefix[w] = word;
    }
    return prefix;
}

// FNV-1a of the key's bytes past the prefix; 0 for a key that ends inside it.
std::uint32_t tailOf(const char* key) {
    if (strnlen(key, 8 * kPrefixWords) < 8 * kPrefixWords) {
        return 0;
    }
    std::uint32_t hash = 2166136261U;
    for (const char* c = key + 8 * kPrefixWords; *c != '\0'; ++c) {
        hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619U;
    }
    return hash;
}

std::vector<Entry> entriesFor(const SortKeys* keys, std::size_t count) {
    static const char noKey[] = "";
    std::vector<Entry> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        const char* key = keys != nullptr ? keys->bytes.data() + keys->offsets[i] : noKey;
        entries[i] = {prefixOf(key), key, static_cast<std::uint32_t>(i), tailOf(key)};
    }
    return entries;
}

// Negative, zero or positive as the keys of `a` and `b` compare.
int compareKeys(const Entry& a, const Entry& b) {
    for (std::size_t w = 0; w < kPrefixWords; ++w) {
        if (a.prefix[w] != b.prefix[w]) {
            return a.prefix[w] < b.prefix[w] ? -1 : 1;
        }
    }
    // Equal prefixes ending in a zero byte are equal keys; otherwise both go on.
    return (a.prefix.back() & 0xFF) != 0 ? std::strcmp(a.key + 8 * kPrefixWords, b.key + 8 * kPrefixWords)
                                         : 0;
}

// Whether the keys of `a` and `b` are equal. Keys that agree on their prefix often run on
// far past it; where their tails' hashes differ, the keys are not read at all.
bool sameKey(const Entry& a, const Entry& b) {
    return a.prefix == b.prefix && a.tail == b.tail && compareKeys(a, b) == 0;
}

}  // namespace

std::string userCollation() {
    return collationLocale();
}

std::vector<std::size_t> orderAsFileManager(const std::vector<NameView>& names) {
    return orderAsFileManager(names, collationLocale().c_str());
}

std::vector<std::size_t> orderAsFileManager(const std::vector<NameView>& names, const char* locale) {
    if (names.size() < 2) {
        return std::vector<std::size_t>(names.size(), 0);
    }
    LocaleCollation& collation = LocaleCollation::of(locale);
    const UCollator* const collator = collation.collator();
    const auto byKeyThenBytes = [&names](const Entry& a, const Entry& b) {
        const int byKey = compareKeys(a, b);
        return byKey != 0 ? byKey < 0 : names[a.index].raw < names[b.index].raw;
    };

    std::vector<Entry> entries;
    std::optional<SortKeys> keys;
    if (collator != nullptr) {
        keys = primaryKeys(collation.table(), names);
    }
    if (keys) {
        entries = entriesFor(&*keys, names.size());
        std::sort(entries.begin(), entries.end(), byKeyThenBytes);
        // Names equal at the primary level are put in order by the collator's full keys.
        SortKeys tieKeys;
        std::u16string utf16;
        std::vector<uint8_t> buffer(1024);
        for (auto first = entries.begin(); first != entries.end();) {
            auto last = first + 1;
            while (last != entries.end() && sameKey(*first, *last)) {
                ++last;
            }
            if (last - first > 1) {
                tieKeys.bytes.clear();
                tieKeys.offsets.clear();
                for (auto it = first; it != last; ++it) {
                    tieKeys.offsets.push_back(tieKeys.bytes.size());
                    appendCollatorKey(collator, names[it->index].text, utf16, buffer, tieKeys.bytes);
                }
                for (auto it = first; it != last; ++it) {
                    it->key = tieKeys.bytes.data() + tieKeys.offsets[static_cast<std::size_t>(it - first)];
                    it->prefix = prefixOf(it->key);
                    it->tail = tailOf(it->key);
                }
                std::sort(first, last, byKeyThenBytes);
            }
            first = last;
        }
    } else {
        if (collator != nullptr) {
            keys = collatorKeys(collator, names);
        }
        entries = entriesFor(keys ? &*keys : nullptr, names.size());
        std::sort(entries.begin(), entries.end(), byKeyThenBytes);
    }

    std::vector<std::size_t> order;
    order.reserve(entries.size());
    for (const Entry& entry : entries) {
        order.push_back(entry.index);
    }
    return order;
}

}  // namespace korvane
