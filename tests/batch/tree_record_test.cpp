// The record of a run over a tree: read back as written, a line cut short by a kill left out,
// anything else damaged refused; which folders it still speaks for, by their journals; and its
// lines synced by the run's journal syncer, ahead of the journals they name.

#include "batch/tree_record.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "batch/folder_run.h"
#include "core/failure.h"
#include "fs/file_operations.h"
#include "journal/journal_store.h"
#include "journal/journal_syncer.h"
#include "tests/support/refused_call.h"
#include "tests/support/scoped_state_home.h"
#include "tests/support/temp_folder.h"

namespace korvane {
namespace {

// What one child process did, in order: each fdatasync it asked for, by the path of its file
// ("sync PATH", or "refused PATH" where it was failed), and the marks of its run ("mark TEXT").
class SyncLog {
public:
    void add(std::string entry) {
        {
            const std::lock_guard lock(mutex_);
            entries_.push_back(std::move(entry));
        }
        added_.notify_all();
    }
    // Waits, a few seconds at most, for an entry that starts with `start`.
    void waitFor(const std::string& start) {
        std::unique_lock lock(mutex_);
        added_.wait_for(lock, std::chrono::seconds(5), [&] {
            return std::any_of(entries_.begin(), entries_.end(),
                               [&](const std::string& entry) { return entry.rfind(start, 0) == 0; });
        });
    }
    void save(const std::string& path) {
        const std::lock_guard lock(mutex_);
        std::ofstream out(path);
        for (const std::string& entry : entries_) {
            out << entry << "\n";
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable added_;
    std::vector<std::string> entries_;
};

std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class TreeRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.makeFolder("Альбом");
        makeJournalFolder();
    }
    std::string top() const { return folder_.path(); }
    std::string sub() const { return folder_.file("Альбом"); }
    // A journal file for `folder`, made anew (another inode than any before it).
    static void newJournal(const std::string& folder) {
        const std::string path = journalPathFor(folder);
        const std::string made = path + ".new";
        std::ofstream(made) << "journal";
        ASSERT_EQ(::rename(made.c_str(), path.c_str()), 0);
    }
    static void append(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::app | std::ios::binary) << text;
    }

    // Runs `run` in a child process that logs every fdatasync (failing the record's with EIO
    // when `refuseRecord`), and returns the log.
    std::vector<std::string> runLoggingSyncs(bool refuseRecord,
                                             const std::function<void(SyncLog& log)>& run) {
        auto log = std::make_shared<SyncLog>();
        const std::string record = treeRecordPath(top());
        outcome_ = testing::runWithCallAnswered(
            SYS_fdatasync,
            [log, record, refuseRecord](pid_t thread,
                                        const std::array<std::uint64_t, 6>& args) -> std::optional<long> {
                const std::string path = testing::descriptorPath(thread, args[0]);
                if (refuseRecord && path == record) {
                    log->add("refused " + path);
                    return -EIO;
                }
                log->add("sync " + path);
                return std::nullopt;
            },
            [&] {
                run(*log);
                log->save(logs_.file("log"));
            });
        return linesOf(logs_.file("log"));
    }

