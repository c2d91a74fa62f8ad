#pragma once
// The names of one folder counted by how its file system compares them: the names proposed
// for its candidates, and how many of the folder's entries hold each. Two names are one
// where they are the same bytes, or, on a file system that folds case, the same once folded.
//
// Only proposed names are kept. The entries are looked up against them, not stored: a
// folder of tens of thousands of entries costs a hash look-up each and no copy of its
// names (and, while every proposal is ASCII, none for an entry whose name is not). A name
// proposed later (an edit) that no proposal had yet is looked for among the
// entries themselves.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "names/case_folding.h"
#include "names/name_list.h"
#include "names/name_view.h"

namespace korvane {

class NameClashes {
public:
    using Slot = std::uint32_t;  // one name, as the folder compares names

    // Forgets every name and the entries; the names to come are compared under `folding`,
    // about `expected` proposals of them.
    void reset(CaseFolding folding, std::size_t expected);

    // Counts proposed names (as they will be written, the UTF-8 of each); their slots.
    std::vector<Slot> addProposals(const std::vector<std::u32string_view>& proposed);
    // The same, for `count` names given as their UTF-8 by `proposal(i)`.
    template <typename Proposal>
    std::vector<Slot> addProposalsUtf8(std::size_t count, Proposal&& proposal) {
        std::vector<std::uint32_t> ends;
        ends.reserve(count);
        const std::size_t first = keys_.size();
        for (std::size_t i = 0; i < count; ++i) {
            appendKeyOfUtf8(proposal(i));
            ends.push_back(static_cast<std::uint32_t>(keys_.size()));
        }
        return countKeys(first, ends);
    }
    // Counts the folder's entries under the names proposed so far. The lists are kept by
    // address, to look later proposals up in: they must outlive these counts (up to the next
    // reset), and are read as they stand when a proposal is added.
    void addEntries(const std::vector<const NameList*>& entries);
    // Counts one proposed name; its slot.
    Slot addProposal(std::u32string_view proposed);
    // Takes back a proposal counted by addProposal or addProposals.
    void removeProposal(Slot slot);

    // How many entries and proposals a slot's name has.
    int entries(Slot slot) const { return slots_[slot].entries; }
    int proposals(Slot slot) const { return slots_[slot].proposals; }
    // The slot of a proposed name counted so far, or of the name of `entry`, an entry of the
    // folder; kNoSlot when no proposal has that name.
    static constexpr Slot kNoSlot = ~Slot{0};
    Slot slotOfProposal(std::u32string_view proposed) const;
    Slot slotOfEntry(NameView entry) const;
    // How many slots there are: every slot is below this.
    std::size_t slotCount() const { return slots_.size(); }

    // The bytes of the first entry counted under a slot's name (empty when none is).
    std::string_view entryRaw(Slot slot) const;
    // Whether `original`, an entry of the folder, has the name of `slot`.
    bool names(Slot slot, NameView original) const;

private:
    struct SlotData {
        std::uint32_t keyAt;  // in keys_
        std::uint32_t keyLength;
        std::int32_t entries;
        std::int32_t proposals;
    };
    struct Bytes {
        std::uint32_t at;
        std::uint32_t length;
    };
    static std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }
    std::string_view keyOf(const SlotData& slot) const {
        return std::string_view(keys_).substr(slot.keyAt, slot.keyLength);
    }
    // Appends the key of the name whose UTF-8 is `utf8` to keys_.
    void appendKeyOfUtf8(std::string_view utf8);
    // Counts the proposals whose keys lie in keys_ from `first` on, each ending at its
    // `ends`; their slots.
    std::vector<Slot> countKeys(std::size_t first, const std::vector<std::uint32_t>& ends);
    // The slot of `key`, or kNoSlot.
    Slot find(std::string_view key, std::size_t hash) const;
    // The slot of the key at keys_[at, at + length), made if new (the key's bytes are then
    // the slot's; otherwise they are left unused).
    Slot slotOfKeyAt(std::uint32_t at, std::uint32_t length, std::size_t hash);
    // Counts an entry under `slot`.
    void countEntry(Slot slot, std::string_view raw);
    // Counts the entries under a slot made after addEntries.
    void countEntriesOf(Slot slot);
    void place(std::size_t hash, Slot slot);
    void grow();

    CaseFolding folding_;
    std::string key_;    // the key of one entry being looked up
    std::u32string key32_;  // the text of one proposal being made a key
    std::string batch_;  // the keys of a batch of entries, made end to end
    std::string keys_;   // the proposals' keys, end to end
    std::string raws_;
    std::vector<SlotData> slots_;
    // The bytes of the first entry counted under a slot, in raws_: only the few slots that
    // some entry has are here.
    std::unordered_map<Slot, Bytes> firstEntries_;
    std::vector<const NameList*> entries_;
    bool beyondAscii_ = false;  // whether a key of addProposals has a byte beyond ASCII
    // Open addressing. A place holds a slot and a tag of its name's hash, so that a look-up
    // reads the slots only where the tags agree: tag 0 is a free place.
    struct Place {
        std::uint32_t tag;
        Slot slot;
    };
    static std::uint32_t tagOf(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32) | 1U; }
    std::vector<Place> table_;
};

}  // namespace korvane
