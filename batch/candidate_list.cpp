/*
 * Keeps the rows of a batch run as small records that point by offset and length into shared
 * stores, so that reading a row cuts a view or decodes it on the spot. Rows enter through
 * appendRow, whether from fill or one at a time. findClashes then enters the proposals and the
 * folder's entries in a hash table, and until it has run clash reports nothing. All rows must be
 * in place before findClashes, since a row appended later is not entered in that table. Later
 * edits go through setProposed, which keeps the stored bytes, their live count and the table's
 * counts in step.
 */
#include "batch/candidate_list.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "batch/proposal.h"
#include "core/failure.h"
#include "core/int16.h"
#include "core/name_scripts.h"
#include "core/russian_likeness.h"
#include "core/text.h"
#include "names/name_list.h"

namespace korvane {

// The clash table keeps its old contents: with clashesFound_ false no row's slot is looked up in
// it, and the next findClashes resets it.
void CandidateList::clear() {
    texts_.clear();
    keptTexts_.clear();
    raws_.clear();
    proposals_.clear();
    rows_.clear();
    liveBytes_ = 0;
    checkedCount_ = 0;
    clashesFound_ = false;
}

void CandidateList::reserve(std::size_t rows) {
    // Room for an original and a proposal of the usual length; a longer one grows the
    // store as it would. Room not written to costs no memory.
    constexpr std::size_t kRawBytesPerRow = 48;  // a Russian letter takes two
    constexpr std::size_t kProposalBytesPerRow = 32;
    rows_.reserve(rows);
    // For 1000 rows this sets aside 48000 bytes of originals and 32000 of proposals.
    raws_.reserve(rows * kRawBytesPerRow);
    proposals_.reserve(rows * kProposalBytesPerRow);
}

// The offset is taken before the bytes go in, so the span covers just the new text. The bytes
// count as live at once: a caller replacing a proposal must take the old length off liveBytes_
// itself.
CandidateList::Span CandidateList::appendProposal(std::string_view utf8) {
    const Span span{static_cast<std::uint32_t>(proposals_.size()), static_cast<std::uint32_t>(utf8.size())};
    proposals_.append(utf8);
    liveBytes_ += utf8.size();
    return span;
}

int CandidateList::fill(const NameList& files, const LetterTable& letters, int limit) {
    clear();
    reserve(std::min(files.size(), static_cast<std::size_t>(limit)));
    int leftOut = 0;
    std::u32string latin;  // one buffer for every row's Latin name
    std::string utf8;
    std::u32string scratch;
    const bool onDemand = files.texts() == NameTexts::onDemand;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const NameView name = files.at(i, scratch);
        if (!propose(name.text, letters, latin)) {
            continue;
        }
        // Tested only after propose has accepted the name, so that leftOut counts candidates and
        // not files: with 40000 candidates and a limit of 32767 it ends at 7233.
        if (size() >= limit) {
            ++leftOut;
            continue;
        }
        utf8.clear();
        appendToUtf8(utf8, latin);
        // A list that decodes on demand has told already whether the bytes are the text's UTF-8.
        const bool textIsRaw = onDemand ? !files.keepsText(i) : rawIsUtf8Text(name);
        appendRow(name, textIsRaw, utf8);  // checked, unless it still looks garbled
    }
    return leftOut;
}

void CandidateList::append(NameView original, std::u32string_view proposed) {
    appendUtf8(original, toUtf8(proposed));
}

void CandidateList::appendUtf8(NameView original, std::string_view proposedUtf8) {
    appendRow(original, rawIsUtf8Text(original), proposedUtf8);
}

