/*
 * Holds a folder's path with the names of its files, read through listFiles or handed in by the
 * caller.
 */
#include "ui/controls/file_list.h"

#include "core/failure.h"

namespace korvane {

FileList::FileList(QObject* parent) : QObject(parent) {}

void FileList::setPath(const std::string& folder) {
    // Listed first: if this throws, the old path and names stay together.
    NameList names = listFiles(folder);
    path_ = folder;
    names_ = std::move(names);
}

void FileList::setPath(const std::string& folder, NameList names) {
    path_ = folder;
    names_ = std::move(names);
}

void FileList::refresh() {
    if (!path_.empty()) {
        names_ = listFiles(path_);
    }
}

NameView FileList::name(int index) const {
    if (index < 0 || index >= count()) {
        throw indexOutOfRangeFailure();
    }
    return names_[static_cast<std::size_t>(index)];
}

}  // namespace korvane
