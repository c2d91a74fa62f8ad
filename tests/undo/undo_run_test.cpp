// Taking a run back from its journal over real folders: everything the run did is undone to
// the byte, and whatever changed since the run is left alone and said, never overwritten.

#include "undo/undo_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/failure.h"
#include "fs/file_operations.h"
#include "journal/journal_store.h"
#include "journal/run_journal.h"
#include "tests/e2e/folder_snapshot.h"
#include "tests/support/immutable.h"
#include "tests/support/scoped_state_home.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace korvane {
namespace {

using testing::FolderSnapshot;
using testing::ScopedStateHome;
using testing::TempFolder;

void setTimes(const std::string& path, long seconds) {
    const timespec times[2] = {{seconds, 111}, {seconds, 222333444}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class UndoRunTest : public ::testing::Test {
protected:
    // A file with its own mode and an old modification time, so that a step that loses
    // either is seen.
    void make(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
        folder_.write(name, bytes);
        ASSERT_EQ(::chmod(folder_.file(name).c_str(), mode), 0);
        setTimes(folder_.file(name), 1400000000 + static_cast<long>(bytes.size()));
    }

    struct Step {
        bool copy;
        std::string from, to;
    };
    void run(const std::vector<Step>& steps) {
        FolderHandle handle(folder_.path());
        RunJournal journal(handle);
        for (const Step& s : steps) {
            s.copy ? journal.copyFile(s.from, s.to) : journal.renameFile(s.from, s.to);
        }
    }

    // Takes the last run back, answering every failure with `answer`.
    UndoResult undo(UndoAnswer answer = UndoAnswer::Ignore) {
        const std::optional<UndoPlan> plan = planUndo(folder_.path());
        EXPECT_TRUE(plan);
        UndoCallbacks callbacks;
        callbacks.ask = [&](const Failure& failure, const UndoStep&) {
            asked_.push_back(failure.description());
            return answer;
        };
        return plan ? runUndo(*plan, callbacks) : UndoResult{};
    }

    // The journal with every "D" record taken out: a run cut off after each step's start.
    void forgetWhatWasDone() {
        const std::string path = journalPathFor(folder_.path());
        std::ifstream in(path, std::ios::binary);
        std::string line, kept;
        while (std::getline(in, line)) {
            if (line.rfind("D ", 0) != 0) {
                kept += line + '\n';
            }
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc) << kept;
    }

    ScopedStateHome state_;
    TempFolder top_;
    TempFolder& folder_ = top_;
    std::vector<std::string> asked_;
};

TEST_F(UndoRunTest, renamesAndCopiesAreTakenBack_toTheByte) {
    make("Жук.txt", "жук", 0600);
    make("Фото.jpg", std::string(200000, 'f'), 0640);
    make("\xD4\xE0\xE9\xEB.txt", "cp1251 name");  // "Файл" in Windows-1251 bytes
    make("Ёлка.doc", "ёлка", 0755);
    make("Чай.txt", "чай");
    fs::create_symlink("Чай.txt", folder_.file("Ссылка"));
    const FolderSnapshot before = FolderSnapshot::of(folder_.path());

    run({{false, "Жук.txt", "Zhuk.txt"},
         {true, "Фото.jpg", "Foto.jpg"},
         {false, "\xD4\xE0\xE9\xEB.txt", "Fayl.txt"},
         {true, "Ёлка.doc", "Yolka.doc"},
         {true, "Ссылка", "Ssylka copy"},  // a link with the same text
         {false, "Ссылка", "Ssylka"},
         {false, "Чай.txt", "Chay.txt"},
         {false, "Zhuk.txt", "Чай.txt"}});  // takes the name the step before freed

    const std::optional<UndoPlan> plan = planUndo(folder_.path());
    ASSERT_TRUE(plan);
    EXPECT_EQ(undoQuestion(*plan), "Undo the last run: 5 renamed, 3 copied?");
    const UndoResult result = undo();
    EXPECT_TRUE(result.notChangedBack.empty()) << notChangedBackMessage(result.notChangedBack);
    EXPECT_FALSE(result.aborted);
    EXPECT_TRUE(asked_.empty());
    EXPECT_TRUE(testing::sameEntries(before, FolderSnapshot::of(folder_.path())));
    EXPECT_FALSE(fs::exists(journalPathFor(folder_.path()))) << "a run taken back has no journal";
    EXPECT_FALSE(planUndo(folder_.path()));
}

TEST_F(UndoRunTest, whatChangedSinceTheRun_isLeftAloneAndSaid) {
    make("Жук.txt", "жук");
    make("Юла.txt", "юла");
    make("Фото.jpg", "фото");
    make("Чай.txt", "чай");
    make("Щука.txt", "щука");
    make("Ёж.txt", "ёж");
    make("Сыр.txt", "сыр");
    run({{false, "Жук.txt", "Zhuk.txt"},
         {false, "Юла.txt", "Yula.txt"},
         {true, "Фото.jpg", "Foto.jpg"},
         {true, "Чай.txt", "Chay.txt"},
         {false, "Щука.txt", "Shchuka.txt"},
         {true, "Ёж.txt", "Yozh.txt"},
         {false, "Сыр.txt", "Syr.txt"}});

    folder_.write("Жук.txt", "a new file under the old name");
    std::ofstream(folder_.file("Foto.jpg"), std::ios::app) << " edited";
    fs::remove(folder_.file("Чай.txt"));  // the copy is all that is left of it
    fs::rename(folder_.file("Shchuka.txt"), folder_.file("elsewhere.txt"));
    fs::remove(folder_.file("Yozh.txt"));  // the user removed the copy: nothing to take back
    std::ofstream(folder_.file("Syr.txt"), std::ios::app) << " edited";  // not the file the run renamed
    const FolderSnapshot changed = FolderSnapshot::of(folder_.path());

    const UndoResult result = undo();
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(notChangedBackMessage(result.notChangedBack),
              "5 files were not changed back:\n"
              "Syr.txt: it was changed after the run\n"
              "Shchuka.txt: it is no longer there\n"
              "Chay.txt: the file it was copied from, \"Чай.txt\", was changed or removed\n"
              "Foto.jpg: it was changed after the run\n"
              "Zhuk.txt: its old name \"Жук.txt\" is taken");
    // Only Yula.txt went back; everything else is as the user left it.
    EXPECT_TRUE(testing::sameEntries(FolderSnapshot(changed).renamed("Yula.txt", "Юла.txt"),
                                     FolderSnapshot::of(folder_.path())));
}

TEST_F(UndoRunTest, aRunCutOffByACrash_isTakenBackAsFarAsItWent) {
    make("Жук.txt", "жук");
    make("Юла.txt", "юла");
    make("Фото.jpg", "фото");
    make("Чай.txt", "чай");
    make("Ёж.txt", "ёж");
    const FolderSnapshot before = FolderSnapshot::of(folder_.path());
    run({{false, "Жук.txt", "Zhuk.txt"},
         {true, "Фото.jpg", "Foto.jpg"},
         {false, "Юла.txt", "Yula.txt"},
         {true, "Чай.txt", "Chay.txt"},
         {true, "Ёж.txt", "Yozh.txt"}});
    forgetWhatWasDone();
    // Steps begun whose work the crash undid or never did: Yula.txt is back under its old
    // name, and Chay.txt is not the copy (another program wrote that name).
    fs::rename(folder_.file("Yula.txt"), folder_.file("Юла.txt"));
    fs::remove(folder_.file("Chay.txt"));
    folder_.write("Chay.txt", "not a copy of Чай.txt");
    // A file of the same bytes but not of the same time is no proof of a copy either.
    fs::remove(folder_.file("Yozh.txt"));
    folder_.write("Yozh.txt", "ёж");

    const std::optional<UndoPlan> plan = planUndo(folder_.path());
    ASSERT_TRUE(plan);
    EXPECT_EQ(undoQuestion(*plan), "Undo the last run: 1 renamed, 1 copied?");
    const UndoResult result = undo();
    EXPECT_TRUE(result.notChangedBack.empty()) << notChangedBackMessage(result.notChangedBack);
    const FolderSnapshot after = FolderSnapshot::of(folder_.path());
    EXPECT_EQ(after.entries().count("Zhuk.txt") + after.entries().count("Foto.jpg"), 0u);
    EXPECT_EQ(after.entries().at("Жук.txt"), before.entries().at("Жук.txt"));
    EXPECT_EQ(after.entries().at("Chay.txt").bytes, "not a copy of Чай.txt");
    EXPECT_EQ(after.entries().at("Yozh.txt").bytes, "ёж");
}

// What the undo says of a file it left alone names it escaped: a name cannot add a line to
// the list, or turn its text around.
TEST_F(UndoRunTest, whatIsLeftAlone_isNamedEscaped) {
    make("Жук\r\n\u202E.txt", "жук");
    run({{false, "Жук\r\n\u202E.txt", "Zhuk\r\n\u202E.txt"}});
    make("Жук\r\n\u202E.txt", "another file under the old name");
    EXPECT_EQ(notChangedBackMessage(undo().notChangedBack),
              "1 file was not changed back:\n"
              "Zhuk\\r\\n\\u202E.txt: its old name \"Жук\\r\\n\\u202E.txt\" is taken");
}

// A copy of a link is a link with the source's text, taken back only while it is still that
// link with that text beside its unchanged source.
TEST_F(UndoRunTest, aCopyOfALink_isRemovedOnlyWhileItIsThatLinkWithThatText) {
    make("Чай.txt", "чай");
    fs::create_symlink("Чай.txt", folder_.file("Ссылка"));
    fs::create_symlink("/etc/passwd", folder_.file("Вовне"));
    fs::create_symlink("Чай.txt", folder_.file("Третья"));
    fs::create_symlink("Чай.txt", folder_.file("Четвёртая"));
    run({{true, "Ссылка", "Ssylka"},
         {true, "Вовне", "Vovne"},
         {true, "Третья", "Tretya"},
         {true, "Четвёртая", "Chetvyortaya"}});
    EXPECT_EQ(fs::read_symlink(folder_.file("Vovne")), "/etc/passwd");
    // Made anew with another text: not the run's copy.
    fs::remove(folder_.file("Tretya"));
    fs::create_symlink("elsewhere", folder_.file("Tretya"));
    // The source made anew: the copy may be all that is left of its text.
    fs::remove(folder_.file("Четвёртая"));
    fs::create_symlink("Чай.txt", folder_.file("Четвёртая"));

    const UndoResult result = undo();

    EXPECT_EQ(notChangedBackMessage(result.notChangedBack),
              "2 files were not changed back:\n"
              "Chetvyortaya: the file it was copied from, \"Четвёртая\", was changed or removed\n"
              "Tretya: it was changed after the run");
    EXPECT_FALSE(fs::is_symlink(folder_.file("Ssylka")));
    EXPECT_FALSE(fs::is_symlink(folder_.file("Vovne")));
    EXPECT_EQ(fs::read_symlink(folder_.file("Ссылка")), "Чай.txt");
    EXPECT_EQ(fs::read_symlink(folder_.file("Вовне")), "/etc/passwd");
    EXPECT_EQ(fs::read_symlink(folder_.file("Tretya")), "elsewhere");
    EXPECT_TRUE(fs::is_symlink(folder_.file("Chetvyortaya")));
    EXPECT_TRUE(fs::exists("/etc/passwd"));
}

// A run cut off before it said its link copies were made: a link with the source's text
// under the new name is the copy; one with another text is not.
TEST_F(UndoRunTest, aCopyOfALinkCutOffByACrash_isKnownByItsText) {
    make("Чай.txt", "чай");
    fs::create_symlink("Чай.txt", folder_.file("Ссылка"));
    fs::create_symlink("/etc/passwd", folder_.file("Вовне"));
    run({{true, "Ссылка", "Ssylka"}, {true, "Вовне", "Vovne"}});
    forgetWhatWasDone();
    fs::remove(folder_.file("Vovne"));
    fs::create_symlink("/etc/group", folder_.file("Vovne"));

    const std::optional<UndoPlan> plan = planUndo(folder_.path());
    ASSERT_TRUE(plan);
    EXPECT_EQ(undoQuestion(*plan), "Undo the last run: 0 renamed, 1 copied?");
    const UndoResult result = undo();
    EXPECT_TRUE(result.notChangedBack.empty()) << notChangedBackMessage(result.notChangedBack);
    EXPECT_FALSE(fs::is_symlink(folder_.file("Ssylka")));
    EXPECT_EQ(fs::read_symlink(folder_.file("Vovne")), "/etc/group");
    EXPECT_EQ(fs::read_symlink(folder_.file("Ссылка")), "Чай.txt");
}

TEST_F(UndoRunTest, aFailureAsks_abortKeepsWhatIsLeftForTheNextUndo) {
    make("Жук.txt", "жук");
    make("Юла.txt", "юла");
    make("Чай.txt", "чай");
    const FolderSnapshot before = FolderSnapshot::of(folder_.path());
    run({{false, "Жук.txt", "Zhuk.txt"}, {false, "Юла.txt", "Yula.txt"}, {false, "Чай.txt", "Chay.txt"}});

    std::optional<UndoPlan> plan = planUndo(folder_.path());
    ASSERT_TRUE(plan);
    int calls = 0;
    std::vector<UndoAnswer> answers = {UndoAnswer::Retry, UndoAnswer::Abort};
    UndoCallbacks callbacks;
    std::vector<std::string> progress;
    callbacks.progress = [&](std::size_t done, std::size_t total, const UndoStep& step) {
        progress.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + step.newName);
    };
    callbacks.ask = [&](const Failure& failure, const UndoStep& step) {
        EXPECT_EQ(failure.number(), EIO);
        EXPECT_EQ(step.newName, "Yula.txt");
        const UndoAnswer answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
    callbacks.perform = [&](FolderHandle& folder, const UndoStep& step) -> std::optional<std::string> {
        ++calls;
        if (step.newName == "Yula.txt") {
            throw Failure::fromErrno(EIO);
        }
        return undoStep(folder, step);
    };
    const UndoResult aborted = runUndo(*plan, callbacks);
    EXPECT_TRUE(aborted.aborted);
    EXPECT_EQ(calls, 3) << "Chay.txt, then Yula.txt and its retry";
    EXPECT_EQ(progress, (std::vector<std::string>{"0/3 Chay.txt", "1/3 Yula.txt"}));

    plan = planUndo(folder_.path());
    ASSERT_TRUE(plan);
    EXPECT_EQ(undoQuestion(*plan), "Undo the last run: 2 renamed, 0 copied?");
    EXPECT_TRUE(undo().notChangedBack.empty());
    EXPECT_TRUE(testing::sameEntries(before, FolderSnapshot::of(folder_.path())));
}

TEST_F(UndoRunTest, aRenameBackThatTheFileSystemRefuses_isAskedAboutAndIgnoredLeavesTheFile) {
    make("Жук.txt", "жук");
    run({{false, "Жук.txt", "Zhuk.txt"}});
    testing::Immutable locked(folder_.path());
    if (!locked.ok()) {
        GTEST_SKIP() << "cannot make the folder immutable here: " << locked.why();
    }
    const UndoResult result = undo(UndoAnswer::Ignore);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0], std::strerror(EPERM));
    EXPECT_EQ(notChangedBackMessage(result.notChangedBack),
              std::string("1 file was not changed back:\nZhuk.txt: ") + std::strerror(EPERM));
    EXPECT_TRUE(folder_.exists("Zhuk.txt"));
    EXPECT_FALSE(folder_.exists("Жук.txt"));
}

// A step that failed and was passed over (Ignore) is not lost: the journal keeps it beside the
// marks of the steps taken back, Undo is offered for it alone, and takes it back once the file
// is freed.
TEST_F(UndoRunTest, aStepThatFailedAndWasIgnored_staysForTheNextUndo) {
    make("Жук.txt", "жук");
    make("Юла.txt", "юла");
    make("Фото.jpg", "фото");
    const FolderSnapshot before = FolderSnapshot::of(folder_.path());
    run({{false, "Жук.txt", "Zhuk.txt"}, {false, "Юла.txt", "Yula.txt"}, {true, "Фото.jpg", "Foto.jpg"}});
    {
        testing::Immutable locked(folder_.file("Yula.txt"));
        if (!locked.ok()) {
            GTEST_SKIP() << "cannot make a file immutable here: " << locked.why();
        }
        const UndoResult result = undo(UndoAnswer::Ignore);
        ASSERT_EQ(asked_.size(), 1u);
        EXPECT_EQ(asked_[0], std::strerror(EPERM));
        EXPECT_EQ(notChangedBackMessage(result.notChangedBack),
                  std::string("1 file was not changed back:\nYula.txt: ") + std::strerror(EPERM));
        EXPECT_TRUE(lastRunCanBeUndone(folder_.path()));
        const std::optional<UndoPlan> left = planUndo(folder_.path());
        ASSERT_TRUE(left);
        EXPECT_EQ(undoQuestion(*left), "Undo the last run: 1 renamed, 0 copied?");
    }
    asked_.clear();
    const UndoResult result = undo(UndoAnswer::Abort);
    EXPECT_TRUE(asked_.empty());
    EXPECT_TRUE(result.notChangedBack.empty()) << notChangedBackMessage(result.notChangedBack);
    EXPECT_TRUE(testing::sameEntries(before, FolderSnapshot::of(folder_.path())));
    EXPECT_FALSE(fs::exists(journalPathFor(folder_.path())));
}

// The window's check keeps the journal it read; no change of the journal or of the folder
// may hide behind what it keeps.
TEST_F(UndoRunTest, theWindowsCheck_seesEveryChangeSinceItKeptTheJournal) {
    struct Case {
        const char* name;
        std::function<void()> change;
        bool canUndo;
        const char* refused;  // the reason, when the journal is refused
    };
    const std::string kUnusable = "The journal of the last run in this folder cannot be used: ";
    const std::vector<Case> cases = {
        {"nothing changed", [] {}, true, nullptr},
        {"a byte of the journal changed, its size the same",
         [this] {
             std::fstream(journalPathFor(folder_.path()), std::ios::in | std::ios::out | std::ios::binary)
                     .seekp(-3, std::ios::end)
                 << 'x';
         },
         false, "line 4 is damaged"},
        {"the renamed file put back by hand, the journal as it was",
         [this] { fs::rename(folder_.file("Zhuk.txt"), folder_.file("Жук.txt")); }, false, nullptr},
        {"a new run in its place, whose file is still there while the last run's is not",
         [this] {
             run({{false, "Zhuk.txt", "Zhuk2.txt"}});
         },
         true, nullptr},
        {"a new run whose only step failed, the last run's journal put back",
         [this] {
             make("Zhuk2.txt", "in the way");
             EXPECT_THROW(run({{false, "Zhuk.txt", "Zhuk2.txt"}}), Failure);
         },
         true, nullptr},
        {"the run taken back elsewhere", [this] { undo(); }, false, nullptr},
        {"the folder replaced by another of its name",
         [this] {
             const std::string old = folder_.path() + ".old";
             fs::rename(folder_.path(), old);
             fs::create_directory(folder_.path());
             fs::copy(old, folder_.path());
             fs::remove_all(old);
         },
         false, "the folder is not the one the run was in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(journalPathFor(folder_.path()));
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            fs::remove(entry.path());
        }
        make("Жук.txt", "жук");
        run({{false, "Жук.txt", "Zhuk.txt"}});
        // The file system stamps changes with a clock that ticks at least every 10 ms; a
        // journal read in the tick of its last change is not kept, so wait for the next.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        UndoCheck check;
        ASSERT_TRUE(check.lastRunCanBeUndone(folder_.path()));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        c.change();
        try {
            EXPECT_EQ(check.lastRunCanBeUndone(folder_.path()), c.canUndo);
            EXPECT_EQ(c.refused, nullptr) << "the journal was believed";
        } catch (const Failure& failure) {
            ASSERT_NE(c.refused, nullptr) << failure.description();
            EXPECT_EQ(failure.description(), kUnusable + c.refused);
        }
    }
}

// Another window or the command runs in the folder while Undo's question is open: the new
// run's journal is not the one the plan was read from, and is neither cut nor marked.
TEST_F(UndoRunTest, aJournalReplacedByALaterRunAfterPlanning_isLeftWholeAndNothingIsTouched) {
    make("Жук.txt", "жук");
    make("Юла.txt", "юла");
    run({{false, "Жук.txt", "Zhuk.txt"}});
    const std::optional<UndoPlan> plan = planUndo(folder_.path());
    ASSERT_TRUE(plan);
    run({{false, "Юла.txt", "Yula.txt"}});
    const FolderSnapshot afterRuns = FolderSnapshot::of(folder_.path());
    try {
        runUndo(*plan, {});
        ADD_FAILURE() << "the plan was taken back over another run's journal";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.description(),
                  "The journal of the last run in this folder cannot be used: it changed since it was read");
    }
    EXPECT_TRUE(testing::sameEntries(afterRuns, FolderSnapshot::of(folder_.path())));
    const std::optional<UndoPlan> later = planUndo(folder_.path());
    ASSERT_TRUE(later);
    EXPECT_EQ(undoQuestion(*later), "Undo the last run: 1 renamed, 0 copied?");
    EXPECT_EQ(later->steps.at(0).newName, "Yula.txt");
}

}  // namespace
}  // namespace korvane