void CandidateList::appendRow(NameView original, bool textIsRaw, std::string_view proposedUtf8) {
    // Both checks come before any store is touched, so a row refused by them leaves the list as it
    // was. The second also keeps the cast to 16 bits below from cutting a length short.
    checkedAdd16(size(), 1);  // a 32768th row is an overflow
    if (original.raw.size() > std::numeric_limits<std::uint16_t>::max()) {
        throw std::length_error("a file name longer than any file system's");
    }
    Row row;
    row.rawAt = static_cast<std::uint32_t>(raws_.size());
    row.rawLength = static_cast<std::uint16_t>(original.raw.size());
    raws_.append(original.raw);
    row.textKept = !textIsRaw;
    if (row.textKept) {
        // size() is the index this row will get, since it joins rows_ only at the end. Indexes
        // therefore rise along keptTexts_, which the binary search in keptTextOf depends on.
        keptTexts_.push_back(
            {size(),
             {static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(original.text.size())}});
        texts_.append(original.text);
    }
    row.proposed = appendProposal(proposedUtf8);
    row.reading = original.reading;
    // A name of Russian letters and ASCII alone never looks garbled: the full look is taken
    // only where another character stands.
    const bool plain = std::all_of(original.text.begin(), original.text.end(),
                                   [](char32_t c) { return c < 0x80 || isRussianLetter(c); });
    row.garbled = !plain && korvane::looksGarbled(original.text);
    row.checked = !row.garbled;
    rows_.push_back(row);
    checkedCount_ += row.checked ? 1 : 0;
}

bool CandidateList::looksGarbled(int row) const {
    return has(row) && rowAt(row).garbled;
}

std::string_view CandidateList::originalBytes(int row) const {
    return has(row) ? rawOf(rowAt(row)) : std::string_view();
}

NameReading CandidateList::reading(int row) const {
    return has(row) ? rowAt(row).reading : NameReading{};
}

// Call it only for a row with textKept set: the search result is used without a test for a miss.
// With texts kept for rows 2, 5 and 9, asking for row 5 stops at the first entry not below 5,
// which is its own.
std::u32string_view CandidateList::keptTextOf(int row) const {
    const auto kept = std::lower_bound(keptTexts_.begin(), keptTexts_.end(), row,
                                       [](const KeptText& k, int r) { return k.row < r; });
    return textOf(kept->text);
}

std::u32string CandidateList::originalText(int row) const {
    if (!has(row)) {
        return {};
    }
    const Row& r = rowAt(row);
    return r.textKept ? std::u32string(keptTextOf(row)) : fromUtf8(rawOf(r));
}

std::u32string_view CandidateList::originalTextIfNotRaw(int row) const {
    return has(row) && rowAt(row).textKept ? keptTextOf(row) : std::u32string_view();
}

// The row must exist. Where the text is not kept, the returned view points into `scratch`, which
// must stay alive and unchanged as long as the view is used.
NameView CandidateList::originalOf(int row, std::u32string& scratch) const {
    const Row& r = rowAt(row);
    if (r.textKept) {
        return {rawOf(r), keptTextOf(row), r.reading};
    }
    scratch = fromUtf8(rawOf(r));
    return {rawOf(r), scratch, r.reading};
}

std::u32string CandidateList::proposed(int row) const {
    return has(row) ? fromUtf8(proposalOf(rowAt(row))) : std::u32string();
}

std::string_view CandidateList::proposedBytes(int row) const {
    return has(row) ? proposalOf(rowAt(row)) : std::string_view();
}

bool CandidateList::checked(int row) const {
    return has(row) && rowAt(row).checked;
}

CandidateList::Row& CandidateList::checkedRow(int row) {
    if (!has(row)) {
        throw indexOutOfRangeFailure();
    }
    return rows_[static_cast<std::size_t>(row)];
}

void CandidateList::setChecked(int row, bool checked) {
    Row& r = checkedRow(row);
    // The count moves only when the mark really changes, so setting the same mark twice does not
    // count a row twice.
    if (r.checked != checked) {
        r.checked = checked;
        checkedCount_ += checked ? 1 : -1;
    }
}

void CandidateList::setProposed(int row, std::u32string_view text) {
    Row& r = checkedRow(row);
    const std::string utf8 = toUtf8(text);
    // The old length goes off first, and either branch adds the new one. Replacing 10 bytes by 7
    // lowers liveBytes_ by 3 and leaves 3 unused bytes in proposals_. The span is then 7 long, so
    // a later text of 9 bytes is appended at the end.
    liveBytes_ -= r.proposed.length;
    if (utf8.size() <= r.proposed.length) {
        // Fits where the old text was; the bytes left over are reclaimed later.
        std::copy(utf8.begin(), utf8.end(), proposals_.begin() + r.proposed.at);
        r.proposed.length = static_cast<std::uint32_t>(utf8.size());
        liveBytes_ += utf8.size();
    } else {
        r.proposed = appendProposal(utf8);
    }
    // The row leaves its old name before it is counted under the new one, so an edit that keeps
    // the name does not make the row clash with itself. The check mark is not touched.
    if (clashesFound_) {
        clashes_.removeProposal(r.slot);
        r.slot = clashes_.addProposal(text);
    }
    reclaimReplacedProposals();
}

