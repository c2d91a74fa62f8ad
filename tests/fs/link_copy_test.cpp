// A copy takes the entry itself and nothing more: a link is copied as a link, never as the
// bytes of what it names, also when the entry becomes a link while the copy looks at it; and
// a copy never gets an owner, a group or permissions that give more than its source gave.
// Run as root in a folder that another user owns, as the issue of trust is there.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "core/failure.h"
#include "fs/file_operations.h"
#include "tests/support/temp_folder.h"

namespace korvane {
namespace {

using testing::TempFolder;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr gid_t kShadowLike = 42;  // a group neither root's nor nobody's

struct stat statusOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path << ": " << std::strerror(errno);
    return status;
}

std::string linkTextOf(const std::string& path) {
    char text[4096];
    const ssize_t got = ::readlink(path.c_str(), text, sizeof text);
    return got < 0 ? std::string() : std::string(text, static_cast<std::size_t>(got));
}

void write(const std::string& path, const std::string& bytes, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Root's secret in a folder of root's alone, beside a work folder that another user owns.
class LinkCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root, to copy in a folder that another user owns";
        }
        ASSERT_EQ(::chmod(root_.path().c_str(), 0755), 0);  // the other user reaches her folder
        root_.makeFolder("private");
        write(root_.file("private/secret.txt"), kSecret, 0644);  // readable, but in root's 0700 folder
        ASSERT_EQ(::chmod(root_.file("private").c_str(), 0700), 0);
        root_.makeFolder("work");
        ASSERT_EQ(::chown(work().c_str(), kNobody, kNogroup), 0);
    }
    std::string work() const { return root_.file("work"); }
    std::string workFile(const std::string& name) const { return root_.file("work/" + name); }

    static constexpr const char* kSecret = "root's secret";
    TempFolder root_;
};

TEST_F(LinkCopyTest, aLinkIsCopiedAsALinkWithTheSameText_ownedAsTheSource) {
    const std::vector<std::string> targets = {
        root_.file("private/secret.txt"),  // outside the folder, readable only by root's way in
        "../private/secret.txt",           // the same, relative
        "/etc/shadow",                     // root:shadow 0640
        "nowhere",                         // broken
        "/dev/zero",                       // would never end
        "..",                              // a folder
    };
    FolderHandle folder(work());
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        ASSERT_EQ(::symlink(target.c_str(), workFile("Секрет.txt").c_str()), 0);
        ASSERT_EQ(::lchown(workFile("Секрет.txt").c_str(), kNobody, kNogroup), 0);

        folder.copyFile("Секрет.txt", "Sekret.txt");

        const struct stat copy = statusOf(workFile("Sekret.txt"));
        EXPECT_TRUE(S_ISLNK(copy.st_mode));
        EXPECT_EQ(linkTextOf(workFile("Sekret.txt")), target);
        EXPECT_EQ(copy.st_uid, kNobody);
        EXPECT_EQ(copy.st_gid, kNogroup);
        ASSERT_EQ(::unlink(workFile("Sekret.txt").c_str()), 0);
        ASSERT_EQ(::unlink(workFile("Секрет.txt").c_str()), 0);
    }
    // A link copy never replaces: the name taken stays as it was.
    ASSERT_EQ(::symlink("nowhere", workFile("Ссылка").c_str()), 0);
    write(workFile("Ssylka"), "kept", 0644);
    try {
        folder.copyFile("Ссылка", "Ssylka");
        ADD_FAILURE() << "the copy replaced a file";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), EEXIST);
    }
    EXPECT_TRUE(S_ISREG(statusOf(workFile("Ssylka")).st_mode));
}

