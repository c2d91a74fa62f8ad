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

#include "names/name_list.h"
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
// Only the bytes of a key past them are kept, in one buffer for all (most keys end
// within them), so that a sort holds little more than its entries.
constexpr std::size_t kPrefixBytes = 32;
constexpr std::size_t kPrefixWords = kPrefixBytes / 8;
using Prefix = std::array<std::uint64_t, kPrefixWords>;

struct Entry {
    Prefix prefix;
    std::uint32_t tail;   // where the key's bytes past the prefix start in the tails
    std::uint32_t index;  // a folder's names are far fewer than 2^32: they are all in memory
    std::uint32_t hash;   // a hash of the key's bytes past the prefix
};

Prefix prefixOf(const char* key) {
    std::array<unsigned char, kPrefixBytes> bytes{};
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

// The keys' bytes past their prefixes, each NUL-terminated, end to end; the first is the
// empty tail of every key that ends inside its prefix.
class Tails {
public:
    Tails() : bytes_(1, '\0') {}
    // The entry of the name `index` whose NUL-terminated key is `key`, its tail kept.
    Entry entry(const std::string& key, std::size_t index) {
        Entry entry{prefixOf(key.c_str()), 0, static_cast<std::uint32_t>(index), 0};
        if (strnlen(key.c_str(), kPrefixBytes) == kPrefixBytes) {
            // FNV-1a of the bytes past the prefix.
            std::uint32_t hash = 2166136261U;
            for (const char* c = key.c_str() + kPrefixBytes; *c != '\0'; ++c) {
                hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619U;
            }
            entry.hash = hash;
            entry.tail = static_cast<std::uint32_t>(bytes_.size());
            bytes_.append(key.c_str() + kPrefixBytes);
            bytes_.push_back('\0');
        }
        return entry;
    }
    const char* of(const Entry& entry) const { return bytes_.data() + entry.tail; }

private:
    std::string bytes_;
};

// Negative, zero or positive as the keys of `a` and `b` compare.
int compareKeys(const Entry& a, const Entry& b, const Tails& tails) {
    for (std::size_t w = 0; w < kPrefixWords; ++w) {
        if (a.prefix[w] != b.prefix[w]) {
            return a.prefix[w] < b.prefix[w] ? -1 : 1;
        }
    }
    // Equal prefixes ending in a zero byte are equal keys; otherwise both go on.
    return (a.prefix.back() & 0xFF) != 0 ? std::strcmp(tails.of(a), tails.of(b)) : 0;
}

// Whether the keys of `a` and `b` are equal. Keys that agree on their prefix often run on
// far past it; where their tails' hashes differ, the keys are not read at all.
bool sameKey(const Entry& a, const Entry& b, const Tails& tails) {
    return a.prefix == b.prefix && a.hash == b.hash && compareKeys(a, b, tails) == 0;
}

// The names of a vector of views, as orderOf reads them.
struct ViewNames {
    const std::vector<NameView>& names;
    std::size_t size() const { return names.size(); }
    std::string_view raw(std::size_t index) const { return names[index].raw; }
    std::u32string_view text(std::size_t index, std::u32string& /*scratch*/) const {
        return names[index].text;
    }
};

// The names of a NameList, their texts decoded where it does not keep them.
struct ListNames {
    const NameList& names;
    std::size_t size() const { return names.size(); }
    std::string_view raw(std::size_t index) const { return names.raw(index); }
    std::u32string_view text(std::size_t index, std::u32string& scratch) const {
        return names.at(index, scratch).text;
    }
};

template <class Names>
std::vector<std::size_t> orderOf(const Names& names, const char* locale) {
    if (names.size() < 2) {
        return std::vector<std::size_t>(names.size(), 0);
    }
    LocaleCollation& collation = LocaleCollation::of(locale);
    const UCollator* const collator = collation.collator();
    Tails tails;
    const auto byKeyThenBytes = [&names, &tails](const Entry& a, const Entry& b) {
        const int byKey = compareKeys(a, b, tails);
        return byKey != 0 ? byKey < 0 : names.raw(a.index) < names.raw(b.index);
    };

    std::vector<Entry> entries;
    entries.reserve(names.size());
    std::string key;
    std::u32string scratch;
    std::u16string utf16;
    std::vector<uint8_t> buffer(1024);
    // The table's primary keys, unless a name holds a character the table refuses.
    bool primary = collator != nullptr && collation.table().usable();
    for (std::size_t i = 0; primary && i < names.size(); ++i) {
        key.clear();
        primary = collation.table().append(names.text(i, scratch), key);
        if (primary) {
            entries.push_back(tails.entry(key, i));
        }
    }
    if (primary) {
        std::sort(entries.begin(), entries.end(), byKeyThenBytes);
        // Names equal at the primary level are put in order by the collator's full keys.
        for (auto first = entries.begin(); first != entries.end();) {
            auto last = first + 1;
            while (last != entries.end() && sameKey(*first, *last, tails)) {
                ++last;
            }
            if (last - first > 1) {
                for (auto it = first; it != last; ++it) {
                    key.clear();
                    appendCollatorKey(collator, names.text(it->index, scratch), utf16, buffer, key);
                    *it = tails.entry(key, it->index);
                }
                std::sort(first, last, byKeyThenBytes);
            }
            first = last;
        }
    } else {
        entries.clear();
        tails = Tails();
        for (std::size_t i = 0; i < names.size(); ++i) {
            key.clear();
            if (collator != nullptr) {
                appendCollatorKey(collator, names.text(i, scratch), utf16, buffer, key);
            }
            entries.push_back(tails.entry(key, i));
        }
        std::sort(entries.begin(), entries.end(), byKeyThenBytes);
    }

    std::vector<std::size_t> order;
    order.reserve(entries.size());
    for (const Entry& entry : entries) {
        order.push_back(entry.index);
    }
    return order;
}

}  // namespace

std::string userCollation() {
    return collationLocale();
}

std::vector<std::size_t> orderAsFileManager(const std::vector<NameView>& names) {
    return orderAsFileManager(names, collationLocale().c_str());
}

std::vector<std::size_t> orderAsFileManager(const std::vector<NameView>& names, const char* locale) {
    return orderOf(ViewNames{names}, locale);
}

std::vector<std::size_t> orderAsFileManager(const NameList& names, const char* locale) {
    return orderOf(ListNames{names}, locale);
}

}  // namespace korvane
