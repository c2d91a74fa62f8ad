// The journal of a run over real folders: what it records, where it lives, and how a journal
// that is damaged, cut short or not ours is refused rather than believed.

#include "journal/run_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/failure.h"
#include "fs/file_operations.h"
#include "journal/journal_reader.h"
#include "journal/journal_store.h"
#include "tests/e2e/folder_snapshot.h"
#include "tests/support/refused_call.h"
#include "tests/support/scoped_mount.h"
#include "tests/support/scoped_state_home.h"
#include "tests/support/temp_folder.h"
#include "undo/undo_marks.h"
#include "undo/undo_run.h"

namespace fs = std::filesystem;

namespace korvane {
namespace {

using testing::ScopedStateHome;
using testing::TempFolder;

FileIdentity identityOf(const std::string& path, bool followLink = false) {
    struct stat status {};
    EXPECT_EQ(followLink ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status), 0) << path;
    return FileIdentity::of(status);
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A record line as the journal writes it: the fields and their CRC-32.
// The entries of the journals' folder but the folders' lock files, which stay once made.
std::vector<std::string> journalFolderEntries() {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(journalFolder())) {
        if (!entry.path().string().ends_with(".lock")) {
            left.push_back(entry.path().string());
        }
    }
    std::sort(left.begin(), left.end());
    return left;
}

// The B records of the journal a run is writing and has not yet put in place (no step has
// touched a file): its one temporary's.
std::vector<std::string> beginRecordsOfTemporary(const std::string& journal) {
    std::vector<std::string> records;
    for (const std::string& path : journalFolderEntries()) {
        if (path.starts_with(journal + ".") && path.size() == journal.size() + 7) {
            std::istringstream lines(readAll(path));
            for (std::string line; std::getline(lines, line);) {
                if (line.starts_with("B ")) {
                    records.push_back(line);
                }
            }
        }
    }
    return records;
}

std::string recordLine(const std::string& fields) {
    char crc[12];
    std::snprintf(
        crc, sizeof crc, "%08lx",
        ::crc32(0, reinterpret_cast<const Bytef*>(fields.data()), static_cast<uInt>(fields.size())));
    return fields + ' ' + crc + '\n';
}

class RunJournalTest : public ::testing::Test {
protected:
    RunJournalTest() {
        folder_.write("Жук.txt", "жук");
        folder_.write("Фото.jpg", "фото");
        folder_.write("Мышь.doc", "мышь");
        folder_.write("Mysh.doc", "already here");
    }

    // One run: Жук.txt renamed, Фото.jpg copied, Мышь.doc failing on the existing Mysh.doc.
    void runOnce() {
        FolderHandle handle(folder_.path());
        RunJournal journal(handle);
        journal.renameFile("Жук.txt", "Zhuk.txt");
        journal.copyFile("Фото.jpg", "Foto.jpg");
        EXPECT_THROW(journal.renameFile("Мышь.doc", "Mysh.doc"), Failure);
    }

    std::string journalPath() const { return journalPathFor(folder_.path()); }

    ScopedStateHome state_;
    TempFolder folder_;
};

TEST(JournalFolder, isXdgStateHomeWhenAbsolute_elseTheHomesStateFolder) {
    struct Case {
        const char* state;  // nullptr: unset
        const char* expected;
    };
    const Case cases[] = {
        {"/x/state", "/x/state/korvane"},
        {nullptr, "/h/.local/state/korvane"},
        {"", "/h/.local/state/korvane"},
        {"relative/state", "/h/.local/state/korvane"},
    };
    ScopedStateHome restoresState;
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", "/h", 1);
    for (const Case& c : cases) {
        if (c.state) {
            ::setenv("XDG_STATE_HOME", c.state, 1);
        } else {
            ::unsetenv("XDG_STATE_HOME");
        }
        EXPECT_EQ(journalFolder(), c.expected) << (c.state ? c.state : "(unset)");
    }
    ::setenv("HOME", home.c_str(), 1);
}

TEST_F(RunJournalTest, recordsEveryStepThatChangedSomething_withTheFileItMade) {
    const FileIdentity zhuk = identityOf(folder_.file("Жук.txt"));
    const FileIdentity foto = identityOf(folder_.file("Фото.jpg"));
    runOnce();

    const std::optional<RunJournalContents> journal = readRunJournal(folder_.path());
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->folder, fs::canonical(folder_.path()).string());
    ASSERT_EQ(journal->steps.size(), 2u) << "the failed rename made nothing and is not a step";
    const JournalStep& renamed = journal->steps[0];
    EXPECT_EQ(renamed.action, JournalAction::rename);
    EXPECT_EQ(renamed.original, "Жук.txt");
    EXPECT_EQ(renamed.newName, "Zhuk.txt");
    EXPECT_EQ(renamed.source, zhuk);
    EXPECT_EQ(renamed.made, zhuk) << "a rename keeps the file";
    const JournalStep& copied = journal->steps[1];
    EXPECT_EQ(copied.action, JournalAction::copy);
    EXPECT_EQ(copied.source, foto);
    EXPECT_EQ(copied.made, identityOf(folder_.file("Foto.jpg")));
    EXPECT_NE(copied.made->inode, foto.inode);

