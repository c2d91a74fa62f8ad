#include "ui/main/open_folder.h"

#include <sys/stat.h>

#include <QMimeData>
#include <QUrl>

#include "core/text.h"
#include "l10n/failure_text.h"
#include "ui/controls/qt_text.h"
#include "ui/main/frm_main.h"

namespace korvane {

std::string folderToOpen(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        return path;
    }
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    const auto slash = folder.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : folder.substr(0, slash);
}

std::optional<std::string> droppedFolder(const QMimeData& data) {
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        // The path's own bytes: a name that is not UTF-8 stays as it is on the disk.
        const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (!bytes.isEmpty()) {
            return folderToOpen(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        }
    }
    return std::nullopt;
}

void tellFolderNotOpened(frmMain& window, const std::string& folder, const Failure& failure) {
    const QString text = frmMain::tr("Cannot open the folder \"%1\": %2")
                             .arg(shownText(decodeFileName(folder)), failureText(failure));
    window.dialogs().message(&window, text, MessageButtons::Ok, MessageIcon::Critical);
}

}  // namespace korvane
