#pragma once
// The names a folder would hold as a run gives its files new names one after another, for a
// dry run to say what the run would: counted by NameClashes, as the window's clash marks are,
// so that a name the marks call taken is one the dry run finds taken.

#include <string>
#include <string_view>
#include <vector>

#include "batch/name_clashes.h"
#include "names/case_folding.h"
#include "names/name_list.h"
#include "names/name_view.h"

namespace korvane {

class PlannedNames {
public:
    // A listed folder: `entries` are all its entries, `proposals` every name the run may give
    // (the entries must outlive the names).
    void reset(CaseFolding folding, const std::vector<std::u32string_view>& proposals,
               const std::vector<const NameList*>& entries);
    // A folder not listed (files named one by one): only the names given are known, any other
    // is looked up in the open folder `folderFd` (without following a link).
    void resetUnlisted(CaseFolding folding, int folderFd);

    // Whether the folder would hold `proposed` by now.
    bool taken(std::u32string_view proposed);
    // The entry `from` takes the name `to` (a rename); a copy (no `from`) adds it.
    void give(const NameView* from, std::u32string_view to);

private:
    NameClashes::Slot slotOf(std::u32string_view proposed);

    NameClashes clashes_;
    std::vector<int> held_;  // for each slot, how many names of the folder have it now
    int unlistedFd_ = -1;    // the folder to look in, when it was not listed
};

}  // namespace korvane
