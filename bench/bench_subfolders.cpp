// "Sub-folders" on the main window, on the offscreen platform: a tree of 100,000 files in
// 1,000 folders read and listed, from the check of "Sub-folders" to the first paint of the full
// list (the lists' first 32,767 rows and the count of the rest), against korvane-cli's dry
// run over the same tree (korvane-cli -r --dry-run, its lines to /dev/null), measured in turn
// in each iteration; the ratio of the two is the counter ratio. While the window reads the
// tree, a timer on its event loop every 10 ms measures the longest wait between two of its
// ticks (counter max_gap_ms): the window stays responsive while that is well under 100 ms.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/program_folder.h"
#include "ui/controls/dialogs.h"
#include "ui/main/frm_main.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;

class SilentDialogs : public Dialogs {
public:
    MessageAnswer message(QWidget*, const QString&, MessageButtons, MessageIcon) override {
        return MessageAnswer::Ok;
    }
    QString input(QWidget*, const QString&, const QString&) override { return {}; }
};

// A temporary folder that goes with its owner.
class BenchFolder {
public:
    explicit BenchFolder(const std::string& name)
        : path_(fs::temp_directory_path() / ("korvane-bench-" + name + "-" + std::to_string(::getpid()))) {
        fs::create_directories(path_);
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    std::string path() const { return path_.string(); }

private:
    fs::path path_;
};

// The tree: 10 folders of 10 folders of 10 folders, 100 empty files in each of the 1,000
// deepest, every name Cyrillic.
const BenchFolder& tree() {
    static const BenchFolder* made = [] {
        auto* folder = new BenchFolder("tree");
        int leaves = 0;
        for (int a = 0; a < 10; ++a) {
            for (int b = 0; b < 10; ++b) {
                for (int c = 0; c < 10; ++c, ++leaves) {
                    const fs::path leaf = fs::path(folder->path()) / ("Артист " + std::to_string(a)) /
                                          ("Альбом " + std::to_string(b)) / ("Диск " + std::to_string(c));
                    fs::create_directories(leaf);
                    for (int f = 0; f < kFilesPerFolder; ++f) {
                        const std::string file = (leaf / ("Песня " + std::to_string(f) + ".mp3")).string();
                        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                        if (fd >= 0) {
                            ::close(fd);
                        }
                    }
                }
            }
        }
        (void)leaves;
        return folder;
    }();
    return *made;
}

class ProgramFolderWithLetters {
public:
    ProgramFolderWithLetters() : folder_("program") {
        std::ifstream in(KORVANE_DEFAULT_LETTERS, std::ios::binary);
        std::ofstream(fs::path(folder_.path()) / "Letters.txt", std::ios::binary)
            << std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string path() const { return folder_.path(); }

private:
    BenchFolder folder_;
};

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* widget) { widget->installEventFilter(this); }
    bool painted() const { return painted_; }
    void reset() { painted_ = false; }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted_ = true;
        }
        return false;
    }

private:
    bool painted_ = false;
};

// korvane-cli's dry run over the tree, its lines thrown away; its time in seconds.
double cliDryRun(const std::string& folder, const std::string& stateHome) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(null, STDOUT_FILENO);
        ::setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
        ::execl(KORVANE_CLI, "korvane-cli", "-r", "--dry-run", folder.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SubfoldersToFirstPaint_againstCliDryRun(benchmark::State& state) {
    const std::string folder = tree().path();
    ProgramFolderWithLetters program;
    ScopedProgramFolder scope(program.path());
    BenchFolder stateHome("state");
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    SilentDialogs dialogs;
    frmMain window(dialogs);
    if (!window.load()) {
        state.SkipWithError("the start-up step failed");
        return;
    }
    window.show();
    FirstPaint paint(window.ListTrans().viewport());
    double windowSeconds = 0;
    double cliSeconds = 0;
    double maxGapMs = 0;
    for (auto _ : state) {
        // The list before the read, painted, so that only the tree's paint is waited for.
        window.chkSubfolders().setChecked(false);
        QApplication::processEvents();
        QElapsedTimer sinceTick;
        QTimer ticks;
        ticks.setInterval(10);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            maxGapMs = std::max(maxGapMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });

        const auto start = std::chrono::steady_clock::now();
        paint.reset();
        window.chkSubfolders().setChecked(true);
        sinceTick.start();
        ticks.start();
        while (window.Tree() == nullptr || !paint.painted()) {
            if (window.Tree() == nullptr) {
                paint.reset();  // a paint of the empty list while the tree is read
            }
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ticks.stop();
        windowSeconds += seconds;
        if (window.Tree()->total() != static_cast<long long>(kFolders) * kFilesPerFolder) {
            state.SkipWithError("the tree was not read whole");
            break;
        }
        const double cli = cliDryRun(folder, stateHome.path());
        cliSeconds += cli;
        state.SetIterationTime(seconds);
    }
    fs::current_path(previous);
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["window_ms"] = windowSeconds / iterations * 1000;
    state.counters["cli_dry_run_ms"] = cliSeconds / iterations * 1000;
    state.counters["ratio"] = cliSeconds > 0 ? windowSeconds / cliSeconds : 0;
    state.counters["max_gap_ms"] = maxGapMs;
}

}  // namespace
}  // namespace korvane

BENCHMARK(korvane::BM_SubfoldersToFirstPaint_againstCliDryRun)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
