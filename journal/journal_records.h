#pragma once
// The records of a run's journal and how they are written.
//
// One text file per folder under $XDG_STATE_HOME/korvane/ (~/.local/state/korvane/ by
// default), mode 0600 in a folder of mode 0700. Each line is one record ending in a CRC-32
// of the line (zlib's, 8 hex digits), so a damaged line is seen:
//
//   korvane-journal 1 <folder, hex> <folder device> <folder inode> <crc>
//   M content <crc>                              (second, where it is) files are told by content
//   B <n> rename|copy <original, hex> <new name, hex> <identity of the source> <crc>
//   D <n> <identity of the file made> <crc>      step n was done
//   F <n> <crc>                                  step n failed and made nothing
//   U <n> <crc>                                  step n was taken back
//
// and, since version 2, the traces that a step or its undo may leave if killed in its middle,
// each written and synced before the trace is made:
//
//   L <n> <crc>     step n renames by link: its new name may also name the original
//   R <n> <crc>     step n reserves its new name: an empty file may stand there
//   UL <n> <crc>    the undo of step n renames back by link: the old name may also name the file
//   UR <n> <crc>    the undo of step n reserves the old name: an empty file may stand there
//   A <n> <hidden name, hex> <crc>   the undo of copy n moves the copy aside there to check it
//   E <steps> <crc>  the run ended (of any kind, but killed): a journal without it is a killed
//                    run's, which the next run in the folder goes on with rather than replace
//
// A version 1 journal has none of these and is read as before (as a journal of a run that ended).
//
// An identity is "<device> <inode> <size> <mtime seconds> <mtime nanoseconds>", followed in a
// journal with the M record by the file's fingerprint (16 hex digits, or "-" for none): on
// media whose inode numbers do not hold (file_fingerprint.h) a file is known by its size, time
// and fingerprint, and the folder by its path and the names the journal holds. A journal
// without the M record is read as before it existed. A step's
// B record is written before the step touches the file, so when the program is killed
// every step that may have happened is in the journal; one that has no D record is checked
// against the file system before it is believed. A last line without its line break is the
// one write that a crash cut off, and is not read.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

inline constexpr std::string_view kJournalMagic = "korvane-journal";
inline constexpr int kJournalVersion = 2;
inline constexpr int kOldestJournalVersion = 1;

// What tells one file from another and from its own older self.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    // Of the content, where the folder's files are told by content (file_fingerprint.h).
    std::optional<std::uint64_t> fingerprint;

    static FileIdentity of(const struct stat& status);
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

enum class JournalAction { rename, copy };

// One step of the last run, as the journal holds it.
struct JournalStep {
    int number = 0;  // its n in the records
    JournalAction action = JournalAction::rename;
    std::string original;              // the name before the run, raw bytes
    std::string newName;               // the name the step gave: the renamed file or the copy
    FileIdentity source;               // the original entry before the step (a link itself, not followed)
    std::optional<FileIdentity> made;  // the file the step made; none when no D record says so
    bool undone = false;
    // The traces that the step (L, R) or its undo (UL, UR, M) may have left; see above.
    bool linkBegun = false;
    bool reservationBegun = false;
    bool backLinkBegun = false;
    bool backReservationBegun = false;
    std::string movedAside;  // the hidden name of the last M record, else empty
};

struct RunJournalContents {
    std::string folder;  // the folder's path as the run named it
    std::uint64_t folderDevice = 0;
    std::uint64_t folderInode = 0;
    bool byContent = false;          // files told by content, the folder by path and names (M)
    int version = kJournalVersion;   // of its first line
    bool ended = true;               // the run that wrote it ended (E, or version 1), not killed
    int nextStep = 0;                // the number its next B record takes
    std::vector<JournalStep> steps;  // the steps that may have changed something (no F record)
    std::int64_t completeBytes = 0;  // the length of the journal up to its last whole line
    FileIdentity file;               // the journal's own file when it was read
};

// A step a run made, whose D record is still to be written: its number and the name of the
// file it made.
struct MadeStep {
    int number;
    std::string name;
    std::optional<FileIdentity> file;          // a renamed file is its source: no look needed
    std::optional<std::uint64_t> fingerprint;  // a copy's, by content: its source's
    bool byContent = false;                    // the journal tells files by content
};

// Whether a step's name can be in a journal: the name of an entry of the run's folder, never a
// path (isPlainFileName), and no longer than any file system takes. A journal holding any
// other is refused whole, since Undo removes and renames what the journal names; a step with
// such a name is refused before it touches anything, and is not journaled.
bool isJournalableName(const std::string& name);

// Lower-case hex of raw bytes, and back (none for text that is not such hex).
std::string hex(std::string_view bytes);
std::optional<std::string> unhex(std::string_view text);

// A name as a record field: its hex, or "-" for the empty name.
std::string nameField(const std::string& name);

// A whole record: `fields`, a space, the CRC-32 of `fields` and the line break.
std::string record(const std::string& fields);
// Whether `text` is the CRC-32 that `record` gives `line`.
bool checksumMatches(std::string_view text, std::string_view line);

// The identity's fields; with `byContent`, its fingerprint too.
std::string identityFields(const FileIdentity& id, bool byContent = false);

// The record that says the journal's files are told by content.
std::string byContentRecord();

// Whether the file now at `name` in the open folder (whose status is `now`) is the one
// `recorded` describes: the same device, inode, size and modification time; by content, the
// same size and time and, for a regular file recorded with one, the same fingerprint.
bool isRecordedFile(int folderFd, const std::string& name, const struct stat& now,
                    const FileIdentity& recorded, bool byContent);

// isRecordedFile for a file that this program has just renamed: told by content, its times are
// not asked, as some drivers (fusefat) set them anew on every rename.
bool isRecordedFileMoved(int folderFd, const std::string& name, const struct stat& now,
                         const FileIdentity& recorded, bool byContent);

// The first record: the journal's kind and version and the folder it was kept for.
std::string headerRecord(const std::string& folderKey, const struct stat& folder);
// The B record of step n: written before the step touches the file.
std::string beginRecord(int n, JournalAction action, const std::string& from, const std::string& to,
                        const FileIdentity& source, bool byContent = false);
// beginRecord, appended to `records`.
void appendBeginRecord(std::string& records, int n, JournalAction action, const std::string& from,
                       const std::string& to, const FileIdentity& source, bool byContent = false);
// A trace record of step n: "L", "R", "UL" or "UR".
std::string traceRecord(std::string_view kind, int n);
// The A record of step n: its copy is about to be moved to the hidden name `aside`.
std::string movedAsideRecord(int n, const std::string& aside);

// The D records of made steps: each with the file it made, looked at in `folderFd` when the
// step does not know it already. A step whose file is gone has none.
std::string doneRecords(int folderFd, const std::vector<MadeStep>& made);

// Appends whole records: a write that fails part-way (a full disk) takes back what it wrote,
// so that the next record does not run into a cut-off one and make the journal unreadable.
// Throws journalWriteFailure.
void writeAll(int fd, std::string_view bytes);

}  // namespace korvane