    struct stat status {};
    ASSERT_EQ(::stat(journalPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(journalFolder().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(journalFolder(), state_.path() + "/korvane");
}

// A run killed while it put its journal in place leaves the journal's temporary behind; the
// next run removes it once it has sat for a minute, and leaves a fresh one (another program's
// run putting its journal in place this moment) and everything else alone.
TEST_F(RunJournalTest, aTemporaryAKilledRunLeft_isRemovedByTheNextRun_aFreshOneAndOtherFilesAreNot) {
    const std::string folder = state_.path() + "/korvane";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    const std::string hash = fs::path(journalPathFor("/somewhere/else")).filename().string();
    const struct {
        std::string name;
        bool old;
        bool kept;
    } files[] = {
        {hash + ".Ab3xY9", true, false},  // abandoned
        {hash + ".Qw12Er", false, true},  // being put in place now
        {hash + ".Ab3xY", true, true},    // not a name mkostemp makes
        {hash, true, true},               // another folder's journal
        {"notes.txt", true, true},
    };
    for (const auto& file : files) {
        writeAll(folder + "/" + file.name, "korvane-journal 1");
        if (file.old) {
            const timespec times[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, (folder + "/" + file.name).c_str(), times, 0), 0);
        }
    }

    runOnce();

    for (const auto& file : files) {
        EXPECT_EQ(fs::exists(folder + "/" + file.name), file.kept) << file.name;
    }
    EXPECT_TRUE(readRunJournal(folder_.path())) << "the run's own journal is in place";
}

TEST_F(RunJournalTest, plannedSteps_areJournaledAheadAndEachMadeOneIsDone) {
    const FileIdentity zhuk = identityOf(folder_.file("Жук.txt"));
    {
        FolderHandle handle(folder_.path());
        RunJournal journal(handle);
        journal.plan(JournalAction::rename,
                     {{"Жук.txt", "Zhuk.txt"}, {"Мышь.doc", "Mysh.doc"}, {"Фото.jpg", "Foto.jpg"}});
        // The plan alone is written before any file is touched, and the last journal is still in
        // place: nothing has changed yet.
        EXPECT_EQ(beginRecordsOfTemporary(journalPath()).size(), 3u);
        EXPECT_FALSE(fs::exists(journalPath()));

        journal.renameFile("Жук.txt", "Zhuk.txt");
        EXPECT_THROW(journal.renameFile("Мышь.doc", "Mysh.doc"), Failure);
        // Фото.jpg is never renamed: the run stopped.
    }

    const std::optional<RunJournalContents> journal = readRunJournal(folder_.path());
    ASSERT_TRUE(journal);
    ASSERT_EQ(journal->steps.size(), 2u) << "the failed rename is not a step";
    EXPECT_EQ(journal->steps[0].newName, "Zhuk.txt");
    EXPECT_EQ(journal->steps[0].made, zhuk);
    EXPECT_EQ(journal->steps[1].original, "Фото.jpg");
    EXPECT_FALSE(journal->steps[1].made) << "a planned step never made has no D record";
}

TEST_F(RunJournalTest, aStepOutsideThePlan_isJournaledOnItsOwn) {
    FolderHandle handle(folder_.path());
    {
        RunJournal journal(handle);
        journal.plan(JournalAction::rename, {{"Жук.txt", "Zhuk.txt"}});
        journal.copyFile("Фото.jpg", "Foto.jpg");
        journal.renameFile("Жук.txt", "Zhuk.txt");
    }
    const std::optional<RunJournalContents> journal = readRunJournal(folder_.path());
    ASSERT_TRUE(journal);
    ASSERT_EQ(journal->steps.size(), 2u);
    EXPECT_EQ(journal->steps[0].original, "Жук.txt");
    EXPECT_TRUE(journal->steps[0].made);
    EXPECT_EQ(journal->steps[1].action, JournalAction::copy);
    EXPECT_EQ(journal->steps[1].made, identityOf(folder_.file("Foto.jpg")));
}

// A step made out of the plan's order is found by its names, and the planned steps before it,
// never made, are dropped: made later after all, each is journaled on its own, under a number of
// its own. A step planned twice is found where it was planned first, then where it was planned
// again.
TEST_F(RunJournalTest, aPlannedStepMadeOutOfOrder_dropsTheStepsPlannedBeforeIt) {
    folder_.write("Ёж.txt", "ёж");
    {
        FolderHandle handle(folder_.path());
        RunJournal journal(handle);
        journal.plan(JournalAction::rename,
                     {{"Жук.txt", "Zhuk.txt"}, {"Фото.jpg", "Foto.jpg"}, {"Ёж.txt", "Yozh.txt"}});
        journal.plan(JournalAction::rename, {{"Жук.txt", "Zhuk.txt"}, {"Мышь.doc", "Mysh2.doc"}});
        journal.renameFile("Фото.jpg", "Foto.jpg");   // step 1: step 0 dropped
        journal.renameFile("Жук.txt", "Zhuk.txt");    // its second plan, step 3: step 2 dropped
        journal.renameFile("Ёж.txt", "Yozh.txt");     // dropped: on its own, step 5
        journal.renameFile("Мышь.doc", "Mysh2.doc");  // step 4
    }
    const std::optional<RunJournalContents> journal = readRunJournal(folder_.path());
    ASSERT_TRUE(journal);
    struct Expected {
        std::string original;
        std::string made;  // empty: never made, no D record
    };
    const std::map<int, Expected> expected = {
        {0, {"Жук.txt", ""}},         {1, {"Фото.jpg", "Foto.jpg"}},  {2, {"Ёж.txt", ""}},
        {3, {"Жук.txt", "Zhuk.txt"}}, {4, {"Мышь.doc", "Mysh2.doc"}}, {5, {"Ёж.txt", "Yozh.txt"}},
    };
    ASSERT_EQ(journal->steps.size(), expected.size());
    for (const JournalStep& step : journal->steps) {
        const auto it = expected.find(step.number);
        ASSERT_NE(it, expected.end()) << step.number;
        EXPECT_EQ(step.original, it->second.original) << step.number;
        if (it->second.made.empty()) {
            EXPECT_FALSE(step.made) << step.number;
        } else {
            ASSERT_TRUE(step.made) << step.number;
            EXPECT_EQ(step.newName, it->second.made) << step.number;
            EXPECT_EQ(*step.made, identityOf(folder_.file(it->second.made))) << step.number;
        }
    }
}

// Plans large enough to be journaled ahead on the journal's own thread while the steps of
// the plan before are made: every step made is in the journal with the file it made, in
// number order, whatever the two threads did when.
TEST_F(RunJournalTest, largePlansJournaledAhead_holdEveryStepInOrder) {
    constexpr int kFiles = 1500;
    const auto name = [](int i) { return "Файл " + std::to_string(i) + ".txt"; };
    const auto latin = [](int i) { return "Fayl " + std::to_string(i) + ".txt"; };
    for (int i = 0; i < kFiles; ++i) {
        folder_.write(name(i), std::to_string(i));
    }
    folder_.write(latin(700), "already here");  // step 700 fails
    std::vector<std::vector<std::pair<std::string, std::string>>> plans(3);
    for (int i = 0; i < kFiles; ++i) {
        plans[static_cast<std::size_t>(i / 500)].emplace_back(name(i), latin(i));
    }
    ASSERT_EQ(::unlink(folder_.file(name(300)).c_str()), 0);  // gone before it is journaled
    {
        FolderHandle handle(folder_.path());
        RunJournal journal(handle);
        journal.plan(JournalAction::rename, plans[0]);
        journal.plan(JournalAction::rename, plans[1]);
        for (int i = 0; i < kFiles; ++i) {
            if (i == 500) {
                journal.plan(JournalAction::rename, plans[2]);
            }
            if (i == 300 || i == 700) {
                EXPECT_THROW(journal.renameFile(name(i), latin(i)), Failure) << i;
            } else if (i != 1200) {  // never made
                journal.renameFile(name(i), latin(i));
            }
        }
        journal.copyFile(latin(0), "Copy.txt");  // outside every plan
    }
    const std::optional<RunJournalContents> journal = readRunJournal(folder_.path());
    ASSERT_TRUE(journal);
    ASSERT_EQ(journal->steps.size(), static_cast<std::size_t>(kFiles - 2 + 1))
        << "neither the file that was gone nor the failed rename is a step";
    for (const JournalStep& step : journal->steps) {
        if (step.action == JournalAction::copy) {
            EXPECT_EQ(step.made, identityOf(folder_.file("Copy.txt")));
        } else if (step.original == name(1200)) {
            EXPECT_FALSE(step.made) << "a planned step never made has no D record";
        } else {
            ASSERT_TRUE(step.made) << step.original;
            EXPECT_EQ(*step.made, identityOf(folder_.file(step.newName))) << step.original;
        }
    }
    EXPECT_EQ(journal->steps.back().action, JournalAction::copy);
}

// A program that runs on one thread asks for plans that never go to a thread, however large:
// each is on the disk when plan returns. A copy whose new name is taken is left out of the
// plan: a copy never made would otherwise be taken for the file that already bears its name.
TEST_F(RunJournalTest, plansNeverAhead_areWrittenBeforePlanReturnsOnTheCallersThread) {
    const auto threads = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator());
    };
    std::vector<std::pair<std::string, std::string>> steps;
    for (int i = 0; i < 600; ++i) {
        folder_.write("Файл " + std::to_string(i) + ".txt", std::to_string(i));
        steps.emplace_back("Файл " + std::to_string(i) + ".txt", "Fayl " + std::to_string(i) + ".txt");
    }
    folder_.write("Zhuk.txt", "жук");  // a copy of Жук.txt, from an earlier run
    steps.emplace_back("Жук.txt", "Zhuk.txt");
    FolderHandle handle(folder_.path());
    RunJournal journal(handle);
    const auto before = threads();
    journal.plan(JournalAction::copy, steps, JournalAhead::never);
    EXPECT_EQ(threads(), before) << "no thread of the journal's own";
    const std::vector<std::string> ahead = beginRecordsOfTemporary(journalPath());
    ASSERT_EQ(ahead.size(), 600u);
    EXPECT_TRUE(ahead.back().starts_with("B 599 copy ")) << ahead.back();
    EXPECT_THROW(journal.copyFile("Жук.txt", "Zhuk.txt"), Failure);
}

