#include "fs/drives.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "tests/support/scoped_mount.h"
#include "tests/support/temp_folder.h"

namespace korvane {
namespace {

using ::testing::Contains;
using ::testing::Not;
using testing::ScopedMount;
using testing::TempFolder;

struct VolumeCase {
    const char* mountPoint;
    const char* fsType;
    bool isDrive;
};

class UserVolumeTest : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(UserVolumeTest, keepsWhatAUserWouldPick) {
    EXPECT_EQ(isUserVolume(GetParam().mountPoint, GetParam().fsType), GetParam().isDrive)
        << GetParam().mountPoint << " " << GetParam().fsType;
}

const VolumeCase kVolumes[] = {
    {"/", "ext4", true},
    {"/", "overlay", true},  // a container's root
    {"/home", "btrfs", true},
    {"/media/u/USB", "vfat", true},
    {"/media/u/CARD", "exfat", true},
    {"/run/media/u/USB", "vfat", true},  // udisks on Fedora, Arch
    {"/mnt/win", "ntfs3", true},
    {"/mnt/win", "fuseblk", true},
    {"/srv/share", "nfs4", true},
    {"/tmp", "tmpfs", true},
    {"/mnt/scratch", "tmpfs", true},
    {"/tmpdata", "tmpfs", false},
    {"/dev/shm", "tmpfs", false},
    {"/run/user/1000", "tmpfs", false},
    {"/proc", "proc", false},
    {"/sys/fs/cgroup", "cgroup2", false},
    {"/dev/pts", "devpts", false},
    {"/devices", "ext4", true},  // not under /dev
    {"/var/lib/docker/overlay2/x/merged", "overlay", false},
    {"/snap/core/1", "squashfs", false},
    {"/mnt/x", "autofs", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, UserVolumeTest, ::testing::ValuesIn(kVolumes));

TEST(Drives, systemDrives_holdsTheRootAndNoSystemFolder) {
    const auto drives = systemDrives();
    EXPECT_THAT(drives, Contains("/"));
    EXPECT_TRUE(std::is_sorted(drives.begin(), drives.end()));
    EXPECT_EQ(std::adjacent_find(drives.begin(), drives.end()), drives.end());
    for (const auto& drive : drives) {
        if (drive.starts_with("/run/media/")) {
            continue;  // removable disks
        }
        for (const char* system : {"/proc", "/sys", "/dev", "/run"}) {
            EXPECT_FALSE(drive == system || drive.starts_with(std::string(system) + "/")) << drive;
        }
    }
}

// Restores the working folder when the test ends.
class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const std::string& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedWorkingFolder() { std::filesystem::current_path(previous_); }
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
    std::filesystem::path previous_;
};

// A real second volume: a small tmpfs mounted inside a temporary folder.
class MountedVolume : public ::testing::Test {
protected:
    void SetUp() override {
        parent.makeFolder("флешка");
        volume.emplace(ScopedMount::tmpfs(root, 1 << 20));
        if (!volume->mounted()) {
            GTEST_SKIP() << "needs a mounted volume: " << volume->why();
        }
        std::filesystem::create_directories(root + "/Документы/\xC0\xF0\xF5\xE8\xE2");
    }
    TempFolder parent;
    const std::string root = parent.file("флешка");
    std::optional<ScopedMount> volume;
};

TEST_F(MountedVolume, driveOf_givesTheMountPointForFoldersMissingFoldersAndRawNamesOnIt) {
    EXPECT_EQ(driveOf(root), root);
    EXPECT_EQ(driveOf(root + "/Документы"), root);
    EXPECT_EQ(driveOf(root + "/Документы/"), root);
    // A folder whose name is Windows-1251 bytes, and one that does not exist.
    EXPECT_EQ(driveOf(root + "/Документы/\xC0\xF0\xF5\xE8\xE2"), root);
    EXPECT_EQ(driveOf(root + "/Документы/нет/и этого нет"), root);
    EXPECT_NE(driveOf(parent.path()), root);
}

TEST_F(MountedVolume, systemDrives_listsAUserMountUnderTmp) {
    if (!parent.path().starts_with("/tmp/")) {
        GTEST_SKIP() << "the temporary folder is not under /tmp: " << parent.path();
    }
    EXPECT_THAT(systemDrives(), Contains(root));
}

TEST_F(MountedVolume, currentFolderOf_isTheWorkingFolderOnItsDriveAndTheRootElsewhere) {
    const std::string working = root + "/Документы";
    const ScopedWorkingFolder cd(working);
    EXPECT_EQ(currentFolderOf(root), working);
    EXPECT_EQ(currentFolderOf(root + "/"), working);
    const std::string otherDrive = driveOf(parent.path());
    EXPECT_EQ(currentFolderOf(otherDrive), otherDrive);
    EXPECT_THAT(systemDrives(), Not(Contains(working)));
}

}  // namespace
}  // namespace korvane
