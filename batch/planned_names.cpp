#include "batch/planned_names.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "core/text.h"

namespace korvane {

void PlannedNames::reset(CaseFolding folding, const std::vector<std::u32string_view>& proposals,
                         const std::vector<const NameList*>& entries) {
    clashes_.reset(folding, proposals.size());
    clashes_.addProposals(proposals);
    clashes_.addEntries(entries);
    held_.assign(clashes_.slotCount(), 0);
    for (NameClashes::Slot slot = 0; slot < held_.size(); ++slot) {
        held_[slot] = clashes_.entries(slot);
    }
    unlistedFd_ = -1;
}

void PlannedNames::resetUnlisted(CaseFolding folding, int folderFd) {
    clashes_.reset(folding, 0);
    held_.clear();
    unlistedFd_ = folderFd;
}

NameClashes::Slot PlannedNames::slotOf(std::u32string_view proposed) {
    NameClashes::Slot slot = clashes_.slotOfProposal(proposed);
    if (slot == NameClashes::kNoSlot) {
        // A name not proposed at reset (only where the folder was not listed: no entries to
        // count under it).
        slot = clashes_.addProposal(proposed);
        held_.resize(clashes_.slotCount(), 0);
    }
    return slot;
}

bool PlannedNames::taken(std::u32string_view proposed) {
    if (held_[slotOf(proposed)] > 0) {
        return true;
    }
    struct stat status {};
    return unlistedFd_ >= 0 &&
           fstatat(unlistedFd_, toUtf8(proposed).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

void PlannedNames::give(const NameView* from, std::u32string_view to) {
    if (from != nullptr) {
        // (Not below none: in a folder not listed the entry's own name was never counted.)
        if (const NameClashes::Slot slot = clashes_.slotOfEntry(*from);
            slot != NameClashes::kNoSlot && held_[slot] > 0) {
            --held_[slot];
        }
    }
    ++held_[slotOf(to)];
}

}  // namespace korvane
