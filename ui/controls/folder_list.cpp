#include "ui/controls/folder_list.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <filesystem>

#include "core/failure.h"
#include "core/text.h"
#include "fs/drives.h"
#include "names/folder_listing.h"
#include "ui/controls/qt_text.h"

namespace korvane {
namespace {

constexpr int kPathRole = Qt::UserRole;

// Copies by length with no character conversion, so a name in any encoding comes back unchanged
// through fromBytes.
QByteArray bytes(const std::string& s) {
    return {s.data(), static_cast<qsizetype>(s.size())};
}

std::string fromBytes(const QByteArray& b) {
    return {b.constData(), static_cast<std::size_t>(b.size())};
}

// An absolute path without "." or ".." steps and without a trailing separator (but "/").
std::string normalFolder(const std::string& path) {
    std::filesystem::path p(path);
    if (p.is_relative()) {
        p = std::filesystem::absolute(p);
    }
    // Works on the text alone and follows no symbolic links: "/a/link/.." becomes "/a/", then "/a"
    // below.
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') {
        s.pop_back();
    }
    return s;
}

bool isDriveText(const std::string& path) {
    // A failure counts as "not a drive", which leaves it to showFolder to report an unreachable
    // folder.
    try {
        return driveOf(path) == path;
    } catch (const Failure&) {
        return false;
    }
}

QString display(const std::string& raw) {
    return shownText(decodeFileName(raw));
}

}  // namespace

FolderList::FolderList(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setIndentation(style()->pixelMetric(QStyle::PM_SmallIconSize) / 2 + 4);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    header()->setStretchLastSection(false);
    // The column is as wide as its widest name, measured once each time the list is filled
    // (fitColumn): left to the header, every name would be measured again at each step
    // that lays the list out.
    header()->setSectionResizeMode(0, QHeaderView::Fixed);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { openItem(item); });
}

void FolderList::setPath(const std::string& path, DriveText driveText) {
    std::string folder = normalFolder(path);
    if (driveText == DriveText::currentFolder && isDriveText(folder)) {
        folder = normalFolder(currentFolderOf(folder));
    }
    showFolder(folder);
    emit Change();
}

void FolderList::refresh() {
    if (!path_.empty()) {
        showFolder(path_);
    }
}

void FolderList::showFolder(const std::string& folder) {
    checkFolderReachable(folder);
    const NameList subfolders = reader_ ? reader_(folder) : listSubfolders(folder);

    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    setUpdatesEnabled(false);
    clear();

    // The chain of folders from the root to `folder`, each the child of the one before.
    auto* root = new QTreeWidgetItem(this, QStringList{QStringLiteral("/")});
    root->setData(0, kPathRole, bytes("/"));
    root->setIcon(0, open);
    QTreeWidgetItem* current = root;
    std::size_t start = 1;
    while (start < folder.size()) {
        std::size_t end = folder.find('/', start);
        if (end == std::string::npos) {
            end = folder.size();
        }
        auto* item = new QTreeWidgetItem(current, QStringList{display(folder.substr(start, end - start))});
        item->setData(0, kPathRole, bytes(folder.substr(0, end)));
        item->setIcon(0, open);
        current = item;
        start = end + 1;
    }
    for (const NameView sub : subfolders) {
        auto* item = new QTreeWidgetItem(current, QStringList{shownText(sub.text)});
        item->setData(0, kPathRole, bytes(joinPath(folder, std::string(sub.raw))));
        item->setIcon(0, closed);
    }
    expandAll();
    fitColumn();
    setCurrentItem(current);
    setUpdatesEnabled(true);
    scrollToItem(current);
    path_ = folder;
}

void FolderList::fitColumn() {
    ensurePolished();  // measured in the font and style the list is shown in
    resizeColumnToContents(0);
}

void FolderList::changeEvent(QEvent* event) {
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        fitColumn();
    }
}

void FolderList::openItem(QTreeWidgetItem* item) {
    if (item == nullptr) {
        return;
    }
    const std::string target = fromBytes(item->data(0, kPathRole).toByteArray());
    try {
        showFolder(target);
    } catch (const Failure& failure) {
        emit OpenFailed(failure.number(), QString::fromStdString(failure.description()));
        return;
    }
    emit Change();
}

void FolderList::drawBranches(QPainter*, const QRect&, const QModelIndex&) const {
    // A folder list, not a tree: every folder stays open, so no expand arrows are drawn.
}

void FolderList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openItem(currentItem());
        // Accepted so that Enter does not travel on to a dialog's default button.
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

}  // namespace korvane
