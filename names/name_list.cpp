#include "names/name_list.h"

#include "core/text.h"
#include "names/name_order.h"

namespace korvane {

void NameList::reserve(std::size_t bytes) {
    bytes_.reserve(bytes);
    chars_.reserve(bytes);  // never more characters than bytes
}

void NameList::add(std::string_view raw) {
    const std::size_t text = chars_.size();
    const NameReading reading = appendDecodedFileName(chars_, raw);
    spans_.push_back({bytes_.size(), raw.size(), text, chars_.size() - text, reading});
    bytes_.append(raw);
}

void NameList::sortAsFileManager() {
    sortAsFileManager(userCollation());
}

void NameList::sortAsFileManager(const std::string& collation) {
    std::vector<NameView> views;
    views.reserve(spans_.size());
    for (const NameView name : *this) {
        views.push_back(name);
    }
    const std::vector<std::size_t> order = orderAsFileManager(views, collation.c_str());
    // The names are laid out anew in sorted order, so that whoever reads the list from the
    // first name to the last reads memory in order. Taking them in that order jumps across
    // the old buffers: the memory of a name a few places ahead is asked for early, so that
    // copying does not wait on it.
    NameList sorted;
    sorted.bytes_.reserve(bytes_.size());
    sorted.chars_.reserve(chars_.size());
    sorted.spans_.reserve(spans_.size());
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + kAhead < order.size()) {
            const NameView ahead = views[order[i + kAhead]];
            __builtin_prefetch(ahead.raw.data());
            __builtin_prefetch(ahead.text.data());
            __builtin_prefetch(ahead.text.data() + ahead.text.size() / 2);
        }
        const NameView name = views[order[i]];
        sorted.spans_.push_back(
            {sorted.bytes_.size(), name.raw.size(), sorted.chars_.size(), name.text.size(), name.reading});
        sorted.bytes_.append(name.raw);
        sorted.chars_.append(name.text);
    }
    *this = std::move(sorted);
}

bool rawIsUtf8Text(NameView name) {
    std::size_t at = 0;
    const std::string_view raw = name.raw;
    const auto next = [&](unsigned byte) {
        return at < raw.size() && static_cast<unsigned char>(raw[at++]) == byte;
    };
    for (const char32_t c : name.text) {
        bool same = false;
        if (c < 0x80) {
            same = next(c);
        } else if (c < 0x800) {
            same = next(0xC0 | (c >> 6)) && next(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            same = (c < 0xD800 || c > 0xDFFF) && next(0xE0 | (c >> 12)) && next(0x80 | ((c >> 6) & 0x3F)) &&
                   next(0x80 | (c & 0x3F));
        } else if (c <= 0x10FFFF) {
            same = next(0xF0 | (c >> 18)) && next(0x80 | ((c >> 12) & 0x3F)) &&
                   next(0x80 | ((c >> 6) & 0x3F)) && next(0x80 | (c & 0x3F));
        }
        if (!same) {
            return false;
        }
    }
    return at == raw.size();
}

}  // namespace korvane
