#include "journal/run_recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string_view>

#include "core/failure.h"
#include "fs/no_replace.h"
#include "journal/folder_lock.h"
#include "journal/journal_reader.h"
#include "journal/journal_store.h"

namespace korvane {
namespace {

std::optional<struct stat> statOf(int folderFd, const std::string& name) {
    struct stat status {};
    if (::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        return status;
    }
    return std::nullopt;
}

bool isFile(const struct stat& status, const FileIdentity& file) {
    return static_cast<std::uint64_t>(status.st_dev) == file.device &&
           static_cast<std::uint64_t>(status.st_ino) == file.inode;
}

// Whether the entry `name` (whose status is `status`) is the file `file` describes: by device and
// inode, or where those cannot be trusted by its size, time and fingerprint (isRecordedFile).
bool isRecorded(int folderFd, const std::string& name, const struct stat& status, const FileIdentity& file,
                bool byContent) {
    return byContent ? isRecordedFile(folderFd, name, status, file, true) : isFile(status, file);
}

// An empty file or folder of the user's: what a reservation is until something is written to it.
bool isEmptyOfOurs(const struct stat& status) {
    if (status.st_uid != ::geteuid()) {
        return false;
    }
    if (S_ISREG(status.st_mode)) {
        return status.st_size == 0 && status.st_nlink == 1;
    }
    return S_ISDIR(status.st_mode);  // rmdir removes it only while it is empty
}

void removeReservation(int folderFd, const std::string& name, const struct stat& status) {
    ::unlinkat(folderFd, name.c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0);
}

// Whether `a` and `b` name one regular file, `file`, by two names: one inode with two links, or
// where inode numbers cannot be trusted two regular files that are both the recorded file by
// size, time and fingerprint. sshfs numbers each name as it meets it and shows every file with
// one link (SFTP gives no count), so there the journal's record and the content are all that
// tell; were the two in fact a copy and its original, the name removed leaves its bytes under the
// other.
bool twoNamesOf(int folderFd, const std::string& a, const std::string& b, const FileIdentity& file,
                bool byContent) {
    const auto first = statOf(folderFd, a);
    const auto second = statOf(folderFd, b);
    if (!first || !second || !S_ISREG(first->st_mode) || !S_ISREG(second->st_mode) ||
        (!byContent && (first->st_nlink < 2 || second->st_nlink < 2))) {
        return false;
    }
    if (byContent) {
        return isRecordedFile(folderFd, a, *first, file, true) &&
               isRecordedFile(folderFd, b, *second, file, true);
    }
    return isFile(*first, file) && isFile(*second, file);
}

// The file that the step left under its new name: the one its D record names, or the renamed
// file itself.
std::optional<FileIdentity> madeBy(const JournalStep& step) {
    if (step.made) {
        return step.made;
    }
    if (step.action == JournalAction::rename) {
        return step.source;
    }
    return std::nullopt;
}

void clearMovedAside(int folderFd, const JournalStep& step, bool byContent, std::vector<int>& finished) {
    const auto aside = statOf(folderFd, step.movedAside);
    if (!aside) {
        return;
    }
    const auto original = statOf(folderFd, step.original);
    if (step.made && (S_ISREG(aside->st_mode) || S_ISLNK(aside->st_mode)) &&
        isRecordedFileMoved(folderFd, step.movedAside, *aside, *step.made, byContent) && original &&
        isRecorded(folderFd, step.original, *original, step.source, byContent)) {
        if (::unlinkat(folderFd, step.movedAside.c_str(), 0) == 0) {
            finished.push_back(step.number);
        }
        return;
    }
    if (statOf(folderFd, step.newName) && isEmptyOfOurs(*aside)) {
        removeReservation(folderFd, step.movedAside, *aside);  // the move never happened
        return;
    }
    try {
        renameNoReplace(folderFd, step.movedAside, step.newName);
    } catch (const Failure&) {
        // Left under the hidden name, never removed: it may be another program's file.
    }
}

// The last journal that a run kept aside (keptPathFor) and did not put back, killed: put back in
// place of the killed run's own when that one changed nothing, else removed. True when put back.
// `keptLeft` says whether the side file may still be there.
bool putBackKept(int folderFd, const JournalPlace& place, const std::optional<RunJournalContents>& journal,
                 bool& keptLeft) {
    const std::string& path = place.path;
    const std::string kept = keptPathFor(path);
    struct stat keptStatus {};
    if (::lstat(kept.c_str(), &keptStatus) != 0) {
        keptLeft = errno != ENOENT;
        return false;
    }
    keptLeft = true;
    if (journal && mayHaveChanged(folderFd, *journal)) {
        keptLeft = ::unlink(kept.c_str()) != 0;
        return false;
    }
    if (::rename(kept.c_str(), path.c_str()) != 0) {
        return false;
    }
    keptLeft = false;
    try {
        readRunJournal(place);
    } catch (const Failure&) {
        ::unlink(path.c_str());  // not a journal this program can use: no better than none
        return false;
    }
    syncFolder(path.substr(0, path.rfind('/')));
    return true;
}

// Whether the journal at `path` leaves the recovery nothing to do, told from its bytes alone: there
// is none, or it is a run's that ended (an E record) and holds no record of a trace (L, R, UL, UR,
// A) to clear. Such a journal is neither cleared nor gone on with, whether it can be trusted or
// not, so it is not parsed. False where in doubt (it cannot be read, or holds a line that is cut
// off or not a record): the journal is then read as usual.
bool needsNoRecovery(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT || errno == ENOTDIR;
    }
    std::string text;
    struct stat status {};
    bool read = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (read) {
        const auto size = static_cast<std::size_t>(status.st_size);
        read = readOpenFile(fd, size, text) == 0 && text.size() == size;
    }
    ::close(fd);
    if (!read || text.empty() || text.back() != '\n' || !text.starts_with(kJournalMagic)) {
        return false;
    }
    bool ended = false;
    const std::string_view all(text);
    for (std::size_t at = all.find('\n') + 1; at < all.size();) {
        const std::size_t end = all.find('\n', at);
        const std::string_view line = all.substr(at, end - at);
        at = end + 1;
        const std::string_view kind = line.substr(0, line.find(' '));
        if (kind == "L" || kind == "R" || kind == "UL" || kind == "UR" || kind == "A" ||
            kind.size() == line.size()) {
            return false;
        }
        ended = ended || kind == "E";
    }
    return ended;
}

}  // namespace

