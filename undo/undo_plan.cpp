#include "undo/undo_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <utility>

#include "core/shown_name.h"
#include "fs/file_operations.h"
#include "journal/journal_reader.h"
#include "journal/journal_store.h"
#include "journal/run_recovery.h"

namespace korvane {
namespace {

std::string shown(const std::string& raw) {
    return shownFileName(raw);
}

// The status of the entry `name` of the folder, not following a link; none when it is absent.
// The folder as planning looks at it: opened only to read its entries' status. (A
// FolderHandle also sweeps the folder for temporaries that a killed copy left, a look at
// every entry that the check at every rebuild of the lists cannot afford.)
class LookedAt {
public:
    // The folder of the journal's run, opened once, and only if it is still that folder.
    explicit LookedAt(const RunJournalContents& journal)
        : fd_(openFolderThatIs(journal.folder, static_cast<dev_t>(journal.folderDevice),
                               static_cast<ino_t>(journal.folderInode),
                               journalUnusableFailure("the folder is not the one the run was in"))) {}
    ~LookedAt() { ::close(fd_); }
    LookedAt(const LookedAt&) = delete;
    LookedAt& operator=(const LookedAt&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

std::optional<struct stat> entry(int folder, const std::string& name) {
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        return status;
    }
    if (errno == ENOENT) {
        return std::nullopt;
    }
    throw Failure::fromErrno(errno);
}

// Whether the entry `name`, whose status is `status`, is the file `identity` describes (by
// content where the journal tells files so: journal_records.h).
bool is(int folder, const std::string& name, const std::optional<struct stat>& status,
        const FileIdentity& identity, bool byContent) {
    return status && isRecordedFile(folder, name, *status, identity, byContent);
}

// Whether the two files of the folder hold the same bytes.
bool sameContent(int folder, const std::string& copy, const std::string& original) {
    const int a = ::openat(folder, copy.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int b = ::openat(folder, original.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    bool same = a >= 0 && b >= 0;
    char bufferA[65536];
    char bufferB[sizeof bufferA];
    while (same) {
        const ssize_t gotA = ::read(a, bufferA, sizeof bufferA);
        ssize_t gotB = 0;
        while (gotB < gotA) {
            const ssize_t got = ::read(b, bufferB + gotB, static_cast<std::size_t>(gotA - gotB));
            if (got <= 0) {
                break;
            }
            gotB += got;
        }
        same = gotA >= 0 && gotB == gotA && std::equal(bufferA, bufferA + gotA, bufferB);
        if (gotA <= 0) {
            same = same && ::read(b, bufferB, 1) == 0;
            break;
        }
    }
    if (a >= 0) {
        ::close(a);
    }
    if (b >= 0) {
        ::close(b);
    }
    return same;
}

// The text of the link `name` of the folder; none when it is no link.
std::optional<std::string> linkText(int folder, const std::string& name) {
    std::string text(4096, '\0');
    const ssize_t got = ::readlinkat(folder, name.c_str(), text.data(), text.size());
    if (got < 0 || static_cast<std::size_t>(got) == text.size()) {
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(got));
    return text;
}

// Whether the two entries of the folder are links with one text: a copy of a link is a link
// with its source's text.
bool sameLink(int folder, const std::string& copy, const std::string& original) {
    const std::optional<std::string> copied = linkText(folder, copy);
    return copied && copied == linkText(folder, original);
}

// What a step that the journal began but never finished left in the folder: the file it
// made, or none when it made nothing that can be shown to be its own.
std::optional<FileIdentity> resolveUnfinished(int folder, const JournalStep& step, bool byContent) {
    const auto now = entry(folder, step.newName);
    if (step.action == JournalAction::rename) {
        // A rename keeps the file: the source itself under the new name.
        return is(folder, step.newName, now, step.source, byContent) ? std::optional(step.source)
                                                                     : std::nullopt;
    }
    // A finished copy has the source's size and modification time and its bytes (a link, its
    // text), and the source is still as it was.
    if (!now || !is(folder, step.original, entry(folder, step.original), step.source, byContent)) {
        return std::nullopt;
    }
    FileIdentity made = FileIdentity::of(*now);
    made.fingerprint = step.source.fingerprint;  // its bytes are the source's, as checked below
    if (S_ISLNK(now->st_mode)) {
        return sameLink(folder, step.newName, step.original) ? std::optional(made) : std::nullopt;
    }
    if (!S_ISREG(now->st_mode)) {
        return std::nullopt;
    }
    if (made.size != step.source.size || made.modifiedSeconds != step.source.modifiedSeconds ||
        made.modifiedNanoseconds != step.source.modifiedNanoseconds ||
        !sameContent(folder, step.newName, step.original)) {
        return std::nullopt;
    }
    return made;
}

// Whether the step is taken back already (an undo cut off before it could say so).
bool alreadyBack(int folder, const JournalStep& step, const FileIdentity& made, bool byContent) {
    if (entry(folder, step.newName)) {
        return false;
    }
    return step.action == JournalAction::copy ||
           is(folder, step.original, entry(folder, step.original), made, byContent);
}

// The file that the step left under its new name, when the step is there to take back.
std::optional<FileIdentity> toTakeBack(int folder, const JournalStep& step, bool byContent) {
    if (step.undone) {
        return std::nullopt;
    }
    const std::optional<FileIdentity> made =
        step.made ? step.made : resolveUnfinished(folder, step, byContent);
    if (!made || alreadyBack(folder, step, *made, byContent)) {
        return std::nullopt;
    }
    return made;
}

// Whether a step of the journal is there to take back, the last steps first: they are the
// likeliest to be there still.
bool anyToTakeBack(const RunJournalContents& journal) {
    const LookedAt folder(journal);
    return std::any_of(journal.steps.rbegin(), journal.steps.rend(), [&](const JournalStep& step) {
        return toTakeBack(folder.fd(), step, journal.byContent).has_value();
    });
}

}  // namespace

std::size_t UndoPlan::renamed() const {
    return static_cast<std::size_t>(std::count_if(
        steps.begin(), steps.end(), [](const UndoStep& s) { return s.action == JournalAction::rename; }));
}

std::size_t UndoPlan::copied() const {
    return steps.size() - renamed();
}

bool lastRunCanBeUndone(const std::string& folder) {
    putBackKeptJournal(folder);
    const std::optional<RunJournalContents> journal = readRunJournal(folder);
    return journal && anyToTakeBack(*journal);
}

std::optional<UndoCheck::Stamp> UndoCheck::stampOf(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return Stamp{FileIdentity::of(status), static_cast<std::int64_t>(status.st_ctim.tv_sec),
                 static_cast<std::int64_t>(status.st_ctim.tv_nsec)};
}

bool UndoCheck::lastRunCanBeUndone(const std::string& folder) {
    putBackKeptJournal(folder);
    const std::string path = journalPathFor(folder);
    const std::optional<Stamp> stamp = stampOf(path);
    if (!stamp) {
        kept_.reset();
        return korvane::lastRunCanBeUndone(folder);  // none, or why it cannot be looked at
    }
    std::optional<Kept> read;
    // Whether the journal is believed depends on its folder too, which its stamp does not show.
    const std::optional<std::string> distrust = journalFolderDistrust();
    if (!kept_ || kept_->path != path || kept_->stamp != *stamp || kept_->distrust != distrust) {
        kept_.reset();
        // The file system stamps a change with its coarse clock: a read that starts in a
        // later tick than the last change sees every change after it in the times.
        timespec start{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &start);
        read = Kept{path, *stamp, distrust, std::nullopt, std::nullopt};
        try {
            read->journal = readRunJournal(folder);
        } catch (const Failure& failure) {
            read->refused = failure;
        }
        const bool settled = std::pair<std::int64_t, std::int64_t>(start.tv_sec, start.tv_nsec) >
                             std::pair(stamp->changedSeconds, stamp->changedNanoseconds);
        if (settled && stampOf(path) == stamp) {
            kept_ = std::exchange(read, std::nullopt);
        }
    }
    const Kept& journal = read ? *read : *kept_;
    if (journal.refused) {
        throw *journal.refused;
    }
    if (!journal.journal) {
        return false;
    }
    if (!read) {
        // Kept: the path may name another folder since, which readRunJournal would refuse.
        struct stat status {};
        if (::stat(kept_->journal->folder.c_str(), &status) != 0 ||
            static_cast<std::uint64_t>(status.st_dev) != kept_->journal->folderDevice ||
            static_cast<std::uint64_t>(status.st_ino) != kept_->journal->folderInode) {
            kept_.reset();
            return korvane::lastRunCanBeUndone(folder);
        }
    }
    return anyToTakeBack(*journal.journal);
}

std::optional<UndoPlan> planUndo(const std::string& folder) {
    clearLeftovers(folder);
    std::optional<RunJournalContents> journal = readRunJournal(folder);
    if (!journal) {
        return std::nullopt;
    }
    const LookedAt looked(*journal);
    UndoPlan plan;
    plan.folder = journal->folder;
    // One file under one name is one thing to take back, however many records name it: a run
    // that planned a row again (its mode changed and changed back) has a B record for each plan.
    // The later record, the one the step was made under, is kept where it stands, so that the
    // steps are still taken back in the reverse of the order they were made in.
    std::unordered_map<std::string, std::size_t> lastByNewName;
    std::vector<bool> repeated;
    for (const JournalStep& step : journal->steps) {
        if (const std::optional<FileIdentity> made = toTakeBack(looked.fd(), step, journal->byContent)) {
            const auto [at, added] = lastByNewName.try_emplace(step.newName, plan.steps.size());
            if (!added) {
                const UndoStep& earlier = plan.steps[at->second];
                repeated[at->second] = earlier.action == step.action && earlier.made == *made;
                at->second = plan.steps.size();
            }
            plan.steps.push_back({step.number, step.action, step.newName, step.original, *made, step.source,
                                  journal->byContent});
            repeated.push_back(false);
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
        if (!repeated[i]) {
            if (kept != i) {
                plan.steps[kept] = std::move(plan.steps[i]);
            }
            ++kept;
        }
    }
    plan.steps.resize(kept);
    if (plan.steps.empty()) {
        return std::nullopt;
    }
    plan.journal = std::move(*journal);
    return plan;
}

std::string undoQuestion(const UndoPlan& plan) {
    return "Undo the last run: " + std::to_string(plan.renamed()) + " renamed, " +
           std::to_string(plan.copied()) + " copied?";
}

StepVerdict verdictOnStep(int folder, const UndoStep& step) {
    using Kind = StepVerdict::Kind;
    const auto now = entry(folder, step.newName);
    if (step.action == JournalAction::rename) {
        if (!now) {
            if (is(folder, step.original, entry(folder, step.original), step.made, step.byContent)) {
                return {Kind::alreadyBack, {}};
            }
            return {Kind::leaveAlone, "it is no longer there"};
        }
        if (!is(folder, step.newName, now, step.made, step.byContent)) {
            return {Kind::leaveAlone, "it was changed after the run"};
        }
        if (entry(folder, step.original)) {
            return {Kind::leaveAlone, "its old name \"" + shown(step.original) + "\" is taken"};
        }
        return {Kind::takeBack, {}};
    }

    if (!now) {
        return {Kind::alreadyBack, {}};  // the copy is gone already
    }
    // A copy of a link is a link, removed only while it is still that link with that text.
    const bool link = S_ISLNK(now->st_mode);
    if ((!S_ISREG(now->st_mode) && !link) || !is(folder, step.newName, now, step.made, step.byContent)) {
        return {Kind::leaveAlone, "it was changed after the run"};
    }
    // Without its original the copy may be the only one left of those bytes.
    if (!is(folder, step.original, entry(folder, step.original), step.source, step.byContent)) {
        return {Kind::leaveAlone,
                "the file it was copied from, \"" + shown(step.original) + "\", was changed or removed"};
    }
    if (link && !sameLink(folder, step.newName, step.original)) {
        return {Kind::leaveAlone, "it was changed after the run"};
    }
    return {Kind::takeBack, {}};
}

}  // namespace korvane
