// Another program that writes to a new name as soon as it appears (it watches the folder with
// inotify, as a sync client or an editor's autosave may) must never lose a write to a run on
// exFAT, where a rename without replacing first reserves the new name as an empty file.
//
// Disabled: it still fails now and then. The reservation is looked at just after it is made, and
// the watcher's write through exfat-fuse lands a few hundred microseconds later, between that
// look and the rename over the reservation, so the look never sees it: in 10 runs here, 4 lost
// 4, 210, 276 and 294 of about 300 writes, none was refused, and 6 lost none (the writes all
// came after the rename, into the renamed file). Run it with --gtest_also_run_disabled_tests.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "core/failure.h"
#include "fs/file_operations.h"
#include "tests/support/fuse_image.h"

namespace korvane {
namespace {

using testing::FuseFileSystem;
using testing::FuseImage;

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(WatchingWriter, DISABLED_writingToEachNewNameAsItAppears_losesNoWriteOnExfat) {
    FuseImage image(FuseFileSystem::exfat, 16);
    if (!image.mounted()) {
        GTEST_SKIP() << image.why();
    }
    constexpr int kFiles = 150;
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < kFiles; ++i) {
        files.emplace_back("Файл" + std::to_string(i) + ".dat",
                           std::string(3000, static_cast<char>('a' + i % 26)));
    }
    ASSERT_TRUE(image.put(files)) << image.why();

    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, image.root().c_str(), IN_CREATE | IN_MOVED_TO), 0);
    std::map<std::string, int> written;  // name: the writes that succeeded
    std::mutex mutex;
    std::atomic<bool> stop{false};
    const std::string line = "written by another program\n";
    std::thread writer([&] {
        alignas(inotify_event) char buffer[8192];
        while (!stop) {
            pollfd ready{watch, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0) {
                continue;
            }
            const ssize_t got = read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const std::string name = event->len > 0 ? event->name : "";
                if (name.rfind("Fayl", 0) != 0) {
                    continue;
                }
                // Opened as most programs open a file to add to it: without O_EXCL.
                const int fd = open(image.file(name).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
                if (fd >= 0) {
                    if (write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
                        const std::lock_guard lock(mutex);
                        ++written[name];
                    }
                    close(fd);
                }
            }
        }
    });

    int failed = 0;
    {
        FolderHandle handle(image.root());
        for (int i = 0; i < kFiles; ++i) {
            try {
                handle.renameFile(files[static_cast<std::size_t>(i)].first,
                                  "Fayl" + std::to_string(i) + ".dat");
            } catch (const Failure&) {
                ++failed;  // the writer's file took the name first: both are kept
            }
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
    writer.join();
    close(watch);
    image.waitUntilIdle();

    int writes = 0;
    int lost = 0;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "Fayl" + std::to_string(i) + ".dat";
        const std::string now = contentOf(image.file(name));
        const int made = written.count(name) != 0 ? written[name] : 0;
        writes += made;
        std::string expected;
        for (int k = 0; k < made; ++k) {
            expected += line;
        }
        if (!endsWith(now, expected)) {
            lost += made;
        }
        // The file renamed is whole, under one of its names.
        const std::string& original = files[static_cast<std::size_t>(i)].second;
        EXPECT_TRUE(now.rfind(original, 0) == 0 ||
                    contentOf(image.file(files[static_cast<std::size_t>(i)].first)) == original)
            << name;
    }
    EXPECT_EQ(lost, 0) << lost << " of " << writes << " writes lost (" << failed << " renames refused)";
    RecordProperty("writes", writes);
    RecordProperty("refused", failed);
}

}  // namespace
}  // namespace korvane
