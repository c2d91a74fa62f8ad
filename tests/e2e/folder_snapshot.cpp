#include "tests/e2e/folder_snapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "core/text.h"

namespace korvane::testing {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path) {
    throw std::runtime_error(what + " " + printableName(path) + ": " + std::strerror(errno));
}

std::string readFileAt(int folderFd, const char* name, const std::string& path) {
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fail("cannot open", path);
    }
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ::close(fd);
            fail("cannot read", path);
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

std::string linkTargetAt(int folderFd, const char* name, const std::string& path) {
    std::string target(4096, '\0');
    const ssize_t n = ::readlinkat(folderFd, name, target.data(), target.size());
    if (n < 0) {
        fail("cannot read the link", path);
    }
    target.resize(static_cast<std::size_t>(n));
    return target;
}

void walk(const std::string& folder, const std::string& prefix, std::map<std::string, SnapshotEntry>& out) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) {
        fail("cannot list", folder);
    }
    const int fd = ::dirfd(dir.get());
    while (const dirent* d = ::readdir(dir.get())) {
        const std::string name = d->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string relative = prefix + name;
        struct stat st {};
        if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            fail("cannot stat", relative);
        }
        SnapshotEntry entry;
        entry.permissions = st.st_mode & 07777;
        if (S_ISREG(st.st_mode)) {
            entry.type = SnapshotEntry::Type::File;
            entry.bytes = readFileAt(fd, d->d_name, relative);
            entry.modified = st.st_mtim;
        } else if (S_ISLNK(st.st_mode)) {
            entry.type = SnapshotEntry::Type::Link;
            entry.bytes = linkTargetAt(fd, d->d_name, relative);
            entry.permissions = 0;  // a link's own bits mean nothing on Linux
        } else if (S_ISDIR(st.st_mode)) {
            entry.type = SnapshotEntry::Type::Folder;
        } else if (S_ISFIFO(st.st_mode)) {
            entry.type = SnapshotEntry::Type::Pipe;
        }
        out[relative] = entry;
        if (S_ISDIR(st.st_mode)) {
            walk(folder + "/" += name, relative + "/", out);
        }
    }
}

const char* typeName(SnapshotEntry::Type type) {
    switch (type) {
        case SnapshotEntry::Type::File:
            return "file";
        case SnapshotEntry::Type::Link:
            return "link";
        case SnapshotEntry::Type::Folder:
            return "folder";
        case SnapshotEntry::Type::Pipe:
            return "pipe";
        case SnapshotEntry::Type::Other:
            break;
    }
    return "other";
}

std::string describe(const SnapshotEntry& e) {
    std::ostringstream out;
    out << typeName(e.type) << " mode " << std::oct << e.permissions << std::dec;
    if (e.type == SnapshotEntry::Type::File) {
        out << ", " << e.bytes.size() << " bytes \"" << printableName(e.bytes.substr(0, 40))
            << (e.bytes.size() > 40 ? "...\"" : "\"") << ", modified " << e.modified.tv_sec << "."
            << e.modified.tv_nsec;
    } else if (e.type == SnapshotEntry::Type::Link) {
        out << " to \"" << printableName(e.bytes) << "\"";
    }
    return out.str();
}

}  // namespace

bool operator==(const SnapshotEntry& a, const SnapshotEntry& b) {
    return a.type == b.type && a.bytes == b.bytes && a.permissions == b.permissions &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

FolderSnapshot FolderSnapshot::of(const std::string& root) {
    FolderSnapshot snapshot;
    walk(root, "", snapshot.entries_);
    return snapshot;
}

FolderSnapshot& FolderSnapshot::renamed(const std::string& from, const std::string& to) {
    const auto found = entries_.find(from);
    if (found == entries_.end()) {
        throw std::logic_error("no entry " + printableName(from) + " to rename");
    }
    SnapshotEntry entry = found->second;
    entries_.erase(found);
    entries_[to] = entry;
    return *this;
}

FolderSnapshot& FolderSnapshot::removed(const std::string& path) {
    EXPECT_EQ(entries_.erase(path), 1u) << "no entry " << printableName(path);
    return *this;
}

FolderSnapshot& FolderSnapshot::copied(const std::string& from, const std::string& to) {
    const auto found = entries_.find(from);
    if (found == entries_.end()) {
        throw std::logic_error("no entry " + printableName(from) + " to copy");
    }
    entries_[to] = found->second;  // a link's copy is a link with its text
    return *this;
}

::testing::AssertionResult sameEntries(const FolderSnapshot& expected, const FolderSnapshot& actual) {
    constexpr int kShown = 20;  // a large folder that went wrong would print every entry
    std::ostringstream out;
    int differences = 0;
    const auto note = [&](const std::string& line) {
        if (++differences <= kShown) {
            out << "\n  " << line;
        }
    };
    for (const auto& [name, entry] : expected.entries()) {
        const auto found = actual.entries().find(name);
        if (found == actual.entries().end()) {
            note("missing: \"" + printableName(name) + "\" (" + describe(entry) + ")");
        } else if (!(found->second == entry)) {
            note("changed: \"" + printableName(name) + "\" expected " + describe(entry) + ", found " +
                 describe(found->second));
        }
    }
    for (const auto& [name, entry] : actual.entries()) {
        if (expected.entries().count(name) == 0) {
            note("unexpected: \"" + printableName(name) + "\" (" + describe(entry) + ")");
        }
    }
    if (differences == 0) {
        return ::testing::AssertionSuccess();
    }
    if (differences > kShown) {
        out << "\n  and " << differences - kShown << " more";
    }
    return ::testing::AssertionFailure() << "the folder differs from what was expected:" << out.str();
}

std::string printableName(const std::string& raw) {
    const bool utf8 = isValidUtf8(raw);
    std::string out;
    for (const char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || (!utf8 && b >= 0x80)) {
            static constexpr char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace korvane::testing
