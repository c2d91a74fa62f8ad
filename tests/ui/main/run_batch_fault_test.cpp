// Many batch runs over real folders with Cyrillic names, through the real file operations and
// the run's journal, with random check marks, random clashes between proposed names and
// existing files, random injected failures and random answers. After every run the folder
// must hold exactly what the operations that succeeded make of it: nothing overwritten,
// nothing half-written, nothing left behind, and nothing outside the folder touched. Then
// each run is undone from its journal, with failures injected into the undo as well, and the
// folder must again hold exactly what the steps taken back make of it: with every step back,
// the folder as it was before the run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fs/file_operations.h"
#include "journal/journal_store.h"
#include "journal/run_journal.h"
#include "tests/support/fuse_image.h"
#include "tests/support/scoped_mount.h"
#include "tests/support/scoped_state_home.h"
#include "tests/support/temp_folder.h"
#include "ui/main/run_batch.h"
#include "undo/undo_run.h"

namespace fs = std::filesystem;

namespace korvane {
namespace {

struct Entry {
    bool folder = false;
    std::string content;
    mode_t mode = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;  // relative path -> entry

Snapshot snapshot(const std::string& root, const std::string& skip = {}) {
    Snapshot all;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        if (!skip.empty() && rel == skip) {
            it.disable_recursion_pending();
            continue;
        }
        struct stat st {};
        EXPECT_EQ(::lstat(it->path().c_str(), &st), 0);
        Entry e;
        e.folder = S_ISDIR(st.st_mode);
        e.mode = st.st_mode;
        e.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        if (!e.folder) {
            std::ifstream in(it->path(), std::ios::binary);
            e.content.resize(static_cast<std::size_t>(st.st_size));
            in.read(e.content.data(), st.st_size);
            EXPECT_EQ(in.gcount(), st.st_size) << it->path();
        }
        all[rel] = e;
    }
    return all;
}

std::string describe(const Snapshot& s) {
    std::string text;
    for (const auto& [name, e] : s) {
        text += "  " + name + (e.folder ? "/" : " (" + std::to_string(e.content.size()) + " bytes)") + "\n";
    }
    return text;
}

struct Row {
    std::string original;
    std::string proposed;
    bool checked;
};

// One run's world: the folder, its rows, the injected failures and the answers.
class FaultRun {
public:
    // A run in `root` (made here, removed at the end); `bigFiles` sizes the files to fill a
    // small disk; `utf8NamesOnly` for a file system that takes no other names (exFAT).
    FaultRun(std::mt19937& random, int runNumber, std::string root, bool bigFiles = false,
             bool utf8NamesOnly = false)
        : random_(random),
          run_(runNumber),
          root_(std::move(root)),
          bigFiles_(bigFiles),
          utf8NamesOnly_(utf8NamesOnly) {
        fs::create_directories(root_ + "/escape");
        writeFile(root_ + "/outside.txt", "outside " + std::to_string(run_));
        writeFile(root_ + "/escape/kept.txt", "kept");
        folder_ = root_ + "/batch";
        fs::create_directories(folder_ + "/a");  // so that "a/b" would name a real place if resolved
        makeFiles();
        before_ = snapshot(folder_);
        outside_ = snapshot(root_, "batch");
        model_ = before_;
    }
    ~FaultRun() {
        journal_.reset();
        handle_.reset();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    FaultRun(const FaultRun&) = delete;
    FaultRun& operator=(const FaultRun&) = delete;

    void run() {
        copyMode_ = bigFiles_ || chance(0.5);  // a disk fills only with copies
        // One handle for the whole run, opened at the first file operation.
        BatchOperations ops;
        ops.folderPath = [this] { return chance(0.5) ? folder_ : folder_ + "/"; };
        ops.hideMain = [] {};
        ops.showMain = [] {};
        ops.refreshFiles = [] {};
        ops.rebuildLists = [] {};
        ops.checkedCount = [this] {
            return static_cast<int>(
                std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.checked; }));
        };
        ops.rowCount = [this] { return static_cast<std::int16_t>(rows_.size()); };
        ops.isChecked = [this](std::int16_t i) {
            maybeFail(0.02);  // Ignore treats the row as checked
            return i >= 0 && i < static_cast<int>(rows_.size()) && rows_[i].checked;
        };
        ops.originalName = [this](std::int16_t i) { return has(i) ? rows_[i].original : std::string(); };
        ops.proposedName = [this](std::int16_t i) { return has(i) ? rows_[i].proposed : std::string(); };
        ops.copyValue = [this] { return copyMode_ ? 1 : 0; };
        ops.showProgress = [] {};
        ops.closeProgress = [] {};
        ops.writeProgress = [this](double) { maybeFail(0.02); };
        ops.writeTitle = [this](const std::string&) { maybeFail(0.02); };
        ops.renameFile = [this](const std::string& from, const std::string& to) {
            fileOperation(false, from, to);
        };
        ops.copyFile = [this](const std::string& from, const std::string& to) {
            fileOperation(true, from, to);
        };
        ops.ask = [this](const std::string& message) {
            ++questions_;
            noSpace_ += message.rfind("Error " + std::to_string(ENOSPC) + ":", 0) == 0 ? 1 : 0;
            const double r = uniform();
            if (r < 0.1) {
                return BatchAnswer::Abort;
            }
            if (r < 0.35 && questions_ < 10) {
                return BatchAnswer::Retry;
            }
            return BatchAnswer::Ignore;
        };
        RunBatch(ops);
    }

