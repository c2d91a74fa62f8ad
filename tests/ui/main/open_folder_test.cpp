// A folder from outside: dropped on the real main window (a synthetic drop, as the window
// system delivers it), as a folder, a file meaning its folder, a name that is not UTF-8 and
// a drive's own root; what is not a local folder is refused.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <memory>

#include "fs/drives.h"
#include "tests/ui/main/main_window_fixture.h"
#include "ui/main/open_folder.h"

namespace korvane::testing {
namespace {

// A URL for the path's own bytes, as a file manager gives it.
QUrl fileUrl(const std::string& path) {
    return QUrl(QStringLiteral("file://") +
                QString::fromLatin1(QByteArray(path.data(), static_cast<qsizetype>(path.size())).toPercentEncoding("/")));
}

std::unique_ptr<QMimeData> urls(const QList<QUrl>& list) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(list);
    return data;
}

// Drags `data` over the window and drops it; whether the window took the drag.
bool drop(frmMain& w, const QMimeData& data) {
    const QPoint at(w.width() / 2, w.height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &dropped);
    return dropped.isAccepted();
}

class DropTest : public MainWindowTest {};

struct DropCase {
    const char* name;
    std::string dropped;  // inside the sample folder
    std::string opened;   // the folder then shown, inside the sample folder
};

class DropCases : public MainWindowTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropCases, opensTheFolderThere_withItsDriveSelected) {
    const DropCase& c = GetParam();
    folder_.write("здесь.txt", "");
    folder_.makeFolder("Фото");
    folder_.write("Фото/Жук.jpg", "");
    folder_.makeFolder("\xCF\xE0\xEF\xEA\xE0");  // "Папка" in Windows-1251 bytes
    folder_.write("\xCF\xE0\xEF\xEA\xE0/Ёж.txt", "");
    frmMain& w = startWindow();
    w.show();
    ASSERT_EQ(transRows(), QStringList{QStringLiteral("zdes.txt")});

    ASSERT_TRUE(drop(w, *urls({fileUrl(folder_.file(c.dropped))})));

    EXPECT_EQ(w.Dir1().path(), folder_.file(c.opened));
    EXPECT_EQ(w.File1().path(), folder_.file(c.opened));
    EXPECT_EQ(w.Drive1().drive(), driveOf(folder_.path()));
    EXPECT_EQ(transRows().size(), 1);
    EXPECT_TRUE(dialogs_.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(, DropCases,
                         ::testing::Values(DropCase{"folder", "Фото", "Фото"},
                                           DropCase{"fileMeansItsFolder", "Фото/Жук.jpg", "Фото"},
                                           DropCase{"nonUtf8Folder", "\xCF\xE0\xEF\xEA\xE0", "\xCF\xE0\xEF\xEA\xE0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A drive's root dropped shows the root itself, not the drive's current folder (the
// working folder, which lies on it).
TEST_F(DropTest, aDrivesRoot_showsTheRoot) {
    frmMain& w = startWindow();
    const std::string drive = driveOf(folder_.path());
    ASSERT_NE(w.Dir1().path(), drive);
    ASSERT_TRUE(drop(w, *urls({fileUrl(drive)})));
    EXPECT_EQ(w.Dir1().path(), drive);
    EXPECT_EQ(w.Drive1().drive(), drive);
}

TEST_F(DropTest, whatIsNoLocalFolder_isRefused_andAFolderThatIsGone_isReported) {
    folder_.write("здесь.txt", "");
    frmMain& w = startWindow();
    EXPECT_FALSE(drop(w, *urls({QUrl(QStringLiteral("https://example.org/Фото"))})));
    auto text = std::make_unique<QMimeData>();
    text->setText(QString::fromStdString(folder_.path()));
    EXPECT_FALSE(drop(w, *text));

    dialogs_.answerMessage(MessageAnswer::Ok);
    EXPECT_TRUE(drop(w, *urls({fileUrl(folder_.file("нет такой"))})));
    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_TRUE(dialogs_.shown()[0].text.startsWith(QStringLiteral("Cannot open the folder \"")))
        << dialogs_.shown()[0].text.toStdString();
    EXPECT_TRUE(dialogs_.shown()[0].text.endsWith(QStringLiteral("нет такой\": No such file or directory")));
    EXPECT_EQ(dialogs_.shown()[0].icon, MessageIcon::Critical);
    EXPECT_EQ(w.Dir1().path(), folder_.path()) << "the window keeps its folder";
    EXPECT_EQ(transRows(), QStringList{QStringLiteral("zdes.txt")});
}

TEST(FolderToOpen, aFileStandsForItsFolder_anythingElseForItself) {
    TempFolder folder;
    folder.write("Жук.txt", "");
    folder.makeFolder("Фото");
    EXPECT_EQ(folderToOpen(folder.file("Жук.txt")), folder.path());
    EXPECT_EQ(folderToOpen(folder.file("Фото")), folder.file("Фото"));
    EXPECT_EQ(folderToOpen(folder.file("нет")), folder.file("нет"));
    EXPECT_EQ(folderToOpen("/"), "/");
}

}  // namespace
}  // namespace korvane::testing
