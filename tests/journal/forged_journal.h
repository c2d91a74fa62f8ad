#pragma once
// A journal written by someone other than the program: whole and well-formed (its header,
// its CRCs, its mode and folder as the program makes them), so that only what it says can
// give it away.

#include <string>
#include <vector>

#include "journal/journal_records.h"

namespace korvane::testing {

struct ForgedStep {
    JournalAction action = JournalAction::copy;
    std::string original;  // raw bytes, put in the record as they are
    std::string newName;
    FileIdentity source;
    FileIdentity made;  // the D record's file: the one undo would remove or rename back
};

// Puts the journal of a run in `folder` that did `steps` where journalPathFor(folder) says
// (the state home of this process's environment).
void forgeJournal(const std::string& folder, const std::vector<ForgedStep>& steps);

// The identity of the entry at `path` (a link itself, not what it names).
FileIdentity identityAt(const std::string& path);

}  // namespace korvane::testing
