#pragma once
// Reading the journal of the last run in a folder, refusing one that cannot be trusted.

#include <optional>
#include <string>

#include "journal/journal_records.h"

namespace korvane {

// Reads the journal of the last run in `folder`. None when there is no journal. Throws
// Failure (journalUnusableFailure) for one that is damaged, cut short, written by another
// program or a newer version, not the user's own or writable by others, or kept for another
// folder; the OS's failure when it cannot be read.
std::optional<RunJournalContents> readRunJournal(const std::string& folder);

}  // namespace korvane