    void check() const {
        const Snapshot after = snapshot(folder_);
        EXPECT_EQ(after, model_) << "run " << run_ << (copyMode_ ? " (copy)" : " (rename)") << "\nfolder:\n"
                                 << describe(after) << "expected:\n"
                                 << describe(model_);
        EXPECT_EQ(snapshot(root_, "batch"), outside_) << "run " << run_ << ": outside the folder changed";

        if (!copyMode_) {
            // Every original content is present exactly once, under its old or its new name.
            for (const auto& [name, e] : before_) {
                if (e.folder) {
                    continue;
                }
                const auto holders = std::count_if(after.begin(), after.end(), [&e = e](const auto& kv) {
                    return kv.second.content == e.content;
                });
                EXPECT_EQ(holders, 1) << "run " << run_ << ": the content of " << name;
            }
        } else {
            // The originals are intact; every new file is a byte-identical copy of its row's source.
            for (const auto& [name, e] : before_) {
                EXPECT_TRUE(after.count(name) && after.at(name) == e) << "run " << run_ << ": " << name;
            }
            for (const auto& [name, e] : after) {
                if (before_.count(name)) {
                    continue;
                }
                const bool fromItsRow =
                    std::any_of(rows_.begin(), rows_.end(), [&, &name = name, &e = e](const Row& r) {
                        return r.proposed == name && before_.count(r.original) &&
                               before_.at(r.original).content == e.content;
                    });
                EXPECT_TRUE(fromItsRow) << "run " << run_ << ": " << name << " is no copy of its source";
            }
        }
    }

    // Takes the run back from its journal with failures injected and random answers, then,
    // after an Abort, once more without; checks the folder after each against the model.
    void undoAndCheck() {
        journal_.reset();
        handle_.reset();
        undo(true);
        undo(false);
        EXPECT_EQ(snapshot(root_, "batch"), outside_)
            << "run " << run_ << ": outside the folder changed by undo";
        if (leftAlone_ == 0) {
            EXPECT_EQ(snapshot(folder_), before_)
                << "run " << run_ << ": every step back, yet the folder differs\n"
                << describe(snapshot(folder_)) << "before the run:\n"
                << describe(before_);
        }
    }

    int stepsUndone() const { return undone_; }
    int operationsDone() const { return done_; }
    int failuresInjected() const { return injected_; }
    int noSpaceFailures() const { return noSpace_; }

private:
    static constexpr const char* kWords[] = {"Отчёт", "Фото", "Ёлка", "Щука", "Мышь", "Юла", "Жук", "Чай"};
    static constexpr const char* kLatin[] = {"Otchyot", "Foto", "Yolka", "Shchuka",
                                             "Mysh",    "Yula", "Zhuk",  "Chay"};

    double uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }
    bool chance(double p) { return uniform() < p; }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool has(std::int16_t i) const { return i >= 0 && i < static_cast<int>(rows_.size()); }

    std::string content(const std::string& tag, bool big = false) {
        std::string bytes = "run " + std::to_string(run_) + " " + tag + "\n";
        const int words = big ? 30000 + below(10000) : chance(0.2) ? below(50000) : below(800);
        for (int i = 0; i < words; ++i) {
            const auto w = static_cast<std::uint32_t>(random_());
            bytes.append(reinterpret_cast<const char*>(&w), sizeof w);
        }
        return bytes;
    }

    static void writeFile(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        out.close();
        if (!out) {
            throw std::runtime_error("cannot write " + path);
        }
    }