    testing::ScopedStateHome state_;
    testing::TempFolder folder_;
    JournalSyncer syncer_;
    testing::TempFolder logs_;
    testing::RefusedOutcome outcome_;
};

TEST_F(TreeRecordTest, theFoldersRunSince_andACutOffLastLine) {
    {
        TreeRecordWriter record(top(), syncer_);
        record.starting(sub());
        newJournal(sub());
        record.ended(sub());
        record.starting(top());
        newJournal(top());
        record.ended(top());
    }
    std::optional<TreeRecord> record = readTreeRecord(top());
    ASSERT_TRUE(record);
    ASSERT_EQ(record->folders.size(), 2U);
    EXPECT_EQ(record->folders[0].folder, sub());
    EXPECT_TRUE(record->folders[1].ended);
    // The last run first.
    std::vector<TreeRecordFolder> toUndo = treeFoldersToUndo(*record);
    ASSERT_EQ(toUndo.size(), 2U);
    EXPECT_EQ(toUndo[0].folder, top());

    // A system crash may leave zeros where the last lines were: they are lost, not damage.
    const std::string path = treeRecordPath(top());
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::size_t lastLine = text.rfind('\n', text.size() - 2) + 1;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << text.substr(0, lastLine) << std::string(text.size() - 1 - lastLine, '\0') << "\n";
    const std::optional<TreeRecord> crashed = readTreeRecord(top());
    ASSERT_TRUE(crashed);
    ASSERT_EQ(crashed->folders.size(), 2U);
    EXPECT_FALSE(crashed->folders[1].ended);
    EXPECT_EQ(treeFoldersToUndo(*crashed).size(), 2U);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;

    // A kill while a line was written leaves it out; the rest stands.
    append(path, "S 41");
    ASSERT_TRUE(readTreeRecord(top()));
    EXPECT_EQ(readTreeRecord(top())->folders.size(), 2U);

    // A later run in the sub-folder takes it out of the tree run; one in the top folder ends it.
    newJournal(sub());
    EXPECT_EQ(treeFoldersToUndo(*record).size(), 1U);
    newJournal(top());
    EXPECT_TRUE(treeFoldersToUndo(*record).empty());
}

TEST_F(TreeRecordTest, aFolderWithNothingDone_keepsItsEarlierRunOutOfTheTreeRun) {
    newJournal(sub());  // a run there before the tree run
    {
        TreeRecordWriter record(top(), syncer_);
        record.starting(sub());
        record.ended(sub());  // the tree run changed nothing there
        record.starting(top());
        newJournal(top());
        record.ended(top());
    }
    const std::vector<TreeRecordFolder> toUndo = treeFoldersToUndo(*readTreeRecord(top()));
    ASSERT_EQ(toUndo.size(), 1U);
    EXPECT_EQ(toUndo[0].folder, top());
}

TEST_F(TreeRecordTest, aKillInAFolder_countsItsNewJournalOnly) {
    newJournal(sub());
    {
        TreeRecordWriter record(top(), syncer_);
        record.starting(sub());  // killed before its journal was made anew
    }
    EXPECT_TRUE(treeFoldersToUndo(*readTreeRecord(top())).empty());
    newJournal(sub());  // killed after
    EXPECT_EQ(treeFoldersToUndo(*readTreeRecord(top())).size(), 1U);
}

TEST_F(TreeRecordTest, eachLineIsSyncedByTheSyncer_beforeTheJournalsHandedOverAfterIt) {
    folder_.write("Альбом/Жук.txt", "жук");
    const std::vector<std::string> log = runLoggingSyncs(false, [&](SyncLog& log) {
        JournalSyncer syncer;
        {
            TreeRecordWriter record(top(), syncer);
            record.starting(sub());
            log.add("mark S");
            FolderRun run(std::make_unique<FolderHandle>(sub()), RunJournaling{true, &syncer});
            run.rename("Жук.txt", "Zhuk.txt");
            run.finish();
            record.ended(sub());
            log.add("mark E");
        }
        log.add("mark stopped " + std::to_string(syncer.stop()));
    });
    if (!outcome_.ran && !outcome_.hung) {
        GTEST_SKIP() << outcome_.why;
    }
    ASSERT_TRUE(outcome_.ran) << outcome_.why;
    ASSERT_EQ(outcome_.failure, 0);
    const auto first = [&](std::size_t from, const std::function<bool(const std::string&)>& is) {
        return static_cast<std::size_t>(
            std::find_if(log.begin() + static_cast<std::ptrdiff_t>(from), log.end(), is) - log.begin());
    };
    const auto mark = [&](const std::string& text) {
        return first(0, [&](const std::string& entry) { return entry == "mark " + text; });
    };
    const auto recordSync = [&](const std::string& entry) {
        return entry == "sync " + treeRecordPath(top());
    };
    // Its temporary name, or the journal's own once it is in place.
    const auto journalSync = [&](const std::string& entry) {
        return entry.rfind("sync " + journalPathFor(sub()), 0) == 0;
    };
    const std::size_t stopped = mark("stopped 0");
    ASSERT_LT(stopped, log.size()) << "stop() said a failure";
    const std::size_t journal = first(0, journalSync);
    ASSERT_LT(journal, stopped) << "the folder's journal was never synced";
    EXPECT_LT(first(mark("S"), recordSync), journal) << "the journal was synced before the line naming it";
    EXPECT_LT(first(mark("E"), recordSync), stopped)
        << "the last line was not synced by the time stop() returned";

    // Another process reads it whole.
    const std::optional<TreeRecord> record = readTreeRecord(top());
    ASSERT_TRUE(record);
    ASSERT_EQ(record->folders.size(), 1U);
    EXPECT_TRUE(record->folders[0].ended);
    EXPECT_EQ(treeFoldersToUndo(*record).size(), 1U);
}

// The record is what lets one Undo take the tree back; each folder's journal still takes its own
// run back without it, so the steps go on, and the end of the run says the failure.
TEST_F(TreeRecordTest, aRecordThatCannotBeSynced_isSaidByStop_andFailsNoStep) {
    folder_.write("Альбом/Жук.txt", "жук");
    folder_.write("Альбом/Щука.txt", "щука");
    const std::vector<std::string> log = runLoggingSyncs(true, [&](SyncLog& log) {
        JournalSyncer syncer;
        {
            TreeRecordWriter record(top(), syncer);
            record.starting(sub());
            FolderRun run(std::make_unique<FolderHandle>(sub()), RunJournaling{true, &syncer});
            run.rename("Жук.txt", "Zhuk.txt");
            log.waitFor("refused");  // a pass met the failure before the next step
            run.rename("Щука.txt", "Shchuka.txt");
            if (!run.finish().empty()) {
                throw Failure(-1, "the folder's run failed");
            }
            record.ended(sub());
        }
        log.add("mark stopped " + std::to_string(syncer.stop()));
    });
    if (!outcome_.ran && !outcome_.hung) {
        GTEST_SKIP() << outcome_.why;
    }
    ASSERT_TRUE(outcome_.ran) << outcome_.why;
    ASSERT_EQ(outcome_.failure, 0);
    EXPECT_NE(std::find(log.begin(), log.end(), "mark stopped " + std::to_string(EIO)), log.end())
        << "stop() did not say the record's failure";
    EXPECT_TRUE(folder_.exists("Альбом/Zhuk.txt") && folder_.exists("Альбом/Shchuka.txt"));
    EXPECT_FALSE(folder_.exists("Альбом/Жук.txt") || folder_.exists("Альбом/Щука.txt"));
    EXPECT_EQ(treeFoldersToUndo(*readTreeRecord(top())).size(), 1U);
}

TEST_F(TreeRecordTest, aDamagedRecordIsRefused) {
    for (const std::string damage : {"X 41 1 2\n", "S zz 41 - -\n", "E 41 1 2\n", "S 41 41 one two\n"}) {
        { TreeRecordWriter record(top(), syncer_); }
        append(treeRecordPath(top()), damage);
        EXPECT_THROW(readTreeRecord(top()), Failure) << damage;
    }
    removeTreeRecord(top());
    EXPECT_FALSE(readTreeRecord(top()));
}

}  // namespace
}  // namespace korvane
