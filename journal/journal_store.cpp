#include "journal/journal_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

// QtCore for its SHA-256 alone: the journals' names are that hash of the folder's path, so
// that journals written before keep their names. korvane-cli links QtCore already.
#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "core/errno_texts.h"
#include "core/failure.h"
#include "core/shown_name.h"
#include "journal/folder_lock.h"

namespace korvane {

std::string folderKey(const std::string& folder) {
    if (char* real = ::realpath(folder.c_str(), nullptr)) {
        std::string key(real);
        ::free(real);
        return key;
    }
    std::string key = std::filesystem::absolute(folder).lexically_normal().string();
    while (key.size() > 1 && key.back() == '/') {
        key.pop_back();
    }
    return key;
}

namespace {

// The folders from the one the journals' folder is made in (the state home, or the home) down
// to the journals' folder itself, which is last.
std::vector<std::string> journalFolderChain() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        return {state, std::string(state) + "/korvane"};
    }
    const char* home = std::getenv("HOME");
    std::string base = home != nullptr && home[0] == '/' ? home : "";
    if (base.empty()) {
        if (const passwd* user = ::getpwuid(::getuid())) {
            base = user->pw_dir;
        }
    }
    return {base.empty() ? "/" : base, base + "/.local", base + "/.local/state",
            base + "/.local/state/korvane"};
}

// What makes the folder `path` no place for journals, or nothing; ENOENT when it is absent.
// A link is followed, but only one of the user's own: whoever may change a link chooses the
// folder it leads to.
std::optional<std::string> distrustOf(const std::string& path, int& error) {
    // The path in quotes, made once: GCC 12 warns (-Wrestrict, a false positive) on a short
    // literal put before a string made in place.
    const std::string quoted = std::string(1, '"').append(shownUtf8(path)).append(1, '"');
    error = 0;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        error = errno;
        return error == ENOENT ? std::nullopt
                               : std::optional(quoted + " cannot be looked at: " + errnoDescription(error));
    }
    if (S_ISLNK(status.st_mode)) {
        if (status.st_uid != ::geteuid()) {
            return "the link " + quoted + " belongs to another user";
        }
        if (::stat(path.c_str(), &status) != 0) {
            error = errno;
            return error == ENOENT ? std::nullopt
                                   : std::optional(quoted + " cannot be looked at: " + errnoDescription(error));
        }
    }
    if (!S_ISDIR(status.st_mode)) {
        return quoted + " is not a folder";
    }
    if (status.st_uid != ::geteuid()) {
        return "the folder " + quoted + " belongs to another user";
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return "others can write to the folder " + quoted;
    }
    return std::nullopt;
}

// While a run goes through many folders (JournalFolderPass), the journals' folder is made and
// checked once, and read once for the temporaries that killed runs left, not once a folder.
struct FolderPass {
    int depth = 0;
    std::string made;    // the journals' folder, made and trusted in this pass
    std::string listed;  // the journals' folder whose temporaries were read in this pass
    std::vector<std::string> temporaries;
};
std::mutex passMutex;
FolderPass folderPass;

}  // namespace

JournalFolderPass::JournalFolderPass() {
    const std::lock_guard lock(passMutex);
    ++folderPass.depth;
}

JournalFolderPass::~JournalFolderPass() {
    const std::lock_guard lock(passMutex);
    if (--folderPass.depth == 0) {
        folderPass = FolderPass();
    }
}

std::optional<std::string> journalFolderDistrust() {
    for (const std::string& path : journalFolderChain()) {
        int error = 0;
        if (std::optional<std::string> why = distrustOf(path, error)) {
            return why;
        }
        if (error == ENOENT) {
            return std::nullopt;  // nor is anything below it
        }
    }
    return std::nullopt;
}

void makeJournalFolder() {
    const std::vector<std::string> chain = journalFolderChain();
    {
        const std::lock_guard lock(passMutex);
        if (folderPass.depth > 0 && folderPass.made == chain.back()) {
            return;
        }
    }
    // Above the state home (or the home), only what is missing is made.
    std::string made;
    for (const auto& part : std::filesystem::path(chain.front())) {
        made = (std::filesystem::path(made) / part).string();
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            throw journalWriteFailure(errno);
        }
    }
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const std::string& path = chain[i];
        int error = 0;
        std::optional<std::string> why = distrustOf(path, error);
        if (error == ENOENT) {
            if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
                throw journalWriteFailure(errno);
            }
            why = distrustOf(path, error);  // made by another meanwhile, or made as asked
        }
        // The journals' folder of the user's own is kept private: one that the user opened to
        // others is closed again. A folder of another user's is never taken over.
        struct stat status {};
        if (why && i + 1 == chain.size() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
            status.st_uid == ::geteuid()) {
            if (::chmod(path.c_str(), 0700) != 0) {
                throw journalWriteFailure(errno);
            }
            why = distrustOf(path, error);
        }
        if (why) {
            throw journalWriteFailure(error != 0 ? error : EPERM, *why);
        }
    }
    const std::lock_guard lock(passMutex);
    if (folderPass.depth > 0) {
        folderPass.made = chain.back();
    }
}

