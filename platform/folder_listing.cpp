#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/failure.h"
#include "core/text.h"
#include "platform/name_order.h"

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
};

// Names gathered end to end in two buffers while the folder is read, so that the
// ListedNames can be made once, in sorted order: the lists that are built from them then
// read memory in order instead of jumping across the heap.
class NameBuffer {
public:
    void add(std::string_view raw) {
        const std::size_t text = chars_.size();
        appendDecodedFileName(chars_, raw);
        spans_.push_back({bytes_.size(), raw.size(), text, chars_.size() - text});
        bytes_.append(raw);
    }

    std::vector<ListedName> sorted() const {
        std::vector<NameView> views;
        views.reserve(spans_.size());
        for (const Span& span : spans_) {
            views.push_back({std::string_view(bytes_).substr(span.raw, span.rawLength),
                             std::u32string_view(chars_).substr(span.text, span.textLength)});
        }
        const std::vector<std::size_t> order = orderAsFileManager(views);
        std::vector<ListedName> names;
        names.reserve(views.size());
        // The names are read in sorted order, which jumps across the buffers: the memory of
        // a name a few places ahead is asked for early, so that copying does not wait on it.
        constexpr std::size_t kAhead = 8;
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i + kAhead < order.size()) {
                const NameView& ahead = views[order[i + kAhead]];
                __builtin_prefetch(ahead.raw.data());
                if (!ahead.text.empty()) {
                    __builtin_prefetch(ahead.text.data());
                    __builtin_prefetch(&ahead.text.back());
                }
            }
            const NameView& name = views[order[i]];
            names.push_back({std::string(name.raw), std::u32string(name.text)});
        }
        return names;
    }

private:
    struct Span {
        std::size_t raw;
        std::size_t rawLength;
        std::size_t text;
        std::size_t textLength;
    };
    std::string bytes_;
    std::u32string chars_;
    std::vector<Span> spans_;
};

FolderListing listEntries(const std::string& folder, Wanted wanted) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) {
        throw Failure::fromErrno(errno);
    }
    const int folderFd = dirfd(dir.get());
    NameBuffer files;
    NameBuffer subfolders;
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
        if (isFolder ? wanted.folders : wanted.files) {
            (isFolder ? subfolders : files).add(entry->d_name);
        }
    }
    return {files.sorted(), subfolders.sorted()};
}

}  // namespace

std::vector<ListedName> listFiles(const std::string& folder) {
    return listEntries(folder, {true, false}).files;
}

std::vector<ListedName> listSubfolders(const std::string& folder) {
    return listEntries(folder, {false, true}).subfolders;
}

FolderListing listFolder(const std::string& folder) {
    return listEntries(folder, {true, true});
}

bool rawIsUtf8Text(const ListedName& name) {
    std::size_t at = 0;
    const std::string& raw = name.raw;
    const auto next = [&](unsigned byte) {
        return at < raw.size() && static_cast<unsigned char>(raw[at++]) == byte;
    };
    for (const char32_t c : name.text) {
        bool same = false;
        if (c < 0x80) {
            same = next(c);
        } else if (c < 0x800) {
            same = next(0xC0 | (c >> 6)) && next(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            same = (c < 0xD800 || c > 0xDFFF) && next(0xE0 | (c >> 12)) && next(0x80 | ((c >> 6) & 0x3F)) &&
                   next(0x80 | (c & 0x3F));
        } else if (c <= 0x10FFFF) {
            same = next(0xF0 | (c >> 18)) && next(0x80 | ((c >> 12) & 0x3F)) &&
                   next(0x80 | ((c >> 6) & 0x3F)) && next(0x80 | (c & 0x3F));
        }
        if (!same) {
            return false;
        }
    }
    return at == raw.size();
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
