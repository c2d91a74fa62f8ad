// Runs and undos killed in their middle, or met by another program at the worst moment, on the
// file systems whose renames leave traces: by link (ntfs-3g) and by reservation (exFAT), both
// through FUSE. The next run or undo in the folder clears every trace the journal recorded, and
// nothing else; a second run in a folder waits for the first and then says why it cannot work.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/failure.h"
#include "fs/file_operations.h"
#include "journal/folder_lock.h"
#include "journal/journal_reader.h"
#include "journal/journal_store.h"
#include "journal/run_journal.h"
#include "tests/support/fuse_image.h"
#include "tests/support/killed_child.h"
#include "tests/support/scoped_state_home.h"
#include "tests/support/temp_folder.h"
#include "undo/undo_run.h"

namespace korvane {
namespace {

using ::testing::ElementsAre;
using testing::EnteredCall;
using testing::FuseFileSystem;
using testing::FuseImage;
using testing::KillOutcome;

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void rename(const std::string& folder, const std::string& from, const std::string& to) {
    FolderHandle handle(folder);
    RunJournal journal(handle);
    journal.renameFile(from, to);
}

UndoResult undo(const std::string& folder) {
    const std::optional<UndoPlan> plan = planUndo(folder);
    if (!plan) {
        ADD_FAILURE() << "no run to take back";
        return {};
    }
    return runUndo(*plan, {});
}

// The call that enters the kernel with `path` as the name it works on.
std::function<bool(const EnteredCall&)> callOn(long number, const std::string& path) {
    return [number, path](const EnteredCall& call) { return call.number == number && call.path == path; };
}

#define KILLED_OR_SKIP(outcome)                                               \
    if (!(outcome).killed && (outcome).why == "ptrace is not allowed here") { \
        GTEST_SKIP() << (outcome).why;                                        \
    }                                                                         \
    ASSERT_TRUE((outcome).killed) << (outcome).why

class InterruptedRunTest : public ::testing::Test {
protected:
    // The image, mounted, with `files` on it; false (the test skips) where it cannot be had.
    bool mount(FuseFileSystem kind, const std::vector<std::pair<std::string, std::string>>& files) {
        image_.emplace(kind);
        if (!image_->mounted()) {
            why_ = image_->why();
            return false;
        }
        if (!image_->put(files)) {
            why_ = image_->why();
            return false;
        }
        return true;
    }
    std::vector<std::string> entries() {
        image_->waitUntilIdle();
        return entriesOf(image_->root());
    }
    std::string root() const { return image_->root(); }