void CandidateList::findClashes(const std::vector<const NameList*>& entries, CaseFolding folding,
                                NameLimit limit) {
    nameLimit_ = limit;
    clashes_.reset(folding, rows_.size());
    // Proposals go in before the entries, because addEntries counts an entry only under a name
    // that already has a slot. The slots come back in row order.
    const std::vector<NameClashes::Slot> slots =
        clashes_.addProposalsUtf8(rows_.size(), [this](std::size_t i) { return proposalOf(rows_[i]); });
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i].slot = slots[i];
    }
    clashes_.addEntries(entries);
    // Set before the loop below, as clash returns an empty answer while it is false and no row
    // would be unchecked.
    clashesFound_ = true;
    for (int row = 0; row < size(); ++row) {
        if (clash(row).unfit == UnfitName::hides) {
            setChecked(row, false);
        }
    }
}

CandidateList::Clash CandidateList::clash(int row) const {
    if (!clashesFound_ || !has(row)) {
        return {};
    }
    const Row& r = rowAt(row);
    Clash clash;
    clash.unfit = unfitName(proposalOf(r), rawOf(r), nameLimit_);
    // The row's own proposal is in the count, so only a second one makes a clash.
    clash.withProposal = clashes_.proposals(r.slot) > 1;
    // The entry of that name may be the row's own file: a proposal that keeps the name.
    if (clashes_.entries(r.slot) > 0) {
        std::u32string scratch;
        // Renaming a to an existing b finds one entry and own 0, a clash. A proposal equal to the
        // row's own name, or differing only in what the folding ignores, finds one entry and own
        // 1, which is none.
        const int own = clashes_.names(r.slot, originalOf(row, scratch)) ? 1 : 0;
        clash.withEntry = clashes_.entries(r.slot) > own;
    }
    return clash;
}

std::u32string CandidateList::clashingEntry(int row) const {
    return clash(row).withEntry ? decodeFileName(clashes_.entryRaw(rowAt(row).slot)) : std::u32string();
}

// Looks through the rows from the first, so its cost grows with the list. Equal slots mean equal
// names under the folding, so the text returned may be spelled differently from this row's own
// proposal.
std::u32string CandidateList::clashingProposal(int row) const {
    if (!clash(row).withProposal) {
        return {};
    }
    const NameClashes::Slot slot = rowAt(row).slot;
    for (std::size_t other = 0; other < rows_.size(); ++other) {
        if (static_cast<int>(other) != row && rows_[other].slot == slot) {
            return fromUtf8(proposalOf(rows_[other]));
        }
    }
    return {};
}

// Proposals that were replaced leave unused bytes behind; once they outweigh half the
// proposals in use, the proposals are copied afresh, end to end.
void CandidateList::reclaimReplacedProposals() {
    constexpr std::size_t kSlack = 2048;
    // With 10000 live bytes the copy waits until the store exceeds 10000 + 5000 + 2048 = 17048
    // bytes. The fixed slack keeps a short list from being copied again after every few edits.
    if (proposals_.size() <= liveBytes_ + liveBytes_ / 2 + kSlack) {
        return;
    }
    std::string packed;
    packed.reserve(liveBytes_);
    // Each span is read at its old offset before it is pointed at the new one, and proposals_ must
    // stay whole until the last row is copied. Afterwards the store holds exactly liveBytes_
    // bytes, in row order.
    for (Row& r : rows_) {
        const auto at = static_cast<std::uint32_t>(packed.size());
        packed.append(proposals_, r.proposed.at, r.proposed.length);
        r.proposed.at = at;
    }
    proposals_ = std::move(packed);
}

}  // namespace korvane
