#include "app/cli/tree_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unordered_map>

#include "batch/folder_run.h"
#include "batch/planned_names.h"
#include "batch/proposal.h"
#include "batch/unfit_names.h"
#include "core/text.h"
#include "fs/file_operations.h"
#include "fs/volume_limits.h"
#include "journal/journal_store.h"
#include "journal/run_journal.h"
#include "names/case_folding.h"
#include "names/folder_change.h"
#include "names/folder_listing.h"
#include "names/name_list.h"

namespace korvane {
namespace {

// The folder in which a file PATH names its file, as it is opened ("." for a bare name).
std::string folderOfFile(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, std::max<std::size_t>(slash, 1));
}

// What tells a folder from every other, however its path is spelled ("a", "./a", a link to it).
std::string folderIdentity(const std::string& folder) {
    struct stat status {};
    if (stat(folder.c_str(), &status) == 0) {
        return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    }
    return "path:" + folder;
}

// A descriptor closed with its owner.
struct OwnedFd {
    explicit OwnedFd(int owned = -1) : fd(owned) {}
    ~OwnedFd() {
        if (fd >= 0) {
            close(fd);
        }
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int fd;
};

}  // namespace

// One folder being treated: the run in it (the handle every operation goes through, and its
// journal), the descriptor every look at it goes through, and, in a dry run, the names the
// folder would hold by now, so that a clash shows as it would in a real run.
struct TreeRun::Folder {
    Folder(std::string folderPath, std::string shownAs)
        : path(std::move(folderPath)), shown(std::move(shownAs)) {}

    // The run in the open folder `fd` (taken over), journaled unless --no-journal; `sweep` as
    // FolderHandle takes it.
    // `place` is journalPlaceOf(path) where the caller found it, else null.
    void open(int fd, JournalSyncer* syncer, FolderHandle::Sweep sweep = FolderHandle::Sweep::now,
              const JournalPlace* place = nullptr) {
        run.emplace(std::make_unique<FolderHandle>(path, fd, sweep),
                    RunJournaling{syncer != nullptr, syncer, place});
        lookFd = run->folder().fd();
    }
    // The folder looked at only (a dry run), through `fd` (taken over).
    void look(int fd) {
        looked.fd = fd;
        lookFd = fd;
    }

    std::string path;      // how the folder is known (its journal's key)
    std::string shown;     // how its paths are printed ("" for the current folder)
    std::string identity;  // for the folder of file PATHs: folderIdentity(path)
    OwnedFd looked;        // a dry run's descriptor of the folder
    int lookFd = -1;       // the open folder: the run's handle, or `looked`
    std::optional<FolderRun> run;
    // A dry run's names of the folder as the run would have left them by now.
    PlannedNames planned;
    // How long a name the folder's file system takes, asked once.
    const NameLimit& nameLimit() {
        if (!limit) {
            limit = nameLimitOf(lookFd);
        }
        return *limit;
    }
    std::optional<NameLimit> limit;
};

TreeRun::TreeRun(const CliOptions& options, const LetterTable& letters, RunOutput& output)
    : options_(options), letters_(letters), output_(output) {
    if (!options_.dryRun && !options_.noJournal) {
        syncer_ = std::make_unique<JournalSyncer>();
    }
}

TreeRun::~TreeRun() {
    finish();
}

void TreeRun::finish() {
    filesFolder_.reset();
    record_.reset();  // a run ended by --stop leaves it: its last lines are synced by the last pass
    if (syncer_ == nullptr) {
        return;
    }
    // Every journal is on the disk, or the run fails: its steps are made, but a crash could
    // now take with it the journal that --undo needs.
    if (const int error = syncer_->stop()) {
        output_.failedPath(journalFolder(), journalWriteFailure(error));
    }
    syncer_.reset();
}

void TreeRun::treatPaths(const std::vector<std::string>& paths) {
    // The files named in one folder are one run there, with one journal, however they were
    // listed (find lists a folder's files around those of its sub-folders): a second run in
    // the folder would replace the first one's journal, and --undo could no longer take the
    // first back. A folder PATH ends the gathering, so that a file named after a folder is
    // still treated after it, as it was named.
    std::vector<std::vector<std::string>> groups;
    std::unordered_map<std::string, std::size_t> groupOfFolder;
    for (const std::string& path : paths) {
        struct stat status {};
        if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            groupOfFolder.clear();
            groups.push_back({path});
            continue;
        }
        const auto [group, isNew] =
            groupOfFolder.try_emplace(folderIdentity(folderOfFile(path)), groups.size());
        if (isNew) {
            groups.emplace_back();
        }
        groups[group->second].push_back(path);
    }
    for (const std::vector<std::string>& group : groups) {
        for (const std::string& path : group) {
            if (!treatPath(path)) {
                return;
            }
        }
    }
}