    void writeCandidate(const std::string& name, const std::string& bytes) {
        const std::string path = folder_ + "/" + name;
        writeFile(path, bytes);
        ::chmod(path.c_str(), chance(0.3) ? 0600 : 0644);
        // An old modification time, so a copy that does not keep it is seen.
        const struct timespec times[2] = {{1500000000, 123456789}, {1500000000 + below(100000), 987654321}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }

    void makeFiles() {
        const int files = bigFiles_ ? 3 + below(4) : 1 + below(10);
        std::vector<std::string> latinFiles;
        for (int i = 0; i < 3; ++i) {
            latinFiles.push_back("Latin " + std::to_string(i) + ".txt");
            writeCandidate(latinFiles.back(), content(latinFiles.back()));
        }
        for (int i = 0; i < files; ++i) {
            const int w = below(8);
            const std::string n = " " + std::to_string(i) + (chance(0.5) ? ".txt" : ".jpg");
            // Now and then a name in Windows-1251 bytes ("Файл"), as old archives hold them.
            const std::string original =
                chance(0.1) && !utf8NamesOnly_ ? "\xD4\xE0\xE9\xEB" + n : kWords[w] + n;
            writeCandidate(original, content(original, bigFiles_));
            rows_.push_back({original, kLatin[w] + n, bigFiles_ || chance(0.7)});
        }
        // Clashes: proposals that name an existing file, another row's file or proposal,
        // the file itself, or something outside the folder.
        static const char* const hostile[] = {
            "../outside.txt", "../escape", "../escape/kept.txt", "a/b", ".", "..", "", "a"};
        for (Row& r : rows_) {
            const double c = bigFiles_ ? 1.0 : uniform();  // on a small disk, let the copies run
            if (c < 0.15) {
                r.proposed = latinFiles[below(3)];
                if (utf8NamesOnly_ && chance(0.5)) {
                    // The same name in capitals: a clash where names fold to one case.
                    std::transform(r.proposed.begin(), r.proposed.end(), r.proposed.begin(),
                                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
                }
            } else if (c < 0.25) {
                r.proposed = rows_[below(static_cast<int>(rows_.size()))].original;
            } else if (c < 0.35) {
                r.proposed = rows_[below(static_cast<int>(rows_.size()))].proposed;
            } else if (c < 0.40) {
                r.proposed = r.original;
            } else if (c < 0.47) {
                r.proposed = hostile[below(8)];
            }
        }
    }

    void maybeFail(double p) {
        if (chance(p)) {
            ++injected_;
            throw Failure(-1000 - below(10), "Injected failure");
        }
    }

    // The real operation, wrapped: it may fail instead of running, or report a failure after
    // it ran. The model follows whatever really happened.
    void fileOperation(bool copy, const std::string& from, const std::string& to) {
        maybeFail(0.15);
        if (!handle_) {
            handle_ = std::make_unique<FolderHandle>(folder_);
            journal_ = std::make_unique<RunJournal>(*handle_);
        }
        if (copy) {
            journal_->copyFile(from, to);
            if (from != to) {
                Entry e = model_.at(from);
                e.mode = snapshotMode(to);  // checked against the source below
                EXPECT_EQ(e.mode & 07777, model_.at(from).mode & 07777) << "copy keeps permissions: " << to;
                model_[to] = e;
            }
        } else {
            journal_->renameFile(from, to);
            if (from != to) {
                model_[to] = model_.at(from);
                model_.erase(from);
            }
        }
        ++done_;
        maybeFail(0.05);  // it ran, but the caller hears of a failure
    }

    void undo(bool injecting) {
        const std::optional<UndoPlan> plan = planUndo(folder_);
        if (!plan) {
            return;
        }
        UndoCallbacks callbacks;
        int questions = 0;
        bool ignored = false;  // a failure passed over: its step stays in the journal
        callbacks.ask = [&](const Failure&, const UndoStep&) {
            const double r = uniform();
            if (!injecting || r < 0.1) {
                ignored = ignored || !injecting;
                return injecting ? UndoAnswer::Abort : UndoAnswer::Ignore;
            }
            const UndoAnswer answer = r < 0.35 && ++questions < 10 ? UndoAnswer::Retry : UndoAnswer::Ignore;
            ignored = ignored || answer == UndoAnswer::Ignore;
            return answer;
        };
        callbacks.perform = [&](FolderHandle& folder, const UndoStep& step) {
            if (injecting) {
                maybeFail(0.15);
            }
            std::optional<std::string> why = undoStep(folder, step);
            if (!why && undoneSteps_.insert(step.number).second) {
                ++undone_;
                if (step.action == JournalAction::rename) {
                    model_[step.original] = model_.at(step.newName);
                }
                model_.erase(step.newName);
            }
            if (injecting) {
                maybeFail(0.05);  // it was taken back, but the caller hears of a failure
            }
            return why;
        };
        const UndoResult result = runUndo(*plan, callbacks);
        if (!result.aborted) {
            leftAlone_ += static_cast<int>(result.notChangedBack.size());
            EXPECT_EQ(fs::exists(journalPathFor(folder_)), ignored)
                << "run " << run_ << ": an undo keeps its journal exactly when a failure was passed over";
        }
        const Snapshot after = snapshot(folder_);
        EXPECT_EQ(after, model_) << "run " << run_ << (injecting ? ": undo" : ": second undo")
                                 << "\nfolder:\n"
                                 << describe(after) << "expected:\n"
                                 << describe(model_);
    }

    mode_t snapshotMode(const std::string& name) const {
        struct stat st {};
        ::lstat((folder_ + "/" + name).c_str(), &st);
        return st.st_mode;
    }

    std::mt19937& random_;
    int run_;
    std::string root_;
    bool bigFiles_;
    bool utf8NamesOnly_;
    std::string folder_;
    std::vector<Row> rows_;
    Snapshot before_, outside_, model_;
    std::unique_ptr<FolderHandle> handle_;
    std::unique_ptr<RunJournal> journal_;
    std::set<int> undoneSteps_;
    int undone_ = 0;
    int leftAlone_ = 0;
    bool copyMode_ = false;
    int questions_ = 0;
    int done_ = 0;
    int injected_ = 0;
    int noSpace_ = 0;
};

TEST(RunBatchFaults, manyRandomRuns_loseOverwriteAndLeaveNothing) {
    std::mt19937 random(20261221);
    int done = 0;
    int undone = 0;
    int injected = 0;
    testing::ScopedStateHome state;
    testing::TempFolder top;
    for (int run = 0; run < 300; ++run) {
        FaultRun r(random, run, top.file("run" + std::to_string(run)));
        r.run();
        r.check();
        r.undoAndCheck();
        done += r.operationsDone();
        undone += r.stepsUndone();
        injected += r.failuresInjected();
        if (::testing::Test::HasFailure()) {
            break;  // one broken run tells the story; the rest would repeat it
        }
    }
    // Guards against a run that never reached the disk or never failed, and so proved nothing.
    EXPECT_GT(done, 300);
    EXPECT_GT(undone, 300);
    EXPECT_GT(injected, 100);
}

// A small tmpfs fills up part-way through copies: a copy that runs out of room must fail
// and leave neither a partial file under the new name nor a temporary.
TEST(RunBatchFaults, onAFullDisk_failedCopiesLeaveNoPartialFile) {
    testing::TempFolder top;
    const std::string disk = top.file("disk");
    fs::create_directory(disk);
    const testing::ScopedMount mount = testing::ScopedMount::tmpfs(disk, std::size_t{1100} * 1024);
    if (!mount.mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << mount.why();
    }
    std::mt19937 random(7);
    int done = 0;
    int noSpace = 0;
    testing::ScopedStateHome state;
    for (int run = 0; run < 40 && !::testing::Test::HasFailure(); ++run) {
        FaultRun r(random, run, disk + "/run" + std::to_string(run), true);
        r.run();
        r.check();
        r.undoAndCheck();
        done += r.operationsDone();
        noSpace += r.noSpaceFailures();
    }
    EXPECT_GT(done, 20);
    EXPECT_GT(noSpace, 0) << "the disk never filled: the test proved nothing";
}

// The same on a file system with neither RENAME_NOREPLACE nor hard links, which folds names to
// one case: exFAT through exfat-fuse, as a memory card is mounted. Every rename and publication
// there goes through a reservation of the new name.
TEST(RunBatchFaults, onExfatThroughFuse_loseOverwriteAndLeaveNothing) {
    testing::FuseImage image(testing::FuseFileSystem::exfat, 16);
    if (!image.mounted()) {
        GTEST_SKIP() << image.why();
    }
    std::mt19937 random(20261222);
    int done = 0;
    int injected = 0;
    testing::ScopedStateHome state;
    for (int run = 0; run < 60 && !::testing::Test::HasFailure(); ++run) {
        FaultRun r(random, run, image.file("run" + std::to_string(run)), false, true);
        r.run();
        r.check();
        r.undoAndCheck();
        done += r.operationsDone();
        injected += r.failuresInjected();
    }
    EXPECT_GT(done, 60);
    EXPECT_GT(injected, 20);
}

}  // namespace
}  // namespace korvane