// As root, a copy keeps its source's owner, group and mode: a root:shadow 0640 file stays
// readable to that group alone, and another user's file stays hers.
TEST_F(LinkCopyTest, asRoot_aCopyHasItsSourcesOwnerGroupAndMode) {
    struct Case {
        uid_t owner;
        gid_t group;
        mode_t mode;
    };
    FolderHandle folder(work());
    for (const Case& c :
         {Case{0, kShadowLike, 0640}, Case{kNobody, kNogroup, 0600}, Case{kNobody, 0, 0604}}) {
        SCOPED_TRACE(std::to_string(c.owner) + ":" + std::to_string(c.group));
        write(workFile("Тень"), "hashes", c.mode);
        ASSERT_EQ(::chown(workFile("Тень").c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(workFile("Тень").c_str(), c.mode), 0);

        folder.copyFile("Тень", "Ten");

        const struct stat copy = statusOf(workFile("Ten"));
        EXPECT_EQ(copy.st_uid, c.owner);
        EXPECT_EQ(copy.st_gid, c.group);
        EXPECT_EQ(copy.st_mode & 07777, c.mode);
        ASSERT_EQ(::unlink(workFile("Ten").c_str()), 0);
        ASSERT_EQ(::unlink(workFile("Тень").c_str()), 0);
    }
}

// A user who may not give the copy its source's group: the copy's group gets no more than
// others had on the source, so that no one of her group reads what they could not before.
TEST_F(LinkCopyTest, aUserWhoCannotGiveTheGroup_givesTheCopysGroupNoMoreThanOthersHad) {
    struct Case {
        mode_t source;
        mode_t copy;
    };
    for (const Case& c : {Case{0664, 0644}, Case{0674, 0644}, Case{0644, 0644}, Case{0606, 0606}}) {
        SCOPED_TRACE(c.source);
        write(workFile("Общий"), "shared", c.source);
        ASSERT_EQ(::chown(workFile("Общий").c_str(), 0, kShadowLike), 0);
        ASSERT_EQ(::chmod(workFile("Общий").c_str(), c.source), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int status = 1;
            if (::setgroups(0, nullptr) == 0 && ::setgid(kNogroup) == 0 && ::setuid(kNobody) == 0) {
                try {
                    FolderHandle folder(work());
                    folder.copyFile("Общий", "Obshchiy");
                    status = 0;
                } catch (const Failure& failure) {
                    std::fprintf(stderr, "%s\n", failure.description().c_str());
                    status = 2;
                }
            }
            ::_exit(status);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the copy as nobody failed";
        const struct stat copy = statusOf(workFile("Obshchiy"));
        EXPECT_EQ(copy.st_uid, kNobody);
        EXPECT_EQ(copy.st_gid, kNogroup);
        EXPECT_EQ(copy.st_mode & 07777, c.copy);
        ASSERT_EQ(::unlink(workFile("Obshchiy").c_str()), 0);
        ASSERT_EQ(::unlink(workFile("Общий").c_str()), 0);
    }
}

// The other user swaps her file and a link to root's secret, back and forth, as fast as she
// can, while root copies it again and again. Every copy is the plain file, or a link, or a
// clear failure; never the secret's bytes.
TEST_F(LinkCopyTest, aFileSwappedWithALinkWhileItIsCopied_neverGivesTheLinksTargetsBytes) {
    constexpr int kRuns = 3000;
    write(workFile("Секрет.txt"), "her own file", 0644);
    ASSERT_EQ(::symlink(root_.file("private/secret.txt").c_str(), workFile(".swap").c_str()), 0);
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        while (!stop) {
            if (::renameat2(AT_FDCWD, workFile("Секрет.txt").c_str(), AT_FDCWD, workFile(".swap").c_str(),
                            RENAME_EXCHANGE) == 0) {
                ++swaps;
            }
        }
    });
    int fileCopies = 0;
    int linkCopies = 0;
    int failures = 0;
    int leaks = 0;
    FolderHandle folder(work());
    for (int run = 0; run < kRuns; ++run) {
        try {
            folder.copyFile("Секрет.txt", "Sekret.txt");
        } catch (const Failure& failure) {
            ++failures;
            continue;
        }
        struct stat copy {};
        ASSERT_EQ(::lstat(workFile("Sekret.txt").c_str(), &copy), 0);
        if (S_ISLNK(copy.st_mode)) {
            ++linkCopies;
            EXPECT_EQ(linkTextOf(workFile("Sekret.txt")), root_.file("private/secret.txt"));
        } else {
            char bytes[64] = {};
            const int fd = ::open(workFile("Sekret.txt").c_str(), O_RDONLY | O_CLOEXEC);
            const ssize_t got = ::read(fd, bytes, sizeof bytes);
            ::close(fd);
            const std::string content(bytes, got > 0 ? static_cast<std::size_t>(got) : 0);
            ++fileCopies;
            if (content != "her own file") {
                ++leaks;
            }
        }
        ASSERT_EQ(::unlink(workFile("Sekret.txt").c_str()), 0);
    }
    stop = true;
    swapper.join();
    std::cout << "runs " << kRuns << ", swaps " << swaps << ": " << fileCopies << " copies of the file, "
              << linkCopies << " links, " << failures << " failures, " << leaks
              << " leaks of the target's bytes\n";
    RecordProperty("runs", kRuns);
    RecordProperty("leaks", leaks);
    EXPECT_EQ(leaks, 0);
    EXPECT_EQ(fileCopies + linkCopies + failures, kRuns);
}

}  // namespace
}  // namespace korvane