bool isJournalTemporary(std::string_view name) {
    constexpr std::string_view kJournal = ".journal.";
    const std::size_t dot = name.rfind(kJournal);
    if (dot == std::string_view::npos || name.size() != dot + kJournal.size() + 6) {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot + kJournal.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// A run killed between making its journal's temporary and putting it in place leaves the
// temporary behind. A run holds its folder's lock (folder_lock.h) for as long as its temporary
// lives, so a temporary whose lock no one holds is abandoned; one without a lock file (from a
// version that kept none) lives for a moment only, and is abandoned once unchanged for a minute.
// Done once per journal folder and process, so that a tree of many folders reads it once.
void removeAbandonedTemporaries(const std::string& folder) {
    static std::mutex mutex;
    static std::vector<std::string> swept;
    {
        const std::lock_guard lock(mutex);
        if (std::find(swept.begin(), swept.end(), folder) != swept.end()) {
            return;
        }
        swept.push_back(folder);
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    const int fd = ::dirfd(dir);
    const auto now = std::chrono::system_clock::now();
    while (const dirent* entry = ::readdir(dir)) {
        struct stat status {};
        if (!isJournalTemporary(entry->d_name) ||
            ::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != ::getuid()) {
            continue;
        }
        const std::string name = entry->d_name;
        const std::string journal = folder + "/" + name.substr(0, name.size() - 7);
        struct stat lockStatus {};
        const bool locked = ::lstat(lockPathFor(journal).c_str(), &lockStatus) == 0;
        const auto modified = std::chrono::system_clock::from_time_t(status.st_mtim.tv_sec);
        if (locked ? !isFolderLockHeld(journal) : now - modified > std::chrono::minutes(1)) {
            ::unlinkat(fd, entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

void removeOwnTemporaries(const std::string& journal) {
    const std::size_t slash = journal.rfind('/');
    const std::string folder = journal.substr(0, slash);
    const std::string prefix = journal.substr(slash + 1) + ".";
    const auto own = [&](std::string_view name) {
        return isJournalTemporary(name) && name.size() == prefix.size() + 6 && name.starts_with(prefix);
    };
    std::vector<std::string> names;
    bool listed = false;
    {
        const std::lock_guard lock(passMutex);
        listed = folderPass.depth > 0 && folderPass.listed == folder;
        if (listed) {
            // Read at the pass's first folder: a temporary is made only under its folder's lock,
            // and this pass's own are gone by now, so one left since then by a run killed
            // meanwhile is all that can be missed, and the next run removes it.
            std::erase_if(folderPass.temporaries, [&](const std::string& name) {
                if (own(name)) {
                    names.push_back(name);
                    return true;
                }
                return false;
            });
        }
    }
    DIR* dir = nullptr;
    if (!listed) {
        dir = ::opendir(folder.c_str());
        if (dir == nullptr) {
            return;
        }
        std::vector<std::string> temporaries;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (own(name)) {
                names.emplace_back(name);
            } else if (isJournalTemporary(name)) {
                temporaries.emplace_back(name);
            }
        }
        const std::lock_guard lock(passMutex);
        if (folderPass.depth > 0 && folderPass.listed != folder) {
            folderPass.listed = folder;
            folderPass.temporaries = std::move(temporaries);
        }
    }
    if (names.empty()) {
        if (dir != nullptr) {
            ::closedir(dir);
        }
        return;
    }
    const int fd = dir != nullptr ? ::dirfd(dir) : ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const std::string& name : names) {
        struct stat status {};
        if (fd >= 0 && ::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)) {
            ::unlinkat(fd, name.c_str(), 0);
        }
    }
    if (dir != nullptr) {
        ::closedir(dir);
    } else if (fd >= 0) {
        ::close(fd);
    }
}

void syncFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string keptPathFor(const std::string& journal) {
    constexpr std::string_view kJournal = ".journal";
    return journal.substr(0, journal.size() - kJournal.size()) + ".kept";
}

bool isFile(const std::string& path, const FileIdentity& file) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && static_cast<std::uint64_t>(status.st_dev) == file.device &&
           static_cast<std::uint64_t>(status.st_ino) == file.inode;
}

// Removes `path` if it is still `file`: a later run may have put its own there.
void removeIfStill(const std::string& path, const FileIdentity& file) {
    if (isFile(path, file)) {
        ::unlink(path.c_str());
    }
}

std::string journalFolder() {
    return journalFolderChain().back();
}

JournalPlace journalPlaceOf(const std::string& folder) {
    JournalPlace place{folderKey(folder), {}};
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(place.key), QCryptographicHash::Sha256).toHex();
    place.path = journalFolder() + "/" + digest.left(32).toStdString() + ".journal";
    return place;
}

std::string journalPathFor(const std::string& folder) {
    return journalPlaceOf(folder).path;
}

}  // namespace korvane
