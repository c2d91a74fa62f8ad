// The main window on big folders, on the offscreen platform.
//
// RebuildLists: reading the folder into the file list (sorted as a file manager sorts),
// rebuilding both candidate lists with their clash marks and the repaint that follows (the
// user waits for it: clashing rows drawn in red, and the tooltip of every row shown),
// against a baseline that only reads the folder's names, decodes them as plain UTF-8 and
// calls ToTrans on each; and the same rebuild on a folder of names written in legacy code
// pages and garblings. The repaint alone is also reported (counter repaint_ms). One
// candidate in a hundred has a folder beside it that already holds its Latin name, so that
// some rows are marked (counter marked_rows).
// Start-up: creating the main window, its start-up step on a folder of 32767 candidates and
// showing it, up to its list's first paint, against a minimal Qt program that shows one
// list of 32767 rows, and against the least any program can do for the same folder: read
// its names and transliterate each before showing that list, on the one thread (floor) or
// on a worker started first thing and joined before the list is filled (floorWithReadAhead);
// and the least this program's way can do: its own read-ahead (the folder read, its names
// decoded and sorted as a file manager sorts them) feeding that one list with the
// candidates' Latin names (floorWithFolderListingAhead).
// The main window is measured as the program starts (the folder read ahead on a worker from
// the first line of main()) and with the folder read on the windows' thread alone.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QListView>
#include <QStringListModel>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/code_pages.h"
#include "core/letter_table.h"
#include "core/program_folder.h"
#include "core/text.h"
#include "core/transliteration.h"
#include "names/folder_read_ahead.h"
#include "ui/controls/dialogs.h"
#include "ui/controls/qt_text.h"
#include "ui/main/frm_main.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Answers every box at once; the benchmark's folders never raise one.
class SilentDialogs : public Dialogs {
public:
    MessageAnswer message(QWidget*, const QString&, MessageButtons, MessageIcon) override {
        return MessageAnswer::Ok;
    }
    QString input(QWidget*, const QString&, const QString&) override { return {}; }
};

// The ways old systems wrote Russian names: in a legacy code page, or in UTF-8 or a
// legacy code page read through a wrong code page and stored again as UTF-8.
std::string writtenTheOldWay(const std::string& utf8, std::size_t way) {
    const Encoding written[] = {Encoding::Utf8, Encoding::Windows1251, Encoding::Cp866, Encoding::Koi8R};
    const Encoding through[] = {Encoding::Utf8,   Encoding::Windows1251, Encoding::Cp866,
                                Encoding::Koi8R,  Encoding::Cp437,       Encoding::Cp850,
                                Encoding::Latin1, Encoding::Windows1252};
    std::vector<std::pair<Encoding, Encoding>> ways;
    for (const Encoding w : written) {
        for (const Encoding t : through) {
            if (w != t) {
                ways.emplace_back(w, t);
            }
        }
    }
    const auto [w, t] = ways[way % ways.size()];
    std::string bytes = w == Encoding::Utf8 ? utf8 : codePage(w).toBytes(fromUtf8(utf8)).value();
    if (t == Encoding::Utf8) {
        return bytes;
    }
    std::u32string garbled;
    codePage(t).appendText(garbled, bytes);
    return toUtf8(garbled);
}

