// The ways to put a pass's journals on the disk together, on the disk of the temporary folder:
// - one fdatasync after another (what a pass did first);
// - fdatasync from several threads at once, which lets the file system commit them together;
// - one syncfs of the journals' file system, which also writes out every other dirty file there.
// Each round makes `journals` new files of a journal's size, written and not synced, as a pass
// of a tree run finds them, then syncs them (and their folder) the chosen way. The "_otherDirt"
// runs also leave a file of another program's, 16 MiB written and not synced, on the same disk:
// a syncfs waits for it, a file's own sync does not.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum class Way { oneAfterAnother, threads, syncfs };

class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "korvane-bench-sync-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void writeAll(int fd, const std::string& bytes) {
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot write");
    }
}

void syncEach(const std::vector<int>& fds, std::size_t from, std::size_t step) {
    for (std::size_t i = from; i < fds.size(); i += step) {
        ::fdatasync(fds[i]);
    }
}

void syncTogether(benchmark::State& state, Way way) {
    const auto journals = static_cast<std::size_t>(state.range(0));
    const bool otherDirt = state.range(1) != 0;
    constexpr std::size_t kThreads = 8;
    const std::string record(120, 'B');  // about one step's record
    std::string journal;
    for (int i = 0; i < 100; ++i) {  // a folder of 100 files
        journal += record + "\n";
    }
    const std::string dirt(16U << 20U, 'x');
    Folder folder;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int> fds;
        for (std::size_t i = 0; i < journals; ++i) {
            const std::string path = folder.path() + "/" + std::to_string(round) + "-" + std::to_string(i);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            writeAll(fd, journal);
            fds.push_back(fd);
        }
        if (otherDirt) {
            const std::string path = folder.path() + "/other-" + std::to_string(round);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            writeAll(fd, dirt);
            ::close(fd);
        }
        ++round;
        state.ResumeTiming();

        switch (way) {
            case Way::oneAfterAnother:
                syncEach(fds, 0, 1);
                break;
            case Way::threads: {
                const std::size_t count = std::min(kThreads, fds.size());
                std::vector<std::thread> threads;
                for (std::size_t t = 1; t < count; ++t) {
                    threads.emplace_back(syncEach, std::cref(fds), t, count);
                }
                syncEach(fds, 0, count);
                for (std::thread& thread : threads) {
                    thread.join();
                }
                break;
            }
            case Way::syncfs:
                ::syncfs(fds.front());
                break;
        }
        const int dir = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(dir);
        ::close(dir);

        state.PauseTiming();
        for (const int fd : fds) {
            ::close(fd);
        }
        // What is left of the round is synced outside the timing, so that no round pays for
        // the one before it.
        const int top = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::syncfs(top);
        ::close(top);
        state.ResumeTiming();
    }
    state.counters["journals"] = static_cast<double>(journals);
}

void BM_syncJournals_oneAfterAnother(benchmark::State& state) {
    syncTogether(state, Way::oneAfterAnother);
}
void BM_syncJournals_threads(benchmark::State& state) {
    syncTogether(state, Way::threads);
}
void BM_syncJournals_syncfs(benchmark::State& state) {
    syncTogether(state, Way::syncfs);
}

void shapes(benchmark::internal::Benchmark* bench) {
    for (const int otherDirt : {0, 1}) {
        for (const int journals : {1, 4, 16, 64}) {
            bench->Args({journals, otherDirt});
        }
    }
    bench->ArgNames({"journals", "otherDirt"})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.2);
}

BENCHMARK(BM_syncJournals_oneAfterAnother)->Apply(shapes);
BENCHMARK(BM_syncJournals_threads)->Apply(shapes);
BENCHMARK(BM_syncJournals_syncfs)->Apply(shapes);

}  // namespace

BENCHMARK_MAIN();
