// The least a program can do to give a folder's files their Latin names: read the names with
// readdir, transliterate each with ToTransUtf8, rename it with renameat2 (never replacing).
// No sorting, no output, no checks beyond the calls' own. korvane-cli is measured against it.
//
// With -j STATE it is also the least a journaled run can do, for korvane-cli with its journal:
// one journal file a folder in STATE, holding before the renames a line a file with what an
// undo needs to know the file again (its device, inode, size and modification time, one
// fstatat), written in one write, and an end line after them; every journal and STATE itself
// synced once, together, at the end (from several threads, so that the file system commits
// them as one). It keeps no lock, reads no earlier journal and checks nothing.
//
// floor_rename TABLE [-r] [-j STATE] FOLDER...   (-r: descend into sub-folders, by d_type alone)

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/letter_table.h"
#include "core/transliteration.h"

namespace {

std::atomic<int> failures{0};  // the syncing threads count too
int state = -1;                  // -j: the journals' folder
std::vector<int> journals;       // -j: every journal written, synced at the end

void treat(int parent, const char* name, bool recursive, const korvane::LetterTable& letters) {
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (dir == nullptr) {
        std::perror(name);
        ++failures;
        return;
    }
    std::vector<std::string> files;
    std::vector<std::string> folders;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_type == DT_DIR) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                folders.emplace_back(entry->d_name);
            }
        } else {
            files.emplace_back(entry->d_name);
        }
    }
    std::vector<std::pair<const std::string*, std::string>> steps;  // -j: renamed after the journal
    std::string records;
    for (const std::string& file : files) {
        std::string latin = korvane::ToTransUtf8(file, letters);
        if (latin == file) {
            continue;
        }
        if (state < 0) {
            if (renameat2(fd, file.c_str(), fd, latin.c_str(), RENAME_NOREPLACE) != 0) {
                ++failures;
            }
            continue;
        }
        {
            struct stat status {};
            if (fstatat(fd, file.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
                ++failures;
                continue;
            }
            records += "B " + std::to_string(steps.size()) + " " + file + " " + latin + " " +
                       std::to_string(status.st_dev) + " " + std::to_string(status.st_ino) + " " +
                       std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_sec) + "\n";
        }
        steps.emplace_back(&file, std::move(latin));
    }
    if (state >= 0 && !steps.empty()) {
        const std::string journal = std::to_string(journals.size());
        const int out = openat(state, journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0 || write(out, records.data(), records.size()) != static_cast<ssize_t>(records.size())) {
            ++failures;
        }
        journals.push_back(out);
    }
    for (const auto& [file, latin] : steps) {
        if (renameat2(fd, file->c_str(), fd, latin.c_str(), RENAME_NOREPLACE) != 0) {
            ++failures;
        }
    }
    if (state >= 0 && !steps.empty() && write(journals.back(), "E\n", 2) != 2) {
        ++failures;
    }
    if (recursive) {
        for (const std::string& folder : folders) {
            treat(fd, folder.c_str(), recursive, letters);
        }
    }
    closedir(dir);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: floor_rename TABLE [-r] FOLDER...\n");
        return 2;
    }
    korvane::LetterTable letters;
    korvane::LoadLetters(letters, argv[1]);
    bool recursive = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-r") == 0) {
            recursive = true;
        } else if (std::strcmp(argv[i], "-j") == 0 && i + 1 < argc) {
            mkdir(argv[++i], 0700);
            state = open(argv[i], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (state < 0) {
                std::perror(argv[i]);
                return 2;
            }
        } else {
            treat(AT_FDCWD, argv[i], recursive, letters);
        }
    }
    if (state >= 0) {
        constexpr std::size_t kThreads = 8;
        std::vector<std::thread> syncers;
        for (std::size_t t = 0; t < kThreads && t < journals.size(); ++t) {
            syncers.emplace_back([t] {
                for (std::size_t j = t; j < journals.size(); j += kThreads) {
                    if (fdatasync(journals[j]) != 0) {
                        ++failures;
                    }
                }
            });
        }
        for (std::thread& syncer : syncers) {
            syncer.join();
        }
        fsync(state);
    }
    return failures == 0 ? 0 : 1;
}