std::vector<int> clearTraces(int folderFd, const RunJournalContents& journal) {
    const bool byContent = journal.byContent;
    std::vector<int> finished;
    for (const JournalStep& step : journal.steps) {
        if (step.undone) {
            continue;
        }
        if (step.linkBegun && !step.made && step.action == JournalAction::rename &&
            twoNamesOf(folderFd, step.original, step.newName, step.source, byContent)) {
            ::unlinkat(folderFd, step.original.c_str(), 0);
        }
        if (step.reservationBegun && !step.made) {
            const auto reserved = statOf(folderFd, step.newName);
            if (reserved && !isRecorded(folderFd, step.newName, *reserved, step.source, byContent) &&
                isEmptyOfOurs(*reserved)) {
                removeReservation(folderFd, step.newName, *reserved);
            }
        }
        const std::optional<FileIdentity> made = madeBy(step);
        if (step.backLinkBegun && made && step.action == JournalAction::rename &&
            twoNamesOf(folderFd, step.newName, step.original, *made, byContent) &&
            ::unlinkat(folderFd, step.newName.c_str(), 0) == 0) {
            finished.push_back(step.number);
        }
        if (step.backReservationBegun) {
            const auto reserved = statOf(folderFd, step.original);
            if (reserved && !(made && isRecorded(folderFd, step.original, *reserved, *made, byContent)) &&
                isEmptyOfOurs(*reserved)) {
                removeReservation(folderFd, step.original, *reserved);
            }
        }
        if (!step.movedAside.empty()) {
            clearMovedAside(folderFd, step, byContent, finished);
        }
    }
    return finished;
}

