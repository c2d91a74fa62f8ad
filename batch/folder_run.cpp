#include "batch/folder_run.h"

#include <algorithm>

#include "journal/journal_syncer.h"

namespace korvane {
namespace {

// The stretches of steps told to the journal ahead. The first is small, so that the first
// step of a run (the first row of Go!) waits little for its record; the largest bounds what a
// run aborted leaves planned and never made. From kAheadFrom steps on (RunJournal::plan) a
// stretch is journaled on the journal's own thread while the steps before it are made.
// bench_batch (BM_Paired) and bench/cli-side-by-side measure them.
constexpr std::size_t kFirstStretch = 16;
constexpr std::size_t kLargestStretch = 4096;

}  // namespace

FolderRun::FolderRun(std::unique_ptr<FolderHandle> folder, RunJournaling journaling)
    : folder_(std::move(folder)), stretch_(kFirstStretch) {
    if (journaling.journaled && journaling.syncer != nullptr) {
        journal_.emplace(*folder_, *journaling.syncer,
                         journaling.place != nullptr ? std::optional(*journaling.place) : std::nullopt);
    } else if (journaling.journaled) {
        journal_.emplace(*folder_);
    }
}

FolderRun::~FolderRun() = default;  // the journal ends before the handle closes

std::size_t FolderRun::nextStretchSize() {
    const std::size_t size = stretch_;
    stretch_ = std::min(stretch_ * 2, kLargestStretch);
    return size;
}

void FolderRun::plan(JournalAction action, std::vector<std::pair<std::string, std::string>> steps) {
    if (steps.empty()) {
        return;
    }
    if (action == JournalAction::copy) {
        // Made ahead by the folder's handle, so that their syncs are grouped (copy_ahead.h); none
        // is published before its own call, after its B record.
        std::vector<std::pair<std::string, std::string>> copies;
        copies.reserve(steps.size());
        for (const auto& [from, to] : steps) {
            if (from != to && isPlainFileName(from) && isPlainFileName(to)) {
                copies.emplace_back(from, to);
            }
        }
        folder_->expectCopies(copies);
    }
    if (journal_) {
        journal_->plan(action, std::move(steps), JournalAhead::whenLarge);
    }
}

void FolderRun::rename(const std::string& from, const std::string& to) {
    journal_ ? journal_->renameFile(from, to) : folder_->renameFile(from, to);
}

void FolderRun::copy(const std::string& from, const std::string& to) {
    journal_ ? journal_->copyFile(from, to) : folder_->copyFile(from, to);
}

std::vector<Failure> FolderRun::finish() {
    std::vector<Failure> failures;
    if (journal_) {
        if (const int error = journal_->finish()) {
            failures.push_back(journalWriteFailure(error));
        }
    }
    return failures;
}

std::unique_ptr<FolderHandle> openListedFolder(const std::string& path, const FolderIdentity& listed,
                                               FolderHandle::Sweep sweep) {
    // Checked before the handle sweeps the folder for temporaries: another folder is not
    // touched at all.
    if (!listed.known) {
        return std::make_unique<FolderHandle>(path);
    }
    const int fd = openFolderThatIs(path, listed.device, listed.inode, folderReplacedFailure());
    return std::make_unique<FolderHandle>(path, fd, sweep);
}

}  // namespace korvane
