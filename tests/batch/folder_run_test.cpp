// The folder engine over a real folder, with every failure it can meet made to happen (a
// system call refused in a child process, a name taken, a folder swapped or replaced) and
// every answer to a failed step given by a scripted question: what it does with the files,
// what it says, and what it leaves for Undo.

#include "batch/folder_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "core/failure.h"
#include "names/folder_listing.h"
#include "tests/support/refused_call.h"
#include "tests/support/scoped_state_home.h"
#include "tests/support/temp_folder.h"
#include "undo/undo_plan.h"

namespace korvane::testing {
namespace {

class FolderRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.write("Жук.txt", "жук");
        folder_.write("Щука.txt", "щука");
    }
    std::unique_ptr<FolderRun> open(RunJournaling journaling = {}) const {
        return std::make_unique<FolderRun>(std::make_unique<FolderHandle>(folder_.path()), journaling);
    }
    // Both files as they were: nothing renamed, copied or half-written.
    void expectUntouched() const {
        EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"Жук.txt", "Щука.txt"}));
        EXPECT_EQ(folder_.read("Жук.txt"), "жук");
    }

    ScopedStateHome state_;
    TempFolder folder_;
};

// A step whose system call fails: the step fails with that errno and leaves the folder as it was.
struct RefusedStep {
    const char* name;
    JournalAction action;
    long call;
    int error;
};

class FolderRunRefusedStepTest : public FolderRunTest, public ::testing::WithParamInterface<RefusedStep> {};

TEST_P(FolderRunRefusedStepTest, failsWithTheCallsError_andLeavesTheFolderAsItWas) {
    const RefusedStep& c = GetParam();
    const RefusedOutcome outcome = runWithCallRefused(c.call, c.error, [&] {
        const std::unique_ptr<FolderRun> run = open();
        run->make(c.action, "Жук.txt", "Zhuk.txt");
    });
    ASSERT_TRUE(outcome.ran) << outcome.why;
    EXPECT_EQ(outcome.failure, c.error);
    expectUntouched();
}

INSTANTIATE_TEST_SUITE_P(
    Calls, FolderRunRefusedStepTest,
    ::testing::Values(RefusedStep{"renameRefused", JournalAction::rename, SYS_renameat2, EIO},
                      RefusedStep{"copyCannotWrite", JournalAction::copy, SYS_copy_file_range, EIO},
                      RefusedStep{"diskFullForTheJournal", JournalAction::rename, SYS_write, ENOSPC},
                      RefusedStep{"journalCannotBeMade", JournalAction::copy, SYS_fchmod, EPERM}),
    [](const auto& info) { return std::string(info.param.name); });

// The end of a run whose steps were all made: a journal whose last sync or close fails is said,
// as a failure of writing the journal, by finish() and never dropped.
struct RefusedEnd {
    const char* name;
    long call;
    int from;  // the first call refused; the ones before go through
    int error;
};

class FolderRunRefusedEndTest : public FolderRunTest, public ::testing::WithParamInterface<RefusedEnd> {};

TEST_P(FolderRunRefusedEndTest, finishSaysTheJournalCouldNotBeWritten_theStepsStayMade) {
    const RefusedEnd& c = GetParam();
    const RefusedOutcome outcome = runWithCallRefusedFrom(c.call, c.from, c.error, [&] {
        const std::unique_ptr<FolderRun> run = open();
        run->rename("Жук.txt", "Zhuk.txt");
        const std::vector<Failure> failures = run->finish();
        if (failures.size() != 1 || failures[0].description() != journalWriteFailure(c.error).description()) {
            throw Failure(-1, "finish() did not say the journal's failure");
        }
        EXPECT_TRUE(run->finish().empty());  // said once
        throw failures[0];
    });
    ASSERT_TRUE(outcome.ran) << outcome.why;
    EXPECT_EQ(outcome.failure, c.error);
    EXPECT_TRUE(folder_.exists("Zhuk.txt"));
    EXPECT_FALSE(folder_.exists("Жук.txt"));
}

INSTANTIATE_TEST_SUITE_P(Calls, FolderRunRefusedEndTest,
                         // The first fdatasync is the new journal's header, made before the step.
                         ::testing::Values(RefusedEnd{"lastSyncFails", SYS_fdatasync, 2, EIO},
                                           RefusedEnd{"closeFails", SYS_close, 1, EIO}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FolderRunTest, aWellEndedRun_saysNothing_andUndoFindsEveryStep) {
    const std::unique_ptr<FolderRun> run = open();
    run->plan(JournalAction::rename, {{"Жук.txt", "Zhuk.txt"}, {"Щука.txt", "Shchuka.txt"}});
    run->rename("Жук.txt", "Zhuk.txt");
    run->copy("Щука.txt", "Shchuka.txt");  // not as planned: journaled on its own
    EXPECT_TRUE(run->finish().empty());
    const std::optional<UndoPlan> undo = planUndo(folder_.path());
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->renamed(), 1U);
    EXPECT_EQ(undo->copied(), 1U);
}

TEST_F(FolderRunTest, withoutAJournal_makesTheStepsAndLeavesNothingForUndo) {
    const std::unique_ptr<FolderRun> run = open(RunJournaling{false, nullptr});
    run->rename("Жук.txt", "Zhuk.txt");
    EXPECT_TRUE(run->finish().empty());
    EXPECT_TRUE(folder_.exists("Zhuk.txt"));
    EXPECT_FALSE(planUndo(folder_.path()));
}

