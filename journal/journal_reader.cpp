/*
 * Turns the journal left by a folder's last run into a RunJournalContents, or refuses it with the
 * reason. The journal's file is opened and its kind, owner and mode are checked before any of its
 * text is parsed. parse then checks each line's checksum, splits the line into fields and replays
 * the records in order, so that later records change the step that an earlier B record began.
 * Last, the folder now at the journal's path is compared with the recorded one, which may rewrite
 * device and inode numbers in the contents. Failures are thrown, and only an absent journal gives
 * an empty result.
 */
#include "journal/journal_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <string_view>
#include <vector>

#include "core/failure.h"
#include "journal/journal_store.h"

namespace korvane {
namespace {

// The fields of a record, viewed in its line with no allocation. No record has more than
// kMostFields: a line with more keeps the first of them and counts one more than kMostFields,
// which no record's size check takes.
class Fields {
public:
    // The longest record read here is a B record by content, with 11 fields, so 12 leaves room for
    // it.
    static constexpr std::size_t kMostFields = 12;

    // Splits at every single space, so two spaces in a row or one at the end give an empty field:
    // "D 3 " has three fields. An empty line has one, which is why the loop also runs when start
    // equals the size.
    explicit Fields(std::string_view line) {
        std::size_t start = 0;
        while (start <= line.size()) {
            const std::size_t space = line.find(' ', start);
            const std::size_t end = space == std::string_view::npos ? line.size() : space;
            if (count_ == kMostFields) {
                ++count_;
                break;
            }
            fields_[count_++] = line.substr(start, end - start);
            start = end + 1;
        }
    }
    // Stands for a line whose checksum failed: with a size of 0 it passes none of the size checks
    // in parse.
    Fields() = default;

