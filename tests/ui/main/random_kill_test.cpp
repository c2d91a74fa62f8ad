// Runs and undos killed at random moments, on the work disk, a tmpfs and exFAT through FUSE:
// window-style runs (RunBatch through the run's journal, as Go! makes them), korvane-cli runs,
// and undos of a finished run, over folders with random clashes (a Latin name taken already,
// two files proposing one name). After each kill the same run or undo is made again, to its end,
// then Undo. Then the folder holds exactly what it held before, every file under its own name:
// nothing lost, nothing replaced, no empty file and nothing of ours left under any name.
//
// KORVANE_KILL_ROUNDS sets the rounds for each kind of run on each medium (45 unless set); each
// round kills its child at a random one of the calls that change something (renames, links,
// removals, files created, writes, syncs), as far into the run as the run goes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fs/file_operations.h"
#include "journal/journal_store.h"
#include "journal/run_journal.h"
#include "tests/app/cli_process.h"
#include "tests/support/fuse_image.h"
#include "tests/support/killed_child.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scoped_mount.h"
#include "tests/support/temp_folder.h"
#include "ui/main/run_batch.h"
#include "undo/undo_run.h"

namespace fs = std::filesystem;

namespace korvane {
namespace {

using testing::EnteredCall;
using testing::KillOutcome;

enum class Kind { window, cli, undo };
enum class Medium { workDisk, tmpfs, exfat };

const char* nameOf(Kind kind) {
    return kind == Kind::window ? "window" : kind == Kind::cli ? "cli" : "undo";
}

int roundsEach() {
    const char* set = std::getenv("KORVANE_KILL_ROUNDS");
    return set != nullptr && std::atoi(set) > 0 ? std::atoi(set) : 45;
}

// The calls at which a kill can leave something half done.
bool changesSomething(const EnteredCall& call) {
    switch (call.number) {
        case SYS_rename:
        case SYS_renameat:
        case SYS_renameat2:
        case SYS_link:
        case SYS_linkat:
        case SYS_unlink:
        case SYS_unlinkat:
        case SYS_mkdirat:
        case SYS_write:
        case SYS_pwrite64:
        case SYS_copy_file_range:
        case SYS_fdatasync:
        case SYS_fsync:
        case SYS_ftruncate:
            return true;
        case SYS_openat:
            return (call.flags & O_CREAT) != 0 || (call.flags & O_TMPFILE) == O_TMPFILE;
        default:
            return false;
    }
}

// One round's folder: the files and the rows a run makes of them (original, proposal), as
// korvane-cli proposes them with the default table.
struct Round {
    std::map<std::string, std::string> files;  // name -> content, before the run
    std::vector<std::pair<std::string, std::string>> rows;
    bool copy = false;
};

Round makeRound(std::mt19937& random) {
    Round round;
    const int count = 4 + static_cast<int>(random() % 6);
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        round.files["Файл " + n + ".txt"] = "content of file " + n + std::string(random() % 300, 'x');
        round.rows.emplace_back("Файл " + n + ".txt", "Fayl " + n + ".txt");
        if (random() % 4 == 0) {  // its Latin name taken already
            round.files["Fayl " + n + ".txt"] = "an older file " + n;
        }
    }
    if (random() % 2 == 0) {  // two files that become one name: ь has no Latin letters
        round.files["Мышь.doc"] = "the first mouse";
        round.files["Мыш.doc"] = "the second mouse";
        round.rows.emplace_back("Мыш.doc", "Mysh.doc");
        round.rows.emplace_back("Мышь.doc", "Mysh.doc");
    }
    round.copy = random() % 3 == 0;
    return round;
}

void write(const std::string& folder, const Round& round) {
    fs::create_directory(folder);
    for (const auto& [name, content] : round.files) {
        std::ofstream(folder + "/" + name, std::ios::binary) << content;
    }
}

std::map<std::string, std::string> contentsOf(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// The run as Go! makes it: every row through the run's journal, every failure (a clash)
// answered Ignore.
void windowRun(const std::string& folder, const Round& round) {
    FolderHandle handle(folder);
    std::optional<RunJournal> journal;
    BatchOperations ops;
    ops.folderPath = [&] { return folder; };
    ops.hideMain = ops.showMain = ops.refreshFiles = ops.rebuildLists = [] {};
    ops.checkedCount = [&] { return static_cast<int>(round.rows.size()); };
    ops.rowCount = [&] { return static_cast<std::int16_t>(round.rows.size()); };
    ops.isChecked = [](std::int16_t) { return true; };
    ops.originalName = [&](std::int16_t i) { return round.rows[static_cast<std::size_t>(i)].first; };
    ops.proposedName = [&](std::int16_t i) { return round.rows[static_cast<std::size_t>(i)].second; };
    ops.copyValue = [&] { return round.copy ? 1 : 0; };
    ops.showProgress = [] {};
    ops.closeProgress = [&] { journal.reset(); };
    ops.writeProgress = [](double) {};
    ops.writeTitle = [](const std::string&) {};
    const auto journaled = [&]() -> RunJournal& {
        if (!journal) {
            journal.emplace(handle);
        }
        return *journal;
    };
    ops.renameFile = [&](const std::string& from, const std::string& to) {
        journaled().renameFile(from, to);
    };
    ops.copyFile = [&](const std::string& from, const std::string& to) { journaled().copyFile(from, to); };
    ops.ask = [](const std::string&) { return BatchAnswer::Ignore; };
    RunBatch(ops);
}

void undo(const std::string& folder) {
    if (const std::optional<UndoPlan> plan = planUndo(folder)) {
        runUndo(*plan, {});
    }
}

class RandomKills : public ::testing::TestWithParam<Medium> {
protected:
    void SetUp() override {
        switch (GetParam()) {
            case Medium::workDisk:
                root_ = disk_.path();
                break;
            case Medium::tmpfs:
                disk_.makeFolder("tmpfs");
                mount_.emplace(testing::ScopedMount::tmpfs(disk_.file("tmpfs"), 64u << 20));
                if (!mount_->mounted()) {
                    GTEST_SKIP() << "needs a tmpfs: " << mount_->why();
                }
                root_ = disk_.file("tmpfs");
                break;
            case Medium::exfat:
                image_.emplace(testing::FuseFileSystem::exfat, 32);
                if (!image_->mounted()) {
                    GTEST_SKIP() << image_->why();
                }
                root_ = image_->root();
                break;
        }
    }
    void settle() const {
        if (image_) {
            image_->waitUntilIdle();
        }
    }
    // The child's work: the run or undo of the round in `folder`.
    void work(Kind kind, const std::string& folder, const Round& round) const {
        if (kind == Kind::window) {
            windowRun(folder, round);
        } else if (kind == Kind::undo) {
            undo(folder);
        } else {
            exec(folder, round);
        }
    }
    // korvane-cli over `folder` in place of this process, as a user runs it.
    [[noreturn]] void exec(const std::string& folder, const Round& round) const {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        // LeakSanitizer cannot look at a traced process (a sanitizer build's own check only).
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS",
                 (std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0").c_str(), 1);
        std::string program = KORVANE_CLI;
        std::string copy = "--copy";
        std::string path = folder;
        std::vector<char*> argv{program.data()};
        if (round.copy) {
            argv.push_back(copy.data());
        }
        argv.push_back(path.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }

    testing::TempFolder disk_;
    std::optional<testing::ScopedMount> mount_;
    std::optional<testing::FuseImage> image_;
    std::string root_;
    // The journals where korvane-cli, started as runCli starts it, keeps them too.
    testing::ScopedEnvironment state_{{{"XDG_STATE_HOME", disk_.file("home") + "/state"}}};
};

TEST_P(RandomKills, aRerunAndAnUndoAfterEachKill_leaveTheFolderAsItWas) {
    std::mt19937 random(std::random_device{}());
    const int rounds = roundsEach();
    int folderNumber = 0;
    for (const Kind kind : {Kind::window, Kind::cli, Kind::undo}) {
        int calls = 0;  // of a whole run of this kind here, once measured
        int kills = 0;
        int endedFirst = 0;
        for (int r = 0; r < rounds; ++r) {
            const Round round = makeRound(random);
            const std::string folder = root_ + "/round " + std::to_string(folderNumber++);
            SCOPED_TRACE(std::string(nameOf(kind)) + " round " + std::to_string(r) + " in " + folder);
            write(folder, round);
            settle();
            const std::map<std::string, std::string> before = contentsOf(folder);
            if (kind == Kind::undo) {
                windowRun(folder, round);
            }
            const int nth =
                calls > 0 ? 1 + static_cast<int>(random() % static_cast<unsigned>(calls)) : 1 << 30;
            const KillOutcome outcome =
                testing::runAndKillAtCall([&] { work(kind, folder, round); }, changesSomething, nth);
            if (outcome.why == "ptrace is not allowed here") {
                GTEST_SKIP() << outcome.why;
            }
            if (outcome.killed) {
                ++kills;
            } else {
                ASSERT_EQ(outcome.exitCode, kind == Kind::cli ? outcome.exitCode : 0) << outcome.why;
                ++endedFirst;
                calls = std::max(calls, outcome.calls);
            }
            settle();

            // The same again, to its end, then Undo.
            try {
                if (kind == Kind::window) {
                    windowRun(folder, round);
                } else if (kind == Kind::cli) {
                    testing::runCli(
                        round.copy ? std::vector<std::string>{"--copy", folder} : std::vector{folder},
                        disk_.path(), disk_.file("home"));  // its journals where this process keeps them
                } else {
                    undo(folder);
                }
                settle();
                undo(folder);
            } catch (const Failure& failure) {
                std::ifstream in(journalPathFor(folder), std::ios::binary);
                FAIL() << failure.description() << "\njournal:\n"
                       << std::string(std::istreambuf_iterator<char>(in), {});
            }
            settle();
            EXPECT_EQ(contentsOf(folder), before);
            fs::remove_all(folder);
        }
        std::printf("[ counts   ] %s runs on this medium: %d killed, %d ran to their end\n", nameOf(kind),
                    kills, endedFirst);
    }
}

INSTANTIATE_TEST_SUITE_P(Media, RandomKills,
                         ::testing::Values(Medium::workDisk, Medium::tmpfs, Medium::exfat),
                         [](const auto& info) {
                             return std::string(info.param == Medium::workDisk ? "workDisk"
                                                : info.param == Medium::tmpfs  ? "tmpfs"
                                                                               : "exFAT");
                         });

}  // namespace
}  // namespace korvane
