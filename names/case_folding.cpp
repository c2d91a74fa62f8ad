#include "names/case_folding.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "core/text.h"
#include "core/utf8.h"

namespace korvane {
namespace {

bool isAsciiLetter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

// `text` with the case of its ASCII letters (or of its other letters) turned round; empty
// when it has no such letter. A letter whose other case is of the other kind ("İ" and "i", "ſ"
// and "S", the Kelvin sign and "k") is left as it is: a file system that folds the letters of
// one kind need not take it for that pair, so its look-up would tell nothing of either kind.
std::u32string turnedRound(std::u32string_view text, bool ascii) {
    std::u32string turned(text);
    bool changed = false;
    for (char32_t& c : turned) {
        if (isAsciiLetter(c) != ascii) {
            continue;
        }
        const char32_t lower = toLower(c);
        const char32_t other = lower != c ? lower : toUpper(c);
        if ((other < 0x80) != (c < 0x80)) {
            continue;
        }
        changed = changed || other != c;
        c = other;
    }
    return changed ? turned : std::u32string();
}

// Whether the listing holds a name. The first question scans it; once a name is found there,
// more may be (a folder of names in both cases), so the names are hashed once rather than
// scanned for each, which would make the probe quadratic in such a folder.
class ListedNames {
public:
    explicit ListedNames(const std::vector<const NameList*>& entries) : entries_(entries) {}

    bool contains(std::string_view raw) {
        if (!hashed_.empty()) {
            return hashed_.contains(raw);
        }
        for (const NameList* list : entries_) {
            for (const NameView name : *list) {
                if (name.raw == raw) {
                    hash();
                    return true;
                }
            }
        }
        return false;
    }

private:
    void hash() {
        for (const NameList* list : entries_) {
            for (const NameView name : *list) {
                hashed_.insert(name.raw);
            }
        }
    }

    const std::vector<const NameList*>& entries_;
    std::unordered_set<std::string_view> hashed_;
};

// Whether the folder takes another case of an entry's letters (ASCII or not) for the
// entry's own name; nothing when no entry can tell. Tries a few entries at most: the
// answer is the file system's, the same for every entry.
std::optional<bool> foldsByLookUp(int folderFd, const std::vector<const NameList*>& entries, bool ascii) {
    constexpr int kMostTries = 4;
    int tries = 0;
    ListedNames listed(entries);
    for (const NameList* list : entries) {
        for (const NameView name : *list) {
            if (!isValidUtf8(name.raw)) {
                continue;  // its other case would not be the same bytes turned round
            }
            const std::u32string turned = turnedRound(name.text, ascii);
            if (turned.empty()) {
                continue;
            }
            const std::string other = toUtf8(turned);
            if (listed.contains(other)) {
                continue;  // both cases are entries of their own: they prove nothing
            }
            struct stat info {};
            if (fstatat(folderFd, other.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
                return true;
            }
            if (errno == ENOENT) {
                return false;
            }
            if (++tries == kMostTries) {
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

// The probe on an open folder; `decided` says whether the attribute or look-ups decided
// both answers (not the kind of file system).
CaseFolding probeOpenFolder(int fd, const std::vector<const NameList*>& entries, bool& decided) {
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (static_cast<unsigned>(flags) & FS_CASEFOLD_FL) != 0) {
        decided = true;
        return {true, true};
    }
    const std::optional<bool> ascii = foldsByLookUp(fd, entries, true);
    const std::optional<bool> other = foldsByLookUp(fd, entries, false);
    decided = ascii.has_value() && other.has_value();
    struct statfs fileSystem {};
    const bool known = fstatfs(fd, &fileSystem) == 0;
    const bool exfat = known && fileSystem.f_type == EXFAT_SUPER_MAGIC;
    const bool fat = known && fileSystem.f_type == MSDOS_SUPER_MAGIC;
    return {ascii.value_or(fat || exfat), other.value_or(exfat)};
}

}  // namespace

CaseFolding probeCaseFolding(const std::string& folder, const std::vector<const NameList*>& entries) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    bool decided = false;
    const CaseFolding folding = probeOpenFolder(fd, entries, decided);
    close(fd);
    return folding;
}

CaseFolding probeCaseFolding(int folderFd, const std::vector<const NameList*>& entries) {
    const int fd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    bool decided = false;
    const CaseFolding folding = probeOpenFolder(fd, entries, decided);
    close(fd);
    return folding;
}

CaseFolding CaseFoldingCache::of(const std::string& folder, const std::vector<const NameList*>& entries) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    struct stat info {};
    const bool identified = fstat(fd, &info) == 0;
    if (identified && known_ && info.st_dev == device_ && info.st_ino == inode_) {
        close(fd);
        return folding_;
    }
    bool decided = false;
    const CaseFolding folding = probeOpenFolder(fd, entries, decided);
    close(fd);
    known_ = identified && decided;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    folding_ = folding;
    return folding;
}

// Proposed names are mostly ASCII: such a name is written in one pass that the compiler
// can vectorise.
void appendFoldedName(std::string& out, std::u32string_view text, CaseFolding folding) {
    char32_t seen = 0;
    for (const char32_t c : text) {
        seen |= c;
    }
    if (seen < 0x80) {
        const std::size_t at = out.size();
        out.resize(at + text.size());
        char* to = out.data() + at;
        const char32_t lower = folding.ascii ? 0x20 : 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char32_t c = text[i];
            to[i] = static_cast<char>(c - U'A' < 26 ? c | lower : c);
        }
        return;
    }
    for (const char32_t c : text) {
        appendUtf8(out, (c < 0x80 ? folding.ascii : folding.other) ? toLower(c) : c);
    }
}

}  // namespace korvane