    std::size_t size() const { return count_; }
    // A field the line does not have reads as an empty view, so parse may look at f[1] or f[2]
    // before it has checked the size.
    std::string_view operator[](std::size_t i) const {
        return i < kMostFields ? fields_[i] : std::string_view();
    }

private:
    std::array<std::string_view, kMostFields> fields_{};
    std::size_t count_ = 0;
};

// Takes the text only when all of it is one number in range: "12x", "+5", an empty field and a
// value too large for Number all give none.
template <class Number>
std::optional<Number> number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Reads five fields from `at`, in the order appendIdentity writes them. The fingerprint stays
// unset here; the caller reads it from the field after these.
std::optional<FileIdentity> identityFrom(const Fields& fields, std::size_t at) {
    if (fields.size() < at + 5) {
        return std::nullopt;
    }
    const auto device = number<std::uint64_t>(fields[at]);
    const auto inode = number<std::uint64_t>(fields[at + 1]);
    const auto size = number<std::int64_t>(fields[at + 2]);
    const auto seconds = number<std::int64_t>(fields[at + 3]);
    const auto nanoseconds = number<std::int64_t>(fields[at + 4]);
    if (!device || !inode || !size || !seconds || !nanoseconds) {
        return std::nullopt;
    }
    return FileIdentity{*device, *inode, *size, *seconds, *nanoseconds, std::nullopt};
}

// A fingerprint field: 16 hex digits, or "-" for none.
std::optional<std::optional<std::uint64_t>> fingerprintFrom(std::string_view field) {
    // The outer optional says whether the field is well formed, the inner one whether a
    // fingerprint was recorded. Callers test the outer one, so "-" is accepted and "xyz" is
    // damage.
    if (field == "-") {
        return std::optional<std::uint64_t>();
    }
    // unhex serves only as a check that each digit is lower-case hex. With that and the length
    // known, from_chars below cannot stop early or overflow 64 bits, so its result needs no test.
    if (field.size() != 16 || !unhex(field)) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value, 16);
    return std::optional<std::uint64_t>(value);
}

// Names are kept in hex so that a space or line break in one cannot split a field or a record.
std::optional<std::string> nameFrom(std::string_view field) {
    if (field == "-") {
        return std::string();
    }
    return unhex(field);
}

// The records of the journal `text` for the folder `key`; throws journalUnusableFailure.
RunJournalContents parse(std::string_view text, const std::string& key) {
    RunJournalContents contents;
    // Whatever follows the last line break is a record whose writing did not finish. It is left
    // out, and completeBytes tells where the whole records end; only a text with no line break is
    // refused.
    const std::size_t lastBreak = text.rfind('\n');
    if (lastBreak == std::string_view::npos) {
        throw journalUnusableFailure("it is cut short");
    }
    contents.completeBytes = static_cast<std::int64_t>(lastBreak + 1);
    text = text.substr(0, lastBreak + 1);

    std::vector<std::optional<JournalStep>> steps;  // by number; none once failed
    // A step that was made has a B and a D line, so half the lines is a fair first guess; the
    // vector still grows if there are more steps.
    steps.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) / 2);
    int lineNumber = 0;
    while (!text.empty()) {
        // The text was cut just after a line break, so one is found each time round.
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        ++lineNumber;

        // The checksum is the last field and covers what stands before its space, as endRecord
        // computes it.
        const std::size_t lastSpace = line.rfind(' ');
        const bool intact = lastSpace != std::string_view::npos &&
                            checksumMatches(line.substr(lastSpace + 1), line.substr(0, lastSpace));
        const Fields f = intact ? Fields(line.substr(0, lastSpace)) : Fields();
        if (lineNumber == 1) {
            // Looked at before the checksum, so that a file of another kind is called that and not
            // damaged. The space must follow, or a longer word that merely begins with the magic
            // would pass.
            if (line.substr(0, kJournalMagic.size()) != kJournalMagic ||
                line.size() <= kJournalMagic.size() || line[kJournalMagic.size()] != ' ') {
                throw journalUnusableFailure("it is not a Korvane journal");
            }
            if (!intact || f.size() != 5) {
                throw journalUnusableFailure("its first line is damaged");
            }
            const auto version = number<int>(f[1]);
            // A version too large for an int is no number here, and is reported below as damage.
            if (version && *version > kJournalVersion) {
                throw journalUnusableFailure("it was written by a newer version of Korvane");
            }
            const auto folder = nameFrom(f[2]);
            const auto device = number<std::uint64_t>(f[3]);
            const auto inode = number<std::uint64_t>(f[4]);
            if (!version || *version < kOldestJournalVersion || !folder || !device || !inode) {
                throw journalUnusableFailure("its first line is damaged");
            }
            // The path alone does not show which folder the journal is about; the key written
            // inside it must agree.
            if (*folder != key) {
                throw journalUnusableFailure("it was kept for another folder");
            }
            contents.folder = *folder;
            contents.folderDevice = *device;
            contents.folderInode = *inode;
            contents.version = *version;
            contents.ended = *version < 2;  // version 1 wrote no E record
            continue;
        }

        const auto damaged = [lineNumber] {
            return journalUnusableFailure("line " + std::to_string(lineNumber) + " is damaged");
        };
        if (!intact || f.size() < 2) {
            throw damaged();
        }
        // Accepted only straight after the header, before any step, because it changes how many
        // fields each B and D record must have.
        if (lineNumber == 2 && f[0] == "M") {
            if (f.size() != 2 || f[1] != "content") {
                throw damaged();
            }
            contents.byContent = true;
            continue;
        }
        const auto n = number<int>(f[1]);
        // The number in an E record is the count of steps begun: after B 0, B 1 and B 2 only "E 3"
        // fits. Any other count falls through and ends as damage.
        if (f[0] == "E" && f.size() == 2 && n && *n == static_cast<int>(steps.size())) {
            contents.ended = true;  // D and U records of its steps may follow
            continue;
        }
        if (!n || *n < 0) {
            throw damaged();
        }
        // By content, each identity is followed by the file's fingerprint.
        const std::size_t printed = contents.byContent ? 1 : 0;
        // The fields are B, number, action, two names and five of identity, 10 in all, with the
        // fingerprint as f[10] when files are known by content.
        if (f[0] == "B") {
            const bool sized = f.size() == 10 + printed;
            auto original = sized ? nameFrom(f[3]) : std::nullopt;
            auto newName = sized ? nameFrom(f[4]) : std::nullopt;
            auto source = identityFrom(f, 5);
            const auto print = sized && printed != 0 ? fingerprintFrom(f[10]) : std::nullopt;
            // Steps must be numbered 0, 1, 2 and so on with no gap or repeat, since the number is
            // used as the index into steps.
            if (*n != static_cast<int>(steps.size()) || (f[2] != "rename" && f[2] != "copy") || !original ||
                !newName || !source || (printed != 0 && !print)) {
                throw damaged();
            }
            if (print) {
                source->fingerprint = *print;
            }
            // Data, never a command: a name that could reach outside the folder (or is no
            // name at all) is never handed to undo.
            if (!isJournalableName(*original) || !isJournalableName(*newName)) {
                throw journalUnusableFailure("line " + std::to_string(lineNumber) +
                                             " holds a name that no file of the folder can have");
            }
            JournalStep step;
            step.number = *n;
            step.action = f[2] == "copy" ? JournalAction::copy : JournalAction::rename;
            step.original = std::move(*original);
            step.newName = std::move(*newName);
            step.source = *source;
            steps.emplace_back(std::move(step));
            continue;
        }
        // The remaining records speak of a step already begun. One that failed has an empty slot,
        // so any further record of it is damage too.
        if (*n >= static_cast<int>(steps.size()) || !steps[static_cast<std::size_t>(*n)]) {
            throw damaged();
        }
        JournalStep& step = *steps[static_cast<std::size_t>(*n)];
        if (f[0] == "D") {
            auto made = identityFrom(f, 2);
            const auto print = f.size() == 8 && printed != 0 ? fingerprintFrom(f[7]) : std::nullopt;
            // A step can have one D record at most, and none after its U record.
            if (f.size() != 7 + printed || !made || step.made || step.undone || (printed != 0 && !print)) {
                throw damaged();
            }
            if (print) {
                made->fingerprint = *print;
            }
            step.made = *made;
        } else if (f[0] == "F" && f.size() == 2 && !step.made && !step.undone) {
            // The slot is emptied, not erased, so that the steps after it keep their index.
            steps[static_cast<std::size_t>(*n)].reset();
        } else if (f[0] == "U" && f.size() == 2 && !step.undone) {
            // The last record a step may have: every other kind requires that the step is not
            // undone yet. No D record is needed before it.
            step.undone = true;
        } else if (f[0] == "L" && f.size() == 2 && !step.undone) {
            step.linkBegun = true;
        } else if (f[0] == "R" && f.size() == 2 && !step.undone) {
            step.reservationBegun = true;
        } else if (f[0] == "UL" && f.size() == 2 && !step.undone) {
            step.backLinkBegun = true;
        } else if (f[0] == "UR" && f.size() == 2 && !step.undone) {
            step.backReservationBegun = true;
        } else if (const auto aside = f.size() == 3 ? nameFrom(f[2]) : std::nullopt;
                   f[0] == "A" && aside && !aside->empty() && !step.undone &&
                   step.action == JournalAction::copy) {
            // Only a copy can have this record, and a second one replaces the name.
            step.movedAside = *aside;
        } else {
            // Reached by an unknown kind as well as by a known one with the wrong field count or
            // in the wrong state.
            throw damaged();
        }
    }
    // Failed steps count here though they are left out of the list: B 0, B 1, B 2 and F 1 give
    // nextStep 3 and two steps, numbered 0 and 2. A step's place in the list is therefore not its
    // number.
    contents.nextStep = static_cast<int>(steps.size());
    contents.steps.reserve(steps.size());
    for (auto& step : steps) {
        if (step) {
            contents.steps.push_back(std::move(*step));
        }
    }
    return contents;
}

}  // namespace

