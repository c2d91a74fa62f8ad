#include "names/name_list.h"

#include "core/folder_reading.h"
#include "core/text.h"
#include "names/name_order.h"

namespace korvane {

void NameList::reserve(std::size_t bytes) {
    bytes_.reserve(bytes);
    chars_.reserve(bytes);  // never more characters than bytes
}

void NameList::add(std::string_view raw) {
    const std::size_t text = chars_.size();
    ReadingCertainty certainty = ReadingCertainty::nothing;
    const NameReading reading = appendDecodedFileName(chars_, raw, &certainty);
    spans_.push_back({bytes_.size(), raw.size(), text, chars_.size() - text, reading, certainty});
    bytes_.append(raw);
}

void NameList::readAsOneFolder(std::initializer_list<NameList*> lists) {
    FolderEvidence evidence;
    for (const NameList* list : lists) {
        for (const Span& span : list->spans_) {
            evidence.add(span.reading, span.certainty);
        }
    }
    const std::optional<NameReading> prevailing = evidence.prevailing();
    // Where plain UTF-8 prevails no name reads otherwise: a name not valid UTF-8 cannot, and
    // a repaired one as it stands is no plain Russian.
    if (!prevailing || prevailing->plainUtf8()) {
        return;
    }
    for (NameList* list : lists) {
        list->readAsFolderReads(*prevailing);
    }
}

void NameList::readAsFolderReads(NameReading prevailing) {
    NameList again;  // laid out anew from the first name that reads otherwise
    bool changed = false;
    std::u32string text;
    for (std::size_t i = 0; i < spans_.size(); ++i) {
        const Span& span = spans_[i];
        const NameView name = (*this)[i];
        text.clear();
        const std::optional<NameReading> reading =
            appendAsFolderReads(text, name.raw, name.text, span.reading, span.certainty, prevailing);
        if (reading && !changed) {
            changed = true;
            again.bytes_.reserve(bytes_.size());
            again.chars_.reserve(chars_.size());
            again.spans_.reserve(spans_.size());
            for (std::size_t j = 0; j < i; ++j) {
                again.spans_.push_back(spans_[j]);
            }
            again.bytes_.append(bytes_, 0, span.raw);
            again.chars_.append(chars_, 0, span.text);
        }
        if (!changed) {
            continue;
        }
        const std::u32string_view newText = reading ? std::u32string_view(text) : name.text;
        again.spans_.push_back({again.bytes_.size(), name.raw.size(), again.chars_.size(), newText.size(),
                                reading ? *reading : span.reading, span.certainty});
        again.bytes_.append(name.raw);
        again.chars_.append(newText);
    }
    if (changed) {
        *this = std::move(again);
    }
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
        sorted.spans_.push_back({sorted.bytes_.size(), name.raw.size(), sorted.chars_.size(),
                                 name.text.size(), name.reading, spans_[order[i]].certainty});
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
