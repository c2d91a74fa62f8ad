#pragma once
// The folder list: the folders from the root down to the current one, each one step
// further in, then the current folder's sub-folders. Opening any of them (double-click,
// or Enter on the selected one) makes it the current folder.

#include <QTreeWidget>
#include <functional>
#include <string>

#include "names/folder_listing.h"

namespace korvane {

class FolderList : public QTreeWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);

    // The full path of the folder shown, with no trailing separator except for "/".
    const std::string& path() const { return path_; }
    // Shows `path`; a drive's text (a mount point) shows that drive's current folder.
    // Every set raises Change before it returns, also to the folder already shown.
    // Throws Failure when the folder cannot be reached or read; the list then keeps its folder
    // and raises nothing.
    // With DriveText::itself a drive's text is shown as that folder itself (the drive's root).
    enum class DriveText { currentFolder, itself };
    void setPath(const std::string& path, DriveText driveText = DriveText::currentFolder);
    // Reads the current folder's sub-folders again; raises nothing. Throws Failure.
    void refresh();

    // How the list reads a folder's sub-folders (listSubfolders unless set): the owner may
    // read the whole folder in one pass and give the files to whoever shows them. Throws
    // Failure when the folder cannot be read.
    using Reader = std::function<NameList(const std::string& folder)>;
    void setReader(Reader reader) { reader_ = std::move(reader); }

signals:
    // The path was set, or the user opened a folder.
    void Change();
    // The user tried to open a folder that cannot be read; the list kept its folder.
    void OpenFailed(int number, const QString& description);

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    // Reads and shows `folder`.
    void showFolder(const std::string& folder);
    void openItem(QTreeWidgetItem* item);
    // Makes the column as wide as its widest name.
    void fitColumn();

    std::string path_;
    Reader reader_;
};

}  // namespace korvane
