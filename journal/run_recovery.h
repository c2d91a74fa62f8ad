#pragma once
// What a run or an undo killed in its middle left behind, cleared by the next run or undo in the
// folder while it holds the folder's lock (folder_lock.h): from the traces its journal recorded
// before each was made (journal_records.h), never from what the folder alone suggests. Two names
// of one file, or an empty file under a new name, that no record speaks of are the user's.

#include <optional>
#include <string>
#include <vector>

#include "journal/journal_records.h"
#include "journal/journal_store.h"

namespace korvane {

// Finishes or clears, in the folder `folderFd`, each trace that the steps of `journal` or their
// undo recorded and that the folder still shows:
// - a rename by link cut off between its two calls (L: the original and the new name are one
//   file, the step's source) is finished: the original name goes;
// - a reservation of the new name (R) or of the old one (UR) that is still an empty file (or
//   folder) of the user's, and not the file renamed, is removed;
// - an undo's rename back by link cut off (UL: both names are the file the step made) is
//   finished: the new name goes;
// - a copy that an undo moved to its hidden name (M) is removed there if it is still the copy and
//   its original is still there; a reservation of that name is removed; anything else there is
//   put back under the copy's name, without replacing anything.
// Returns the steps whose undo it finished, for their U records. Quiet: a trace that cannot be
// cleared stays as it is.
std::vector<int> clearTraces(int folderFd, const RunJournalContents& journal);

// Whether a step of `journal` may have changed something in the folder `folderFd`: one done, or
// one begun whose new name the folder shows it may have made.
bool mayHaveChanged(int folderFd, const RunJournalContents& journal);

// For a run about to start in `folder` (open as `folderFd`), holding its lock: clears the traces
// of the folder's last journal (writing the U records of the undo steps it finished); puts back
// the last journal before it where a run was killed before it changed anything (or between the
// two renames that put its own journal in place); and removes the temporaries of the folder's
// journal that killed runs left. A journal that cannot be used is left as it is. Returns the
// journal of a run that was killed after it changed something (no E record), for the new run to
// go on with, so that Undo takes back both as one run; else none.
std::optional<RunJournalContents> recoverLastRun(int folderFd, const std::string& folder);
// The same for the folder whose key and journal are `place` (journalPlaceOf the folder). Where
// `keptLeft` is given it tells whether the last journal's side file (keptPathFor) may still be
// there afterwards: false only where it was seen to be absent, or was put back or removed.
std::optional<RunJournalContents> recoverLastRun(int folderFd, const JournalPlace& place,
                                                 bool* keptLeft = nullptr);

// For Undo about to plan in `folder`: recoverLastRun, while no run or undo holds the folder's
// lock (else nothing), so that a trace an undo killed after its last step left (a copy moved
// aside) is cleared even where nothing is left to take back.
void clearLeftovers(const std::string& folder);

// For a look at the last run in `folder` (Undo's): where a run was killed before it changed
// anything, its journal gives way to the one it kept aside, as the next run would do; only while
// no run or undo holds the folder's lock. True when a journal was put back.
bool putBackKeptJournal(const std::string& folder);

}  // namespace korvane
