// Renaming and copying whole folders by Go! on the real main window (offscreen), with the
// real progress window and the real file operations, beside a baseline loop of the same
// system calls in the same binary. Go! is timed as the user waits for it: the run, then the
// folder re-read and the lists rebuilt and repainted. The batch's own cost (the walk, the
// progress window's writes and paints, the questions never asked, the rebuild) is the
// difference.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <barrier>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/letter_table.h"
#include "core/program_folder.h"
#include "core/transliteration.h"
#include "fs/file_operations.h"
#include "journal/run_journal.h"
#include "ui/controls/dialogs.h"
#include "ui/main/frm_main.h"
#include "undo/undo_run.h"

namespace fs = std::filesystem;

namespace korvane {
namespace {

// Where the folders of files are made: on the disk that KORVANE_BENCH_DISK names (a tmpfs, a
// stick's mount point), else in the temporary folder. The program folder and the journals stay
// in the temporary folder.
fs::path diskUnderTest() {
    const char* disk = std::getenv("KORVANE_BENCH_DISK");
    return disk != nullptr && *disk != '\0' ? fs::path(disk) : fs::temp_directory_path();
}

// The memory disk that the tmpfs variants use, when it is one.
std::optional<fs::path> tmpfsDisk() {
    struct statfs info {};
    if (::statfs("/dev/shm", &info) != 0 || info.f_type != TMPFS_MAGIC) {
        return std::nullopt;
    }
    return fs::path("/dev/shm");
}

// A folder of `count` files with Russian names and a small body each, with the proposed
// Latin names beside them, on `disk`. Removed when the object goes.
class Folder {
public:
    explicit Folder(int count, const fs::path& disk = diskUnderTest()) {
        std::string pattern = (disk / "korvane-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path = pattern;
        const std::string body(2048, 'x');
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            originals.push_back("Отчёт за квартал " + n + ".docx");
            proposed.push_back("Otchyot za kvartal " + n + ".docx");
            std::ofstream(path + "/" + originals.back(), std::ios::binary) << body << n;
        }
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~Folder() {
        ::close(fd);
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    void removeCopies() const {
        for (const std::string& name : proposed) {
            ::unlinkat(fd, name.c_str(), 0);
        }
    }

    std::string path;
    int fd = -1;
    std::vector<std::string> originals;
    std::vector<std::string> proposed;
};

// The cheapest rename the folder's file system offers that the baselines may use:
// renameat2 with RENAME_NOREPLACE, or, where the file system refuses the flag (FAT and exFAT
// through FUSE), a plain renameat, which would replace a file and so is only a floor. The
// refusal is learnt once, at the first rename.
bool floorRename(int dir, const char* from, const char* to) {
    static bool plain = false;
    if (!plain) {
        if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) {
            return true;
        }
        if (errno != EINVAL) {
            return false;
        }
        plain = true;
    }
    return ::renameat(dir, from, dir, to) == 0;
}

// Answers no box: a question is a failure of the run, which the benchmark reports.
class BenchDialogs : public Dialogs {
public:
    MessageAnswer message(QWidget*, const QString& text, MessageButtons, MessageIcon) override {
        failure = text.toStdString();
        return MessageAnswer::Abort;
    }
    QString input(QWidget*, const QString&, const QString&) override { return {}; }
    std::string failure;
};

// A program folder holding the default table, for the main window's start-up step.
class ProgramFolder {
public:
    ProgramFolder() {
        std::string pattern = (fs::temp_directory_path() / "korvane-bench-program-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path = pattern;
        fs::copy_file(KORVANE_DEFAULT_LETTERS, path + "/Letters.txt");
    }
    ~ProgramFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string path;
};

// Tells when a widget has been painted since it was last asked.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    void forget() { painted_ = false; }
    // Runs the event loop until the widget has been painted.
    void wait() {
        while (!painted_) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted_ = true;
        }
        return false;
    }

private:
    bool painted_ = false;
};

// The real main window, started in `folder` and shown, as a user has it before pressing Go!.
class Window {
public:
    explicit Window(const Folder& folder) : scope_(program_.path) {
        const fs::path previous = fs::current_path();
        fs::current_path(folder.path);
        window_ = std::make_unique<frmMain>(dialogs_);
        loaded_ = window_->load();
        fs::current_path(previous);
        window_->show();
        painted_ = std::make_unique<PaintWatch>(window_->ListTrans().viewport());
        painted_->wait();
    }
    ~Window() {
        painted_.reset();
        window_->close();
        window_.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Whether the lists show every file of the folder as a candidate.
    bool showsAll(const Folder& folder) const {
        return loaded_ && window_->ListTrans().count() == static_cast<int>(folder.originals.size());
    }
    // Go!, the whole job as the user waits for it: the run through the progress window, the
    // main window shown again, the folder re-read, the lists rebuilt and repainted (up to
    // the list's first paint after the run). Returns the question the run asked, or "" when
    // it asked none.
    std::string go(bool copy) {
        dialogs_.failure.clear();
        window_->chkCopy().setValue(copy ? 1 : 0);
        painted_->forget();
        window_->cmdGo_Click();
        painted_->wait();
        return dialogs_.failure;
    }
    // Refresh: the lists show the folder as it is again (after the files were put back),
    // repainted, so that no paint of it is left for the next press of Go!.
    void refresh() {
        painted_->forget();
        window_->cmdRefresh_Click();
        painted_->wait();
    }
    int rows() const { return window_->ListTrans().count(); }

private:
    ProgramFolder program_;
    ScopedProgramFolder scope_;
    BenchDialogs dialogs_;
    std::unique_ptr<frmMain> window_;
    std::unique_ptr<PaintWatch> painted_;  // the proposed names' list
    bool loaded_ = false;
};

// Puts the folder back as it was before a pass: the renamed files under their Russian names
// again, or the copies removed. Not timed.
bool putBack(const Folder& folder, bool copy) {
    if (copy) {
        folder.removeCopies();
        return true;
    }
    bool ok = true;
    for (std::size_t i = 0; i < folder.originals.size(); ++i) {
        ok = floorRename(folder.fd, folder.proposed[i].c_str(), folder.originals[i].c_str()) && ok;
    }
    return ok;
}

// One press of Go! on the window, timed by the benchmark; the folder and the lists are put
// back untimed. After a rename every file has its Latin name, so the lists are empty; after
// a copy they show the originals again.
void goAndPutBack(benchmark::State& state, Window& window, const Folder& folder, bool copy) {
    const std::string failure = window.go(copy);
    state.PauseTiming();
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
    } else if (window.rows() != (copy ? static_cast<int>(folder.originals.size()) : 0)) {
        state.SkipWithError("the lists after the run do not show the folder as it now is");
    }
    if (!putBack(folder, copy)) {
        state.SkipWithError("the files could not be put back");
    }
    window.refresh();
    state.ResumeTiming();
}

void BM_BatchRename(benchmark::State& state) {
    Folder folder(static_cast<int>(state.range(0)));
    Window window(folder);
    if (!window.showsAll(folder)) {
        state.SkipWithError("the main window does not show the folder's files");
    }
    for (auto _ : state) {
        goAndPutBack(state, window, folder, false);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BaselineRename(benchmark::State& state) {
    Folder folder(static_cast<int>(state.range(0)));
    bool forth = true;
    for (auto _ : state) {
        const auto& from = forth ? folder.originals : folder.proposed;
        const auto& to = forth ? folder.proposed : folder.originals;
        for (std::size_t i = 0; i < from.size(); ++i) {
            if (!floorRename(folder.fd, from[i].c_str(), to[i].c_str())) {
                state.SkipWithError("rename failed");
            }
        }
        forth = !forth;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The folder's handle alone, in a plain loop: what the batch adds to it is its own cost.
void BM_FolderHandleRename(benchmark::State& state) {
    Folder folder(static_cast<int>(state.range(0)));
    bool forth = true;
    for (auto _ : state) {
        FolderHandle handle(folder.path);
        const auto& from = forth ? folder.originals : folder.proposed;
        const auto& to = forth ? folder.proposed : folder.originals;
        for (std::size_t i = 0; i < from.size(); ++i) {
            handle.renameFile(from[i], to[i]);
        }
        forth = !forth;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same renames through the run's journal, which Go! writes: what the journal costs, with
// the journal synced at most every few milliseconds (as Go! does) or before every step.
template <SyncEach sync>
void BM_JournaledRename(benchmark::State& state) {
    Folder folder(static_cast<int>(state.range(0)));
    bool forth = true;
    for (auto _ : state) {
        FolderHandle handle(folder.path);
        RunJournal journal(handle, sync);
        const auto& from = forth ? folder.originals : folder.proposed;
        const auto& to = forth ? folder.proposed : folder.originals;
        for (std::size_t i = 0; i < from.size(); ++i) {
            journal.renameFile(from[i], to[i]);
        }
        forth = !forth;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same renames told to the journal ahead, a stretch at a time, as Go! on the window does:
// the records of a stretch in one write, journaled at once on the run's own thread.
void BM_PlannedRename(benchmark::State& state) {
    Folder folder(static_cast<int>(state.range(0)));
    bool forth = true;
    for (auto _ : state) {
        FolderHandle handle(folder.path);
        RunJournal journal(handle);
        const auto& from = forth ? folder.originals : folder.proposed;
        const auto& to = forth ? folder.proposed : folder.originals;
        std::size_t stretch = 16;
        std::size_t planned = 0;
        for (std::size_t i = 0; i < from.size(); ++i) {
            if (i == planned) {
                planned = std::min(from.size(), i + stretch);
                std::vector<std::pair<std::string, std::string>> steps;
                for (std::size_t k = i; k < planned; ++k) {
                    steps.emplace_back(from[k], to[k]);
                }
                journal.plan(JournalAction::rename, std::move(steps), JournalAhead::never);
                stretch = std::min<std::size_t>(stretch * 2, 512);
            }
            journal.renameFile(from[i], to[i]);
        }
        forth = !forth;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The least that the journal's guarantees cost beside the handle loop: a look at each file
// before it is touched, for the identity its B record holds (a renamed file is not looked at
// again), with the records themselves left out.
void BM_FolderHandleRename_lookedAt(benchmark::State& state) {
    Folder folder(static_cast<int>(state.range(0)));
    bool forth = true;
    for (auto _ : state) {
        FolderHandle handle(folder.path);
        const auto& from = forth ? folder.originals : folder.proposed;
        const auto& to = forth ? folder.proposed : folder.originals;
        struct stat status {};
        for (std::size_t i = 0; i < from.size(); ++i) {
            benchmark::DoNotOptimize(::fstatat(folder.fd, from[i].c_str(), &status, AT_SYMLINK_NOFOLLOW));
            handle.renameFile(from[i], to[i]);
        }
        forth = !forth;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A run that renamed every file of the folder, and its journal.
void renameThroughJournal(const Folder& folder) {
    FolderHandle handle(folder.path);
    RunJournal journal(handle);
    for (std::size_t i = 0; i < folder.originals.size(); ++i) {
        journal.renameFile(folder.originals[i], folder.proposed[i]);
    }
}

// What a click on Undo costs before its question, after a big run: the journal read, checked
// and planned against the folder.
void BM_PlanUndo(benchmark::State& state) {
    Folder folder(static_cast<int>(state.range(0)));
    renameThroughJournal(folder);
    for (auto _ : state) {
        const std::optional<UndoPlan> plan = planUndo(folder.path);
        if (!plan || plan->steps.size() != folder.originals.size()) {
            state.SkipWithError("the plan does not hold every rename");
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same for the button alone: whether there is anything to take back, the journal read
// afresh (the first rebuild after a run).
void BM_CanUndo(benchmark::State& state) {
    Folder folder(static_cast<int>(state.range(0)));
    renameThroughJournal(folder);
    for (auto _ : state) {
        if (!lastRunCanBeUndone(folder.path)) {
            state.SkipWithError("the run cannot be undone");
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The button at the later rebuilds: the window's check, which keeps the journal it read
// while the file is unchanged and looks at the folder only.
void BM_CanUndo_journalKept(benchmark::State& state) {
    Folder folder(static_cast<int>(state.range(0)));
    renameThroughJournal(folder);
    // A journal read in the clock tick of its last write is not kept: start a tick later.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    UndoCheck check;
    check.lastRunCanBeUndone(folder.path);
    for (auto _ : state) {
        if (!check.lastRunCanBeUndone(folder.path)) {
            state.SkipWithError("the run cannot be undone");
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BatchCopy(benchmark::State& state) {
    Folder folder(static_cast<int>(state.range(0)));
    Window window(folder);
    if (!window.showsAll(folder)) {
        state.SkipWithError("the main window does not show the folder's files");
    }
    for (auto _ : state) {
        goAndPutBack(state, window, folder, true);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Fills `out` from `in` by the kernel until it reports the end.
bool fillByKernel(int in, int out) {
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
        if (n <= 0) {
            return n == 0;
        }
    }
}

// A copy that never leaves a partial file, with the calls the folder's handle makes: an
// unnamed temporary in the same folder, filled by the kernel until it reports the end,
// given the source's mode and times, then linked under the new name. Where the file system
// has no unnamed temporaries (FAT and exFAT through FUSE), the least such a copy can do: a
// temporary under a fixed name, filled, given what mode and times the file system keeps, and
// renamed plainly onto the new name (which would replace a file: a floor only).
bool safeCopy(int dir, const char* from, const char* to) {
    const int in = ::openat(dir, from, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    struct stat st {};
    ::fstat(in, &st);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    static bool named = false;
    int out = named ? -1 : ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (out < 0 && (named || errno == EOPNOTSUPP)) {
        named = true;
        constexpr const char* kTemporary = ".bench-copy.tmp";
        out = ::openat(dir, kTemporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        bool ok = out >= 0 && fillByKernel(in, out);
        if (out >= 0) {
            (void)::fchmod(out, st.st_mode & 07777);
            (void)::futimens(out, times);
            ok = ::close(out) == 0 && ok;
        }
        ok = ok && ::renameat(dir, kTemporary, dir, to) == 0;
        ::close(in);
        return ok;
    }
    bool ok = out >= 0 && fillByKernel(in, out);
    ok = ok && ::fchmod(out, st.st_mode & 07777) == 0 && ::futimens(out, times) == 0;
    if (ok) {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", out);
        ok = ::linkat(AT_FDCWD, self, dir, to, AT_SYMLINK_FOLLOW) == 0;
    }
    ::close(in);
    if (out >= 0) {
        ::close(out);
    }
    return ok;
}

// The least a copy that is on the disk before its name appears can do, for many files: each
// filled into an unnamed temporary as safeCopy does, a stretch of them written out together
// (the writeback of every one started, then their data syncs made from several threads at
// once, so that the file system gathers them into few commits), and only then each linked
// under its new name. Where the file system has no unnamed temporaries, each is copied and
// synced alone. False when a call failed.
bool syncedSafeCopies(int dir, const std::vector<std::string>& from, const std::vector<std::string>& to) {
    constexpr std::size_t kStretch = 256;  // as many temporaries as the program holds ahead
    constexpr std::size_t kLanes = 32;     // syncs at once, the filling thread's among them
    bool ok = true;
    std::vector<int> made;  // the stretch's temporaries, -1 where a copy was made alone
    std::vector<char> synced;
    bool done = false;
    // The lanes sync their share of each stretch between the two meetings of the stretch.
    std::barrier meet(static_cast<std::ptrdiff_t>(kLanes));
    const auto syncShare = [&](std::size_t lane) {
        for (std::size_t i = lane; i < made.size(); i += kLanes) {
            synced[i] = static_cast<char>(made[i] < 0 || ::fdatasync(made[i]) == 0);
        }
    };
    std::vector<std::thread> lanes;
    for (std::size_t lane = 1; lane < kLanes; ++lane) {
        lanes.emplace_back([&, lane] {
            for (;;) {
                meet.arrive_and_wait();
                if (done) {
                    return;
                }
                syncShare(lane);
                meet.arrive_and_wait();
            }
        });
    }
    for (std::size_t first = 0; first < from.size(); first += kStretch) {
        const std::size_t end = std::min(from.size(), first + kStretch);
        made.clear();
        for (std::size_t i = first; i < end; ++i) {
            const int in = ::openat(dir, from[i].c_str(), O_RDONLY | O_CLOEXEC);
            int out = in < 0 ? -1 : ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            if (in >= 0 && out < 0 && errno == EOPNOTSUPP) {
                ::close(in);
                ok = safeCopy(dir, from[i].c_str(), to[i].c_str()) && ok;
                const int copy = ::openat(dir, to[i].c_str(), O_RDONLY | O_CLOEXEC);
                ok = copy >= 0 && ::fdatasync(copy) == 0 && ok;
                if (copy >= 0) {
                    ::close(copy);
                }
                made.push_back(-1);
                continue;
            }
            struct stat st {};
            bool filled = in >= 0 && out >= 0 && ::fstat(in, &st) == 0 && fillByKernel(in, out);
            const struct timespec times[2] = {st.st_atim, st.st_mtim};
            filled = filled && ::fchmod(out, st.st_mode & 07777) == 0 && ::futimens(out, times) == 0;
            if (in >= 0) {
                ::close(in);
            }
            if (out >= 0) {
                ::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
            }
            ok = filled && ok;
            made.push_back(out);
        }
        synced.assign(made.size(), 1);
        meet.arrive_and_wait();
        syncShare(0);
        meet.arrive_and_wait();
        for (std::size_t i = 0; i < made.size(); ++i) {
            if (made[i] < 0) {
                continue;
            }
            char self[64];
            std::snprintf(self, sizeof self, "/proc/self/fd/%d", made[i]);
            ok = synced[i] != 0 &&
                 ::linkat(AT_FDCWD, self, dir, to[first + i].c_str(), AT_SYMLINK_FOLLOW) == 0 && ok;
            ::close(made[i]);
        }
    }
    done = true;
    meet.arrive_and_wait();
    for (std::thread& lane : lanes) {
        lane.join();
    }
    return ok;
}

// The plainest copy: the new file created under its name and filled in one go.
bool bareCopy(int dir, const char* from, const char* to) {
    const int in = ::openat(dir, from, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    struct stat st {};
    ::fstat(in, &st);
    const int out = ::openat(dir, to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    for (off_t left = st.st_size; ok && left > 0;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(left), 0);
        ok = n > 0;
        left -= n;
    }
    ::close(in);
    if (out >= 0) {
        ::close(out);
    }
    return ok;
}

template <bool (*Copy)(int, const char*, const char*)>
void BM_BaselineCopy(benchmark::State& state) {
    Folder folder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (std::size_t i = 0; i < folder.originals.size(); ++i) {
            if (!Copy(folder.fd, folder.originals[i].c_str(), folder.proposed[i].c_str())) {
                state.SkipWithError("copy failed");
            }
        }
        state.PauseTiming();
        folder.removeCopies();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FolderHandleCopy(benchmark::State& state) {
    Folder folder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        FolderHandle handle(folder.path);
        for (std::size_t i = 0; i < folder.originals.size(); ++i) {
            handle.copyFile(folder.originals[i], folder.proposed[i]);
        }
        state.PauseTiming();
        folder.removeCopies();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The least any program must do to show a folder as it now is: read its names and
// transliterate each. The lists' own floor after a run.
std::size_t rereadFloor(const std::string& folder, const LetterTable& letters) {
    std::size_t made = 0;
    DIR* dir = ::opendir(folder.c_str());
    while (const dirent* entry = ::readdir(dir)) {
        made += ToTransUtf8(entry->d_name, letters).size();
    }
    ::closedir(dir);
    return made;
}

// Where a paired benchmark makes its folder: the temporary folder (or KORVANE_BENCH_DISK), or
// the memory disk.
enum class Disk { temporary, tmpfs };

// Go! on the real window, a plain loop over the folder's handle and the bare system calls
// taking turns on the same folder, so that all of them meet the same state of the disk and
// the machine. Every pass treats every file, and the folder is put back untimed after it.
// Go! includes the re-read of the folder, the rebuild of the lists and their repaint that
// end every run; the system calls are followed by the least that re-read can cost (a
// readdir and a transliteration of every name, timed apart).
// A copy of Go! is on the disk before its name appears. The bare calls of a copy do not
// wait for the disk, so copies are also measured against the least a copy that does can
// cost: the same calls, with the data syncs of a stretch of copies made together
// (syncedSafeCopies), in a pass of its own.
// Counters: each one's time per pass; `ratio` Go!'s over its floor: the system calls' (for a
// copy, the synced calls') and that least re-read's (the whole job against its floor);
// `over_calls` Go!'s over the bare system calls' alone; `over_handle` Go!'s over the handle
// loop's; for a copy, `unsynced_ratio` Go!'s over the bare calls' and the re-read's (the
// floor that leaves the data to the kernel) and `synced_ms` the synced calls' time.
template <bool Copy, Disk OnDisk = Disk::temporary>
void BM_Paired(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::optional<fs::path> disk = OnDisk == Disk::tmpfs ? tmpfsDisk() : diskUnderTest();
    if (!disk) {
        state.SkipWithError("/dev/shm is not a tmpfs");
        for (auto _ : state) {
        }
        return;
    }
    Folder folder(static_cast<int>(state.range(0)), *disk);
    Window window(folder);
    if (!window.showsAll(folder)) {
        state.SkipWithError("the main window does not show the folder's files");
    }
    LetterTable letters;
    LoadLetters(letters);
    Clock::duration batch{};
    Clock::duration handle{};
    Clock::duration calls{};
    Clock::duration synced{};
    Clock::duration reread{};
    const auto putBackUntimed = [&] {
        state.PauseTiming();
        if (!putBack(folder, Copy)) {
            state.SkipWithError("the files could not be put back");
        }
        state.ResumeTiming();
    };
    std::vector<std::function<void()>> passes = {
        [&] {
            const auto t0 = Clock::now();
            const std::string failure = window.go(Copy);
            batch += Clock::now() - t0;
            state.PauseTiming();
            if (!failure.empty()) {
                state.SkipWithError(failure.c_str());
            }
            if (!putBack(folder, Copy)) {
                state.SkipWithError("the files could not be put back");
            }
            window.refresh();
            state.ResumeTiming();
        },
        [&] {
            const auto t0 = Clock::now();
            FolderHandle h(folder.path);
            for (std::size_t i = 0; i < folder.originals.size(); ++i) {
                Copy ? h.copyFile(folder.originals[i], folder.proposed[i])
                     : h.renameFile(folder.originals[i], folder.proposed[i]);
            }
            handle += Clock::now() - t0;
            putBackUntimed();
        },
        [&] {
            const auto t0 = Clock::now();
            for (std::size_t i = 0; i < folder.originals.size(); ++i) {
                const char* from = folder.originals[i].c_str();
                const char* to = folder.proposed[i].c_str();
                const bool ok = Copy ? safeCopy(folder.fd, from, to) : floorRename(folder.fd, from, to);
                if (!ok) {
                    state.SkipWithError("system call failed");
                }
            }
            const auto t1 = Clock::now();
            benchmark::DoNotOptimize(rereadFloor(folder.path, letters));
            calls += t1 - t0;
            reread += Clock::now() - t1;
            putBackUntimed();
        },
    };
    if (Copy) {
        passes.emplace_back([&] {
            const auto t0 = Clock::now();
            if (!syncedSafeCopies(folder.fd, folder.originals, folder.proposed)) {
                state.SkipWithError("system call failed");
            }
            synced += Clock::now() - t0;
            putBackUntimed();
        });
    }
    std::size_t turn = 0;
    for (auto _ : state) {
        // The order turns with every iteration, so no one of them always runs first.
        for (std::size_t k = 0; k < passes.size(); ++k) {
            passes[(turn + k) % passes.size()]();
        }
        ++turn;
    }
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    state.counters["batch_ms"] = benchmark::Counter(ms(batch), benchmark::Counter::kAvgIterations);
    state.counters["handle_ms"] = benchmark::Counter(ms(handle), benchmark::Counter::kAvgIterations);
    state.counters["calls_ms"] = benchmark::Counter(ms(calls), benchmark::Counter::kAvgIterations);
    state.counters["reread_ms"] = benchmark::Counter(ms(reread), benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = ms(batch) / ms((Copy ? synced : calls) + reread);
    state.counters["over_calls"] = ms(batch) / ms(calls);
    state.counters["over_handle"] = ms(batch) / ms(handle);
    if (Copy) {
        state.counters["synced_ms"] = benchmark::Counter(ms(synced), benchmark::Counter::kAvgIterations);
        state.counters["unsynced_ratio"] = ms(batch) / ms(calls + reread);
    }
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_BatchRename)->Apply(sizes);
BENCHMARK(BM_BaselineRename)->Apply(sizes);
BENCHMARK(BM_FolderHandleRename)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_JournaledRename, SyncEach::stretch)->Name("BM_JournaledRename")->Apply(sizes);
BENCHMARK_TEMPLATE(BM_JournaledRename, SyncEach::step)->Name("BM_JournaledRename_syncEachStep")->Apply(sizes);
BENCHMARK(BM_PlannedRename)->Apply(sizes);
BENCHMARK(BM_FolderHandleRename_lookedAt)->Apply(sizes);
BENCHMARK(BM_PlanUndo)->Apply(sizes)->Arg(32767);
BENCHMARK(BM_CanUndo)->Apply(sizes)->Arg(32767);
BENCHMARK(BM_CanUndo_journalKept)->Apply(sizes)->Arg(32767);
BENCHMARK(BM_BatchCopy)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_BaselineCopy, safeCopy)->Name("BM_BaselineCopy")->Apply(sizes);
BENCHMARK(BM_FolderHandleCopy)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Paired, false)->Name("BM_PairedRename")->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Paired, true)->Name("BM_PairedCopy")->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Paired, false, Disk::tmpfs)->Name("BM_PairedRename_tmpfs")->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Paired, true, Disk::tmpfs)->Name("BM_PairedCopy_tmpfs")->Apply(sizes);
BENCHMARK_TEMPLATE(BM_BaselineCopy, bareCopy)->Name("BM_BareCopyFileRange")->Apply(sizes);

}  // namespace
}  // namespace korvane

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The journals of the runs go to a folder of their own, never to the user's.
    std::string state = (fs::temp_directory_path() / "korvane-bench-state-XXXXXX").string();
    if (mkdtemp(state.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(state, ignored);
    return 0;
}
