#include "journal/journal_records.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <concepts>
#include <cstdio>

#include "core/failure.h"
#include "fs/file_fingerprint.h"
#include "fs/file_operations.h"
#include "fs/volume_limits.h"

namespace korvane {

bool isJournalableName(const std::string& name) {
    return isPlainFileName(name) && !longerThanAnyFileSystemTakes(name);
}

std::string hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// The value of each lower-case hex digit, and -1 for every other byte.
constexpr std::array<int, 256> kHexValues = [] {
    std::array<int, 256> values{};
    values.fill(-1);
    for (char c = '0'; c <= '9'; ++c) {
        values[static_cast<unsigned char>(c)] = c - '0';
    }
    for (char c = 'a'; c <= 'f'; ++c) {
        values[static_cast<unsigned char>(c)] = c - 'a' + 10;
    }
    return values;
}();

std::optional<std::string> unhex(std::string_view text) {
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes(text.size() / 2, '\0');
    const auto* digits = reinterpret_cast<const unsigned char*>(text.data());
    int bad = 0;  // negative once any digit is not one
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = kHexValues[digits[2 * i]];
        const int low = kHexValues[digits[2 * i + 1]];
        bad |= high | low;
        bytes[i] = static_cast<char>(high * 16 + low);
    }
    if (bad < 0) {
        return std::nullopt;
    }
    return bytes;
}

// "-" is the "empty" name, which no step has; hex of nothing would be an empty field.
std::string nameField(const std::string& name) {
    return name.empty() ? "-" : hex(name);
}

namespace {

// The CRC-32 of a line (zlib's), as eight hex digits.
std::array<char, 8> checksum(std::string_view line) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto crc = static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(line.data()), static_cast<uInt>(line.size())));
    std::array<char, 8> text{};
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = kDigits[(crc >> (28 - 4 * i)) & 15];
    }
    return text;
}

}  // namespace

bool checksumMatches(std::string_view text, std::string_view line) {
    const std::array<char, 8> crc = checksum(line);
    return text == std::string_view(crc.data(), crc.size());
}

namespace {

// The records are built in place, at the end of the text that gathers them, with no string of
// their own: a plan's B records and a block's D records are thousands of them.

void appendNumber(std::string& out, std::integral auto value) {
    std::array<char, 24> text{};
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
    out.append(text.data(), end);
}

void appendHex(std::string& out, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::size_t at = out.size();
    out.resize(at + bytes.size() * 2);
    char* to = out.data() + at;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *to++ = kDigits[b >> 4];
        *to++ = kDigits[b & 15];
    }
}

void appendName(std::string& out, const std::string& name) {
    if (name.empty()) {
        out += '-';
    } else {
        appendHex(out, name);
    }
}

void appendIdentity(std::string& out, const FileIdentity& id, bool byContent) {
    appendNumber(out, id.device);
    out += ' ';
    appendNumber(out, id.inode);
    out += ' ';
    appendNumber(out, id.size);
    out += ' ';
    appendNumber(out, id.modifiedSeconds);
    out += ' ';
    appendNumber(out, id.modifiedNanoseconds);
    if (byContent) {
        if (id.fingerprint) {
            char text[17];
            std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(*id.fingerprint));
            out += ' ';
            out += text;
        } else {
            out += " -";
        }
    }
}

// Ends the record whose fields start at `start` in `out`: a space, their CRC-32, the break.
void endRecord(std::string& out, std::size_t start) {
    const std::array<char, 8> crc = checksum(std::string_view(out).substr(start));
    out += ' ';
    out.append(crc.data(), crc.size());
    out += '\n';
}

}  // namespace

std::string record(const std::string& fields) {
    std::string text;
    text.reserve(fields.size() + 10);
    text = fields;
    endRecord(text, 0);
    return text;
}

std::string identityFields(const FileIdentity& id, bool byContent) {
    std::string fields;
    appendIdentity(fields, id, byContent);
    return fields;
}

std::string byContentRecord() {
    return record("M content");
}

