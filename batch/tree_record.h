#pragma once
// The record that ties together the folders of one run over a tree (korvane-cli -r, the window's
// Go! with "Sub-folders"): each folder's run keeps its own journal as a run in one folder does,
// and this small file, beside the top folder's journal, lists them in the order they ran, so that
// one Undo on the top folder takes the whole tree run back, the folder run last first.
//
// A folder belongs to the tree run only while its journal is still the one the run left there:
// each folder's line holds the journal file it had before the run and the one the run left
// (device and inode), written before and after the folder's run. A folder whose journal is
// another now (a later run there, or an undo of it alone) is no longer the tree run's. A folder
// the run was cut off in (a kill) has its first line only: its journal belongs to the run when
// it is not the one it had before.
//
// Each line is written whole before the run goes on, so a kill of the run loses none. The lines
// are synced by the run's JournalSyncer, in each of its passes before the journals, so that no
// folder's journal is known synced before the line that names it. A crash of the whole system
// can lose the lines of about the last kMostUnsyncedTime, as it can the journals' last records
// (and, when the record was started in that time, bring back the one it replaced, which then
// speaks for the folders whose journals are still that earlier run's): a folder whose first line
// is lost is left out of the tree's Undo, and is still taken back by the Undo of that folder
// alone; a folder whose last line is lost counts as one the run was cut off in.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class JournalSyncer;

struct JournalFileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const JournalFileId&, const JournalFileId&) = default;
};

// The journal file at `path` as it is now; none when there is none.
std::optional<JournalFileId> journalFileId(const std::string& path);

struct TreeRecordFolder {
    std::string folder;                   // the folder's path when its run was made
    std::string journal;                  // its journal's path then (journalPathFor)
    std::optional<JournalFileId> before;  // its journal before the run
    std::optional<JournalFileId> after;   // the journal its run left; none when cut off
    bool ended = false;                   // the run in the folder ended (`after` is known)
};

struct TreeRecord {
    std::string top;
    std::optional<JournalFileId> topBefore;  // the top folder's journal before the run
    std::vector<TreeRecordFolder> folders;   // in the order they ran
};

// Where the record of the last tree run from `top` lives.
std::string treeRecordPath(const std::string& top);

// Writes the record of a tree run as it goes, each line whole before the run goes on, kept synced
// by `syncer` (which outlives the writer, and whose stop() says a failed sync).
class TreeRecordWriter {
public:
    // Starts the record of a new run from `top`, replacing any earlier one. Throws Failure
    // (journalWriteFailure).
    TreeRecordWriter(const std::string& top, JournalSyncer& syncer);
    // Hands the record to the syncer to be synced once more and closed.
    ~TreeRecordWriter();
    TreeRecordWriter(const TreeRecordWriter&) = delete;
    TreeRecordWriter& operator=(const TreeRecordWriter&) = delete;

    // Before the run in `folder` makes its first step: its journal as it is. `journal` is
    // journalPathFor the folder, where the caller has it already.
    void starting(const std::string& folder);
    void starting(const std::string& folder, const std::string& journal);
    // After the run in `folder` ended: the journal it left.
    void ended(const std::string& folder);

private:
    void writeLine(const std::string& line);
    JournalSyncer& syncer_;
    int fd_ = -1;
    std::string startedFolder_;   // the folder of the last starting()
    std::string startedJournal_;  // its journal's path, for its ended()
};

// The record of the last tree run from `top`; none when there is none. A line cut short at the
// end (a kill while it was written) is left out, and so is every line from the first that holds
// a byte never written (zeros a system crash left where the last lines were). Throws Failure
// (journalUnusableFailure) for a record that is damaged.
std::optional<TreeRecord> readTreeRecord(const std::string& top);
void removeTreeRecord(const std::string& top);

// The folders of the record whose journals are still the tree run's, the last run first: the
// order in which to take them back. Empty when the record no longer speaks for the top folder
// (a run there since).
std::vector<TreeRecordFolder> treeFoldersToUndo(const TreeRecord& record);

}  // namespace korvane
