#include "ui/controls/file_list.h"

#include "core/failure.h"

namespace korvane {

FileList::FileList(QObject* parent) : QObject(parent) {}

void FileList::setPath(const std::string& folder) {
    std::vector<ListedName> names = listFiles(folder);
    path_ = folder;
    names_ = std::move(names);
}

void FileList::refresh() {
    if (!path_.empty()) {
        names_ = listFiles(path_);
    }
}

const ListedName& FileList::name(int index) const {
    if (index < 0 || index >= count()) {
        throw indexOutOfRangeFailure();
    }
    return names_[static_cast<std::size_t>(index)];
}

}  // namespace korvane
