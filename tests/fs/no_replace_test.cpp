// Renaming without replacing where the folder's listing fails part-way through (a failing disk,
// a network share that drops): what the listing did not show is not taken to be absent.

#include "fs/no_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/refused_call.h"
#include "tests/support/scoped_mount.h"
#include "tests/support/temp_folder.h"

namespace korvane {
namespace {

using testing::ScopedMount;
using testing::TempFolder;

// The names of a folder in the order its listing gives them.
std::vector<std::string> listingOrder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

// Two files whose names differ only in case ("жук.txt", "Жук.txt") on a file system that tells
// them apart, far apart in the folder's listing, which fails after its first part (the second
// getdents64 answers EIO). A rename of the first to the second's name must not take the partial
// listing, in which the second does not appear, for proof that no other file has that name.
TEST(NoReplaceListing, aListingThatFailsPartWay_neverLetsACaseOnlyRenameReplaceAnotherFile) {
    TempFolder parent;
    parent.makeFolder("disk");
    // A tmpfs lists in the order of creation (or its reverse): the two names end up at the two ends.
    std::optional<ScopedMount> disk(ScopedMount::tmpfs(parent.file("disk"), std::size_t{16} << 20));
    const std::string prefix = disk->mounted() ? "disk/" : "";
    parent.write(prefix + "жук.txt", "lower");
    for (int i = 0; i < 3000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "filler-%04d-of-a-long-listing.txt", i);
        parent.write(prefix + name, "");
    }
    parent.write(prefix + "Жук.txt", "upper");
    const std::string folder = parent.file(prefix.empty() ? "." : "disk");

    const std::vector<std::string> order = listingOrder(folder);
    const auto at = [&](const std::string& name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    const bool lowerFirst = at("жук.txt") < at("Жук.txt");
    const std::string first = lowerFirst ? "жук.txt" : "Жук.txt";
    const std::string last = lowerFirst ? "Жук.txt" : "жук.txt";
    if (at(first) > 50 || at(last) < 2000) {
        GTEST_SKIP() << "the folder does not list the two names far apart";
    }

    const testing::RefusedOutcome outcome = testing::runWithCallRefusedFrom(SYS_getdents64, 2, EIO, [&] {
        const int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        renameNoReplace(fd, first, last);
    });
    if (!outcome.ran) {
        GTEST_SKIP() << outcome.why;
    }
    EXPECT_NE(outcome.failure, 0);
    EXPECT_EQ(parent.read(prefix + "жук.txt"), "lower");
    EXPECT_EQ(parent.read(prefix + "Жук.txt"), "upper");
}

}  // namespace
}  // namespace korvane
