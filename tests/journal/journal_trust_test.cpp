// Whose journals are believed: a journal is data about the files of one folder, never a
// list of paths to remove or rename, and it is read only from a folder that no one but the
// user can change. Forged journals and folders made by another user, over real folders.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/failure.h"
#include "fs/file_operations.h"
#include "journal/journal_reader.h"
#include "journal/journal_store.h"
#include "journal/run_journal.h"
#include "tests/journal/forged_journal.h"
#include "tests/support/scoped_state_home.h"
#include "tests/support/temp_folder.h"
#include "undo/undo_plan.h"

namespace fs = std::filesystem;

namespace korvane {
namespace {

using testing::ForgedStep;
using testing::identityAt;
using testing::ScopedStateHome;
using testing::TempFolder;

constexpr uid_t kNobody = 65534;

std::string refusal(const std::function<void()>& read) {
    try {
        read();
    } catch (const Failure& failure) {
        return failure.description();
    }
    return "(believed)";
}

// A run's folder with a file to copy, beside a folder of files the run never touched.
class ForgedJournalTest : public ::testing::Test {
protected:
    ForgedJournalTest() {
        root_.makeFolder("work");
        root_.makeFolder("work/sub");
        root_.makeFolder("outside");
        root_.write("work/Жук.txt", "жук");
        root_.write("work/sub/victim.txt", "below");
        root_.write("outside/victim.txt", "beside");
    }
    std::string work() const { return root_.file("work"); }

    ScopedStateHome state_;
    TempFolder root_;
};

// Each journal claims to have made the victim, with its very identity, so that an undo that
// believed the name would remove (or rename) it.
TEST_F(ForgedJournalTest, aStepNamingAPath_refusesTheWholeJournal_andNothingIsTouched) {
    struct Case {
        const char* what;
        JournalAction action;
        std::string original;
        std::string newName;
        std::string victim;  // the file the name reaches
    };
    const std::vector<Case> cases = {
        {"an absolute copy", JournalAction::copy, "Жук.txt", root_.file("outside/victim.txt"),
         "outside/victim.txt"},
        {"a copy up and out", JournalAction::copy, "Жук.txt", "../outside/victim.txt", "outside/victim.txt"},
        {"a copy into a subfolder", JournalAction::copy, "Жук.txt", "sub/victim.txt", "work/sub/victim.txt"},
        {"a rename back out", JournalAction::rename, "../outside/taken.txt", "sub/victim.txt",
         "work/sub/victim.txt"},
        {"a copy of a path", JournalAction::copy, "../outside/victim.txt", "Zhuk.txt", "outside/victim.txt"},
        {"an empty name", JournalAction::rename, "", "Жук.txt", "work/Жук.txt"},
        {"the folder itself", JournalAction::copy, "Жук.txt", "..", "work/Жук.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string victim = root_.file(c.victim);
        const FileIdentity source = identityAt(work() + "/Жук.txt");
        // A harmless step first: the journal is refused whole, not only from the bad step on.
        testing::forgeJournal(work(), {{JournalAction::copy, "Жук.txt", "Zhuk.txt", source, source},
                                       {c.action, c.original, c.newName, source, identityAt(victim)}});
        const std::string why =
            "The journal of the last run in this folder cannot be used: line 4 holds a name that no file of "
            "the folder can have";
        EXPECT_EQ(refusal([&] { readRunJournal(work()); }), why);
        EXPECT_EQ(refusal([&] { planUndo(work()); }), why);
        EXPECT_EQ(refusal([&] { lastRunCanBeUndone(work()); }), why);
        EXPECT_TRUE(fs::exists(victim));
    }
}

// A journal folder that another user made, or that others may write to: the run refuses to
// keep its journal there (and so does not touch its files), the undo refuses to read one
// from there, and the folder keeps its owner and mode.
class JournalFolderTrustTest : public ::testing::Test {
protected:
    JournalFolderTrustTest() { folder_.write("Жук.txt", "жук"); }

    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "only root can give a folder to another user (uid " << kNobody << ")";
        }
    }

    // A run that renames Жук.txt; what it throws, or "" when it ran.
    std::string runOnce() {
        try {
            FolderHandle handle(folder_.path());
            RunJournal journal(handle);
            journal.renameFile("Жук.txt", "Zhuk.txt");
        } catch (const Failure& failure) {
            return failure.description();
        }
        return "";
    }

