/*
 * Holds one folder's file names together with the folder's path and identity, and replaces all
 * three together when the names are read here or handed in.
 */
#include "ui/controls/file_list.h"

#include "core/failure.h"

namespace korvane {

FileList::FileList(QObject* parent) : QObject(parent) {}

void FileList::setPath(const std::string& folder) {
    // Read into locals first: if listFiles throws, the path, names and identity all still describe
    // the old folder.
    FolderIdentity identity;
    NameList names = listFiles(folder, identity, NameTexts::onDemand);
    path_ = folder;
    names_ = std::move(names);
    identity_ = identity;
}

void FileList::setPath(const std::string& folder, NameList names, FolderIdentity identity) {
    path_ = folder;
    names_ = std::move(names);
    identity_ = identity;
}

void FileList::refresh() {
    if (!path_.empty()) {
        FolderIdentity identity;
        names_ = listFiles(path_, identity, NameTexts::onDemand);
        identity_ = identity;
    }
}

NameView FileList::name(int index) const {
    if (index < 0 || index >= count()) {
        throw indexOutOfRangeFailure();
    }
    return names_.at(static_cast<std::size_t>(index), scratch_);
}

}  // namespace korvane
