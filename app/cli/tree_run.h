#pragma once
// The work of korvane-cli: every file of a folder whose name holds a Russian letter gets
// the name the window would propose for it, folder by folder, down whole trees.

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/cli/command_line.h"
#include "app/cli/run_output.h"
#include "batch/tree_record.h"
#include "core/letter_table.h"
#include "journal/run_journal.h"
#include "names/folder_listing.h"
#include "names/name_list.h"

namespace korvane {

class TreeRun {
public:
    TreeRun(const CliOptions& options, const LetterTable& letters, RunOutput& output);
    ~TreeRun();
    TreeRun(const TreeRun&) = delete;
    TreeRun& operator=(const TreeRun&) = delete;

    // Treats the PATHs of the command line, each as treatPath does, in the order given but
    // for the files named in one folder: those named between two folder PATHs are treated
    // together, where the first of them was named. Until --stop ends the run.
    void treatPaths(const std::vector<std::string>& paths);
    // Ends the run: the journal of the last folder is closed, and every journal synced; a
    // journal that could not be synced is a failure of the run.
    void finish();

private:
    struct Folder;
    class Stop {};

    // Treats one PATH of the command line: a folder's files (and with --recursive its
    // sub-folders', one folder at a time, so that memory is bounded by the largest folder,
    // not by the tree), or one file. Failures are reported to the output and the run goes
    // on; returns false when --stop asks the run to end after a failure.
    bool treatPath(const std::string& path);

    void treatFolder(const std::string& path);
    void treatFolder(int parentFd, const std::string& name, const std::string& path);
    void treatFile(const std::string& path);
    void treatEntries(Folder& folder, const NameList& names, EntryType type);
    void treatEntry(Folder& folder, NameView name, EntryType type, const std::string& proposed);
    // The name of a file in `folderPath` read as a listing of that folder reads it, with the
    // folder's other names; read alone where the folder cannot be listed.
    NameView readInItsFolder(const std::string& folderPath, std::string_view raw);
    void plan(Folder& folder, NameView entry, const std::string& proposed) const;
    void failed(const std::string& shownPath, const Failure& failure);

    const CliOptions& options_;
    const LetterTable& letters_;
    RunOutput& output_;
    // The folders being walked, from the PATH down, by device and inode: a bind mount that
    // leads back up is seen and not walked again.
    std::vector<std::pair<dev_t, ino_t>> ancestors_;
    // Syncs the journals of every folder of the run; made before any of them, gone after.
    std::unique_ptr<JournalSyncer> syncer_;
    // The folder of the file PATHs just treated: files named one after another in one
    // folder (a shell's "dir/*") are one run there, with one journal.
    std::unique_ptr<Folder> filesFolder_;
    std::u32string latin_;  // one buffer for every proposal
    // With --recursive, the record that ties the folders of one folder PATH's run together,
    // for --undo -r (batch/tree_record.h).
    std::unique_ptr<TreeRecordWriter> record_;
    // `journal`, where given, is journalPathFor(path), found already.
    void recordFolder(bool starting, const std::string& path, const std::string* journal = nullptr);
    // The last folder listed for a file PATH, its files by name, and a name read alone.
    std::string listedFolder_;
    std::unique_ptr<FolderListing> listed_;
    std::unordered_map<std::string_view, std::size_t> listedFiles_;
    NameList alone_;
};

}  // namespace korvane