    testing::ScopedStateHome state_;
    std::optional<FuseImage> image_;
    std::string why_;
};

// ntfs-3g renames by link: a kill between the link and the removal of the old name leaves two
// names of the file. The journal said so before the link was made, so the next run finishes the
// rename, and Undo then takes it back; two names that no record speaks of stay (a clash).
TEST_F(InterruptedRunTest, aRenameByLinkKilledBetweenItsTwoCalls_isFinishedByTheNextRun) {
    if (!mount(FuseFileSystem::ntfs, {{"Отчёт.txt", "report"}, {"Жук.txt", "жук"}})) {
        GTEST_SKIP() << why_;
    }
    ASSERT_EQ(::link(image_->file("Жук.txt").c_str(), image_->file("Zhuk.txt").c_str()), 0);
    const KillOutcome outcome = testing::runAndKillAtCall([&] { rename(root(), "Отчёт.txt", "Otchyot.txt"); },
                                                          callOn(SYS_unlinkat, "Отчёт.txt"));
    KILLED_OR_SKIP(outcome);
    ASSERT_THAT(entries(), ElementsAre("Otchyot.txt", "Zhuk.txt", "Жук.txt", "Отчёт.txt"));

    {
        FolderHandle handle(root());
        RunJournal journal(handle);  // the next run, before its first step
        EXPECT_THROW(journal.renameFile("Жук.txt", "Zhuk.txt"), Failure) << "the user's two names clash";
    }
    EXPECT_THAT(entries(), ElementsAre("Otchyot.txt", "Zhuk.txt", "Жук.txt"));
    EXPECT_EQ(contentOf(image_->file("Otchyot.txt")), "report");
    EXPECT_EQ(contentOf(image_->file("Zhuk.txt")), "жук");
}

// exFAT renames over a reservation: a kill between the reservation and the rename leaves an
// empty file under the new name. The next run removes it (the journal recorded it) and makes
// the step afresh; Undo takes the run back whole.
TEST_F(InterruptedRunTest, aRenameKilledAfterItsReservation_leavesNoEmptyFileOnceTheFolderIsRunAgain) {
    if (!mount(FuseFileSystem::exfat, {{"Жук.txt", "жук"}, {"Фото.jpg", "фото"}})) {
        GTEST_SKIP() << why_;
    }
    const KillOutcome renameKilled = testing::runAndKillAtCall([&] { rename(root(), "Жук.txt", "Zhuk.txt"); },
                                                               callOn(SYS_renameat, "Жук.txt"));
    KILLED_OR_SKIP(renameKilled);
    // A copy's temporary is published the same way.
    const KillOutcome copyKilled = testing::runAndKillAtCall(
        [&] {
            FolderHandle handle(root());
            RunJournal journal(handle);
            journal.copyFile("Фото.jpg", "Foto.jpg");
        },
        [](const EnteredCall& call) {
            return call.number == SYS_renameat && call.path.starts_with(".korvane-");
        });
    KILLED_OR_SKIP(copyKilled);
    const std::vector<std::string> left = entries();
    EXPECT_EQ(std::count(left.begin(), left.end(), "Foto.jpg"), 1) << "the copy's reservation";
    ASSERT_EQ(contentOf(image_->file("Foto.jpg")), "");

    {
        FolderHandle handle(root());
        RunJournal journal(handle);
        EXPECT_THAT(entries(), ElementsAre("Жук.txt", "Фото.jpg")) << "no empty file left";
        journal.renameFile("Жук.txt", "Zhuk.txt");
    }
    EXPECT_THAT(entries(), ElementsAre("Zhuk.txt", "Фото.jpg"));
    EXPECT_TRUE(undo(root()).notChangedBack.empty());
    EXPECT_THAT(entries(), ElementsAre("Жук.txt", "Фото.jpg"));
    EXPECT_EQ(contentOf(image_->file("Жук.txt")), "жук");
}

// An undo killed between reserving the old name and renaming the file back over it leaves an
// empty file under the old name beside the content under the new one. The next undo removes
// the reservation and takes the step back: the old name holds the content again.
TEST_F(InterruptedRunTest, anUndoKilledAfterItsReservation_isTakenBackWholeByTheNextUndo) {
    if (!mount(FuseFileSystem::exfat, {{"Файл256.dat", std::string(3000, 'x')}})) {
        GTEST_SKIP() << why_;
    }
    rename(root(), "Файл256.dat", "Fayl256.dat");
    const KillOutcome outcome =
        testing::runAndKillAtCall([&] { undo(root()); }, callOn(SYS_renameat, "Fayl256.dat"));
    KILLED_OR_SKIP(outcome);
    ASSERT_THAT(entries(), ElementsAre("Fayl256.dat", "Файл256.dat"));
    ASSERT_EQ(contentOf(image_->file("Файл256.dat")), "") << "the reservation";

    const UndoResult result = undo(root());
    EXPECT_TRUE(result.notChangedBack.empty()) << notChangedBackMessage(result.notChangedBack);
    EXPECT_THAT(entries(), ElementsAre("Файл256.dat"));
    EXPECT_EQ(contentOf(image_->file("Файл256.dat")), std::string(3000, 'x'));
}

// The same reservation, left in a journal that its run ended, is cleared by the next run in the
// folder as it starts, before it lists the folder: the empty file is not taken for the user's.
TEST_F(InterruptedRunTest, anUndoKilledAfterItsReservation_leavesNoEmptyFileOnceTheFolderIsRunAgain) {
    if (!mount(FuseFileSystem::exfat, {{"Файл256.dat", std::string(3000, 'x')}})) {
        GTEST_SKIP() << why_;
    }
    rename(root(), "Файл256.dat", "Fayl256.dat");
    const KillOutcome outcome =
        testing::runAndKillAtCall([&] { undo(root()); }, callOn(SYS_renameat, "Fayl256.dat"));
    KILLED_OR_SKIP(outcome);
    ASSERT_THAT(entries(), ElementsAre("Fayl256.dat", "Файл256.dat"));

    {
        FolderHandle handle(root());
        const RunJournal journal(handle);
        EXPECT_THAT(entries(), ElementsAre("Fayl256.dat")) << "no empty file left";
    }
    const UndoResult result = undo(root());
    EXPECT_TRUE(result.notChangedBack.empty()) << notChangedBackMessage(result.notChangedBack);
    EXPECT_THAT(entries(), ElementsAre("Файл256.dat"));
    EXPECT_EQ(contentOf(image_->file("Файл256.dat")), std::string(3000, 'x'));
}

// Another program that writes into the reservation as soon as it appears keeps what it wrote:
// the rename is not made over it, the step fails saying so, and both files stay.
TEST_F(InterruptedRunTest, aReservationAnotherProgramWroteTo_isNotRenamedOver) {
    if (!mount(FuseFileSystem::exfat, {{"Жук.txt", "жук"}})) {
        GTEST_SKIP() << why_;
    }
    const KillOutcome outcome = testing::runHoldingAtCall(
        [&] {
            try {
                rename(root(), "Жук.txt", "Zhuk.txt");
            } catch (const Failure& failure) {
                _exit(failure.number() == 1008 &&
                              failure.description() == "Another program is writing to \"Zhuk.txt\""
                          ? 7
                          : 1);
            }
        },
        callOn(SYS_newfstatat, "Zhuk.txt"),
        [&] { std::ofstream(image_->file("Zhuk.txt"), std::ios::app) << "their line"; });
    if (outcome.why == "ptrace is not allowed here") {
        GTEST_SKIP() << outcome.why;
    }
    ASSERT_TRUE(outcome.why.empty()) << outcome.why;
    EXPECT_EQ(outcome.exitCode, 7) << "the step fails, saying why";
    EXPECT_THAT(entries(), ElementsAre("Zhuk.txt", "Жук.txt"));
    EXPECT_EQ(contentOf(image_->file("Zhuk.txt")), "their line");
    EXPECT_EQ(contentOf(image_->file("Жук.txt")), "жук");
}

// Undo removes a copy only if it is still the copy: a file that an editor saves over the copy's
// name at the moment Undo takes it (save by rename) is what Undo moves aside, and it is put back
// under its name and left alone.
TEST(UndoOfACopy, aFileSavedOverTheCopyAsUndoTakesIt_isPutBackAndLeftAlone) {
    testing::ScopedStateHome state;
    testing::TempFolder folder;
    folder.write("Фото.jpg", "photo");
    {
        FolderHandle handle(folder.path());
        RunJournal journal(handle);
        journal.copyFile("Фото.jpg", "Foto.jpg");
    }
    folder.write("saved.tmp", "the editor's new version");
    const KillOutcome outcome = testing::runHoldingAtCall(
        [&] { _exit(static_cast<int>(undo(folder.path()).notChangedBack.size())); },
        [](const EnteredCall& call) {
            return (call.number == SYS_renameat2 || call.number == SYS_renameat ||
                    call.number == SYS_unlinkat) &&
                   call.path == "Foto.jpg";
        },
        [&] { std::filesystem::rename(folder.file("saved.tmp"), folder.file("Foto.jpg")); });
    if (outcome.why == "ptrace is not allowed here") {
        GTEST_SKIP() << outcome.why;
    }
    ASSERT_TRUE(outcome.why.empty()) << outcome.why;
    EXPECT_EQ(outcome.exitCode, 1) << "one file left alone";
    EXPECT_THAT(entriesOf(folder.path()), ElementsAre("Foto.jpg", "Фото.jpg"));
    EXPECT_EQ(contentOf(folder.file("Foto.jpg")), "the editor's new version");
    EXPECT_EQ(contentOf(folder.file("Фото.jpg")), "photo");
}

// One run in a folder at a time: a second one waits for the lock, then fails saying why, and
// an Undo asked for during a run leaves that run's journal whole.
TEST(FolderLockTest, aSecondRunOrUndoInTheFolder_failsSayingAnotherRunIsWorking) {
    testing::ScopedStateHome state;
    testing::TempFolder folder;
    folder.write("Жук.txt", "жук");
    folder.write("Юла.txt", "юла");
    FolderHandle handle(folder.path());
    std::optional<RunJournal> running(std::in_place, handle);
    running->renameFile("Жук.txt", "Zhuk.txt");
    const std::string journal = contentOf(journalPathFor(folder.path()));

    const auto started = std::chrono::steady_clock::now();
    try {
        FolderHandle second(folder.path());
        RunJournal other(second);
        ADD_FAILURE() << "a second run started";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.description(), "Another Korvane run is working in this folder");
    }
    EXPECT_GE(std::chrono::steady_clock::now() - started, kFolderLockWait) << "it waited first";
    const std::optional<UndoPlan> plan = planUndo(folder.path());
    ASSERT_TRUE(plan);
    try {
        runUndo(*plan, {});
        ADD_FAILURE() << "an undo ran during the run";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.description(), "Another Korvane run is working in this folder");
    }
    EXPECT_EQ(contentOf(journalPathFor(folder.path())), journal);
    EXPECT_THAT(entriesOf(folder.path()), ElementsAre("Zhuk.txt", "Юла.txt"));

