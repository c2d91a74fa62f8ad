/*
 * Walks a folder tree depth first and gathers the rename candidates of each folder that has some.
 * readTree opens the top folder and hands it to a TreeReader, which lists a folder, fills and
 * stores its candidates, then recurses into its sub-folders through the parent's descriptor. A
 * folder that fails goes to the unread list and the walk goes on. After the walk finishRows
 * numbers the rows across the folders, and locate relies on those numbers.
 */
#include "batch/tree_candidates.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "batch/proposal.h"
#include "fs/file_operations.h"
#include "fs/volume_limits.h"
#include "names/case_folding.h"

namespace korvane {
namespace {

// Owns a descriptor, so that each way out of a scope closes it. Copying is barred because two
// owners would close the same number twice.
struct ClosedFd {
    explicit ClosedFd(int owned) : fd(owned) {}
    ~ClosedFd() {
        if (fd >= 0) {
            close(fd);
        }
    }
    ClosedFd(const ClosedFd&) = delete;
    ClosedFd& operator=(const ClosedFd&) = delete;
    int fd;
};

// Lives for one readTree call and holds references only, so what it was given must outlast the
// walk. The row count, the ancestors and the text buffer are shared by all levels of the
// recursion.
class TreeReader {
public:
    TreeReader(const LetterTable& letters, const TreeReadOptions& options, const std::atomic<bool>& cancel,
               const std::function<void(int)>& progress, TreeCandidates& tree)
        : letters_(letters), options_(options), cancel_(cancel), progress_(progress), tree_(tree) {}

    // Reads the open folder `fd` (taken over), known as `path`, `relative` below the top.
    void read(int fd, const std::string& path, const std::string& relative, int depth) {
        // Owned before the cancel check, so that a cancelled read closes it too.
        const ClosedFd folder(fd);
        if (cancel_.load(std::memory_order_relaxed)) {
            return;
        }
        struct stat status {};
        if (fstat(folder.fd, &status) != 0) {
            tree_.addUnread(path, Failure::fromErrno(errno));
            return;
        }
        // A bind mount that leads back up is not walked again.
        if (std::find(ancestors_.begin(), ancestors_.end(), std::pair(status.st_dev, status.st_ino)) !=
            ancestors_.end()) {
            // Only the folders between the top and this one are compared: a folder reached by two
            // separate branches is read twice, and just a loop is refused.
            tree_.addUnread(path, Failure::fromErrno(ELOOP));
            return;
        }
        auto entry = std::make_unique<TreeFolder>();
        try {
            FolderListing listing = listFolder(folder.fd, options_.collation, LeftTemporaries::keep);
            entry->files = std::move(listing.files);
            entry->subfolders = std::move(listing.subfolders);
            entry->identity = listing.folder;
        } catch (const Failure& failure) {
            tree_.addUnread(path, failure);
            return;
        }
        tree_.addRead();
        // Reports at folders 1, 17, 33 and so on; readTree reports the final count.
        if (progress_ && (tree_.foldersRead() % 16 == 1)) {
            progress_(tree_.foldersRead());
        }
        entry->path = path;
        entry->relative = relative;
        entry->depth = depth;
        // Has to come before the sub-folder names are moved out below, since it reads them for
        // candidates and for clashes.
        keep(*entry, folder.fd);

        // The names of the sub-folders are what the walk needs of this folder from here on;
        // a folder without rows is not kept.
        const NameList subfolders =
            entry->candidates.empty() ? std::move(entry->subfolders) : entry->subfolders;
        // Stored before the recursion, which puts a parent ahead of the folders below it.
        if (!entry->candidates.empty()) {
            entry->relativeText = relativeTextOf(*entry);
            tree_.folders().push_back(std::move(entry));
        }
        // Frees the file list of a folder without rows before going deeper; a stored folder has
        // already been moved from here.
        entry.reset();

        // Pushed only after the last early return, so that each push meets the pop below; a cancel
        // breaks out of the loop and still reaches it.
        ancestors_.emplace_back(status.st_dev, status.st_ino);
        for (const NameView subfolder : subfolders) {
            if (cancel_.load(std::memory_order_relaxed)) {
                break;
            }
            const std::string name(subfolder.raw);
            const std::string childPath = joinPath(path, name);
            struct stat child {};
            if (fstatat(folder.fd, name.c_str(), &child, AT_SYMLINK_NOFOLLOW) != 0) {
                tree_.addUnread(childPath, Failure::fromErrno(errno));
                continue;
            }
            if (!S_ISDIR(child.st_mode)) {
                continue;  // a link to a folder is not followed
            }
            int childFd = -1;
            try {
                childFd = openSubfolder(folder.fd, name);
            } catch (const Failure& failure) {
                tree_.addUnread(childPath, failure);
                continue;
            }
            // The child's read takes over childFd, while this folder's descriptor stays open for
            // the next siblings. At the top relative is empty, so a child is "a" and not "/a";
            // below it comes "a/b".
            read(childFd, childPath, relative.empty() ? name : relative + "/" + name, depth + 1);
        }
        ancestors_.pop_back();
    }

private:
    // The folder's candidates, as many as the limit leaves room for; every one counted.
    void keep(TreeFolder& entry, int fd) {
        // The limit covers the whole tree: with a limit of 100 and 95 rows kept, this folder has
        // room for 5. If it has 8 candidate files, 5 become rows, 3 are left out and 8 are
        // counted.
        const int room = std::max(0, options_.limit - kept_);
        const int leftOut = entry.candidates.fill(entry.files, letters_, room);
        // Taken before any folder row is appended, because isFolderRow treats each row from this
        // number on as a folder.
        entry.fileRows = entry.candidates.size();
        long long counted = entry.fileRows + leftOut;
        if (options_.folders) {
            for (const NameView name : entry.subfolders) {
                if (!propose(name.text, letters_, latin_)) {
                    continue;
                }
                ++counted;
                // kept_ does not include this folder yet, so its own rows are added for the
                // comparison.
                if (kept_ + entry.candidates.size() < options_.limit) {
                    entry.candidates.append(name, latin_);
                }
            }
        }
        tree_.addTotal(counted);
        kept_ += entry.candidates.size();
        if (!entry.candidates.empty()) {
            // Files and sub-folders share one set of names, so both lists count for clashes even
            // when folders are not candidates. They lie inside the heap-allocated TreeFolder, and
            // their addresses hold when its pointer is moved into the tree.
            const std::vector<const NameList*> entries = {&entry.files, &entry.subfolders};
            entry.candidates.findClashes(entries, probeCaseFolding(fd, entries), nameLimitOf(fd));
        }
    }

