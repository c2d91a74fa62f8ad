#pragma once
// The main window over a real tree of Cyrillic names, with "Sub-folders" checked.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <string>

#include "tests/ui/main/main_window_fixture.h"

namespace korvane::testing {

class SubfoldersTest : public MainWindowTest {
protected:
    // Checks "Sub-folders" (and "Folders too") and waits for the tree to be shown.
    void showTree(frmMain& w, bool folders = false) {
        w.chkFolders().setEnabled(true);
        w.chkFolders().setChecked(folders);
        w.chkSubfolders().setChecked(true);
        waitForTree(w);
    }
    static void waitForTree(frmMain& w) {
        QElapsedTimer waited;
        waited.start();
        while (w.Tree() == nullptr && waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ASSERT_NE(w.Tree(), nullptr) << "the tree was never shown";
    }
    // A three-level tree: "Жук.txt" beside "Zhuk.txt" only in Альбом, two rows proposing
    // one name in Диск 1, and a link to a folder that is not followed.
    void makeTree() {
        folder_.write("Жук.txt", "top beetle");
        folder_.write("plain.txt", "plain");
        folder_.makeFolder("Альбом");
        folder_.write("Альбом/Жук.txt", "album beetle");
        folder_.write("Альбом/Zhuk.txt", "latin beetle");
        folder_.write("Альбом/01 Песня.mp3", "song");
        folder_.makeFolder("Альбом/Диск 1");
        folder_.write("Альбом/Диск 1/Мышь.doc", "mouse");
        folder_.write("Альбом/Диск 1/Мыш.doc", "mouse too");
        folder_.makeFolder("Альбом/Диск 1/Ёлки");
        folder_.write("Альбом/Диск 1/Ёлки/Шар.png", "ball");
        folder_.makeFolder("Books");
        folder_.write("Books/Книга.pdf", "book");
        ASSERT_EQ(symlink((folder_.path() + "/Альбом").c_str(), (folder_.path() + "/Books/Ссылка").c_str()),
                  0);
    }
    // `folders` folders of `files` empty files each, every name Cyrillic.
    void makeWideTree(int folders, int files) {
        for (int f = 0; f < folders; ++f) {
            const std::string sub = "Папка " + std::to_string(100 + f);
            folder_.makeFolder(sub);
            const int dir = open(folder_.file(sub).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(dir, 0);
            for (int i = 0; i < files; ++i) {
                const std::string name = "Файл " + std::to_string(i);
                const int fd = openat(dir, name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                ASSERT_GE(fd, 0);
                close(fd);
            }
            close(dir);
        }
    }
    QString toolTip(frmMain& w, int row) {
        return w.ListTrans()
            .listModel()
            ->data(w.ListTrans().listModel()->index(row), Qt::ToolTipRole)
            .toString();
    }
    bool marked(frmMain& w, int row) {
        return w.ListTrans()
            .listModel()
            ->data(w.ListTrans().listModel()->index(row), Qt::ForegroundRole)
            .isValid();
    }
};

}  // namespace korvane::testing
