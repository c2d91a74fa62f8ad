#include "batch/name_clashes.h"

#include <cstring>

#include "core/text.h"

namespace korvane {
namespace {

bool isAscii(std::string_view bytes) {
    std::uint64_t seen = 0;
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, 8);
        seen |= word;
    }
    for (; at < bytes.size(); ++at) {
        seen |= static_cast<unsigned char>(bytes[at]);
    }
    return (seen & 0x8080808080808080ULL) == 0;
}

// The table is too large for the caches: a look-up at a time would wait on memory each
// time, so the places of keys this far ahead are fetched while a key is looked up.
constexpr std::size_t kAhead = 16;

}  // namespace

void NameClashes::reset(CaseFolding folding, std::size_t expected) {
    folding_ = folding;
    keys_.clear();
    raws_.clear();
    firstEntries_.clear();
    slots_.clear();
    entries_.clear();
    beyondAscii_ = false;
    slots_.reserve(expected);
    keys_.reserve(expected * 32);
    std::size_t places = 64;
    while (places < 2 * expected) {
        places *= 2;
    }
    table_.assign(places, Place{0, 0});
}

NameClashes::Slot NameClashes::find(std::string_view key, std::size_t hash) const {
    const std::uint32_t tag = tagOf(hash);
    const std::size_t mask = table_.size() - 1;
    for (std::size_t at = hash & mask; table_[at].tag != 0; at = (at + 1) & mask) {
        if (table_[at].tag == tag && keyOf(slots_[table_[at].slot]) == key) {
            return table_[at].slot;
        }
    }
    return kNoSlot;
}

NameClashes::Slot NameClashes::slotOfKeyAt(std::uint32_t at, std::uint32_t length, std::size_t hash) {
    if (const Slot found = find(std::string_view(keys_).substr(at, length), hash); found != kNoSlot) {
        return found;
    }
    if (2 * (slots_.size() + 1) > table_.size()) {
        grow();
    }
    const auto slot = static_cast<Slot>(slots_.size());
    slots_.push_back({at, length, 0, 0});
    place(hash, slot);
    return slot;
}

void NameClashes::place(std::size_t hash, Slot slot) {
    const std::size_t mask = table_.size() - 1;
    std::size_t at = hash & mask;
    while (table_[at].tag != 0) {
        at = (at + 1) & mask;
    }
    table_[at] = {tagOf(hash), slot};
}

void NameClashes::grow() {
    table_.assign(table_.size() * 2, Place{0, 0});
    for (Slot slot = 0; slot < slots_.size(); ++slot) {
        place(hashOf(keyOf(slots_[slot])), slot);
    }
}

std::vector<NameClashes::Slot> NameClashes::addProposals(const std::vector<std::u32string_view>& proposed) {
    // The keys are made end to end where the slots keep them; a key that turns out to be
    // another's leaves its bytes unused.
    std::vector<std::uint32_t> ends;
    ends.reserve(proposed.size());
    const std::size_t first = keys_.size();
    for (const std::u32string_view text : proposed) {
        appendFoldedName(keys_, text, folding_);  // unfolded: the bytes as the name will be written
        ends.push_back(static_cast<std::uint32_t>(keys_.size()));
    }
    return countKeys(first, ends);
}

void NameClashes::appendKeyOfUtf8(std::string_view utf8) {
    if (folding_.any()) {
        key32_ = fromUtf8(utf8);
        appendFoldedName(keys_, key32_, folding_);
    } else {
        keys_.append(utf8);  // unfolded, a key is the name's bytes
    }
}

std::vector<NameClashes::Slot> NameClashes::countKeys(std::size_t first, const std::vector<std::uint32_t>& ends) {
    beyondAscii_ = beyondAscii_ || !isAscii(std::string_view(keys_).substr(first));
    while (2 * (slots_.size() + ends.size()) > table_.size()) {
        grow();  // before the places ahead are fetched
    }
    const auto keyAt = [&](std::size_t i) {
        const std::uint32_t at = i == 0 ? static_cast<std::uint32_t>(first) : ends[i - 1];
        return std::string_view(keys_).substr(at, ends[i] - at);
    };
    // The hashes of the keys from here to kAhead ahead, in turn, so that the place of a key
    // ahead is fetched while a key is looked up.
    std::size_t ahead[kAhead] = {};
    for (std::size_t i = 0; i < kAhead && i < ends.size(); ++i) {
        ahead[i] = hashOf(keyAt(i));
    }
    std::vector<Slot> slots;
    slots.reserve(ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const std::size_t hash = ahead[i % kAhead];
        if (i + kAhead < ends.size()) {
            ahead[i % kAhead] = hashOf(keyAt(i + kAhead));
            __builtin_prefetch(&table_[ahead[i % kAhead] & (table_.size() - 1)]);
        }
        const std::uint32_t at = i == 0 ? static_cast<std::uint32_t>(first) : ends[i - 1];
        const Slot slot = slotOfKeyAt(at, ends[i] - at, hash);
        ++slots_[slot].proposals;
        slots.push_back(slot);
    }
    return slots;
}