int readOpenFile(int fd, std::size_t size, std::string& text) {
    text.resize(size);
    std::size_t have = 0;
    ssize_t got = 0;
    // Goes on after short and interrupted reads, and stops at `size`, at the end of the file or at
    // a real error. So a negative `got` after the loop is always such an error.
    while (have < size &&
           ((got = ::read(fd, text.data() + have, size - have)) > 0 || (got < 0 && errno == EINTR))) {
        have += static_cast<std::size_t>(got > 0 ? got : 0);
    }
    text.resize(have);
    return got < 0 ? errno : 0;
}

std::optional<RunJournalContents> readRunJournal(const std::string& folder) {
    return readRunJournal(journalPlaceOf(folder));
}

std::optional<RunJournalContents> readRunJournal(const JournalPlace& place) {
    const std::string& path = place.path;
    // O_NOFOLLOW makes a link fail with ELOOP, and O_NONBLOCK keeps the open from waiting on a
    // FIFO with no writer, which is then refused as not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        if (errno == ELOOP) {
            throw journalUnusableFailure("it is a link, not a journal");
        }
        throw Failure::fromErrno(errno);
    }
    // Whoever may change the journals' folder may have put this journal there.
    if (const std::optional<std::string> why = journalFolderDistrust()) {
        ::close(fd);
        throw journalUnusableFailure(*why);
    }
    std::string text;
    struct stat status {};
    const bool statted = ::fstat(fd, &status) == 0;
    // Kept now because close may overwrite errno.
    const int statError = errno;
    // The open file is checked, not its path, so the answers hold for the very bytes read. The
    // same tests come again after the close, to choose the message.
    if (statted && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()) {
        // A journal cut short while it was read is seen as one.
        if (const int error = readOpenFile(fd, static_cast<std::size_t>(status.st_size), text)) {
            ::close(fd);
            throw Failure::fromErrno(error);
        }
    }
    ::close(fd);
    if (!statted) {
        throw Failure::fromErrno(statError);
    }
    if (!S_ISREG(status.st_mode)) {
        throw journalUnusableFailure("it is not a file");
    }
    if (status.st_uid != ::geteuid()) {
        throw journalUnusableFailure("it belongs to another user");
    }
    // Written 0600; one that others may write to could say anything.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        throw journalUnusableFailure("others can write to it");
    }

    RunJournalContents contents = parse(text, place.key);
    contents.file = FileIdentity::of(status);
    // Needs the parsed steps, and updates device and inode numbers in `contents` when it accepts
    // the folder.
    if (!isJournalFolder(contents)) {
        throw journalUnusableFailure("the folder is not the one the run was in");
    }
    return contents;
}

