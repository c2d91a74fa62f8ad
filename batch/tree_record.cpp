/*
 * Keeps a text record of a run over a folder tree, from which Undo learns which folders' journals
 * belong to that run. TreeRecordWriter writes a T line for the top folder, then an S line before
 * and an E line after each folder's work, each with the device and inode of a journal at that
 * moment. readTreeRecord parses the lines back, and treeFoldersToUndo compares the recorded ids
 * with the journals now on disk. The ids mean something only if each line is written at its proper
 * moment.
 */
#include "batch/tree_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "core/failure.h"
#include "journal/journal_store.h"
#include "journal/journal_syncer.h"

namespace korvane {
namespace {

// Paths are written as hex so that a space or line break in a name cannot split a field or a line:
// "a b" becomes "612062". The cast to unsigned keeps bytes above 127 from giving a negative index.
std::string hexOf(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4U];
        hex += kDigits[byte & 15U];
    }
    return hex;
}

// The reverse of hexOf, taking lower-case digits only: "4a" gives 4 * 16 + 10 = 74. An odd length
// or another character gives nullopt, but empty input gives empty bytes, which the reader has to
// reject itself.
std::optional<std::string> bytesOf(const std::string& hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9') {
                return c - '0';
            }
            if (c >= 'a' && c <= 'f') {
                return c - 'a' + 10;
            }
            return -1;
        };
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

// Two fields in either case, so that readId can take two words whether there was a journal or not.
std::string idText(const std::optional<JournalFileId>& id) {
    return id ? std::to_string(id->device) + " " + std::to_string(id->inode) : std::string("- -");
}

// For a whole line that breaks the format; a tail that was cut off is dropped without an error.
Failure damaged() {
    return journalUnusableFailure("the record of the run over the sub-folders is damaged");
}

}  // namespace

// Tells which file stands at the path, so that a journal replaced by another can be noticed. A
// link is not followed, and anything but a regular file counts as no journal, as does a failed
// lstat.
std::optional<JournalFileId> journalFileId(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return JournalFileId{static_cast<std::uint64_t>(status.st_dev),
                         static_cast<std::uint64_t>(status.st_ino)};
}

// Derived from the top folder alone, so the writer, the reader and the removal agree on the file,
// and there is one record for a top folder.
std::string treeRecordPath(const std::string& top) {
    return journalPathFor(top) + ".tree";
}

// Must be made before the run writes a journal for the top folder, since the first line notes the
// journal that was there beforehand.
TreeRecordWriter::TreeRecordWriter(const std::string& top, JournalSyncer& syncer) : syncer_(syncer) {
    makeJournalFolder();
    const std::string path = treeRecordPath(top);
    // O_TRUNC drops the record of an earlier run over the same top, and O_NOFOLLOW makes the open
    // fail where the path is a link.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        throw journalWriteFailure(errno);
    }
    // Handed over before its first line: no journal the run hands over later is synced
    // before it.
    syncer_.addRecord(fd_);
    try {
        writeLine("T " + hexOf(top) + " " + idText(journalFileId(journalPathFor(top))));
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the descriptor is released
        // here.
        syncer_.releaseRecord(fd_);
        throw;
    }
}

TreeRecordWriter::~TreeRecordWriter() {
    syncer_.releaseRecord(fd_);
}

// write may take only part of the line, so the loop goes on from where it stopped, and an
// interrupted call is repeated. The line break goes last and marks the line as whole: the reader
// ignores a last line without one.
void TreeRecordWriter::writeLine(const std::string& line) {
    const std::string whole = line + "\n";
    std::size_t written = 0;
    while (written < whole.size()) {
        const ssize_t wrote = ::write(fd_, whole.data() + written, whole.size() - written);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw journalWriteFailure(errno);
        }
        written += static_cast<std::size_t>(wrote);
    }
}

void TreeRecordWriter::starting(const std::string& folder) {
    starting(folder, journalPathFor(folder));
}

// Call it before the folder's journal is written: the id noted here is the "before" that Undo
// compares with. The folder and journal are remembered for ended, and only once the line is
// written.
void TreeRecordWriter::starting(const std::string& folder, const std::string& journal) {
    writeLine("S " + hexOf(folder) + " " + hexOf(journal) + " " + idText(journalFileId(journal)));
    startedFolder_ = folder;
    startedJournal_ = journal;
}

// The journal is the one its first line named: the folder's path is looked up once a folder.
void TreeRecordWriter::ended(const std::string& folder) {
    // Must follow the starting call of the same folder, because the reader accepts an E line only
    // for the folder of the latest S line. The id is read now, after the run has written the
    // journal.
    const std::string journal = folder == startedFolder_ ? startedJournal_ : journalPathFor(folder);
    writeLine("E " + hexOf(folder) + " " + idText(journalFileId(journal)));
}

