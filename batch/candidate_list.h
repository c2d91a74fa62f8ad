#pragma once
// The candidates of the main window: for every file of the folder whose name holds a
// Russian letter, its original name (bytes and text), the proposed name and the check mark.
// Filled by RebuildLists, shown by ListRus and ListTrans, read by the batch run.
// Plain C++: no widgets.
//
// Clashes: once findClashes has been told the folder's entries, every row knows whether
// its proposed name is the name of another entry of the folder, or the proposal of
// another row, compared as the folder's file system compares names. They follow every
// change of a proposal.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "batch/name_clashes.h"
#include "batch/unfit_names.h"
#include "core/letter_table.h"
#include "fs/volume_limits.h"
#include "names/case_folding.h"
#include "names/name_list.h"
#include "names/name_view.h"

namespace korvane {

class CandidateList {
public:
    // Empties the list.
    void clear();
    // Room for `rows` rows of names of the usual length, made once.
    void reserve(std::size_t rows);
    // Appends a checked row for the file `original`, proposed as `proposed`. Fails with an
    // overflow when the list already holds 32767 rows.
    void append(NameView original, std::u32string_view proposed);
    // The same, the proposal given as the UTF-8 it is written as.
    void appendUtf8(NameView original, std::string_view proposedUtf8);
    // Empties the list and fills it with the candidates of `files` (proposal.h), in their
    // order, up to `limit` rows; returns how many candidates were left out.
    int fill(const NameList& files, const LetterTable& letters, int limit);

    std::int16_t size() const { return static_cast<std::int16_t>(rows_.size()); }
    bool empty() const { return rows_.empty(); }
    // Whether `row` is a row of the list.
    bool has(int row) const { return row >= 0 && row < static_cast<int>(rows_.size()); }

    // Reads of a row. An index with no row reads as the empty name, unchecked.
    // The original name's bytes, as the file system holds them (for the file operation).
    std::string originalRaw(int row) const { return std::string(originalBytes(row)); }
    // The same bytes, valid until the list is cleared.
    std::string_view originalBytes(int row) const;
    // The original name's text (its bytes decoded for display).
    std::u32string originalText(int row) const;
    // The original's text where it is not the UTF-8 of the original's bytes (a name read in
    // a legacy code page or repaired); empty where the bytes are the text's UTF-8.
    std::u32string_view originalTextIfNotRaw(int row) const;
    // How the original name's bytes were read into its text.
    NameReading reading(int row) const;
    // Whether the original name still looks garbled after every reading (looksGarbled):
    // such a row is listed unchecked.
    bool looksGarbled(int row) const;
    std::u32string proposed(int row) const;
    // The proposed name as it is written to the file system, valid until the row's proposal
    // is replaced or the list is cleared.
    std::string_view proposedBytes(int row) const;
    std::string proposedUtf8(int row) const { return std::string(proposedBytes(row)); }
    bool checked(int row) const;
    int checkedCount() const { return checkedCount_; }

    // Writes to a row. Fail with an index-out-of-range failure for an index with no row.
    void setChecked(int row, bool checked);
    void setProposed(int row, std::u32string_view text);

    // Counts the rows' proposals and the folder's entries (its files and sub-folders, links
    // among them) under them, compared under `folding`; from here until the list is cleared
    // each row's clash is known. One hash look-up for each row and each entry. The entry
    // lists are kept by address and must outlive the clashes: a proposal edited to a name
    // that no row proposed yet is looked for among them as they then stand.
    // The names are also checked against what the folder can hold (`limit` bounds their
    // length): a row whose proposal would hide its file is unchecked.
    void findClashes(const std::vector<const NameList*>& entries, CaseFolding folding, NameLimit limit = {});

    struct Clash {
        bool withEntry = false;             // another entry of the folder has the proposed name
        bool withProposal = false;          // another row proposes the same name
        UnfitName unfit = UnfitName::none;  // why the proposal cannot be given, if it cannot
        bool any() const { return withEntry || withProposal || unfit != UnfitName::none; }
    };
    // What bounds the length of the folder's names, as findClashes was told.
    const NameLimit& nameLimit() const { return nameLimit_; }
    // A row's clash; none for an index with no row or before findClashes.
    Clash clash(int row) const;
    // The name of the entry that a row's proposal clashes with, as shown ("" for none).
    std::u32string clashingEntry(int row) const;
    // The proposal of the first other row that proposes the same name ("" for none).
    std::u32string clashingProposal(int row) const;

    // The characters (UTF-8 bytes for the proposals) held for the rows' texts, replaced
    // proposals not yet reclaimed included.
    std::size_t storedChars() const { return texts_.size() + proposals_.size(); }

private:
    // The originals' bytes lie end to end in raws_ and the proposals' UTF-8 in proposals_, so
    // that a list of 32767 rows is a few allocations, not tens of thousands, and clearing it
    // frees nothing row by row. An original's text is kept (in texts_) only where it is not
    // the UTF-8 of its bytes, as nearly every name is: it is decoded from them when read.
    struct Span {
        std::uint32_t at = 0;
        std::uint32_t length = 0;
    };
    struct Row {
        std::uint32_t rawAt = 0;      // in raws_
        std::uint16_t rawLength = 0;  // a name is at most 255 bytes on Linux
        NameReading reading;
        Span proposed;               // in proposals_
        NameClashes::Slot slot = 0;  // the proposal's name, once clashes are found
        bool checked = true;
        bool garbled = false;
        bool textKept = false;  // in keptTexts_; else the original's text is the UTF-8 of its bytes
    };
    // The text of a row's original that is not its bytes' UTF-8, in texts_.
    struct KeptText {
        int row;
        Span text;
    };
    const Row& rowAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    Row& checkedRow(int row);
    std::u32string_view textOf(Span span) const {
        return std::u32string_view(texts_).substr(span.at, span.length);
    }
    std::string_view rawOf(const Row& r) const {
        return std::string_view(raws_).substr(r.rawAt, r.rawLength);
    }
    // The kept text of the original of `row`, whose text is kept.
    std::u32string_view keptTextOf(int row) const;
    std::string_view proposalOf(const Row& r) const {
        return std::string_view(proposals_).substr(r.proposed.at, r.proposed.length);
    }
    // The row's original as the clash table compares it; its text may be decoded into
    // `scratch`.
    NameView originalOf(int row, std::u32string& scratch) const;
    // appendUtf8, where whether `original.raw` is its text's UTF-8 is known.
    void appendRow(NameView original, bool textIsRaw, std::string_view proposedUtf8);
    Span appendProposal(std::string_view utf8);
    void reclaimReplacedProposals();

    std::u32string texts_;
    std::vector<KeptText> keptTexts_;  // in the order of their rows
    std::string raws_;
    std::string proposals_;
    std::vector<Row> rows_;
    std::size_t liveBytes_ = 0;  // bytes of proposals_ that rows still use
    int checkedCount_ = 0;
    NameClashes clashes_;
    NameLimit nameLimit_;
    bool clashesFound_ = false;
};

}  // namespace korvane