TEST_F(RunJournalTest, aRunThatChangesNothingKeepsTheLastJournal_aRunThatDoesReplacesIt) {
    runOnce();
    const std::string first = readAll(journalPath());
    {
        FolderHandle handle(folder_.path());
        RunJournal journal(handle);
        journal.renameFile("Мышь.doc", "Мышь.doc");                     // its own name: nothing to do
        EXPECT_THROW(journal.copyFile("Нет.txt", "Net.txt"), Failure);  // no such file
        EXPECT_FALSE(journal.started());
    }
    EXPECT_EQ(readAll(journalPath()), first);
    {
        FolderHandle handle(folder_.path());
        RunJournal journal(handle);
        journal.renameFile("Мышь.doc", "Mysh2.doc");
    }
    const auto journal = readRunJournal(folder_.path());
    ASSERT_TRUE(journal);
    ASSERT_EQ(journal->steps.size(), 1u);
    EXPECT_EQ(journal->steps[0].newName, "Mysh2.doc");
    EXPECT_EQ(journalFolderEntries(), std::vector{journalPath()}) << "no temporary left";
}

// A run that changed nothing leaves the folder's journal as the run before it left it (or
// none), so that Undo still takes that run back; one that changed a file leaves its own. In
// neither case is a file left beside the journal: not the run's own side file, nor one that a
// killed run left. The same on a file system that cannot swap two files (renameat2 refused).
struct KeptJournalCase {
    const char* name;
    bool runBefore;      // a run renamed Жук.txt first
    bool changesOne;     // the second run renames one file; else every step it makes fails
    bool syncer;         // the second run's journal is kept by a JournalSyncer
    bool killedRunLeft;  // a side file that a killed run left is there when it starts
    bool cannotSwap;     // the second run goes on where renameat2 fails
};

