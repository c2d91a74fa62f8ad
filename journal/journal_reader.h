#pragma once
// Reading the journal of the last run in a folder, refusing one that cannot be trusted.

#include <optional>
#include <string>

#include "journal/journal_records.h"
#include "journal/journal_store.h"

namespace korvane {

// Reads the journal of the last run in `folder`. None when there is no journal. Throws
// Failure (journalUnusableFailure) for one that is damaged, cut short, written by another
// program or a newer version, not the user's own or writable by others, or kept for another
// folder; the OS's failure when it cannot be read.
// A journal whose folder is not the run's is refused too: the folder at the journal's path
// must be the one of the same device and inode, or, after a remount (another device number;
// where inode numbers do not hold, another inode too), one that still holds names the run
// left or started from.
// Reads `size` bytes of the open file `fd` into `text`, fewer where the file ends sooner: the
// errno of a read that failed, else 0.
int readOpenFile(int fd, std::size_t size, std::string& text);

std::optional<RunJournalContents> readRunJournal(const std::string& folder);
// The same, for the folder whose key and journal are `place` (journalPlaceOf the folder).
std::optional<RunJournalContents> readRunJournal(const JournalPlace& place);

// Whether the folder at the journal's path is the run's, as readRunJournal decides; when it is,
// the journal's folder device and inode become the folder's as it is now (so that opening it
// again is checked against the folder accepted), and so do the devices of its files' identities.
bool isJournalFolder(RunJournalContents& journal);

}  // namespace korvane