    ScopedStateHome state_;
    TempFolder folder_;
};

TEST_F(JournalFolderTrustTest, aFolderOfAnotherUsersOrOpenToOthers_isRefusedAndLeftAsItWas) {
    struct Case {
        const char* what;
        std::string path;  // relative to the state home; "" for the state home itself
        bool foreign;      // given to another user, else opened to others
        mode_t mode;
    };
    const std::vector<Case> cases = {
        {"the journals' folder made by another user", "korvane", true, 0700},
        {"the state home of another user's", "", true, 0755},
        {"the state home open to all", "", false, 0777},
        {"the state home open to all, sticky", "", false, 01777},
        {"the state home open to its group", "", false, 0770},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A run made a journal while all was well, so a refusal to read is the folder's doing.
        ASSERT_EQ(runOnce(), "");
        ASSERT_TRUE(readRunJournal(folder_.path()));
        fs::rename(folder_.file("Zhuk.txt"), folder_.file("Жук.txt"));

        const std::string path = c.path.empty() ? state_.path() : state_.path() + "/" + c.path;
        const struct stat before = [&] {
            if (c.foreign) {
                EXPECT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
            }
            EXPECT_EQ(::chmod(path.c_str(), c.mode), 0);
            struct stat status {};
            ::stat(path.c_str(), &status);
            return status;
        }();
        const std::string why = c.foreign ? "the folder \"" + path + "\" belongs to another user"
                                          : "others can write to the folder \"" + path + "\"";

        EXPECT_EQ(refusal([&] { readRunJournal(folder_.path()); }),
                  "The journal of the last run in this folder cannot be used: " + why);
        EXPECT_EQ(refusal([&] { planUndo(folder_.path()); }),
                  "The journal of the last run in this folder cannot be used: " + why);
        EXPECT_EQ(runOnce(), "The journal of this run cannot be written: " + why);
        EXPECT_TRUE(fs::exists(folder_.file("Жук.txt"))) << "a run without its journal touches nothing";

        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode, before.st_mode);

        // Back as it was, for the next case.
        ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
    }
}

// The user's own journals' folder opened to others is closed again by the next run (it is
// the user's to keep private); until then no journal is read from it.
TEST_F(JournalFolderTrustTest, theUsersOwnJournalFolderOpenToOthers_isMadePrivateByTheNextRun) {
    ASSERT_EQ(runOnce(), "");
    fs::rename(folder_.file("Zhuk.txt"), folder_.file("Жук.txt"));
    ASSERT_EQ(::chmod(journalFolder().c_str(), 0777), 0);
    EXPECT_NE(refusal([&] { readRunJournal(folder_.path()); }).find("others can write to the folder"),
              std::string::npos);
    EXPECT_EQ(runOnce(), "");
    struct stat status {};
    ASSERT_EQ(::stat(journalFolder().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_TRUE(readRunJournal(folder_.path()));
}

// The window asks at every rebuild, and keeps what it read while the journal is unchanged:
// a folder opened to others since is refused at once, and believed again once closed.
TEST_F(JournalFolderTrustTest, theWindowsCheck_followsTheFoldersTrust) {
    ASSERT_EQ(runOnce(), "");
    // Past the tick of the file system's clock in which the journal was written, so that the
    // check keeps what it reads.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    UndoCheck check;
    EXPECT_TRUE(check.lastRunCanBeUndone(folder_.path()));
    ASSERT_EQ(::chmod(state_.path().c_str(), 0777), 0);
    EXPECT_EQ(refusal([&] { check.lastRunCanBeUndone(folder_.path()); }),
              "The journal of the last run in this folder cannot be used: others can write to the folder \"" +
                  state_.path() + "\"");
    ASSERT_EQ(::chmod(state_.path().c_str(), 0700), 0);
    EXPECT_TRUE(check.lastRunCanBeUndone(folder_.path()));
}

// Without XDG_STATE_HOME the journals live below the home, and every folder from the home
// down is asked about.
TEST_F(JournalFolderTrustTest, belowTheHome_aFolderOnTheWayMadeByAnotherUser_isRefused) {
    TempFolder home;
    const std::string previousHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::unsetenv("XDG_STATE_HOME");
    ::setenv("HOME", home.path().c_str(), 1);
    home.makeFolder(".local");
    ASSERT_EQ(::chown(home.file(".local").c_str(), kNobody, kNobody), 0);
    EXPECT_EQ(runOnce(), "The journal of this run cannot be written: the folder \"" + home.file(".local") +
                             "\" belongs to another user");
    EXPECT_FALSE(fs::exists(home.file(".local/state"))) << "nothing is made in another user's folder";
    ::setenv("HOME", previousHome.c_str(), 1);
    ::setenv("XDG_STATE_HOME", state_.path().c_str(), 1);
}

}  // namespace
}  // namespace korvane
