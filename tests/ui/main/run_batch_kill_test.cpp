// A batch run killed in the middle: a child process renames and copies a real folder through
// the run's journal, as Go! does, and is killed at a moment the test does not choose. Undo
// from the journal it left must find exactly the rows that were done and put the folder back
// as it was, to the byte. The journal is written a step at a time, or told the rows ahead a
// stretch at a time as the window's Go! tells it (their records written before the steps,
// the records of the files made written later).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "fs/file_operations.h"
#include "journal/journal_store.h"
#include "journal/run_journal.h"
#include "tests/e2e/folder_snapshot.h"
#include "tests/support/scoped_state_home.h"
#include "tests/support/temp_folder.h"
#include "ui/main/run_batch.h"
#include "undo/undo_run.h"

namespace fs = std::filesystem;

namespace korvane {
namespace {

constexpr int kRows = 1500;

std::string original(int i) {
    return "Отчёт " + std::to_string(i) + ".txt";
}
std::string proposed(int i) {
    return "Otchyot " + std::to_string(i) + ".txt";
}
bool copied(int i) {
    return i % 3 == 0;
}  // the run copies every third row, renames the others

// The rows a run planned ahead copies: a block in the middle, so that the mode changes twice.
bool copiedInPlannedRun(int i) {
    return i >= kRows / 3 && i < 2 * kRows / 3;
}

// The batch over the folder's rows with the window's file operations: each rename and copy
// through the run's journal. Never returns.
[[noreturn]] void runBatchAndDie(const std::string& folder) {
    FolderHandle handle(folder);
    RunJournal journal(handle);
    BatchOperations ops;
    ops.folderPath = [&] { return folder; };
    ops.hideMain = ops.showMain = ops.refreshFiles = ops.rebuildLists = [] {};
    ops.checkedCount = [] { return kRows; };
    ops.rowCount = [] { return static_cast<std::int16_t>(kRows); };
    int row = 0;  // the row whose mode is read next
    ops.isChecked = [&row](std::int16_t i) {
        row = i;
        return true;
    };
    ops.originalName = [](std::int16_t i) { return original(i); };
    ops.proposedName = [](std::int16_t i) { return proposed(i); };
    ops.copyValue = [&row] { return copied(row) ? 1 : 0; };
    ops.showProgress = ops.closeProgress = [] {};
    ops.writeProgress = [](double) {};
    ops.writeTitle = [](const std::string&) {};
    ops.renameFile = [&](const std::string& from, const std::string& to) { journal.renameFile(from, to); };
    ops.copyFile = [&](const std::string& from, const std::string& to) { journal.copyFile(from, to); };
    ops.ask = [](const std::string&) { return BatchAnswer::Abort; };
    RunBatch(ops);
    ::pause();  // the run ended before the kill came: wait for it
    ::_exit(0);
}

// The same run with the rows told to the journal ahead as Go! tells them: before a row's step,
// unless the row was planned already in the same mode, the next checked rows in the row's
// mode, 16 at first and twice as many each time up to 512, journaled at once on this thread.
// The run waits for its kill before the step of row `lastRow` + 2, so that however slowly the
// test's own process is scheduled, the kill comes before the last row: somewhere from just
// after row `lastRow` to that wait, a moment the test does not choose.
[[noreturn]] void runPlannedBatchAndDie(const std::string& folder, int lastRow) {
    FolderHandle handle(folder);
    RunJournal journal(handle);
    int row = 0;
    int plannedUpTo = 0;
    int stretch = 16;
    JournalAction planned = JournalAction::rename;
    const auto planFromRow = [&](JournalAction action) {
        if (row < plannedUpTo && action == planned) {
            return;
        }
        planned = action;
        std::vector<std::pair<std::string, std::string>> steps;
        int next = row;
        for (; next < kRows && static_cast<int>(steps.size()) < stretch; ++next) {
            steps.emplace_back(original(next), proposed(next));
        }
        plannedUpTo = next;
        stretch = std::min(stretch * 2, 512);
        journal.plan(action, std::move(steps), JournalAhead::never);
    };
    BatchOperations ops;
    ops.folderPath = [&] { return folder; };
    ops.hideMain = ops.showMain = ops.refreshFiles = ops.rebuildLists = [] {};
    ops.checkedCount = [] { return kRows; };
    ops.rowCount = [] { return static_cast<std::int16_t>(kRows); };
    ops.isChecked = [&row](std::int16_t i) {
        row = i;
        return true;
    };
    ops.originalName = [](std::int16_t i) { return original(i); };
    ops.proposedName = [](std::int16_t i) { return proposed(i); };
    ops.copyValue = [&row] { return copiedInPlannedRun(row) ? 1 : 0; };
    ops.showProgress = ops.closeProgress = [] {};
    ops.writeProgress = [](double) {};
    ops.writeTitle = [](const std::string&) {};
    const auto waitPastLastRow = [&] {
        if (row > lastRow + 1) {
            ::pause();
        }
    };
    ops.renameFile = [&](const std::string& from, const std::string& to) {
        waitPastLastRow();
        planFromRow(JournalAction::rename);
        journal.renameFile(from, to);
    };
    ops.copyFile = [&](const std::string& from, const std::string& to) {
        waitPastLastRow();
        planFromRow(JournalAction::copy);
        journal.copyFile(from, to);
    };
    ops.ask = [](const std::string&) { return BatchAnswer::Abort; };
    RunBatch(ops);
    ::pause();
    ::_exit(0);
}

// Counts the rows the killed run did, then undoes the run from its journal: the plan must
// hold exactly those rows, and the folder must be as it was before the run.
void expectUndoTakesBackTheRowsDone(const testing::TempFolder& folder,
                                    const testing::FolderSnapshot& before) {
    int renamedDone = 0;
    int copiedDone = 0;
    for (int i = 0; i < kRows; ++i) {
        if (folder.exists(proposed(i))) {
            ++(folder.exists(original(i)) ? copiedDone : renamedDone);
        }
    }
    ASSERT_GT(renamedDone + copiedDone, 0) << "killed before the first row: this kill point proves nothing";
    ASSERT_LT(renamedDone + copiedDone, kRows) << "killed after the last row: this kill point proves nothing";

    const std::optional<UndoPlan> plan = planUndo(folder.path());
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->renamed(), static_cast<std::size_t>(renamedDone));
    EXPECT_EQ(plan->copied(), static_cast<std::size_t>(copiedDone));
    const UndoResult result = runUndo(*plan, {});
    EXPECT_TRUE(result.notChangedBack.empty()) << notChangedBackMessage(result.notChangedBack);
    EXPECT_TRUE(testing::sameEntries(before, testing::FolderSnapshot::of(folder.path())));
}

TEST(RunBatchKilled, undoFromTheJournalItLeft_restoresExactlyTheRowsThatWereDone) {
    testing::ScopedStateHome state;
    // Kill points spread over the run, by how far its journal has grown. A step's B record
    // follows the last step's D, so a journal past the first line, B 0, D 0 and B 1 (about
    // 400 bytes) proves row 0 done, however slowly the child runs.
    for (const std::size_t journalBytes : {1000u, 20000u, 90000u, 180000u}) {
        SCOPED_TRACE("killed once the journal held " + std::to_string(journalBytes) + " bytes");
        testing::TempFolder folder;
        for (int i = 0; i < kRows; ++i) {
            std::ofstream(folder.file(original(i)), std::ios::binary)
                << "row " << i << std::string(i % 50, 'x');
        }
        const testing::FolderSnapshot before = testing::FolderSnapshot::of(folder.path());
        const std::string journal = journalPathFor(folder.path());

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            runBatchAndDie(folder.path());
        }
        for (;;) {
            struct stat status {};
            if (::stat(journal.c_str(), &status) == 0 &&
                static_cast<std::size_t>(status.st_size) >= journalBytes) {
                break;
            }
            int ignored = 0;
            if (::waitpid(child, &ignored, WNOHANG) == child) {
                FAIL() << "the child ended before it was killed";
            }
            ::usleep(100);
        }
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        expectUndoTakesBackTheRowsDone(folder, before);
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

// Planned ahead, the journal runs ahead of the steps, so the kill points are set by the rows
// done instead: killed once the file of row k has its new name, at some moment after.
TEST(RunBatchKilled, plannedAheadAsGoPlans_undoFromTheJournalItLeft_restoresExactlyTheRowsThatWereDone) {
    testing::ScopedStateHome state;
    for (const int doneRow : {1, 300, 700, 1200}) {
        SCOPED_TRACE("killed once row " + std::to_string(doneRow) + " was done");
        testing::TempFolder folder;
        for (int i = 0; i < kRows; ++i) {
            std::ofstream(folder.file(original(i)), std::ios::binary)
                << "row " << i << std::string(i % 50, 'x');
        }
        const testing::FolderSnapshot before = testing::FolderSnapshot::of(folder.path());

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            runPlannedBatchAndDie(folder.path(), doneRow);
        }
        while (!folder.exists(proposed(doneRow))) {
            int ignored = 0;
            if (::waitpid(child, &ignored, WNOHANG) == child) {
                FAIL() << "the child ended before it was killed";
            }
            ::usleep(100);
        }
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        expectUndoTakesBackTheRowsDone(folder, before);
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

}  // namespace
}  // namespace korvane
