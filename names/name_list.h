#pragma once
// The names of a folder's entries, each with its raw bytes and its decoded text.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "names/name_view.h"

namespace korvane {

// What a list keeps of its names' texts. A kept text is read with operator[]; a list that
// keeps only the texts that are not their bytes' plain UTF-8 (nearly every name is) holds
// about a fifth of the memory, and gives each text with at(), decoded where it is asked
// for: a run through a folder of a million names reads each once or twice.
enum class NameTexts { kept, onDemand };

// Names held end to end in two buffers, one for the bytes and one for the texts, rather
// than in two heap blocks a name: a folder of tens of thousands of names is read, sorted
// and handed on without a copy or an allocation per name.
class NameList {
public:
    NameList() = default;
    explicit NameList(NameTexts texts) : texts_(texts) {}

    // Iterating gives every name, in any list: a text not kept is decoded into the
    // iterator, and valid until the iterator moves on.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = NameView;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = NameView;

        const_iterator(const NameList* list, std::size_t at) : list_(list), at_(at) {}
        NameView operator*() const { return list_->at(at_, scratch_); }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }
        bool operator!=(const const_iterator& other) const { return at_ != other.at_; }

    private:
        const NameList* list_;
        std::size_t at_;
        mutable std::u32string scratch_;
    };

    // Room for names of about `bytes` bytes in all (a hint; more may be added).
    void reserve(std::size_t bytes);
    // Adds a name by its bytes; its text is decodeFileName of them, read as
    // appendDecodedFileName says.
    void add(std::string_view raw);
    // Reads the names of a folder's entries together, as readFolderNames does
    // (folder_reading.h): a name read unsurely on its own is read as most of the folder's
    // names are. `lists` hold the folder's entries (its files, its sub-folders).
    static void readAsOneFolder(std::initializer_list<NameList*> lists);
    // Puts the names in the order a file manager shows them (orderAsFileManager), under the
    // user's collation or under the ICU locale `collation`.
    void sortAsFileManager();
    void sortAsFileManager(const std::string& collation);

    std::size_t size() const { return spans_.size(); }
    bool empty() const { return spans_.empty(); }
    NameTexts texts() const { return texts_; }
    // The name at `index`, which must be below size(), in a list that keeps its texts
    // (throws std::logic_error for a text not kept). Its views stay valid until the list
    // is changed, moved or destroyed.
    NameView operator[](std::size_t index) const {
        const Span& span = spans_[index];
        if (!span.stored) {
            textNotKept();
        }
        return {raw(span), std::u32string_view(chars_).substr(span.text, span.textLength), span.reading};
    }
    // The name at `index` in any list: its text is the one kept, or decoded into `scratch`
    // (and then valid until `scratch` changes).
    NameView at(std::size_t index, std::u32string& scratch) const {
        const Span& span = spans_[index];
        if (span.stored) {
            return {raw(span), std::u32string_view(chars_).substr(span.text, span.textLength), span.reading};
        }
        return decoded(span, scratch);
    }
    // Whether the list keeps the text of the name at `index`; a list that decodes texts on
    // demand keeps only those that are not their bytes' UTF-8.
    bool keepsText(std::size_t index) const { return spans_[index].stored; }
    // The bytes of the name at `index`, in any list.
    std::string_view raw(std::size_t index) const { return raw(spans_[index]); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, spans_.size()}; }

private:
    // Offsets into the buffers are 32 bits: a folder's names are far fewer than 4 GB (add
    // throws std::length_error past it).
    struct Span {
        std::uint32_t raw;
        std::uint32_t rawLength;
        std::uint32_t text;
        std::uint32_t textLength;
        NameReading reading;
        ReadingCertainty certainty;
        bool stored;  // the text is in chars_; else it is the UTF-8 of the bytes
    };
    std::string_view raw(const Span& span) const {
        return std::string_view(bytes_).substr(span.raw, span.rawLength);
    }
    // Appends a name of bytes `raw` and text `text` (chars_ from `textAt` on, which it may
    // take back where the text is not kept), read as `reading`.
    void append(std::string_view raw, std::size_t textAt, NameReading reading, ReadingCertainty certainty);
    [[noreturn]] static void textNotKept();
    // The name of `span`, whose text is not kept, its text decoded into `scratch`.
    NameView decoded(const Span& span, std::u32string& scratch) const;
    // Reads every name as the folder's names prevail with `prevailing`, where
    // appendAsFolderReads says so.
    void readAsFolderReads(NameReading prevailing);

    NameTexts texts_ = NameTexts::kept;
    std::string bytes_;
    std::u32string chars_;
    std::vector<Span> spans_;
};

// Whether `name.raw` is exactly the UTF-8 of `name.text` (true for every name read as plain
// UTF-8; false for one read in a legacy code page or repaired from a garbling).
bool rawIsUtf8Text(NameView name);

}  // namespace korvane
