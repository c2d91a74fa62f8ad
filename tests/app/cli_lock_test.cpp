// Two korvane-cli runs in one folder at once: one works, the other waits for it a moment and then
// says why it cannot, and the journal stays whole, so that --undo takes the run back. A tree run
// treats a folder's files as they are once its sub-folders are done, whatever ran there meanwhile.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/cli_process.h"
#include "tests/e2e/folder_snapshot.h"
#include "tests/support/killed_child.h"
#include "tests/support/temp_folder.h"

namespace korvane::testing {
namespace {

const std::string kBusy = "korvane-cli: work: Another Korvane run is working in this folder\n";

class CliLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_.makeFolder("work");
        root_.makeFolder("home");
    }
    void fill(int files) const {
        for (int i = 0; i < files; ++i) {
            root_.write("work/Файл " + std::to_string(i) + ".txt", "content " + std::to_string(i));
        }
    }
    std::string work() const { return root_.file("work"); }
    CliResult run(const std::vector<std::string>& arguments) const {
        return runCli(arguments, root_.path(), root_.file("home"));
    }
    // korvane-cli in place of this process, as runCli starts it, its output to files of `streams`.
    [[noreturn]] void exec(const std::vector<std::string>& arguments, const TempFolder& streams) const {
        const int out = ::open(streams.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(streams.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::setenv("XDG_STATE_HOME", (root_.file("home") + "/state").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_.file("home") + "/config").c_str(), 1);
        // LeakSanitizer cannot look at a traced process (a sanitizer build's own check only).
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS",
                 (std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0").c_str(), 1);
        if (::chdir(root_.path().c_str()) != 0) {
            ::_exit(126);
        }
        std::vector<std::string> copies = arguments;
        std::vector<char*> argv{const_cast<char*>(KORVANE_CLI)};
        for (std::string& argument : copies) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        ::execv(KORVANE_CLI, argv.data());
        ::_exit(127);
    }

    TempFolder root_;
};

// The first run is held at its first rename while the second starts: the second waits, then
// fails saying why, touching nothing; the first then ends its work, and --undo takes it back.
TEST_F(CliLockTest, aSecondRunWhileTheFirstWorks_waitsThenSaysWhyAndTouchesNothing) {
    fill(3);
    const FolderSnapshot before = FolderSnapshot::of(work());
    const TempFolder streams;
    CliResult second;
    const KillOutcome first = runHoldingAtCall(
        [&] { exec({"work"}, streams); },
        [](const EnteredCall& call) { return call.number == SYS_renameat2 && call.path.starts_with("Файл"); },
        [&] {
            second = run({"work"});
            EXPECT_TRUE(sameEntries(before, FolderSnapshot::of(work()))) << "the second run touched nothing";
        });
    if (first.why == "ptrace is not allowed here") {
        GTEST_SKIP() << first.why;
    }
    ASSERT_TRUE(first.why.empty()) << first.why;
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, kBusy);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(FolderSnapshot::of(work()).entries().size(), 3u);

    const CliResult undone = run({"--undo", "work"});
    EXPECT_EQ(undone.status, 0) << undone.err;
    EXPECT_TRUE(sameEntries(before, FolderSnapshot::of(work())));
}

// Two runs started together, again and again: each either renames or says why it cannot (or,
// started after the other ended, finds nothing left to do); every file is renamed once, and the
// journal left takes every one of them back.
TEST_F(CliLockTest, twoRunsStartedTogether_renameEachFileOnce_andTheJournalTakesThemBack) {
    constexpr int kRounds = 12;
    int refused = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fill(40);
        const FolderSnapshot before = FolderSnapshot::of(work());
        CliResult results[2];
        {
            std::thread a([&] { results[0] = run({"work"}); });
            std::thread b([&] { results[1] = run({"work"}); });
            a.join();
            b.join();
        }
        int renamedLines = 0;
        for (const CliResult& result : results) {
            if (result.status == 1) {
                EXPECT_EQ(result.err, kBusy);
                EXPECT_EQ(result.out, "");
                ++refused;
            } else {
                EXPECT_EQ(result.status, 0) << result.err;
            }
            renamedLines += static_cast<int>(std::count(result.out.begin(), result.out.end(), '\n'));
        }
        EXPECT_EQ(renamedLines, 40) << "each file renamed by one run alone";
        const auto after = FolderSnapshot::of(work()).entries();
        EXPECT_EQ(after.size(), 40u);
        EXPECT_TRUE(std::none_of(after.begin(), after.end(),
                                 [](const auto& entry) { return entry.first.starts_with("Файл"); }));
        const CliResult undone = run({"--undo", "work"});
        EXPECT_EQ(undone.status, 0) << undone.err;
        EXPECT_TRUE(sameEntries(before, FolderSnapshot::of(work())));
        for (const auto& entry : std::filesystem::directory_iterator(work())) {
            std::filesystem::remove(entry.path());
        }
    }
    RecordProperty("refusedRuns", refused);
}

// A tree run reads the folder before it treats the sub-folders, and treats the folder's files
// after them: a second run that renamed them meanwhile, and a file that came, are what it finds
// then, not what it read first. Its first read is older than the clock's tick, as it would be
// in a folder nobody touched a moment before.
TEST_F(CliLockTest, aTreeRun_treatsAFolderAsItIsAfterItsSubfolders_notAsItWasReadBefore) {
    root_.makeFolder("work/sub");
    root_.write("work/sub/Файл.txt", "sub");
    root_.write("work/Жук.txt", "жук");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const TempFolder streams;
    CliResult second;
    const KillOutcome first = runHoldingAtCall(
        [&] {
            exec({"-r", "work"}, streams);
        },
        [](const EnteredCall& call) { return call.number == SYS_renameat2 && call.path == "Файл.txt"; },
        [&] {
            second = run({"work"});
            root_.write("work/Кот.txt", "кот");
        });
    if (first.why == "ptrace is not allowed here") {
        GTEST_SKIP() << first.why;
    }
    ASSERT_TRUE(first.why.empty()) << first.why;
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "work/Жук.txt -> work/Zhuk.txt\n");
    EXPECT_EQ(first.exitCode, 0) << streams.read("err");
    EXPECT_EQ(streams.read("out"), "work/sub/Файл.txt -> work/sub/Fayl.txt\nwork/Кот.txt -> work/Kot.txt\n");
    EXPECT_EQ(streams.read("err"), "");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(work())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Kot.txt", "Zhuk.txt", "sub"}));
}

}  // namespace
}  // namespace korvane::testing