bool mayHaveChanged(int folderFd, const RunJournalContents& journal) {
    for (const JournalStep& step : journal.steps) {
        if (step.made || step.undone) {
            return true;
        }
        const auto now = statOf(folderFd, step.newName);
        if (now && (step.action == JournalAction::copy ||
                    isRecorded(folderFd, step.newName, *now, step.source, journal.byContent))) {
            return true;
        }
    }
    return false;
}

std::optional<RunJournalContents> recoverLastRun(int folderFd, const std::string& folder) {
    return recoverLastRun(folderFd, journalPlaceOf(folder));
}

std::optional<RunJournalContents> recoverLastRun(int folderFd, const JournalPlace& place, bool* keptLeft) {
    const std::string& path = place.path;
    const std::string kept = keptPathFor(path);
    bool left = true;
    removeOwnTemporaries(path);
    // The common case, a folder with no journal yet or one of a run that ended cleanly, in two looks.
    struct stat keptStatus {};
    if (::lstat(kept.c_str(), &keptStatus) != 0 && errno == ENOENT && needsNoRecovery(path)) {
        if (keptLeft != nullptr) {
            *keptLeft = false;
        }
        return std::nullopt;
    }
    std::optional<RunJournalContents> journal;
    try {
        journal = readRunJournal(place);
    } catch (const Failure&) {
        // The journal in place is the last one, as it always was.
        left = ::unlink(kept.c_str()) != 0 && errno != ENOENT;
        if (keptLeft != nullptr) {
            *keptLeft = left;
        }
        return std::nullopt;
    }
    if (journal) {
        const std::vector<int> finished = clearTraces(folderFd, *journal);
        if (!finished.empty()) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
            struct stat status {};
            if (fd >= 0 && ::fstat(fd, &status) == 0 && isFile(status, journal->file) &&
                ::ftruncate(fd, journal->completeBytes) == 0 && ::lseek(fd, 0, SEEK_END) >= 0) {
                std::string records;
                for (const int n : finished) {
                    records += record("U " + std::to_string(n));
                }
                try {
                    writeAll(fd, records);
                    ::fdatasync(fd);
                } catch (const Failure&) {
                    // The steps are back; a later undo finds them so by looking.
                }
            }
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    const bool putBack = putBackKept(folderFd, place, journal, left);
    if (keptLeft != nullptr) {
        *keptLeft = left;
    }
    if (putBack || !journal || journal->ended) {
        return std::nullopt;
    }
    // A killed run's journal, which the next run goes on with: read again, as it is now.
    try {
        return readRunJournal(place);
    } catch (const Failure&) {
        return std::nullopt;
    }
}

void clearLeftovers(const std::string& folder) {
    try {
        const JournalPlace place = journalPlaceOf(folder);
        const FolderLock lock(place.path, std::chrono::milliseconds(0));
        const int folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0) {
            return;
        }
        recoverLastRun(folderFd, place);
        ::close(folderFd);
    } catch (const Failure&) {
        // A run or an undo works in the folder: it is theirs to do.
    }
}

bool putBackKeptJournal(const std::string& folder) {
    const JournalPlace place = journalPlaceOf(folder);
    struct stat status {};
    if (::lstat(keptPathFor(place.path).c_str(), &status) != 0) {
        return false;  // the common case: one look
    }
    try {
        const FolderLock lock(place.path, std::chrono::milliseconds(0));
        const int folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0) {
            return false;
        }
        std::optional<RunJournalContents> journal;
        bool usable = true;
        try {
            journal = readRunJournal(place);
        } catch (const Failure&) {
            usable = false;
        }
        bool keptLeft = true;
        const bool putBack = usable && putBackKept(folderFd, place, journal, keptLeft);
        ::close(folderFd);
        return putBack;
    } catch (const Failure&) {
        return false;  // a run or an undo works in the folder: it is theirs to do
    }
}

}  // namespace korvane
