/*
 * Builds and rearranges a list of names as spans into one byte buffer and one text buffer. Adding
 * decodes a name straight onto the end of the text buffer, then takes that text back if the list
 * decodes on demand and the bytes alone can reproduce it. Rereading a folder and sorting both fill
 * a second list and move it over the first, so views taken earlier end there. Rereading needs the
 * reading and certainty recorded when each name was added.
 */
#include "names/name_list.h"

#include <limits>
#include <stdexcept>

#include "core/folder_reading.h"
#include "core/text.h"
#include "names/name_order.h"

namespace korvane {

namespace {

constexpr std::size_t kMostOffset = std::numeric_limits<std::uint32_t>::max();

// Narrows without a check: append refuses a name that would take either buffer past kMostOffset
// before it makes a span.
std::uint32_t offset(std::size_t at) {
    return static_cast<std::uint32_t>(at);
}

// Appends the text of `utf8`, which is valid UTF-8 (the bytes of a name whose text is their
// UTF-8: rawIsUtf8Text).
void appendValidUtf8(std::u32string& out, std::string_view utf8) {
    // Lengths come from the lead byte alone and continuation bytes are not checked, so malformed
    // input could read past the end. For D0 96, the lead gives 0x10, and (0x10 << 6) | 0x16 is
    // U+0416.
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1   ? lead
                     : length == 2 ? lead & 0x1FU
                     : length == 3 ? lead & 0x0FU
                                   : lead & 0x07U;
        for (std::size_t i = 1; i < length; ++i) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[at + i]) & 0x3FU);
        }
        out.push_back(c);
        at += length;
    }
}

}  // namespace

void NameList::reserve(std::size_t bytes) {
    bytes_.reserve(bytes);
    if (texts_ == NameTexts::kept) {
        chars_.reserve(bytes);  // never more characters than bytes
    }
}

void NameList::add(std::string_view raw) {
    const std::size_t text = chars_.size();
    ReadingCertainty certainty = ReadingCertainty::nothing;
    const NameReading reading = appendDecodedFileName(chars_, raw, &certainty);
    append(raw, text, reading, certainty);
}

void NameList::append(std::string_view raw, std::size_t textAt, NameReading reading,
                      ReadingCertainty certainty) {
    // The text is already in chars_ here but the bytes are not yet in bytes_, hence the different
    // sums. Cutting chars_ back before throwing leaves the list as it was before the name.
    if (bytes_.size() + raw.size() > kMostOffset || chars_.size() > kMostOffset) {
        chars_.resize(textAt);
        throw std::length_error("a list of names past 4 GB");
    }
    const std::u32string_view text = std::u32string_view(chars_).substr(textAt);
    // `text` views chars_, so the comparison and the length must both be taken before the resize
    // below shortens the buffer.
    const bool stored = texts_ == NameTexts::kept || !rawIsUtf8Text({raw, text, reading});
    const std::size_t textLength = stored ? text.size() : 0;
    if (!stored) {
        chars_.resize(textAt);
    }
    // The span goes in before the bytes do, because bytes_.size() is still the offset where this
    // name starts. A text not kept records length 0 at the place where it would have begun.
    spans_.push_back({offset(bytes_.size()), offset(raw.size()), offset(textAt), offset(textLength), reading,
                      certainty, stored});
    bytes_.append(raw);
}

void NameList::textNotKept() {
    throw std::logic_error("a name's text read from a list that does not keep it");
}

NameView NameList::decoded(const Span& span, std::u32string& scratch) const {
    // Clearing comes first because the returned text views the whole of `scratch`; a view from an
    // earlier call with the same scratch ends here.
    scratch.clear();
    appendValidUtf8(scratch, raw(span));
    return {raw(span), scratch, span.reading};
}

