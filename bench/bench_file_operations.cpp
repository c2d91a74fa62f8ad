// The file layer against bare system calls on the same files:
// - the safe copy (temporary, checked writes, mode and times, publish by link) against a
//   copy_file_range into a new file, for many small files and a few large ones;
// - listing a folder with its sort order against readdir alone.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "fs/file_operations.h"
#include "names/folder_listing.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// A temporary folder for one benchmark, removed with everything in it at the end.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "korvane-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        path_ = pattern;
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Distinct names as photo and document folders hold them, from a fixed seed.
std::vector<std::string> makeNames(std::size_t count) {
    const std::vector<std::string> words = {"Фото",    "отчёт",  "Договор", "счёт",  "Письмо", "документ",
                                            "Квартал", "смета",  "IMG",     "scan",  "Дача",   "море",
                                            "Свадьба", "чертёж", "Выписка", "final", "Щенок",  "жильё"};
    const std::vector<std::string> extensions = {".jpg", ".docx", ".pdf", ".txt", ".xlsx", ".png"};
    std::mt19937 random(1251);
    const auto pick = [&](const std::vector<std::string>& from) -> const std::string& {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        names.push_back(pick(words) + " " + pick(words) + " " + std::to_string(i) + pick(extensions));
    }
    return names;
}

void writeFile(const std::string& path, const std::string& content) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        throw std::runtime_error("cannot write " + path);
    }
    close(fd);
}

// A folder of `count` source files of `bytes` bytes each.
struct CopyFixture {
    CopyFixture(std::size_t count, std::size_t bytes) : sources(makeNames(count)) {
        const std::string content(bytes, 'k');
        for (const auto& name : sources) {
            writeFile(joinPath(folder.path(), name), content);
            targets.push_back("Kopiya " + name);
        }
    }
    void removeTargets() const {
        for (const auto& name : targets) {
            unlink(joinPath(folder.path(), name).c_str());
        }
    }
    BenchFolder folder;
    std::vector<std::string> sources;
    std::vector<std::string> targets;
};

void bareCopy(int folderFd, const std::string& from, const std::string& to) {
    const int source = openat(folderFd, from.c_str(), O_RDONLY | O_CLOEXEC);
    const int target = openat(folderFd, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (source < 0 || target < 0) {
        throw std::runtime_error("cannot open " + from);
    }
    while (copy_file_range(source, nullptr, target, nullptr, 1 << 30, 0) > 0) {
    }
    close(source);
    close(target);
}

template <bool safe>
void copyBatch(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto bytes = static_cast<std::size_t>(state.range(1));
    const CopyFixture fixture(count, bytes);
    FolderHandle handle(fixture.folder.path());
    const int folderFd = open(fixture.folder.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i) {
            if constexpr (safe) {
                handle.copyFile(fixture.sources[i], fixture.targets[i]);
            } else {
                bareCopy(folderFd, fixture.sources[i], fixture.targets[i]);
            }
        }
        state.PauseTiming();
        fixture.removeTargets();
        state.ResumeTiming();
    }
    close(folderFd);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(count * bytes));
}

void BM_SafeCopy(benchmark::State& state) {
    copyBatch<true>(state);
}
void BM_BareCopyFileRange(benchmark::State& state) {
    copyBatch<false>(state);
}

// files of 4 KiB, and of 1 MiB
BENCHMARK(BM_SafeCopy)->Args({1000, 4096})->Args({8, 1 << 20})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCopyFileRange)->Args({1000, 4096})->Args({8, 1 << 20})->Unit(benchmark::kMillisecond);

// One folder of empty files per size, made once and kept for every listing benchmark.
const BenchFolder& folderOf(std::size_t count) {
    static std::map<std::size_t, std::unique_ptr<BenchFolder>> folders;
    auto& folder = folders[count];
    if (!folder) {
        folder = std::make_unique<BenchFolder>();
        for (const auto& name : makeNames(count)) {
            writeFile(joinPath(folder->path(), name), "");
        }
    }
    return *folder;
}

void BM_ListFiles(benchmark::State& state) {
    const std::string& folder = folderOf(static_cast<std::size_t>(state.range(0))).path();
    for (auto _ : state) {
        benchmark::DoNotOptimize(listFiles(folder));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BareReaddir(benchmark::State& state) {
    const std::string& folder = folderOf(static_cast<std::size_t>(state.range(0))).path();
    for (auto _ : state) {
        std::vector<std::string> names;
        DIR* dir = opendir(folder.c_str());
        while (const dirent* entry = readdir(dir)) {
            names.emplace_back(entry->d_name);
        }
        closedir(dir);
        benchmark::DoNotOptimize(names);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ListFiles)->Arg(1000)->Arg(10000)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareReaddir)->Arg(1000)->Arg(10000)->Arg(32767)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