    running->renameFile("Юла.txt", "Yula.txt");
    running.reset();
    EXPECT_TRUE(undo(folder.path()).notChangedBack.empty());
    EXPECT_THAT(entriesOf(folder.path()), ElementsAre("Жук.txt", "Юла.txt"));
}

// A run killed before it changes anything does not take the place of the run before it: Undo
// still takes that one back.
TEST(KilledRunTest, aRunKilledBeforeItChangedAnything_leavesTheRunBeforeItToUndo) {
    testing::ScopedStateHome state;
    testing::TempFolder folder;
    folder.write("Жук.txt", "жук");
    folder.write("Юла.txt", "юла");
    rename(folder.path(), "Жук.txt", "Zhuk.txt");
    for (const long call : {SYS_renameat2, SYS_write}) {
        const KillOutcome outcome = testing::runAndKillAtCall(
            [&] {
                FolderHandle handle(folder.path());
                RunJournal journal(handle);
                journal.plan(JournalAction::rename, {{"Юла.txt", "Yula.txt"}}, JournalAhead::never);
                journal.renameFile("Юла.txt", "Yula.txt");
            },
            call == SYS_write ? std::function<bool(const EnteredCall&)>(
                                    [](const EnteredCall& c) { return c.number == SYS_write; })
                              : callOn(SYS_renameat2, "Юла.txt"));
        KILLED_OR_SKIP(outcome);
        EXPECT_THAT(entriesOf(folder.path()), ElementsAre("Zhuk.txt", "Юла.txt"));
    }
    const std::optional<UndoPlan> plan = planUndo(folder.path());
    ASSERT_TRUE(plan);
    EXPECT_EQ(undoQuestion(*plan), "Undo the last run: 1 renamed, 0 copied?");
    EXPECT_TRUE(runUndo(*plan, {}).notChangedBack.empty());
    EXPECT_THAT(entriesOf(folder.path()), ElementsAre("Жук.txt", "Юла.txt"));
}

}  // namespace
}  // namespace korvane