    // Turns the raw path into text one name at a time. For "a/b" the first pass takes "a" and
    // leaves "b"; the second finds no slash, takes "b" and ends the loop.
    static std::u32string relativeTextOf(const TreeFolder& entry) {
        std::u32string text;
        std::string_view rest = entry.relative;
        while (!rest.empty()) {
            const auto slash = rest.find('/');
            NameList one;
            one.add(rest.substr(0, slash));
            if (!text.empty()) {
                text += U'/';
            }
            text.append(one[0].text);
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        }
        return text;
    }

    const LetterTable& letters_;
    const TreeReadOptions& options_;
    const std::atomic<bool>& cancel_;
    const std::function<void(int)>& progress_;
    TreeCandidates& tree_;
    // Device and inode of each folder from the top down to the parent of the one being read.
    std::vector<std::pair<dev_t, ino_t>> ancestors_;
    int kept_ = 0;
    std::u32string latin_;
};

}  // namespace

// Finds the last folder that starts at or before the row. With starts 0, 3, 5, row 4 gives folder
// 1 and its own row 1. Needs finishRows to have run since the folders last changed.
std::pair<TreeFolder*, int> TreeCandidates::locate(int row) const {
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), row);
    const auto folder = static_cast<std::size_t>(after - starts_.begin() - 1);
    return {folders_[folder].get(), row - starts_[folder]};
}

int TreeCandidates::checkedCount() const {
    int checked = 0;
    for (const auto& folder : folders_) {
        checked += folder->candidates.checkedCount();
    }
    return checked;
}

// Folders of 3, 2 and 4 rows get the starts 0, 3 and 5, and 9 rows in all.
void TreeCandidates::finishRows() {
    starts_.clear();
    rows_ = 0;
    for (const auto& folder : folders_) {
        starts_.push_back(rows_);
        rows_ += folder->candidates.size();
    }
}

std::unique_ptr<TreeCandidates> readTree(const std::string& top, const LetterTable& letters,
                                         const TreeReadOptions& options, const std::atomic<bool>& cancel,
                                         const std::function<void(int foldersRead)>& progress) {
    auto tree = std::make_unique<TreeCandidates>();
    // The folder as the user named it, through links; nothing below it is.
    const int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        throw Failure::fromErrno(errno);
    }
    TreeReader(letters, options, cancel, progress, *tree).read(fd, top, "", 0);
    // Checked before the failures, so that a cancelled read gives null and not an error.
    if (cancel.load()) {
        return nullptr;
    }
    // The top is read first, so with no folder read the first failure is its own. Once the top is
    // read, failures further down stay in the unread list.
    if (tree->foldersRead() == 0 && !tree->unread().empty()) {
        throw tree->unread().front().second;
    }
    tree->finishRows();
    if (progress) {
        progress(tree->foldersRead());
    }
    return tree;
}

}  // namespace korvane