bool TreeRun::treatPath(const std::string& path) {
    try {
        struct stat status {};
        if (stat(path.c_str(), &status) != 0) {
            failed(path, Failure::fromErrno(errno));
        } else if (S_ISDIR(status.st_mode)) {
            treatFolder(path);
        } else {
            treatFile(path);
        }
        return true;
    } catch (const Stop&) {
        return false;
    }
}

void TreeRun::treatFolder(const std::string& path) {
    if (options_.recursive && !options_.dryRun && !options_.noJournal) {
        try {
            record_ = std::make_unique<TreeRecordWriter>(path, *syncer_);
        } catch (const Failure& failure) {
            failed(journalFolder(), failure);
        }
    }
    treatFolder(AT_FDCWD, path, path);
    record_.reset();
}

// Tells the tree's record that the run in `path` starts or has ended. A record that cannot be
// written is said, and the run goes on without it: each folder's journal still takes its own
// run back.
void TreeRun::recordFolder(bool starting, const std::string& path, const std::string* journal) {
    if (!record_) {
        return;
    }
    try {
        if (!starting) {
            record_->ended(path);
        } else if (journal != nullptr) {
            record_->starting(path, *journal);
        } else {
            record_->starting(path);
        }
    } catch (const Failure& failure) {
        record_.reset();
        failed(journalFolder(), failure);
    }
}

// The folder `name` of the open folder `parentFd`, known as `path`; a PATH of the command line
// when `parentFd` is AT_FDCWD. Every folder below a PATH is opened from its parent's
// descriptor, never through a link, and read and worked in through its own: a sub-folder
// swapped for a link while the run goes on fails (ELOOP), and no path is resolved again.
void TreeRun::treatFolder(int parentFd, const std::string& name, const std::string& path) {
    // A folder named after files of its own is a run of its own there.
    filesFolder_.reset();
    output_.enterFolder(path);
    OwnedFd folderFd;
    struct stat status {};
    try {
        if (parentFd == AT_FDCWD) {
            // The PATH as the user named it, through links.
            folderFd.fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folderFd.fd < 0) {
                throw Failure::fromErrno(errno);
            }
        } else {
            folderFd.fd = openSubfolder(parentFd, name);
        }
        if (fstat(folderFd.fd, &status) != 0) {
            throw Failure::fromErrno(errno);
        }
        if (std::find(ancestors_.begin(), ancestors_.end(), std::pair(status.st_dev, status.st_ino)) !=
            ancestors_.end()) {
            throw Failure::fromErrno(ELOOP);
        }
    } catch (const Failure& failure) {
        failed(path, failure);
        return;
    }

    // The sub-folders are treated first, each to its end, so that a folder's own entries,
    // its sub-folders' new names included, are one run in it, with one journal. While they
    // are, this folder holds only its listing and its descriptor, no handle or journal.
    FolderListing listing;
    // A run reads each name in order, a stretch at a time: the texts are decoded as they are
    // read, not held for the whole folder. A dry run counts clashes over all of them.
    const auto readFolder = [&] {
        return options_.dryRun ? listFolder(folderFd.fd, LeftTemporaries::keep)
                               : listFolder(folderFd.fd, LeftTemporaries::remove, NameTexts::onDemand);
    };
    std::optional<FolderLook> listedAt;  // when `listing` was read before the sub-folders
    if (options_.recursive) {
        try {
            listedAt = lookAtFolder(folderFd.fd, status);
            listing = readFolder();
        } catch (const Failure& failure) {
            failed(path, failure);
            return;
        }
        ancestors_.emplace_back(status.st_dev, status.st_ino);
        for (std::size_t i = 0; i < listing.subfolders.size(); ++i) {
            const std::string childName(listing.subfolders.raw(i));
            const std::string child = joinPath(path, childName);
            struct stat childStatus {};
            if (fstatat(folderFd.fd, childName.c_str(), &childStatus, AT_SYMLINK_NOFOLLOW) != 0) {
                failed(child, Failure::fromErrno(errno));
            } else if (S_ISDIR(childStatus.st_mode)) {  // a link to a folder is not followed
                treatFolder(folderFd.fd, childName, child);
            }
        }
        ancestors_.pop_back();
        output_.enterFolder(path);
    }

    Folder folder(path, path);
    try {
        // The run is opened before the folder's files are taken from a listing: it holds the
        // folder's lock, so that a run that waited for another lists what that one left, and it
        // has cleared what a killed run left (journal/run_recovery.h), so that no reservation of
        // that run is listed as a file. The listing read before the sub-folders stands where the
        // folder's times show that nothing has changed its entries since (neither another run
        // nor a recovery, which change them, nor anyone else); else the folder is read again.
        if (!options_.dryRun) {
            const int fd = fcntl(folderFd.fd, F_DUPFD_CLOEXEC, 0);
            if (fd < 0) {
                throw Failure::fromErrno(errno);
            }
            // The folder's journal is found once, for the tree's record and the run's journal.
            std::optional<JournalPlace> place;
            if (syncer_ != nullptr) {
                place = journalPlaceOf(path);
            }
            recordFolder(true, path, place ? &place->path : nullptr);
            folder.open(fd, syncer_.get(), FolderHandle::Sweep::byListing,  // swept by the listing
                        place ? &*place : nullptr);
        }
        if (!listedAt || !unchangedSince(folderFd.fd, *listedAt)) {
            listing = readFolder();
        }
        if (options_.dryRun) {
            folder.look(std::exchange(folderFd.fd, -1));
        }
    } catch (const Failure& failure) {
        failed(path, failure);
        return;
    }
    if (options_.dryRun) {
        // Every name the run could give, counted against every entry of the folder.
        const std::vector<const NameList*> entries = {&listing.files, &listing.subfolders};
        // The proposals end to end in one buffer, not one string each.
        std::u32string texts;
        std::vector<std::size_t> ends;
        for (const NameList* names : entries) {
            if (names == &listing.subfolders && !options_.folders) {
                break;
            }
            for (const NameView name : *names) {
                if (propose(name.text, letters_, latin_)) {
                    texts += latin_;
                    ends.push_back(texts.size());
                }
            }
        }
        std::vector<std::u32string_view> proposals;
        proposals.reserve(ends.size());
        for (std::size_t i = 0; i < ends.size(); ++i) {
            const std::size_t start = i == 0 ? 0 : ends[i - 1];
            proposals.push_back(std::u32string_view(texts).substr(start, ends[i] - start));
        }
        folder.planned.reset(probeCaseFolding(folder.lookFd, entries), proposals, entries);
    }
    treatEntries(folder, listing.files, EntryType::file);
    // Deepest first: the sub-folders' own contents are done, and every path printed for
    // them stayed valid until now.
    if (options_.folders) {
        treatEntries(folder, listing.subfolders, EntryType::folder);
    }
    if (folder.run) {
        folder.run.reset();  // its journal handed to the syncer
        recordFolder(false, path);
    }
}