void PrintTo(const KeptJournalCase& c, std::ostream* out) {
    *out << c.name;
}

class KeptJournal : public RunJournalTest, public ::testing::WithParamInterface<KeptJournalCase> {
protected:
    // The planned rename that fails, the planned one never made, the copy journaled on its own
    // that fails and, when it changes one, a rename that is made. No expectation: it may run in
    // a child.
    void secondRun(const KeptJournalCase& c) {
        std::optional<JournalSyncer> syncer;
        if (c.syncer) {
            syncer.emplace();
        }
        FolderHandle handle(folder_.path());
        std::optional<RunJournal> journal;
        c.syncer ? journal.emplace(handle, *syncer) : journal.emplace(handle);
        journal->plan(JournalAction::rename, {{"Мышь.doc", "Mysh.doc"}, {"Фото.jpg", "Foto.jpg"}});
        for (const auto& step : {std::function<void()>([&] { journal->renameFile("Мышь.doc", "Mysh.doc"); }),
                                 std::function<void()>([&] { journal->copyFile("Фото.jpg", "Mysh.doc"); })}) {
            try {
                step();
            } catch (const Failure&) {
            }
        }
        if (c.changesOne) {
            journal->renameFile("Мышь.doc", "Mysh2.doc");
        }
    }
};