void NameList::readAsOneFolder(std::initializer_list<NameList*> lists) {
    FolderEvidence evidence;
    for (const NameList* list : lists) {
        // Evidence is pooled from all the lists before one is changed, so files and sub-folders
        // are judged by the same prevailing reading.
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
    NameList again(texts_);  // laid out anew from the first name that reads otherwise
    bool changed = false;
    std::u32string text;
    std::u32string scratch;
    for (std::size_t i = 0; i < spans_.size(); ++i) {
        const Span& span = spans_[i];
        // `name` may view `scratch` as well as this list's buffers, so it holds only for this
        // pass, and this list stays untouched until the loop ends.
        const NameView name = at(i, scratch);
        text.clear();
        const std::optional<NameReading> reading =
            appendAsFolderReads(text, name.raw, name.text, span.reading, span.certainty, prevailing);
        if (reading && !changed) {
            changed = true;
            again.bytes_.reserve(bytes_.size());
            again.chars_.reserve(chars_.size());
            again.spans_.reserve(spans_.size());
            // Earlier spans can be copied as they are: their bytes and texts fill the buffers
            // exactly up to span.raw and span.text, so their offsets stay right in the new list.
            for (std::size_t j = 0; j < i; ++j) {
                again.spans_.push_back(spans_[j]);
            }
            again.bytes_.append(bytes_, 0, span.raw);
            again.chars_.append(chars_, 0, span.text);
        }
        if (!changed) {
            continue;
        }
        const std::size_t textAt = again.chars_.size();
        again.chars_.append(reading ? std::u32string_view(text) : name.text);
        // append decides afresh whether the text is kept, since a new reading may no longer match
        // the bytes. The certainty stays the one found when the name was read alone.
        again.append(name.raw, textAt, reading ? *reading : span.reading, span.certainty);
    }
    if (changed) {
        *this = std::move(again);
    }
}

void NameList::sortAsFileManager() {
    sortAsFileManager(userCollation());
}

void NameList::sortAsFileManager(const std::string& collation) {
    const std::vector<std::size_t> order = orderAsFileManager(*this, collation.c_str());
    // The names are laid out anew in sorted order, so that whoever reads the list from the
    // first name to the last reads memory in order. Taking them in that order jumps across
    // the old buffers: the memory of a name a few places ahead is asked for early, so that
    // copying does not wait on it.
    NameList sorted(texts_);
    sorted.bytes_.reserve(bytes_.size());
    sorted.chars_.reserve(chars_.size());
    sorted.spans_.reserve(spans_.size());
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + kAhead < order.size()) {
            const Span& ahead = spans_[order[i + kAhead]];
            __builtin_prefetch(bytes_.data() + ahead.raw);
            if (ahead.stored) {
                __builtin_prefetch(chars_.data() + ahead.text);
                // A long text spans several cache lines: one of 40 characters takes 160 bytes, so
                // its middle, 80 bytes on, is asked for too.
                __builtin_prefetch(chars_.data() + ahead.text + ahead.textLength / 2);
            }
        }
        const Span& span = spans_[order[i]];
        // Lengths and flags carry over and only the offsets change. The totals equal the old ones,
        // so they still fit 32 bits; a text not kept has length 0 and copies nothing.
        sorted.spans_.push_back({offset(sorted.bytes_.size()), span.rawLength, offset(sorted.chars_.size()),
                                 span.textLength, span.reading, span.certainty, span.stored});
        sorted.bytes_.append(bytes_, span.raw, span.rawLength);
        sorted.chars_.append(chars_, span.text, span.textLength);
    }
    *this = std::move(sorted);
}

// Encodes each character and compares as it goes, with no buffer. A true result is what lets a
// list drop the text and rebuild it from the bytes.
bool rawIsUtf8Text(NameView name) {
    std::size_t at = 0;
    const std::string_view raw = name.raw;
    // Running out of bytes counts as a mismatch, and && stops at the first one.
    const auto next = [&](unsigned byte) {
        return at < raw.size() && static_cast<unsigned char>(raw[at++]) == byte;
    };
    for (const char32_t c : name.text) {
        bool same = false;
        if (c < 0x80) {
            same = next(c);
        } else if (c < 0x800) {
            // U+00E9 must appear as C3 A9; a name holding it as the single byte E9 fails on the
            // first comparison.
            same = next(0xC0 | (c >> 6)) && next(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Surrogates have no UTF-8 form, so they never match, whatever the bytes.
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
    // Bytes left over after the last character mean the text does not account for the whole name;
    // an empty name with an empty text matches.
    return at == raw.size();
}

}  // namespace korvane