bool isRecordedFile(int folderFd, const std::string& name, const struct stat& now,
                    const FileIdentity& recorded, bool byContent) {
    const FileIdentity seen = FileIdentity::of(now);
    if (!byContent) {
        return seen.device == recorded.device && seen.inode == recorded.inode && seen.size == recorded.size &&
               seen.modifiedSeconds == recorded.modifiedSeconds &&
               seen.modifiedNanoseconds == recorded.modifiedNanoseconds;
    }
    if (seen.size != recorded.size || seen.modifiedSeconds != recorded.modifiedSeconds ||
        seen.modifiedNanoseconds != recorded.modifiedNanoseconds) {
        return false;
    }
    return !recorded.fingerprint || !S_ISREG(now.st_mode) ||
           fingerprintOf(folderFd, name) == recorded.fingerprint;
}

bool isRecordedFileMoved(int folderFd, const std::string& name, const struct stat& now,
                         const FileIdentity& recorded, bool byContent) {
    if (!byContent) {
        return isRecordedFile(folderFd, name, now, recorded, false);
    }
    return FileIdentity::of(now).size == recorded.size &&
           (!recorded.fingerprint || !S_ISREG(now.st_mode) ||
            fingerprintOf(folderFd, name) == recorded.fingerprint);
}

std::string headerRecord(const std::string& folderKey, const struct stat& folder) {
    return record(std::string(kJournalMagic) + ' ' + std::to_string(kJournalVersion) + ' ' +
                  nameField(folderKey) + ' ' + std::to_string(folder.st_dev) + ' ' +
                  std::to_string(folder.st_ino));
}

// The B record of step n: written before the step touches the file.
std::string beginRecord(int n, JournalAction action, const std::string& from, const std::string& to,
                        const FileIdentity& source, bool byContent) {
    std::string text;
    appendBeginRecord(text, n, action, from, to, source, byContent);
    return text;
}

void appendBeginRecord(std::string& records, int n, JournalAction action, const std::string& from,
                       const std::string& to, const FileIdentity& source, bool byContent) {
    const std::size_t start = records.size();
    records.reserve(start + 2 * (from.size() + to.size()) + 96);
    records += "B ";
    appendNumber(records, n);
    records += action == JournalAction::copy ? " copy " : " rename ";
    appendName(records, from);
    records += ' ';
    appendName(records, to);
    records += ' ';
    appendIdentity(records, source, byContent);
    endRecord(records, start);
}

std::string traceRecord(std::string_view kind, int n) {
    return record(std::string(kind) + ' ' + std::to_string(n));
}

std::string movedAsideRecord(int n, const std::string& aside) {
    return record("A " + std::to_string(n) + ' ' + nameField(aside));
}

// The D records of made steps: each with the file it made, looked at in `folderFd` when the
// step does not know it already. A step whose file is gone has none.
std::string doneRecords(int folderFd, const std::vector<MadeStep>& made) {
    std::string records;
    records.reserve(made.size() * 80);
    for (const MadeStep& step : made) {
        std::optional<FileIdentity> file = step.file;
        struct stat status {};
        if (!file && ::fstatat(folderFd, step.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
            file = FileIdentity::of(status);
            file->fingerprint = step.fingerprint;
        }
        if (file) {
            const std::size_t start = records.size();
            records += "D ";
            appendNumber(records, step.number);
            records += ' ';
            appendIdentity(records, *file, step.byContent);
            endRecord(records, start);
        }
    }
    return records;
}

// Appends whole records: a write that fails part-way (a full disk) takes back what it wrote,
// so that the next record does not run into a cut-off one and make the journal unreadable.
void writeAll(int fd, std::string_view bytes) {
    off_t written = 0;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            const int error = n < 0 ? errno : ENOSPC;
            const off_t end = written > 0 ? ::lseek(fd, 0, SEEK_CUR) : -1;
            if (end >= written && ::ftruncate(fd, end - written) == 0) {
                ::lseek(fd, end - written, SEEK_SET);
            }
            throw journalWriteFailure(error);
        }
        written += n;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

FileIdentity FileIdentity::of(const struct stat& status) {
    return FileIdentity{
        static_cast<std::uint64_t>(status.st_dev),         static_cast<std::uint64_t>(status.st_ino),
        static_cast<std::int64_t>(status.st_size),         static_cast<std::int64_t>(status.st_mtim.tv_sec),
        static_cast<std::int64_t>(status.st_mtim.tv_nsec), std::nullopt};
}

}  // namespace korvane
