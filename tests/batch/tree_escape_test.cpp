// Runs cannot be steered out of their tree: while a run goes on, another thread swaps a
// sub-folder of the tree with a link to a folder outside it, again and again
// (renameat2 RENAME_EXCHANGE), and the folder outside, which holds files of the same names,
// must never be touched. Against korvane-cli -r (the real program) and against a run in one
// folder as the window makes it (its names listed first, the folder swapped before Go!).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "batch/folder_run.h"
#include "core/failure.h"
#include "names/folder_listing.h"
#include "tests/app/cli_process.h"
#include "tests/support/temp_folder.h"

namespace korvane::testing {
namespace {

const std::vector<std::string> kNames = {"Жук.txt", "Щука.txt", "Мышь.doc", "Ёлка.png", "Юля.txt"};

// tree/sub, a folder of Russian names, and tree/link, a link to outside/, a folder of the
// same names; a thread that swaps the two entries of tree/ while it runs.
class TreeEscapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_.makeFolder("home");
        root_.makeFolder("tree");
        root_.makeFolder("tree/sub");
        root_.makeFolder("outside");
        fill("tree/sub");
        fill("outside");
        ASSERT_EQ(symlink(root_.file("outside").c_str(), root_.file("tree/link").c_str()), 0);
        tree_ = open(root_.file("tree").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(tree_, 0);
    }
    void TearDown() override {
        stopSwapping();
        close(tree_);
    }

    void fill(const std::string& folder) const {
        for (const std::string& name : kNames) {
            root_.write(folder + "/" + name, name);
        }
    }
    // Every name of outside/ as it was, each with its own bytes.
    bool outsideUntouched() const {
        std::vector<std::string> expected = kNames;
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> now;
        for (const std::string& entry : listedNames(root_.file("outside"))) {
            now.push_back(entry);
        }
        std::sort(now.begin(), now.end());
        if (now != expected) {
            return false;
        }
        for (const std::string& name : kNames) {
            if (root_.read("outside/" + name) != name) {
                return false;
            }
        }
        return true;
    }
    static std::vector<std::string> listedNames(const std::string& folder) {
        std::vector<std::string> names;
        for (const NameView name : listFiles(folder)) {
            names.emplace_back(name.raw);
        }
        return names;
    }

    // Returns once the thread has made its first swaps, so that the run starts in the midst
    // of them.
    void startSwapping() {
        swapping_ = true;
        swaps_ = 0;
        swapper_ = std::thread([this] {
            while (swapping_.load(std::memory_order_relaxed)) {
                renameat2(tree_, "sub", tree_, "link", RENAME_EXCHANGE);
                swaps_.fetch_add(1, std::memory_order_relaxed);
            }
        });
        while (swaps_.load(std::memory_order_relaxed) < 2) {
            std::this_thread::yield();
        }
    }
    void stopSwapping() {
        swapping_ = false;
        if (swapper_.joinable()) {
            swapper_.join();
        }
    }
    // After a run: tree/sub the folder again, its files under their Russian names again, and
    // outside/ as it was (counted as an escape when it was not).
    void putBack(int& escapes) {
        stopSwapping();
        struct stat sub {};
        ASSERT_EQ(fstatat(tree_, "sub", &sub, AT_SYMLINK_NOFOLLOW), 0);
        if (!S_ISDIR(sub.st_mode)) {
            ASSERT_EQ(renameat2(tree_, "sub", tree_, "link", RENAME_EXCHANGE), 0);
        }
        if (!outsideUntouched()) {
            ++escapes;
            empty("outside");
            fill("outside");
        }
        empty("tree/sub");
        fill("tree/sub");
    }
    void empty(const std::string& folder) const {
        for (const std::string& name : listedNames(root_.file(folder))) {
            ASSERT_EQ(unlink(root_.file(folder + "/" + name).c_str()), 0) << name;
        }
    }

    TempFolder root_;
    int tree_ = -1;
    std::atomic<bool> swapping_{false};
    std::atomic<int> swaps_{0};
    std::thread swapper_;
};

TEST_F(TreeEscapeTest, recursiveCliRun_neverTouchesAFolderThatALinkSwappedInLeadsTo) {
    constexpr int kRuns = 300;
    int escapes = 0;
    int failedRuns = 0;
    for (int run = 0; run < kRuns; ++run) {
        startSwapping();
        const CliResult result = runCli({"-q", "-r", root_.file("tree")}, root_.path(), root_.file("home"));
        if (result.status != 0) {
            // The swapped sub-folder, and nothing else, failed: it was a link when opened.
            ++failedRuns;
            EXPECT_NE(result.err.find("Too many levels of symbolic links"), std::string::npos) << result.err;
        }
        putBack(escapes);
    }
    RecordProperty("escapes", escapes);
    RecordProperty("runsThatReportedAFailure", failedRuns);
    EXPECT_EQ(escapes, 0) << "of " << kRuns << " runs";
}

TEST_F(TreeEscapeTest, runInAListedFolder_neverWorksInTheFolderSwappedUnderItsPath) {
    constexpr int kRuns = 300;
    int escapes = 0;
    int refused = 0;
    const std::string folder = root_.file("tree/sub");
    for (int run = 0; run < kRuns; ++run) {
        // The names are read as the window reads them, then Go! comes while the folder is
        // being swapped.
        const FolderListing listing = listFolder(folder);
        ASSERT_TRUE(listing.folder.known);
        startSwapping();
        try {
            FolderRun folderRun(openListedFolder(folder, listing.folder), RunJournaling{false, nullptr});
            for (const NameView name : listing.files) {
                try {
                    folderRun.rename(std::string(name.raw), "latin-" + std::to_string(run) + "-" +
                                                                std::to_string(name.raw.size()));
                } catch (const Failure&) {
                }
            }
            EXPECT_TRUE(folderRun.finish().empty());
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number(), folderReplacedFailure().number()) << failure.description();
            ++refused;
        }
        putBack(escapes);
    }
    RecordProperty("escapes", escapes);
    RecordProperty("runsRefused", refused);
    EXPECT_EQ(escapes, 0) << "of " << kRuns << " runs";
}

}  // namespace
}  // namespace korvane::testing
