// korvane-cli -r over a tree of folders, killed at random moments: the run journals each folder on
// its own, its journals kept synced by a thread of its own, and the tree's journals' folder is
// checked and read once for the whole run. After each kill the same run is made again to its
// end, then every folder's run is undone, deepest first: the tree then holds exactly what it
// held before, every file under its own name in its own folder.
//
// KORVANE_KILL_ROUNDS sets the rounds (12 unless set); each kills the run at a random one of
// the calls of its own thread that change something, as far into the run as it goes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/app/cli_process.h"
#include "tests/support/killed_child.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace korvane {
namespace {

using testing::EnteredCall;
using testing::KillOutcome;

int rounds() {
    const char* set = std::getenv("KORVANE_KILL_ROUNDS");
    return set != nullptr && std::atoi(set) > 0 ? std::atoi(set) : 12;
}

bool changesSomething(const EnteredCall& call) {
    switch (call.number) {
        case SYS_renameat:
        case SYS_renameat2:
        case SYS_linkat:
        case SYS_unlinkat:
        case SYS_mkdirat:
        case SYS_write:
        case SYS_fdatasync:
        case SYS_fsync:
        case SYS_ftruncate:
            return true;
        case SYS_openat:
            return (call.flags & O_CREAT) != 0;
        default:
            return false;
    }
}

// A tree of Cyrillic folders, three deep, with Cyrillic files, some of whose Latin names are
// taken already.
void makeTree(const std::string& top, std::mt19937& random) {
    const std::vector<std::string> folders = {"", "Отчёты", "Отчёты/Квартал 1", "Отчёты/Квартал 2",
                                              "Фото", "Фото/Дача", "Фото/Дача/Жуки"};
    for (const std::string& folder : folders) {
        const std::string path = folder.empty() ? top : top + "/" + folder;
        fs::create_directories(path);
        const int count = 3 + static_cast<int>(random() % 5);
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            std::ofstream(path + "/Счёт " + n + ".txt", std::ios::binary)
                << folder << " file " << n << std::string(random() % 200, 'x');
            if (i > 0 && random() % 4 == 0) {  // the first is renamed: each folder has a run
                std::ofstream(path + "/Schyot " + n + ".txt", std::ios::binary) << "an older " << n;
            }
        }
    }
}

// Every file below `top`, by its path from there, with its bytes.
std::map<std::string, std::string> contentsOf(const std::string& top) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        const std::string relative = fs::relative(entry.path(), top).string();
        if (entry.is_directory()) {
            files[relative + "/"] = "";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            files[relative] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return files;
}

// The folders of the tree, deepest first.
std::vector<std::string> foldersDeepestFirst(const std::string& top) {
    std::vector<std::string> folders{top};
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        if (entry.is_directory()) {
            folders.push_back(entry.path().string());
        }
    }
    std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
        return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
    });
    return folders;
}

class TreeKills : public ::testing::Test {
protected:
    [[noreturn]] void exec(const std::string& top) const {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        std::string program = KORVANE_CLI;
        std::string recursive = "-r";
        std::string path = top;
        std::vector<char*> argv{program.data(), recursive.data(), path.data(), nullptr};
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }

    testing::TempFolder disk_;
    testing::ScopedEnvironment state_{{{"XDG_STATE_HOME", disk_.file("home") + "/state"}}};
};

TEST_F(TreeKills, aRerunAndEveryFoldersUndoAfterEachKill_leaveTheTreeAsItWas) {
    std::mt19937 random(std::random_device{}());
    int calls = 0;  // of a whole run, once measured
    int kills = 0;
    for (int r = 0; r < rounds(); ++r) {
        const std::string top = disk_.file("tree " + std::to_string(r));
        SCOPED_TRACE("round " + std::to_string(r) + " in " + top);
        makeTree(top, random);
        const std::map<std::string, std::string> before = contentsOf(top);
        const int nth = calls > 0 ? 1 + static_cast<int>(random() % static_cast<unsigned>(calls)) : 1 << 30;
        const KillOutcome outcome = testing::runAndKillAtCall([&] { exec(top); }, changesSomething, nth);
        if (outcome.why == "ptrace is not allowed here") {
            GTEST_SKIP() << outcome.why;
        }
        if (outcome.killed) {
            ++kills;
        } else {
            calls = std::max(calls, outcome.calls);
        }

        const testing::CliResult rerun = testing::runCli({"-r", top}, disk_.path(), disk_.file("home"));
        EXPECT_NE(rerun.status, -1) << rerun.err;
        EXPECT_NE(contentsOf(top), before) << "the run renamed nothing";
        for (const std::string& folder : foldersDeepestFirst(top)) {
            const testing::CliResult undone =
                testing::runCli({"--undo", folder}, disk_.path(), disk_.file("home"));
            EXPECT_EQ(undone.status, 0) << folder << ": " << undone.err << "\nkilled: " << outcome.killed
                                        << " at call " << nth << "\nthe run again:\n"
                                        << rerun.out << rerun.err;
        }
        EXPECT_EQ(contentsOf(top), before);
        fs::remove_all(top);
    }
    std::printf("[ counts   ] tree runs: %d killed, %d ran to their end\n", kills, rounds() - kills);
}

}  // namespace
}  // namespace korvane