TEST_P(KeptJournal, aRunThatChangedNothing_leavesTheJournalOfTheRunBeforeIt) {
    const KeptJournalCase& c = GetParam();
    if (c.runBefore) {
        FolderHandle handle(folder_.path());
        RunJournal journal(handle);
        journal.renameFile("Жук.txt", "Zhuk.txt");
    }
    const std::string before = c.runBefore ? readAll(journalPath()) : "";
    const std::string side = journalPath().substr(0, journalPath().rfind('.')) + ".kept";
    if (c.killedRunLeft) {
        fs::create_directories(journalFolder());
        fs::permissions(journalFolder(), fs::perms::owner_all);
        writeAll(side, "korvane-journal 1 of a run before a killed one\n");
        ASSERT_TRUE(fs::exists(side));
    }

    if (c.cannotSwap) {
        const testing::RefusedOutcome outcome =
            testing::runWithCallRefused(SYS_renameat2, EINVAL, [&] { secondRun(c); });
        if (!outcome.ran) {
            GTEST_SKIP() << outcome.why;
        }
        ASSERT_EQ(outcome.failure, 0);
    } else {
        secondRun(c);
    }

    const std::vector<std::string> left = journalFolderEntries();
    const bool journalLeft = c.runBefore || c.changesOne;
    EXPECT_EQ(left, journalLeft ? std::vector{journalPath()} : std::vector<std::string>())
        << "no side file and no temporary left";
    const std::optional<RunJournalContents> journal = readRunJournal(folder_.path());
    ASSERT_EQ(journal.has_value(), journalLeft);
    if (c.changesOne) {
        EXPECT_TRUE(std::any_of(journal->steps.begin(), journal->steps.end(), [](const JournalStep& step) {
            return step.newName == "Mysh2.doc" && step.made;
        })) << "the second run's own journal";
    } else if (c.runBefore) {
        EXPECT_EQ(readAll(journalPath()), before) << "the first run's journal, as it was";
        const std::optional<UndoPlan> plan = planUndo(folder_.path());
        ASSERT_TRUE(plan);
        EXPECT_TRUE(runUndo(*plan, {}).notChangedBack.empty());
        EXPECT_TRUE(fs::exists(folder_.file("Жук.txt")));
        EXPECT_FALSE(fs::exists(folder_.file("Zhuk.txt")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, KeptJournal,
    ::testing::Values(
        KeptJournalCase{"failedAfterARun", true, false, false, false, false},
        KeptJournalCase{"failedAfterARun_syncer", true, false, true, false, false},
        KeptJournalCase{"failedFirstRun", false, false, false, false, false},
        KeptJournalCase{"failedFirstRun_syncer", false, false, true, false, false},
        KeptJournalCase{"changedOneAfterARun", true, true, false, false, false},
        KeptJournalCase{"changedOneAfterARun_syncer", true, true, true, false, false},
        KeptJournalCase{"failedAfterARun_killedRunsSideFileLeft", true, false, false, true, false},
        KeptJournalCase{"failedFirstRun_killedRunsSideFileLeft_syncer", false, false, true, true, false},
        KeptJournalCase{"changedOneFirstRun_killedRunsSideFileLeft_syncer", false, true, true, true, false},
        KeptJournalCase{"failedAfterARun_cannotSwap", true, false, false, false, true},
        KeptJournalCase{"failedAfterARun_cannotSwap_syncer", true, false, true, false, true},
        KeptJournalCase{"changedOneAfterARun_cannotSwap_syncer", true, true, true, false, true}),
    [](const ::testing::TestParamInfo<KeptJournalCase>& info) { return std::string(info.param.name); });

// The last journal aside, as a run killed between its two renames leaves it, that the next run
// cannot put back (its rename refused): that run finds it still there as it puts its own journal
// in place, and removes it, as it would any other side file.
TEST_F(RunJournalTest, aSideFileTheNextRunCouldNotPutBack_isGoneOnceThatRunChangesAFile) {
#ifndef SYS_rename
    GTEST_SKIP() << "no rename system call here";
#else
    {
        FolderHandle handle(folder_.path());
        RunJournal journal(handle);
        journal.renameFile("Жук.txt", "Zhuk.txt");
    }
    const std::string side = keptPathFor(journalPath());
    fs::rename(journalPath(), side);
    const testing::RefusedOutcome outcome = testing::runWithCallRefused(SYS_rename, EIO, [&] {
        FolderHandle handle(folder_.path());
        RunJournal journal(handle);
        journal.renameFile("Мышь.doc", "Mysh2.doc");
    });
    if (!outcome.ran) {
        GTEST_SKIP() << outcome.why;
    }
    ASSERT_EQ(outcome.failure, 0);
    EXPECT_EQ(journalFolderEntries(), std::vector{journalPath()}) << "no side file left";
    const std::optional<RunJournalContents> journal = readRunJournal(folder_.path());
    ASSERT_TRUE(journal);
    ASSERT_EQ(journal->steps.size(), 1u);
    EXPECT_EQ(journal->steps[0].newName, "Mysh2.doc");
#endif
}

TEST_F(RunJournalTest, journalsKeptByOneSyncer_areWholeWhenItEnds_andReplaceTheLastOnes) {
    runOnce();  // a journal for the first run to replace
    TempFolder second;
    second.write("Юла.txt", "юла");
    const FileIdentity mysh = identityOf(folder_.file("Мышь.doc"));
    {
        JournalSyncer syncer;
        {
            FolderHandle handle(folder_.path());
            RunJournal journal(handle, syncer);
            journal.plan(JournalAction::rename, {{"Мышь.doc", "Mysh2.doc"}});
            journal.renameFile("Мышь.doc", "Mysh2.doc");
        }
        FolderHandle handle(second.path());
        RunJournal journal(handle, syncer);
        journal.renameFile("Юла.txt", "Yula.txt");
        journal.copyFile("Yula.txt", "Yula2.txt");
    }
    const auto first = readRunJournal(folder_.path());
    ASSERT_TRUE(first);
    ASSERT_EQ(first->steps.size(), 1u) << "the last run's journal is replaced";
    EXPECT_EQ(first->steps[0].newName, "Mysh2.doc");
    EXPECT_EQ(first->steps[0].made, mysh);
    const auto other = readRunJournal(second.path());
    ASSERT_TRUE(other);
    ASSERT_EQ(other->steps.size(), 2u);
    EXPECT_EQ(other->steps[1].made, identityOf(second.file("Yula2.txt")));
    const std::vector<std::string> left = journalFolderEntries();
    std::vector<std::string> journals = {journalPath(), journalPathFor(second.path())};
    std::sort(journals.begin(), journals.end());
    EXPECT_EQ(left, journals) << "no temporary and no replaced journal left";
}

TEST_F(RunJournalTest, aLastLineWithoutItsBreakIsTheWriteACrashCutOff) {
    runOnce();
    const std::string whole = readAll(journalPath());
    writeAll(journalPath(), whole + "B 2 rename d0968f");
    const auto journal = readRunJournal(folder_.path());
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->steps.size(), 2u);
    EXPECT_EQ(journal->completeBytes, static_cast<std::int64_t>(whole.size()));
    // Marks written after it do not run into the cut-off line.
    {
        UndoMarks marks(folder_.path(), *journal);
        marks.markUndone(0);
    }
    const auto marked = readRunJournal(folder_.path());
    ASSERT_TRUE(marked);
    EXPECT_TRUE(marked->steps[0].undone);
    EXPECT_FALSE(marked->steps[1].undone);
}

TEST_F(RunJournalTest, aJournalThatCannotBeTrusted_isRefusedSayingWhy) {
    TempFolder other;
    other.write("Юла.txt", "юла");
    // Rewrites the fields of the record "B 1" (line 4) and gives it a right checksum again.
    const auto rewriteStep1 = [](const std::string& p,
                                 const std::function<void(std::string & fields)>& change) {
        std::string text = readAll(p);
        const std::size_t start = text.find("\nB 1 ") + 1;
        const std::size_t end = text.find('\n', start);
        std::string fields = text.substr(start, text.rfind(' ', end) - start);
        change(fields);
        writeAll(p, text.substr(0, start) + recordLine(fields) + text.substr(end + 1));
    };
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> spoil;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"a changed byte",
         [](const std::string& p) {
             std::string text = readAll(p);
             text[text.find("\nB 1 ") + 4] = '7';
             writeAll(p, text);
         },
         "line 4 is damaged"},
        {"a record of a step never begun",
         [](const std::string& p) { writeAll(p, readAll(p) + recordLine("U 9")); }, "line 9 is damaged"},
        {"a name in upper-case hex, checksummed",
         [&](const std::string& p) {
             rewriteStep1(p, [](std::string& fields) {
                 const std::size_t name = fields.find(' ', std::string("B 1 copy").size()) + 1;
                 for (std::size_t i = name; fields[i] != ' '; ++i) {
                     fields[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(fields[i])));
                 }
             });
         },
         "line 4 is damaged"},
        {"a record with more fields than any has, checksummed",
         [&](const std::string& p) {
             rewriteStep1(p, [](std::string& fields) { fields += " 1 2 3 4 5 6 7 8"; });
         },
         "line 4 is damaged"},
        {"a record of no fields, checksummed",
         [](const std::string& p) { writeAll(p, readAll(p) + recordLine("")); }, "line 9 is damaged"},
        {"cut short inside its first line", [](const std::string& p) { fs::resize_file(p, 12); },
         "it is cut short"},
        {"another program's file", [](const std::string& p) { writeAll(p, "hello\nworld\n"); },
         "it is not a Korvane journal"},
        {"a file whose first word only begins as a journal's",
         [](const std::string& p) { writeAll(p, "korvane-journalist 2\n"); }, "it is not a Korvane journal"},
        {"a file of the journal's first word alone",
         [](const std::string& p) { writeAll(p, "korvane-journal\n"); }, "it is not a Korvane journal"},
        {"a newer version",
         [](const std::string& p) {
             std::string text = readAll(p);
             const std::string header = text.substr(0, text.find('\n'));
             std::string fields = header.substr(0, header.rfind(' '));
             fields[std::string("korvane-journal ").size()] = static_cast<char>('0' + kJournalVersion + 1);
             writeAll(p, recordLine(fields) + text.substr(text.find('\n') + 1));
         },
         "it was written by a newer version of Korvane"},
        {"another folder's journal",
         [&other](const std::string& p) {
             FolderHandle handle(other.path());
             RunJournal journal(handle);
             journal.renameFile("Юла.txt", "Yula.txt");
             fs::copy_file(journalPathFor(other.path()), p, fs::copy_options::overwrite_existing);
         },
         "it was kept for another folder"},
        {"another user's file", [](const std::string& p) { ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0); },
         "it belongs to another user"},
        {"a file that others can write to", [](const std::string& p) { fs::permissions(p, fs::perms(0622)); },
         "others can write to it"},
        {"a link",
         [&other](const std::string& p) {
             fs::remove(p);
             fs::create_symlink(other.file("Юла.txt"), p);
         },
         "it is a link, not a journal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runOnce();
        c.spoil(journalPath());
        try {
            readRunJournal(folder_.path());
            ADD_FAILURE() << "the journal was believed";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number(), 1005);
            EXPECT_EQ(failure.description(),
                      std::string("The journal of the last run in this folder cannot be used: ") + c.why);
        }
        // Back to the folder as it was, for the next case.
        fs::remove(journalPath());
        for (const char* made : {"Zhuk.txt", "Foto.jpg"}) {
            if (folder_.exists(made)) {
                fs::remove(folder_.file(made));
            }
        }
        folder_.write("Жук.txt", "жук");
    }
}

