#include "batch/candidate_list.h"

#include <algorithm>

#include "batch/proposal.h"
#include "core/failure.h"
#include "core/int16.h"
#include "core/name_scripts.h"
#include "core/russian_likeness.h"
#include "core/text.h"
#include "names/name_list.h"

namespace korvane {

void CandidateList::clear() {
    texts_.clear();
    raws_.clear();
    rows_.clear();
    liveChars_ = 0;
    checkedCount_ = 0;
    clashesFound_ = false;
}

void CandidateList::reserve(std::size_t rows) {
    // Room for an original and a proposal of the usual length; a longer one grows the
    // store as it would.
    constexpr std::size_t kCharsPerRow = std::size_t{2} * 32;
    constexpr std::size_t kBytesPerRow = 48;  // a Russian letter takes two
    rows_.reserve(rows);
    texts_.reserve(rows * kCharsPerRow);
    raws_.reserve(rows * kBytesPerRow);
}

CandidateList::Span CandidateList::appendText(std::u32string_view text) {
    const Span span{static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(text.size())};
    texts_.append(text);
    liveChars_ += text.size();
    return span;
}

int CandidateList::fill(const NameList& files, const LetterTable& letters, int limit) {
    clear();
    reserve(std::min(files.size(), static_cast<std::size_t>(limit)));
    int leftOut = 0;
    std::u32string latin;  // one buffer for every row's Latin name
    for (const NameView name : files) {
        if (!propose(name.text, letters, latin)) {
            continue;
        }
        if (size() >= limit) {
            ++leftOut;
            continue;
        }
        append(name, latin);  // checked, unless it still looks garbled
    }
    return leftOut;
}

void CandidateList::append(NameView original, std::u32string_view proposed) {
    checkedAdd16(size(), 1);  // a 32768th row is an overflow
    Row row;
    row.original = appendText(original.text);
    row.raw = {static_cast<std::uint32_t>(raws_.size()), static_cast<std::uint32_t>(original.raw.size())};
    raws_.append(original.raw);
    row.proposed = appendText(proposed);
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

std::string CandidateList::originalRaw(int row) const {
    if (!has(row)) {
        return {};
    }
    const Row& r = rowAt(row);
    return raws_.substr(r.raw.at, r.raw.length);
}

NameReading CandidateList::reading(int row) const {
    return has(row) ? rowAt(row).reading : NameReading{};
}

std::u32string_view CandidateList::originalText(int row) const {
    return has(row) ? textOf(rowAt(row).original) : std::u32string_view();
}

std::u32string_view CandidateList::proposed(int row) const {
    return has(row) ? textOf(rowAt(row).proposed) : std::u32string_view();
}

std::string CandidateList::proposedUtf8(int row) const {
    return toUtf8(proposed(row));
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
    if (r.checked != checked) {
        r.checked = checked;
        checkedCount_ += checked ? 1 : -1;
    }
}

void CandidateList::setProposed(int row, std::u32string_view text) {
    Row& r = checkedRow(row);
    liveChars_ -= r.proposed.length;
    if (text.size() <= r.proposed.length) {
        // Fits where the old text was; the characters left over are reclaimed later.
        std::copy(text.begin(), text.end(), texts_.begin() + r.proposed.at);
        r.proposed.length = static_cast<std::uint32_t>(text.size());
        liveChars_ += text.size();
    } else {
        r.proposed = appendText(text);
    }
    if (clashesFound_) {
        clashes_.removeProposal(r.slot);
        r.slot = clashes_.addProposal(text);
    }
    reclaimReplacedTexts();
}

void CandidateList::findClashes(const std::vector<const NameList*>& entries, CaseFolding folding,
                                NameLimit limit) {
    nameLimit_ = limit;
    clashes_.reset(folding, rows_.size());
    std::vector<std::u32string_view> proposed;
    proposed.reserve(rows_.size());
    for (const Row& r : rows_) {
        proposed.push_back(textOf(r.proposed));
    }
    const std::vector<NameClashes::Slot> slots = clashes_.addProposals(proposed);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i].slot = slots[i];
    }
    clashes_.addEntries(entries);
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
    clash.unfit =
        unfitName(proposedUtf8(row), std::string_view(raws_).substr(r.raw.at, r.raw.length), nameLimit_);
    clash.withProposal = clashes_.proposals(r.slot) > 1;
    // The entry of that name may be the row's own file: a proposal that keeps the name.
    if (clashes_.entries(r.slot) > 0) {
        const std::string raw = originalRaw(row);
        const int own = clashes_.names(r.slot, {raw, textOf(r.original)}) ? 1 : 0;
        clash.withEntry = clashes_.entries(r.slot) > own;
    }
    return clash;
}

std::u32string CandidateList::clashingEntry(int row) const {
    return clash(row).withEntry ? decodeFileName(clashes_.entryRaw(rowAt(row).slot)) : std::u32string();
}

std::u32string_view CandidateList::clashingProposal(int row) const {
    if (!clash(row).withProposal) {
        return {};
    }
    const NameClashes::Slot slot = rowAt(row).slot;
    for (std::size_t other = 0; other < rows_.size(); ++other) {
        if (static_cast<int>(other) != row && rows_[other].slot == slot) {
            return textOf(rows_[other].proposed);
        }
    }
    return {};
}

// Proposals that were replaced leave unused characters behind; once they outweigh the
// texts in use, the texts are copied afresh, end to end.
void CandidateList::reclaimReplacedTexts() {
    constexpr std::size_t kSlack = 4096;
    if (texts_.size() <= 2 * liveChars_ + kSlack) {
        return;
    }
    std::u32string packed;
    packed.reserve(liveChars_);
    const auto move = [&](Span& span) {
        const auto at = static_cast<std::uint32_t>(packed.size());
        packed.append(texts_, span.at, span.length);
        span.at = at;
    };
    for (Row& r : rows_) {
        move(r.original);
        move(r.proposed);
    }
    texts_ = std::move(packed);
}

}  // namespace korvane
