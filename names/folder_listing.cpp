#include "names/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "core/failure.h"
#include "core/text.h"
#include "fs/copy_temporaries.h"
#include "names/name_order.h"

namespace korvane {

namespace {

// Whether the entry is, or leads through links to, a folder. A broken link is not one.
bool isFolderEntry(int folderFd, const dirent& entry) {
    switch (entry.d_type) {
        case DT_DIR:
            return true;
        case DT_LNK:
        case DT_UNKNOWN: {
            struct stat target {};
            return fstatat(folderFd, entry.d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        }
        default:
            return false;
    }
}

struct Wanted {
    bool files;
    bool folders;
    LeftTemporaries left = LeftTemporaries::remove;
    NameTexts texts = NameTexts::kept;
};

using Dir = std::unique_ptr<DIR, int (*)(DIR*)>;

// The open folder `folderFd` read from its start, through a descriptor of its own (the
// caller's keeps its place and stays open).
Dir openDir(int folderFd) {
    const int readable = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable < 0) {
        throw Failure::fromErrno(errno);
    }
    DIR* dir = fdopendir(readable);
    if (dir == nullptr) {
        const int error = errno;
        close(readable);
        throw Failure::fromErrno(error);
    }
    return Dir(dir, closedir);
}

FolderListing readEntries(const Dir& dir, Wanted wanted) {
    const int folderFd = dirfd(dir.get());
    NameList files(wanted.texts);
    NameList subfolders(wanted.texts);
    // A folder's size on disk is about the size of its names: room for them is made once
    // (up to a bound, as the size is only a hint and may be far too large).
    constexpr off_t kMostReserved = off_t{16} << 20;
    struct stat info {};
    FolderIdentity identity;
    if (fstat(folderFd, &info) == 0) {
        identity = {info.st_dev, info.st_ino, true};
        if (info.st_size > 0) {
            files.reserve(static_cast<std::size_t>(std::min(info.st_size, kMostReserved)));
        }
    }
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) {
                throw Failure::fromErrno(errno);
            }
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        const bool isFolder = isFolderEntry(folderFd, *entry);
        if (!isFolder && isCopyTemporaryName(entry->d_name)) {
            // A copy's temporary is never a candidate; one that a killed copy left is removed
            // when the folder's files are read.
            if (wanted.files && wanted.left == LeftTemporaries::remove) {
                removeIfAbandoned(folderFd, entry->d_name);
            }
            continue;
        }
        // Every entry is read, also those not wanted, so that every listing of the folder
        // reads its names together the same way.
        (isFolder ? subfolders : files).add(entry->d_name);
    }
    NameList::readAsOneFolder({&files, &subfolders});
    return {std::move(files), std::move(subfolders), identity};
}

FolderListing readEntries(const std::string& folder, Wanted wanted) {
    const Dir dir(opendir(folder.c_str()), closedir);
    if (!dir) {
        throw Failure::fromErrno(errno);
    }
    return readEntries(dir, wanted);
}

}  // namespace

NameList listFiles(const std::string& folder) {
    NameList files = std::move(readEntries(folder, {true, false}).files);
    files.sortAsFileManager();
    return files;
}

NameList listFiles(const std::string& folder, FolderIdentity& identity, NameTexts texts) {
    FolderListing listing = readEntries(folder, {true, false, LeftTemporaries::remove, texts});
    listing.files.sortAsFileManager();
    identity = listing.folder;
    return std::move(listing.files);
}

NameList listSubfolders(const std::string& folder) {
    NameList subfolders = std::move(readEntries(folder, {false, true}).subfolders);
    subfolders.sortAsFileManager();
    return subfolders;
}

FolderListing listFolder(const std::string& folder, LeftTemporaries left, NameTexts texts) {
    FolderListing listing = readEntries(folder, {true, true, left, texts});
    const std::string collation = userCollation();
    listing.files.sortAsFileManager(collation);
    listing.subfolders.sortAsFileManager(collation);
    return listing;
}

FolderListing listFolder(const std::string& folder, const std::string& collation, NameTexts texts) {
    FolderListing listing = readEntries(folder, {true, true, LeftTemporaries::remove, texts});
    listing.files.sortAsFileManager(collation);
    listing.subfolders.sortAsFileManager(collation);
    return listing;
}

NameList listSubfolders(int folderFd) {
    NameList subfolders = std::move(readEntries(openDir(folderFd), {false, true}).subfolders);
    subfolders.sortAsFileManager();
    return subfolders;
}

FolderListing listFolder(int folderFd, LeftTemporaries left) {
    FolderListing listing = readEntries(openDir(folderFd), {true, true, left});
    const std::string collation = userCollation();
    listing.files.sortAsFileManager(collation);
    listing.subfolders.sortAsFileManager(collation);
    return listing;
}

FolderListing listFolder(int folderFd, LeftTemporaries left, NameTexts texts) {
    FolderListing listing = readEntries(openDir(folderFd), {true, true, left, texts});
    const std::string collation = userCollation();
    listing.files.sortAsFileManager(collation);
    listing.subfolders.sortAsFileManager(collation);
    return listing;
}

FolderListing listFolder(int folderFd, const std::string& collation, LeftTemporaries left) {
    FolderListing listing = readEntries(openDir(folderFd), {true, true, left});
    listing.files.sortAsFileManager(collation);
    listing.subfolders.sortAsFileManager(collation);
    return listing;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    if (path.back() != '/') {
        path.push_back('/');
    }
    return path + name;
}

}  // namespace korvane