TEST_F(RunJournalTest, aFolderReplacedSinceTheRun_isNotTheRunsFolder) {
    runOnce();
    const std::string old = folder_.path() + ".old";
    fs::rename(folder_.path(), old);
    fs::create_directory(folder_.path());  // while the old one lives, so not on its inode
    fs::remove_all(old);
    try {
        readRunJournal(folder_.path());
        ADD_FAILURE() << "the journal was believed";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.description(),
                  "The journal of the last run in this folder cannot be used: the folder is not the one the "
                  "run was in");
    }
}

TEST_F(RunJournalTest, aFolderWithoutAJournal_hasNoLastRun) {
    EXPECT_FALSE(readRunJournal(folder_.path()));
    EXPECT_FALSE(fs::exists(journalFolder())) << "reading creates nothing";
}

// The journal's disk fills in the middle of a run, and later has room again. A step whose
// record does not fit is not made; a record cut off by the full disk must not run into the
// next one, or the journal would be refused and no step of the run could be taken back.
TEST_F(RunJournalTest, aJournalThatRunsOutOfRoom_stopsTheStepAndStaysWhole) {
    const testing::ScopedMount disk = testing::ScopedMount::tmpfs(state_.path(), std::size_t{64} * 1024);
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.why();
    }
    fs::permissions(state_.path(), fs::perms::owner_all);  // a tmpfs is open to all: no place for journals
    const auto original = [](int i) { return "Отчёт за квартал " + std::to_string(i) + ".txt"; };
    const auto proposed = [](int i) { return "Otchyot za kvartal " + std::to_string(i) + ".txt"; };
    constexpr int kFiles = 60;
    for (int i = 0; i < kFiles; ++i) {
        folder_.write(original(i), "row " + std::to_string(i));
    }
    const testing::FolderSnapshot before = testing::FolderSnapshot::of(folder_.path());
    int refused = 0;
    {
        FolderHandle handle(folder_.path());
        RunJournal journal(handle);
        for (int i = 0; i < kFiles; ++i) {
            if (i == 5) {
                testing::fillFileSystem(state_.path(), "filler");
            }
            if (i == 40) {
                fs::remove(state_.path() + "/filler");
            }
            try {
                journal.renameFile(original(i), proposed(i));
            } catch (const Failure& failure) {
                ++refused;
                EXPECT_EQ(failure.description(),
                          std::string("The journal of this run cannot be written: ") + std::strerror(ENOSPC));
                EXPECT_TRUE(folder_.exists(original(i))) << "a step that is not in the journal is not made";
            }
        }
    }
    ASSERT_GT(refused, 0) << "the disk never filled: the test proved nothing";
    ASSERT_TRUE(folder_.exists(proposed(kFiles - 1))) << "the disk never had room again";

    const std::optional<UndoPlan> plan = planUndo(folder_.path());
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->renamed(), static_cast<std::size_t>(kFiles - refused));
    const UndoResult result = runUndo(*plan, {});
    EXPECT_TRUE(result.notChangedBack.empty()) << notChangedBackMessage(result.notChangedBack);
    EXPECT_TRUE(testing::sameEntries(before, testing::FolderSnapshot::of(folder_.path())));
}

}  // namespace
}  // namespace korvane
