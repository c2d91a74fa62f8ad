#pragma once
// The file list: the names of every file of one folder (hidden files included, no
// sub-folders), each with its raw bytes and its display text. It shows nothing.

#include <QObject>
#include <string>

#include "names/folder_listing.h"

namespace korvane {

class FileList : public QObject {
    Q_OBJECT
public:
    explicit FileList(QObject* parent = nullptr);

    const std::string& path() const { return path_; }
    // Lists `folder`. Throws Failure when it cannot be read; the list then keeps its folder
    // and names.
    void setPath(const std::string& folder);
    // Takes `names`, the files of `folder` as listFiles gives them, read by the caller in a
    // pass of its own (the folder list reads files and sub-folders together).
    void setPath(const std::string& folder, NameList names, FolderIdentity identity = {});
    // Reads the folder's files again. Throws Failure as setPath does.
    void refresh();

    // The number of names. A folder may hold more names than the candidate lists have
    // rows, so this is not limited to 32767.
    int count() const { return static_cast<int>(names_.size()); }
    // The name at `index`, from 0: its bytes valid until the list is set or refreshed, its
    // text until then or the next call (the list decodes most texts as they are read).
    // Throws an index-out-of-range failure outside the list.
    NameView name(int index) const;
    // Every name, valid until the list is set or refreshed.
    const NameList& names() const { return names_; }
    // Which folder the names were read from (unknown when the caller did not say): a run on
    // them works in that folder only.
    const FolderIdentity& identity() const { return identity_; }

private:
    std::string path_;
    NameList names_{NameTexts::onDemand};
    FolderIdentity identity_;
    mutable std::u32string scratch_;  // the text of the last name() not kept by the list
};

}  // namespace korvane