// A temporary folder of `count` files with realistic Russian names (fixed seed), and a few
// Latin ones that are not candidates. With `legacy`, the Russian names are written each in
// the next of the old ways in turn.
class SampleFolder {
public:
    SampleFolder(const std::string& tag, int candidates, bool legacy = false) {
        path_ = (fs::temp_directory_path() / ("korvane-bench-" + tag + "-" + std::to_string(::getpid())))
                    .string();
        fs::create_directories(path_);
        const std::vector<std::string> words = {
            "Отчёт", "фото", "Договор", "счёт",    "ПИСЬМО", "документ", "Смета",  "приказ", "Резюме",
            "дача",  "море", "Свадьба", "выписка", "ЖИЛЬЁ",  "щенок",    "чертёж", "Схема",  "объявление"};
        const std::vector<std::string> extensions = {".jpg", ".docx", ".pdf", ".txt", ".xlsx", ".png"};
        std::mt19937 random(1251);
        auto pick = [&random](const std::vector<std::string>& from) -> const std::string& {
            return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
        };
        LetterTable letters;
        LoadLetters(letters, KORVANE_DEFAULT_LETTERS);
        for (int i = 0; i < candidates; ++i) {
            const std::string name =
                pick(words) + " " + pick(words) + " " + std::to_string(i) + pick(extensions);
            touch(legacy ? writtenTheOldWay(name, static_cast<std::size_t>(i)) : name);
            if (i % 100 == 0) {
                fs::create_directory(path_ + "/" + ToTransUtf8(name, letters));
            }
        }
        for (int i = 0; i < candidates / 20; ++i) {
            touch("IMG_" + std::to_string(i) + ".jpg");
        }
    }
    ~SampleFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    void touch(const std::string& name) const {
        const int fd = ::open((path_ + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) {
            ::close(fd);
        }
    }
    std::string path_;
};

// The program folder with the default table, for the start-up step.
class ProgramFolder {
public:
    ProgramFolder()
        : path_(fs::temp_directory_path() / ("korvane-bench-program-" + std::to_string(::getpid()))) {
        fs::create_directories(path_);
        std::ifstream in(KORVANE_DEFAULT_LETTERS, std::ios::binary);
        std::ofstream(path_ / "Letters.txt", std::ios::binary)
            << std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ~ProgramFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string path() const { return path_.string(); }

private:
    fs::path path_;
};

SampleFolder& folderOf(int candidates, bool legacy = false) {
    static std::map<std::pair<int, bool>, std::unique_ptr<SampleFolder>> folders;
    auto& f = folders[{candidates, legacy}];
    if (!f) {
        f = std::make_unique<SampleFolder>(std::to_string(candidates) + (legacy ? "-legacy" : ""), candidates,
                                           legacy);
    }
    return *f;
}

// Waits, running the event loop, until `widget` has been painted once (again).
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* widget) { widget->installEventFilter(this); }
    void wait() {
        while (!painted_) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        painted_ = false;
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

void BM_ListAndToTrans_baseline(benchmark::State& state) {
    const std::string folder = folderOf(static_cast<int>(state.range(0))).path();
    LetterTable letters;
    ProgramFolder program;
    ScopedProgramFolder scope(program.path());
    LoadLetters(letters);
    for (auto _ : state) {
        DIR* dir = ::opendir(folder.c_str());
        std::size_t made = 0;
        while (dirent* entry = ::readdir(dir)) {
            // Plain UTF-8 decoding, without the reading of legacy names: on this folder of
            // UTF-8 names the reading must cost next to nothing, and this shows whether it does.
            const std::u32string name = fromUtf8(entry->d_name);
            std::u32string latin = ToTrans(name, letters);
            made += latin.size();
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(made);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The tooltips of the rows that the list shows, as a user pointing at each would see them.
std::size_t visibleToolTips(const CheckList& list) {
    std::size_t characters = 0;
    const QModelIndex first = list.indexAt(QPoint(1, 1));
    for (int row = first.isValid() ? first.row() : 0; row < list.count(); ++row) {
        const QModelIndex index = list.model()->index(row, 0);
        if (!list.viewport()->rect().intersects(list.visualRect(index))) {
            break;
        }
        characters += static_cast<std::size_t>(list.model()->data(index, Qt::ToolTipRole).toString().size());
    }
    return characters;
}

// Runs `pass` on the main window loaded over the benchmark's folder and waits for the
// repaint of the list that follows, timing both, as a rebuild is for the user.
template <class Pass>
void rebuildOnLoadedWindow(benchmark::State& state, Pass pass, bool legacy = false) {
    const std::string folder = folderOf(static_cast<int>(state.range(0)), legacy).path();
    ProgramFolder program;
    ScopedProgramFolder scope(program.path());
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    SilentDialogs dialogs;
    frmMain window(dialogs);
    if (!window.load()) {
        state.SkipWithError("the start-up step failed");
        return;
    }
    fs::current_path(previous);
    window.show();
    FirstPaint painted(window.ListTrans().viewport());
    painted.wait();
    std::chrono::steady_clock::duration repaint{};
    for (auto _ : state) {
        pass(window, folder);
        const auto start = std::chrono::steady_clock::now();
        painted.wait();
        benchmark::DoNotOptimize(visibleToolTips(window.ListTrans()));
        repaint += std::chrono::steady_clock::now() - start;
    }
    // Of the legacy names, a few short ones garbled into letters of another script alone
    // ("фото фото" through CP850 as "õ«Ô« õ«Ô«") are left as they stand in a folder of every
    // writing mixed, and are no candidates: nearly every name must be listed.
    const int listed = window.ListTrans().count();
    state.counters["listed"] = listed;
    if (legacy ? listed < state.range(0) * 99 / 100 || listed > state.range(0) : listed != state.range(0)) {
        state.SkipWithError("the lists do not hold every candidate");
    }
    // The rows drawn in red: the marks are on, and found.
    int marked = 0;
    for (int row = 0; row < window.Candidates().size(); ++row) {
        marked += window.Candidates().clash(row).any() ? 1 : 0;
    }
    state.counters["marked_rows"] = marked;
    window.close();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["repaint_ms"] = benchmark::Counter(
        std::chrono::duration<double, std::milli>(repaint).count(), benchmark::Counter::kAvgIterations);
}

void BM_RebuildLists(benchmark::State& state) {
    rebuildOnLoadedWindow(state, [](frmMain& window, const std::string& folder) {
        window.File1().setPath(folder);  // the folder change: read the folder, then rebuild
        window.RebuildLists();
    });
}

// The same on a folder whose Russian names were each written in a legacy code page or
// garbled through a wrong one: what reading each name the way it was written costs.
void BM_RebuildLists_legacyNames(benchmark::State& state) {
    rebuildOnLoadedWindow(
        state,
        [](frmMain& window, const std::string& folder) {
            window.File1().setPath(folder);
            window.RebuildLists();
        },
        true);
}

// The rebuild alone, from a file list already read: how the cost splits between reading
// the folder and filling the lists.
void BM_RebuildLists_fromReadFileList(benchmark::State& state) {
    rebuildOnLoadedWindow(state, [](frmMain& window, const std::string&) { window.RebuildLists(); });
}

// Start-up is measured as users meet it: from starting the program to its first painted
// window. This binary starts itself as a child in one of two modes and times the child
// from its start until it exits at the first paint.
constexpr const char* kChildFlag = "--startup-child=";

// The working folder's names, each read and transliterated: work that no implementation
// can leave out, with no sorting and no checks.
QStringList readAndTransliterateWorkingFolder() {
    QStringList rows;
    rows.reserve(32767);
    LetterTable letters;
    LoadLetters(letters);
    DIR* dir = ::opendir(".");
    while (const dirent* entry = ::readdir(dir)) {
        const std::string latin = ToTransUtf8(entry->d_name, letters);
        if (rows.size() < 32767) {
            rows << QString::fromUtf8(latin.data(), static_cast<qsizetype>(latin.size()));
        }
    }
    ::closedir(dir);
    return rows;
}

// The child: shows its window and ends the process at the first paint of `painted`.
int runChild(const std::string& mode, int& argc, char** argv) {
    // As the program's main() does, first thing: the working folder is read ahead.
    std::optional<FolderReadAhead> readAhead;
    if (mode == "main" || mode == "floorSortedAhead") {
        readAhead.emplace(fs::current_path().string());
    }
    // The floor with a read-ahead: the same names read and transliterated on a worker from
    // the first line, while Qt starts and the list is made, and joined before it is filled.
    QStringList aheadRows;
    std::thread floorReader;
    if (mode == "floorAhead") {
        floorReader = std::thread([&aheadRows] { aheadRows = readAndTransliterateWorkingFolder(); });
    }
    QApplication app(argc, argv);
    SilentDialogs dialogs;
    // The floor of the program's own way: its read-ahead (the folder read, its names decoded
    // and sorted as a file manager sorts them) on the worker, and after the join the
    // candidates transliterated into that one list.
    if (mode == "floorSortedAhead") {
        auto* view = new QListView;
        view->setUniformItemSizes(true);
        view->resize(529, 376);
        LetterTable letters;
        LoadLetters(letters);
        const std::optional<FolderListing> listing = readAhead->take(fs::current_path().string());
        if (!listing) {
            std::_Exit(6);
        }
        QStringList rows;
        rows.reserve(32767);
        for (const NameView name : listing->files) {
            if (rows.size() < 32767 && isRusWord(name.text)) {
                rows << toQString(ToTrans(name.text, letters));
            }
        }
        view->setModel(new QStringListModel(rows, view));
        auto* painted = new FirstPaint(view->viewport());
        view->show();
        painted->wait();
        std::_Exit(0);
    }
    if (mode == "floorAhead") {
        auto* view = new QListView;
        view->setUniformItemSizes(true);
        view->resize(529, 376);
        floorReader.join();
        view->setModel(new QStringListModel(aheadRows, view));
        auto* painted = new FirstPaint(view->viewport());
        view->show();
        painted->wait();
        std::_Exit(0);
    }
    if (mode == "minimal" || mode == "floor") {
        QStringList rows;
        rows.reserve(32767);
        if (mode == "minimal") {
            for (int i = 0; i < 32767; ++i) {
                rows << QStringLiteral("Otchyot foto %1.docx").arg(i);
            }
        } else {
            rows = readAndTransliterateWorkingFolder();
        }
        auto* model = new QStringListModel(rows);
        auto* view = new QListView;
        view->setUniformItemSizes(true);
        view->setModel(model);
        view->resize(529, 376);
        auto* painted = new FirstPaint(view->viewport());
        view->show();
        painted->wait();
        std::_Exit(0);
    }
    // The program's own start-up: its folder holds Letters.txt (the build puts it beside
    // every program), the working folder is the sample folder.
    auto* window = new frmMain(dialogs);
    if (!window->load(readAhead ? &*readAhead : nullptr)) {
        std::_Exit(2);
    }
    auto* painted = new FirstPaint(window->ListTrans().viewport());
    window->show();
    painted->wait();
    if (window->ListTrans().count() != 32767) {
        std::_Exit(3);
    }
    std::_Exit(0);
}

std::string selfPath() {
    return fs::read_symlink("/proc/self/exe").string();
}

// Runs this binary as a child in `mode` in `workingFolder`, until it exits; whether it
// reached its first paint. `peakKb`, when given, gets the child's peak resident memory
// (its maximum resident set, in KiB).
bool runChildOnce(const std::string& mode, const std::string& workingFolder, long* peakKb = nullptr) {
    static const std::string self = selfPath();
    const std::string flag = kChildFlag + mode;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(workingFolder.c_str()) != 0) {
            std::_Exit(4);
        }
        ::execl(self.c_str(), self.c_str(), flag.c_str(), static_cast<char*>(nullptr));
        std::_Exit(5);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (peakKb != nullptr) {
        *peakKb = usage.ru_maxrss;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void startChild(benchmark::State& state, const std::string& mode, const std::string& workingFolder) {
    for (auto _ : state) {
        if (!runChildOnce(mode, workingFolder)) {
            state.SkipWithError("the child did not reach its first paint");
            break;
        }
    }
}

// The minimal program, the floors and the program itself taking turns, so that all of them
// meet the same load of a shared machine: the ratios are the figures. Counters: each one's
// time per start (<name>_ms) and over the minimal program's (<name>_x); `over_floor` the
// program's over the floor of its own way (floorWithFolderListingAhead). Memory: each one's
// peak resident memory up to its first paint, the least of its starts (<name>_MB), and the
// program's over the minimal program's (main_memory_x).
void BM_StartUpToFirstPaint_paired(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string folder = folderOf(32767).path();
    struct Child {
        const char* name;
        const char* mode;
        std::string folder;
        Clock::duration spent{};
        long peakKb = 0;
    };
    Child children[] = {
        {"minimal", "minimal", fs::temp_directory_path().string()},
        {"floor", "floor", folder},
        {"floorAhead", "floorAhead", folder},
        {"listingAhead", "floorSortedAhead", folder},
        {"main", "main", folder},
    };
    constexpr std::size_t kChildren = std::size(children);
    std::size_t turn = 0;
    for (auto _ : state) {
        // The order turns with every iteration, so that no one of them always runs first.
        for (std::size_t k = 0; k < kChildren; ++k) {
            Child& child = children[(turn + k) % kChildren];
            const auto start = Clock::now();
            long peakKb = 0;
            if (!runChildOnce(child.mode, child.folder, &peakKb)) {
                state.SkipWithError("a child did not reach its first paint");
            }
            child.spent += Clock::now() - start;
            child.peakKb = child.peakKb == 0 ? peakKb : std::min(child.peakKb, peakKb);
        }
        ++turn;
    }
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (const Child& child : children) {
        state.counters[std::string(child.name) + "_ms"] =
            benchmark::Counter(ms(child.spent), benchmark::Counter::kAvgIterations);
        state.counters[std::string(child.name) + "_x"] = ms(child.spent) / ms(children[0].spent);
    }
    state.counters["over_floor"] = ms(children[4].spent) / ms(children[3].spent);
    for (const Child& child : children) {
        state.counters[std::string(child.name) + "_MB"] = static_cast<double>(child.peakKb) / 1024;
    }
    state.counters["main_memory_x"] =
        static_cast<double>(children[4].peakKb) / static_cast<double>(children[0].peakKb);
}

void BM_StartUpToFirstPaint_minimalList(benchmark::State& state) {
    startChild(state, "minimal", fs::temp_directory_path().string());
}

void BM_StartUpToFirstPaint_floor(benchmark::State& state) {
    startChild(state, "floor", folderOf(32767).path());
}

void BM_StartUpToFirstPaint_floorWithReadAhead(benchmark::State& state) {
    startChild(state, "floorAhead", folderOf(32767).path());
}

void BM_StartUpToFirstPaint_floorWithFolderListingAhead(benchmark::State& state) {
    startChild(state, "floorSortedAhead", folderOf(32767).path());
}

// The program as it starts: the folder read ahead from the first line of main().
void BM_StartUpToFirstPaint_mainWindow(benchmark::State& state) {
    startChild(state, "main", folderOf(32767).path());
}

// The same window with the folder read on the windows' thread by the start-up step.
void BM_StartUpToFirstPaint_mainWindowOneThread(benchmark::State& state) {
    startChild(state, "mainOneThread", folderOf(32767).path());
}

BENCHMARK(BM_ListAndToTrans_baseline)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RebuildLists)->Arg(1000)->Arg(10000)->Arg(32767)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RebuildLists_legacyNames)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RebuildLists_fromReadFileList)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StartUpToFirstPaint_minimalList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartUpToFirstPaint_floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartUpToFirstPaint_floorWithReadAhead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartUpToFirstPaint_floorWithFolderListingAhead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartUpToFirstPaint_mainWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartUpToFirstPaint_mainWindowOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartUpToFirstPaint_paired)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvane

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (argc == 2 && std::string(argv[1]).rfind(korvane::kChildFlag, 0) == 0) {
        const std::string mode = std::string(argv[1]).substr(std::string(korvane::kChildFlag).size());
        return korvane::runChild(mode, argc, argv);
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
