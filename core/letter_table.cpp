#include "core/letter_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

#include "core/field_reader.h"
#include "core/letters_location.h"
#include "core/text.h"

namespace korvane {
namespace {

constexpr const char* kFileName = "Letters.txt";
constexpr mode_t kUsersAlone = 0600;
constexpr mode_t kUsersFolder = 0700;

// Closes a file descriptor on every path out of a scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded (errno tells why not).
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// The 66 fields in record order: ё first, then а to я, letter field then Latin text.
// The letter field is read into the slot and then overwritten by the Latin text.
void fillTable(FieldReader& reader, LetterTable& table) {
    const auto readRecord = [&](int code) {
        table[code] = fromCp1251(reader.next());
        table[code] = fromCp1251(reader.next());
    };
    readRecord(184);
    for (int code = 224; code <= 255; ++code) {
        readRecord(code);
    }
}

// One line per row: the letter, ", ", the row from its fifth character on, CR LF.
// Fails with fieldTooLongFailure() or noCodePageCharFailure() before anything is written.
std::string tableFileBytes(const std::vector<std::u32string>& rows) {
    std::u32string text;
    for (const auto& row : rows) {
        // The reader refuses a longer field; a table it could not read must not be written.
        if (row.size() > 4 + kMaxFieldBytes) {
            throw fieldTooLongFailure();
        }
        if (!row.empty()) {
            text.push_back(row.front());
        }
        text += U", ";
        if (row.size() > 4) {
            text.append(row, 4);
        }
        text += U"\r\n";
    }
    auto bytes = toCp1251(text);
    if (!bytes) {
        throw noCodePageCharFailure();
    }
    return std::move(*bytes);
}

// The file that a save replaces: Letters.txt itself, or, when it is a symbolic link,
// the file it points to, so that the link survives the save.
std::string saveTarget(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) != nullptr) {
            return resolved;
        }
    }
    return path;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Creates a new, empty temporary file in `folder` that no other file can be confused with.
int createTemporary(const std::string& folder, std::string& tempPath) {
    std::random_device seed;
    std::mt19937 random(seed());
    const std::string prefix = (folder == "/" ? folder : folder + "/") + "." + kFileName + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = prefix + std::to_string(random() % 1000000000u) + ".tmp";
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kUsersAlone);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// Makes `folder` and every missing folder above it, the user's alone.
void makeFolders(const std::string& folder) {
    if (::mkdir(folder.c_str(), kUsersFolder) == 0 || errno == EEXIST) {
        return;
    }
    const int error = errno;
    const std::string parent = folderOf(folder);
    if (error != ENOENT || parent == folder) {
        throw Failure::fromErrno(error);
    }
    makeFolders(parent);
    if (::mkdir(folder.c_str(), kUsersFolder) != 0 && errno != EEXIST) {
        throw Failure::fromErrno(errno);
    }
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Failure::fromErrno(errno);
        }
        if (written == 0) {
            // Nothing written and no error: asking again would write nothing again.
            throw Failure::fromErrno(ENOSPC);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Writes `bytes` to a temporary file beside `target` and renames it over `target` once
// it is complete and on disk. On failure the temporary is removed and `target` untouched.
void replaceFile(const std::string& target, std::string_view bytes) {
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    if (existed && ::access(target.c_str(), W_OK) != 0) {
        // The old file could not have been opened for writing: refuse, as that would.
        throw Failure::fromErrno(errno);
    }
    const std::string folder = folderOf(target);
    if (!existed) {
        makeFolders(folder);
    }
    std::string tempPath;
    FileDescriptor fd(createTemporary(folder, tempPath));
    if (fd.get() < 0) {
        throw Failure::fromErrno(errno);
    }
    try {
        if (existed && ::fchmod(fd.get(), old.st_mode & 07777) != 0) {
            throw Failure::fromErrno(errno);
        }
        writeAll(fd.get(), bytes);
        if (::fsync(fd.get()) != 0 || !fd.close()) {
            throw Failure::fromErrno(errno);
        }
        if (::rename(tempPath.c_str(), target.c_str()) != 0) {
            throw Failure::fromErrno(errno);
        }
    } catch (...) {
        ::unlink(tempPath.c_str());
        throw;
    }
    // The new file is in place; making its name durable is best effort.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
}

}  // namespace

const std::u32string& LetterTable::operator[](int code) const {
    if (code < kFirstCode || code > kLastCode) {
        throw indexOutOfRangeFailure();
    }
    return slots_[static_cast<std::size_t>(code - kFirstCode)];
}

std::u32string& LetterTable::operator[](int code) {
    if (code < kFirstCode || code > kLastCode) {
        throw indexOutOfRangeFailure();
    }
    return slots_[static_cast<std::size_t>(code - kFirstCode)];
}

void LoadLetters(LetterTable& table) {
    LoadLetters(table, lettersFiles().read);
}

void LoadLetters(LetterTable& table, const std::string& path) {
    // O_NONBLOCK: opening a pipe would otherwise wait for a writer, perhaps for ever. A pipe,
    // socket or device is refused before a byte is read: it may never end.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        throw Failure::fromErrno(errno);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        throw Failure::fromErrno(errno);
    }
    if (S_ISDIR(st.st_mode)) {
        throw Failure::fromErrno(EISDIR);
    }
    if (!S_ISREG(st.st_mode)) {
        throw notRegularFileFailure();
    }
    std::string buffer(std::size_t{64} * 1024, '\0');
    FieldReader reader([&]() -> std::string_view {
        for (;;) {
            const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
            if (n >= 0) {
                return {buffer.data(), static_cast<std::size_t>(n)};
            }
            if (errno != EINTR) {
                throw Failure::fromErrno(errno);
            }
        }
    });
    fillTable(reader, table);
}

void ParseLetters(std::string_view bytes, LetterTable& table) {
    FieldReader reader(bytes);
    fillTable(reader, table);
}

void SaveLetters(const std::vector<std::u32string>& rows) {
    SaveLetters(rows, lettersFiles().save);
}

void SaveLetters(const std::vector<std::u32string>& rows, const std::string& path) {
    const std::string bytes = tableFileBytes(rows);
    replaceFile(saveTarget(path), bytes);
}

std::string tableFileFailureMessage(const Failure& failure, const std::string& path, TableFileStep step) {
    return "Error of file \"" + path + "\": " + failure.description() +
           (step == TableFileStep::Load ? "\r\nProgram terminated." : "\r\nThe table was not changed.");
}

}  // namespace korvane
