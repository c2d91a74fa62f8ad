#include "tests/ui/main/main_window_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace korvane::testing {

ScopedWorkingFolder::ScopedWorkingFolder(const std::string& folder)
    : previous_(std::filesystem::current_path().string()) {
    std::filesystem::current_path(folder);
}

ScopedWorkingFolder::~ScopedWorkingFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

MainWindowTest::MainWindowTest() = default;

MainWindowTest::~MainWindowTest() {
    if (window_) {
        window_->close();
    }
}

void MainWindowTest::installLetters() const {
    std::ifstream in(KORVANE_DEFAULT_LETTERS, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read the default Letters.txt");
    }
    programFolder_.write("Letters.txt",
                         {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

frmMain& MainWindowTest::makeWindow(DriveList::DriveSource drives) {
    window_ = std::make_unique<frmMain>(dialogs_, nullptr, std::move(drives));
    return *window_;
}

frmMain& MainWindowTest::startWindow(DriveList::DriveSource drives) {
    installLetters();
    frmMain& w = makeWindow(std::move(drives));
    EXPECT_TRUE(w.load());
    return w;
}

QStringList MainWindowTest::rusRows() const {
    QStringList rows;
    for (int i = 0; i < window_->ListRus().count(); ++i) {
        rows << window_->ListRus().text(i);
    }
    return rows;
}

QStringList MainWindowTest::transRows() const {
    QStringList rows;
    for (int i = 0; i < window_->ListTrans().count(); ++i) {
        rows << window_->ListTrans().text(i);
    }
    return rows;
}

}  // namespace korvane::testing
