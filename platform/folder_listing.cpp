#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "core/failure.h"
#include "core/text.h"
#include "platform/name_order.h"

namespace korvane {

namespace {

enum class Wanted { files, folders };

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

std::vector<ListedName> listEntries(const std::string& folder, Wanted wanted) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) {
        throw Failure::fromErrno(errno);
    }
    const int folderFd = dirfd(dir.get());
    std::vector<ListedName> names;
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
        if (isFolderEntry(folderFd, *entry) == (wanted == Wanted::folders)) {
            std::string raw(entry->d_name);
            std::u32string text = decodeFileName(raw);
            names.push_back({std::move(raw), std::move(text)});
        }
    }
    sortAsFileManager(names);
    return names;
}

}  // namespace

std::vector<ListedName> listFiles(const std::string& folder) {
    return listEntries(folder, Wanted::files);
}

std::vector<ListedName> listSubfolders(const std::string& folder) {
    return listEntries(folder, Wanted::folders);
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