void TreeRun::treatEntries(Folder& folder, const NameList& names, EntryType type) {
    // The journal is told each stretch of steps while the one before it is made, and writes
    // it ahead in one go (FolderRun says how large; a dry run takes the largest).
    constexpr std::size_t kDryStretch = 4096;
    struct Stretch {
        std::vector<std::size_t> names;  // their places in `names`
        std::vector<std::string> proposed;
    };
    std::size_t next = 0;
    std::u32string text;  // a name's text, where the list does not keep it
    // The next stretch of candidates, told to the journal.
    const auto planNext = [&] {
        const std::size_t size = folder.run ? folder.run->nextStretchSize() : kDryStretch;
        Stretch stretch;
        for (; next < names.size() && stretch.names.size() < size; ++next) {
            if (propose(names.at(next, text).text, letters_, latin_)) {
                stretch.names.push_back(next);
                stretch.proposed.push_back(toUtf8(latin_));
            }
        }
        if (folder.run && !stretch.names.empty()) {
            std::vector<std::pair<std::string, std::string>> steps;
            steps.reserve(stretch.names.size());
            for (std::size_t i = 0; i < stretch.names.size(); ++i) {
                if (!hidesFile(stretch.proposed[i], names.raw(stretch.names[i]))) {  // left as it is
                    steps.emplace_back(std::string(names.raw(stretch.names[i])), stretch.proposed[i]);
                }
            }
            folder.run->plan(options_.copy ? JournalAction::copy : JournalAction::rename, std::move(steps));
        }
        return stretch;
    };
    Stretch stretch = planNext();
    while (!stretch.names.empty()) {
        Stretch following = planNext();
        for (std::size_t i = 0; i < stretch.names.size(); ++i) {
            treatEntry(folder, names.at(stretch.names[i], text), type, stretch.proposed[i]);
        }
        stretch = std::move(following);
    }
}