void NameClashes::countEntry(Slot slot, std::string_view raw) {
    if (slots_[slot].entries++ == 0) {
        firstEntries_[slot] = {static_cast<std::uint32_t>(raws_.size()), static_cast<std::uint32_t>(raw.size())};
        raws_.append(raw);
    }
}

void NameClashes::addEntries(const std::vector<const NameList*>& entries) {
    entries_.insert(entries_.end(), entries.begin(), entries.end());
    struct Looked {
        std::string_view key;
        std::string_view raw;
        std::size_t hash;
    };
    std::vector<Looked> looked;
    std::vector<std::size_t> ends;
    for (const NameList* list : entries) {
        if (folding_.any()) {
            batch_.clear();
            ends.clear();
            ends.reserve(list->size());
            for (const NameView entry : *list) {
                appendFoldedName(batch_, entry.text, folding_);
                ends.push_back(batch_.size());
            }
        }
        // While every proposal is ASCII, as the usual tables make them, an entry whose name
        // is not cannot be one of them: the folder's Russian names are passed over unhashed.
        looked.clear();
        std::size_t at = 0;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::string_view raw = list->raw(i);
            std::string_view key = raw;  // unfolded, an entry's name is its bytes
            if (folding_.any()) {
                key = std::string_view(batch_).substr(at, ends[i] - at);
                at = ends[i];
            }
            if (beyondAscii_ || isAscii(key)) {
                looked.push_back({key, raw, hashOf(key)});
            }
        }
        for (std::size_t i = 0; i < looked.size(); ++i) {
            if (i + kAhead < looked.size()) {
                __builtin_prefetch(&table_[looked[i + kAhead].hash & (table_.size() - 1)]);
            }
            if (const Slot slot = find(looked[i].key, looked[i].hash); slot != kNoSlot) {
                countEntry(slot, looked[i].raw);
            }
        }
    }
}

void NameClashes::countEntriesOf(Slot slot) {
    const std::string_view key = keyOf(slots_[slot]);
    for (const NameList* list : entries_) {
        for (const NameView entry : *list) {
            if (folding_.any()) {
                key_.clear();
                appendFoldedName(key_, entry.text, folding_);
            }
            if ((folding_.any() ? std::string_view(key_) : entry.raw) == key) {
                countEntry(slot, entry.raw);
            }
        }
    }
}

NameClashes::Slot NameClashes::addProposal(std::u32string_view proposed) {
    const auto at = static_cast<std::uint32_t>(keys_.size());
    appendFoldedName(keys_, proposed, folding_);  // unfolded: the bytes as the name will be written
    const auto length = static_cast<std::uint32_t>(keys_.size() - at);
    const std::size_t made = slots_.size();
    const Slot slot = slotOfKeyAt(at, length, hashOf(std::string_view(keys_).substr(at, length)));
    if (slots_.size() == made) {
        keys_.resize(at);  // a name some proposal has already: its key is kept there
    } else {
        countEntriesOf(slot);
    }
    ++slots_[slot].proposals;
    return slot;
}

void NameClashes::removeProposal(Slot slot) {
    --slots_[slot].proposals;
}

NameClashes::Slot NameClashes::slotOfProposal(std::u32string_view proposed) const {
    std::string key;
    appendFoldedName(key, proposed, folding_);
    return find(key, hashOf(key));
}

NameClashes::Slot NameClashes::slotOfEntry(NameView entry) const {
    if (!folding_.any()) {
        return find(entry.raw, hashOf(entry.raw));
    }
    std::string key;
    appendFoldedName(key, entry.text, folding_);
    return find(key, hashOf(key));
}

std::string_view NameClashes::entryRaw(Slot slot) const {
    const auto found = firstEntries_.find(slot);
    return found == firstEntries_.end() ? std::string_view()
                                        : std::string_view(raws_).substr(found->second.at, found->second.length);
}

bool NameClashes::names(Slot slot, NameView original) const {
    if (!folding_.any()) {
        return keyOf(slots_[slot]) == original.raw;
    }
    std::string key;
    appendFoldedName(key, original.text, folding_);
    return keyOf(slots_[slot]) == key;
}

}  // namespace korvane