// Each answer to a step that failed because its new name is taken.
struct Answered {
    const char* name;
    std::vector<StepAnswer> answers;  // in the order asked
    bool freeTheNameOnFirstAsk;       // the user makes room before answering
    StepEnd end;
    bool renamed;
};

class FolderRunAnswerTest : public FolderRunTest, public ::testing::WithParamInterface<Answered> {};

TEST_P(FolderRunAnswerTest, doesWhatTheAnswerSays_andNeverReplacesTheFileInTheWay) {
    const Answered& c = GetParam();
    folder_.write("Zhuk.txt", "in the way");
    const std::unique_ptr<FolderRun> run = open();
    std::size_t asked = 0;
    const StepEnd end = run->make(JournalAction::rename, "Жук.txt", "Zhuk.txt", [&](const Failure& failure) {
        EXPECT_EQ(failure.number(), EEXIST);
        if (asked == 0 && c.freeTheNameOnFirstAsk) {
            EXPECT_EQ(unlink(folder_.file("Zhuk.txt").c_str()), 0);
        }
        return c.answers.at(asked++);
    });
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(asked, c.answers.size());
    EXPECT_EQ(folder_.exists("Жук.txt"), !c.renamed);
    EXPECT_EQ(folder_.read("Zhuk.txt"), c.renamed ? "жук" : "in the way");
    // The run goes on after Ignore or a Retry that succeeded.
    if (end != StepEnd::aborted) {
        EXPECT_EQ(run->make(JournalAction::copy, "Щука.txt", "Shchuka.txt",
                            [](const Failure&) { return StepAnswer::Abort; }),
                  StepEnd::made);
    }
    EXPECT_TRUE(run->finish().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FolderRunAnswerTest,
    ::testing::Values(Answered{"abort", {StepAnswer::Abort}, false, StepEnd::aborted, false},
                      Answered{"ignore", {StepAnswer::Ignore}, false, StepEnd::ignored, false},
                      Answered{"retryStillTakenThenIgnore",
                               {StepAnswer::Retry, StepAnswer::Ignore},
                               false,
                               StepEnd::ignored,
                               false},
                      Answered{"retryOnceTheNameIsFree", {StepAnswer::Retry}, true, StepEnd::made, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The folder of a run is the folder its names were read from, or the run does not start.
TEST_F(FolderRunTest, aFolderReplacedSinceItWasListed_isRefusedBeforeAnythingInItIsTouched) {
    const FolderListing listing = listFolder(folder_.path());
    TempFolder other;
    other.write("Жук.txt", "another");
    const std::string moved = folder_.path() + ".moved";
    ASSERT_EQ(rename(folder_.path().c_str(), moved.c_str()), 0);
    ASSERT_EQ(symlink(other.path().c_str(), folder_.path().c_str()), 0);
    try {
        openListedFolder(folder_.path(), listing.folder);
        ADD_FAILURE() << "the replaced folder was opened";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), folderReplacedFailure().number());
    }
    EXPECT_EQ(other.entries(), std::vector<std::string>{"Жук.txt"});
    ASSERT_EQ(unlink(folder_.path().c_str()), 0);
    ASSERT_EQ(rename(moved.c_str(), folder_.path().c_str()), 0);
    EXPECT_NO_THROW(openListedFolder(folder_.path(), listing.folder));
}

TEST_F(FolderRunTest, aFolderThatCannotBeOpened_failsWithTheSystemsError) {
    const RefusedOutcome outcome =
        runWithCallRefused(SYS_openat, EACCES, [&] { openListedFolder(folder_.path(), FolderIdentity{}); });
    ASSERT_TRUE(outcome.ran) << outcome.why;
    EXPECT_EQ(outcome.failure, EACCES);
}

// A sub-folder is opened from its parent's descriptor, never through a link.
struct SubfolderEntry {
    const char* name;
    int error;  // 0: opened
};

class OpenSubfolderTest : public FolderRunTest, public ::testing::WithParamInterface<SubfolderEntry> {};

TEST_P(OpenSubfolderTest, opensOnlyAFolderThatIsAnEntryOfItsParent) {
    const SubfolderEntry& c = GetParam();
    folder_.makeFolder("folder");
    ASSERT_EQ(symlink(folder_.file("folder").c_str(), folder_.file("link").c_str()), 0);
    const int parent = ::open(folder_.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(parent, 0);
    try {
        const int fd = openSubfolder(parent, c.name);
        EXPECT_EQ(c.error, 0);
        close(fd);
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), c.error) << failure.description();
    }
    close(parent);
}

INSTANTIATE_TEST_SUITE_P(Entries, OpenSubfolderTest,
                         ::testing::Values(SubfolderEntry{"folder", 0}, SubfolderEntry{"link", ELOOP},
                                           SubfolderEntry{"Жук.txt", ENOTDIR}, SubfolderEntry{"gone", ENOENT},
                                           SubfolderEntry{"..", badFileNameFailure().number()}),
                         [](const auto& info) {
                             return std::string(info.param.name == std::string("..") ? "dotdot"
                                                : info.param.name == std::string("Жук.txt")
                                                    ? "file"
                                                    : info.param.name);
                         });

}  // namespace
}  // namespace korvane::testing
