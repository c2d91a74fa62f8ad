// What a journaled run must wait for the disk, on the file system of KORVANE_BENCH_DIR (default:
// the temporary folder): the least a run with a journal can take beyond the renames themselves.
// - the journal's record synced (fdatasync) alone, as before the first step where nothing else
//   was written;
// - the journals' folder synced (fsync) after a journal was put in place there by rename;
// - the journal's last sync at the end of a run of N renames in another folder of the same file
//   system: on ext4 it commits the file system's journal, the renames' changes with it.
// Each figure is the sync alone, timed around the call; what comes before it is not timed.
// Run with --benchmark_repetitions=N --benchmark_report_aggregates_only=true for min and median.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A temporary folder for one benchmark, removed with everything in it at the end.
class SyncFolder {
public:
    SyncFolder() {
        const char* where = std::getenv("KORVANE_BENCH_DIR");
        const fs::path base =
            where != nullptr && *where != '\0' ? fs::path(where) : fs::temp_directory_path();
        std::string pattern = (base / "korvane-sync-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder in " + base.string());
        }
        path_ = pattern;
    }
    ~SyncFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    SyncFolder(const SyncFolder&) = delete;
    SyncFolder& operator=(const SyncFolder&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// About one B record: a step's number, both names in hex, the file's identity and a CRC.
const std::string kRecord = "B 17 rename " + std::string(60, 'd') + ' ' + std::string(44, '5') +
                            " 65024 5767527 100 1798917612 123456789 0badf00d\n";

void writeAll(int fd, const std::string& bytes) {
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("write failed");
    }
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_JournalRecordSynced(benchmark::State& state) {
    const SyncFolder folder;
    const int fd = ::open(folder.file("run.journal").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    for (auto _ : state) {
        writeAll(fd, kRecord);
        const auto t0 = Clock::now();
        if (::fdatasync(fd) != 0) {
            state.SkipWithError("fdatasync failed");
        }
        state.SetIterationTime(seconds(Clock::now() - t0));
    }
    ::close(fd);
}

void BM_JournalsFolderSynced(benchmark::State& state) {
    const SyncFolder folder;
    const int dir = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int n = 0;
    for (auto _ : state) {
        // A journal written and synced under a temporary name, then put in place.
        const std::string temporary = folder.file("run.journal.tmp");
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        writeAll(fd, kRecord);
        ::fdatasync(fd);
        ::close(fd);
        ::rename(temporary.c_str(), folder.file("run" + std::to_string(n++ % 2) + ".journal").c_str());
        const auto t0 = Clock::now();
        if (::fsync(dir) != 0) {
            state.SkipWithError("fsync failed");
        }
        state.SetIterationTime(seconds(Clock::now() - t0));
    }
    ::close(dir);
}

void BM_LastSyncAfterRenames(benchmark::State& state) {
    const auto renames = static_cast<int>(state.range(0));
    const SyncFolder folder;
    fs::create_directory(folder.file("files"));
    const int files = ::open(folder.file("files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < renames; ++i) {
        const int fd =
            ::openat(files, ("Файл " + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ::close(fd);
    }
    ::syncfs(files);
    const int journal =
        ::open(folder.file("run.journal").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool latin = false;
    for (auto _ : state) {
        // The run's renames and its records, all in the page cache, as at a run's end.
        for (int i = 0; i < renames; ++i) {
            const std::string cyrillic = "Файл " + std::to_string(i);
            const std::string transliterated = "Fayl " + std::to_string(i);
            const std::string& from = latin ? transliterated : cyrillic;
            const std::string& to = latin ? cyrillic : transliterated;
            if (::renameat(files, from.c_str(), files, to.c_str()) != 0) {
                state.SkipWithError("rename failed");
            }
            writeAll(journal, kRecord);
        }
        latin = !latin;
        const auto t0 = Clock::now();
        if (::fdatasync(journal) != 0) {
            state.SkipWithError("fdatasync failed");
        }
        state.SetIterationTime(seconds(Clock::now() - t0));
    }
    ::close(journal);
    ::close(files);
}

double least(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

BENCHMARK(BM_JournalRecordSynced)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", least);
BENCHMARK(BM_JournalsFolderSynced)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", least);
BENCHMARK(BM_LastSyncAfterRenames)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20)
    ->ComputeStatistics("min", least);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