namespace {

// Whether the open folder holds one of the names the journal's steps left or started from.
bool holdsJournalNames(int folderFd, const RunJournalContents& journal) {
    struct stat status {};
    for (const JournalStep& step : journal.steps) {
        for (const std::string* name : {&step.newName, &step.original}) {
            // One name found is enough. The new name is there after a run, the original after an
            // undo; a symbolic link counts as itself, wherever it points.
            if (::fstatat(folderFd, name->c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
                return true;
            }
        }
    }
    // With no steps there was no name to look for, so the folder is accepted; otherwise none was
    // found.
    return journal.steps.empty();
}

void moveToDevice(FileIdentity& identity, std::uint64_t from, std::uint64_t to) {
    // An identity recorded on some other device than the folder's is left as it was.
    if (identity.device == from) {
        identity.device = to;
    }
}

}  // namespace

bool isJournalFolder(RunJournalContents& journal) {
    // O_PATH needs no read permission on the folder, yet the descriptor serves for fstat and for
    // looking up names in it.
    const int fd = ::open(journal.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat now {};
    const bool statted = ::fstat(fd, &now) == 0;
    const auto device = static_cast<std::uint64_t>(now.st_dev);
    const auto inode = static_cast<std::uint64_t>(now.st_ino);
    bool same = statted && device == journal.folderDevice && inode == journal.folderInode;
    // Say the journal has device 20 and inode 7, and the folder is now device 21. With inode 7 the
    // names decide; with inode 8 they are looked up only when files are known by content, and
    // otherwise the folder is refused.
    if (statted && !same) {
        // A stick unplugged and plugged back comes with another device number, and where inode
        // numbers do not hold, another folder inode: the folder at the run's path is the run's
        // when it still holds names of the run (its files are then checked one by one).
        same = (journal.byContent || inode == journal.folderInode) && holdsJournalNames(fd, journal);
    }
    ::close(fd);
    if (!same) {
        return false;
    }
    // Must come before folderDevice is replaced below, since the old number picks out the
    // identities to change. Without it, an identity compared by device would no longer match its
    // file.
    if (device != journal.folderDevice) {
        for (JournalStep& step : journal.steps) {
            moveToDevice(step.source, journal.folderDevice, device);
            if (step.made) {
                moveToDevice(*step.made, journal.folderDevice, device);
            }
        }
    }
    // From here on, the folder is this one: what opens it again checks it is the same.
    journal.folderDevice = device;
    journal.folderInode = inode;
    return true;
}

}  // namespace korvane