void TreeRun::treatFile(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folderPath = folderOfFile(path);
    const NameView name = readInItsFolder(
        folderPath, std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1));
    if (!propose(name.text, letters_, latin_)) {
        return;
    }
    const std::string shownFolder = slash == std::string::npos ? std::string() : folderPath;
    std::string identity = folderIdentity(folderPath);
    if (!filesFolder_ || filesFolder_->identity != identity) {
        filesFolder_.reset();
        auto folder = std::make_unique<Folder>(folderPath, shownFolder);
        folder->identity = std::move(identity);
        try {
            // The folder as the PATH names it, through links.
            const int fd = open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) {
                throw Failure::fromErrno(errno);
            }
            if (options_.dryRun) {
                folder->look(fd);
                NameList named;
                named.add(name.raw);
                folder->planned.resetUnlisted(probeCaseFolding(fd, {&named}), fd);
            } else {
                folder->open(fd, syncer_.get());
            }
        } catch (const Failure& failure) {
            failed(folderPath, failure);
            return;
        }
        filesFolder_ = std::move(folder);
    }
    // The folder may have been named another way for an earlier file: each file is printed
    // as it was named.
    filesFolder_->shown = shownFolder;
    treatEntry(*filesFolder_, name, EntryType::file, toUtf8(latin_));
}

NameView TreeRun::readInItsFolder(const std::string& folderPath, std::string_view raw) {
    if (!listed_ || listedFolder_ != folderPath) {
        listed_.reset();
        listedFiles_.clear();
        try {
            listed_ = std::make_unique<FolderListing>(listFolder(folderPath, LeftTemporaries::keep));
            listedFolder_ = folderPath;
            for (std::size_t i = 0; i < listed_->files.size(); ++i) {
                listedFiles_.emplace(listed_->files[i].raw, i);
            }
        } catch (const Failure&) {
            // Read alone: the failure is met again, and said, where the file is treated.
        }
    }
    if (listed_) {
        if (const auto found = listedFiles_.find(raw); found != listedFiles_.end()) {
            return listed_->files[found->second];
        }
    }
    alone_ = NameList();
    alone_.add(raw);
    return alone_[0];
}

void TreeRun::treatEntry(Folder& folder, NameView name, EntryType type, const std::string& proposed) {
    const std::string_view raw = name.raw;
    const std::u32string_view text = name.text;
    // A failure is never tried again: it is said, and --stop ends the run.
    std::optional<Failure> failure;
    const auto answer = [&](const Failure& caught) {
        failure = caught;
        return options_.stop ? StepAnswer::Abort : StepAnswer::Ignore;
    };
    const StepEnd end = hidesFile(proposed, raw) ? askOnFailure([] { throw hidingNameFailure(); }, answer)
                        : options_.dryRun
                            ? askOnFailure(
                                  [&] {
                                      plan(folder, {raw, text}, proposed);
                                  },
                                  answer)
                            : folder.run->make(options_.copy ? JournalAction::copy : JournalAction::rename,
                                               std::string(raw), proposed, answer);
    output_.treated(
        {folder.shown, raw, text, proposed, type, failure ? &*failure : nullptr, {}, false, name.reading});
    if (end == StepEnd::aborted) {
        throw Stop();
    }
}

// What the folder's handle would answer, on the names the run has planned so far.
void TreeRun::plan(Folder& folder, NameView entry, const std::string& proposed) const {
    const std::string from(entry.raw);
    if (!isPlainFileName(from) || !isPlainFileName(proposed)) {
        throw badFileNameFailure();
    }
    if (nameLength(proposed, folder.nameLimit()) > folder.nameLimit().most) {
        throw Failure::fromErrno(ENAMETOOLONG);
    }
    if (from == proposed) {
        return;
    }
    if (options_.copy) {
        struct stat source {};
        if (fstatat(folder.lookFd, from.c_str(), &source, 0) != 0) {
            throw Failure::fromErrno(errno);
        }
        if (!S_ISREG(source.st_mode)) {
            throw notRegularFileFailure();
        }
    }
    const std::u32string proposedText = fromUtf8(proposed);
    if (folder.planned.taken(proposedText)) {
        throw Failure::fromErrno(EEXIST);
    }
    folder.planned.give(options_.copy ? nullptr : &entry, proposedText);
}

void TreeRun::failed(const std::string& shownPath, const Failure& failure) {
    output_.failedPath(shownPath, failure);
    if (options_.stop) {
        throw Stop();
    }
}

}  // namespace korvane