// Gives nullopt when the record cannot be opened or its first line is not whole, and throws when
// the journal folder is distrusted or a whole line is malformed.
std::optional<TreeRecord> readTreeRecord(const std::string& top) {
    std::ifstream in(treeRecordPath(top), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // The record names the folders whose journals Undo follows: it is believed only where the
    // journals themselves are.
    if (const std::optional<std::string> distrust = journalFolderDistrust()) {
        throw journalUnusableFailure(*distrust);
    }
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    TreeRecord record;
    bool headed = false;
    std::size_t at = 0;
    // The outer optional is empty when the fields cannot be read, the inner one when they say "-
    // -", meaning there was no journal. The caller treats only the first as damage.
    const auto readId = [](std::istringstream& fields) -> std::optional<std::optional<JournalFileId>> {
        std::string device;
        std::string inode;
        if (!(fields >> device >> inode)) {
            return std::nullopt;
        }
        if (device == "-" && inode == "-") {
            return std::optional<JournalFileId>();
        }
        try {
            return std::optional<JournalFileId>(JournalFileId{std::stoull(device), std::stoull(inode)});
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            break;  // a line cut short by a kill: the run never went on past it
        }
        // With no zero byte left, find gives npos, which is greater than any line end, so the line
        // is read.
        if (text.find('\0', at) < end) {
            // Bytes a system crash never wrote (the file's length was, not its last lines): the
            // lines from here on are lost, as the ones a crash cuts off.
            break;
        }
        std::istringstream fields(text.substr(at, end - at));
        at = end + 1;
        std::string kind;
        std::string folderHex;
        fields >> kind >> folderHex;
        const std::optional<std::string> folder = bytesOf(folderHex);
        // A missing field reads as empty hex and so as an empty path, which is refused here along
        // with bad digits.
        if (!folder || folder->empty()) {
            throw damaged();
        }
        // Accepted once and before any other line; a second T, or an S or E ahead of it, falls
        // through to damaged.
        if (kind == "T" && !headed) {
            const auto id = readId(fields);
            if (!id) {
                throw damaged();
            }
            record.top = *folder;
            record.topBefore = *id;
            headed = true;
        } else if (kind == "S" && headed) {
            std::string journalHex;
            fields >> journalHex;
            const std::optional<std::string> journal = bytesOf(journalHex);
            const auto id = readId(fields);
            if (!journal || journal->empty() || !id) {
                throw damaged();
            }
            // Stays not ended until its E line is read, which is how a run stopped inside this
            // folder is recognised.
            record.folders.push_back({*folder, *journal, *id, std::nullopt, false});
        } else if (kind == "E" && headed && !record.folders.empty() &&
                   record.folders.back().folder == *folder) {
            const auto id = readId(fields);
            if (!id) {
                throw damaged();
            }
            record.folders.back().after = *id;
            record.folders.back().ended = true;
        } else {
            throw damaged();
        }
    }
    if (!headed) {
        return std::nullopt;  // cut off before its first line was whole
    }
    return record;
}

// The result is ignored: a record that is already gone is no error.
void removeTreeRecord(const std::string& top) {
    ::unlink(treeRecordPath(top).c_str());
}

// Gives the folders whose present journal is the one this run made, or nothing at all once the top
// folder's journal shows another run.
std::vector<TreeRecordFolder> treeFoldersToUndo(const TreeRecord& record) {
    const auto stillTheRuns = [](const TreeRecordFolder& folder) {
        const std::optional<JournalFileId> now = journalFileId(folder.journal);
        if (!now) {
            return false;
        }
        // For an ended folder with no journal before and inode 7 after, inode 7 now is the run's,
        // while 9 belongs to a later one. If before and after are equal, the run made no new
        // journal. Without an E line there is no "after", so any journal other than the earlier
        // one is taken as the run's.
        return folder.ended ? now == folder.after && folder.after != folder.before : now != folder.before;
    };
    // The top folder speaks for the record: when a run there since has a journal of its own,
    // its Undo is that run's, not the tree's.
    bool topRan = false;
    for (const TreeRecordFolder& folder : record.folders) {
        if (folder.folder == record.top) {
            topRan = true;
            if (!stillTheRuns(folder)) {
                return {};
            }
        }
    }
    // The run did no work in the top folder itself, so its journal, or the lack of one, must be
    // just as the T line noted it.
    if (!topRan && journalFileId(journalPathFor(record.top)) != record.topBefore) {
        return {};
    }
    std::vector<TreeRecordFolder> folders;
    // Last started comes first, so that the undo goes through the folders in the opposite order to
    // the run.
    for (auto it = record.folders.rbegin(); it != record.folders.rend(); ++it) {
        if (stillTheRuns(*it)) {
            folders.push_back(*it);
        }
    }
    return folders;
}

}  // namespace korvane
