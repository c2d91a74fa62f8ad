/*
 * Checks which mounts count as drives a user would pick, how lines of the kernel's mount table are
 * read, and which drive a path lies on. The tables feed parameterized tests of the pure functions,
 * so those need no particular mounts on the machine. The tests of currentMounts and systemDrives
 * look at the running system, and therefore check properties such as order and uniqueness rather
 * than an exact list. The last group mounts a small tmpfs of its own inside a temporary folder and
 * skips itself where that mount cannot be made.
 */
#include "fs/drives.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "fs/mount_table.h"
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

// The type alone does not decide, so several types appear with both answers. A tmpfs is kept at
// /tmp and under /mnt but refused at /dev/shm, and an overlay is kept at / but refused under
// /var/lib/docker. /tmpdata and /devices guard the edge of a prefix match: each begins with the
// letters of a listed folder without being inside it, so a comparison that ignores the following
// slash would get both wrong.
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

// Lines as the kernel writes them in /proc/self/mountinfo, what they are read as, and whether
// the mount is a drive.
struct MountSeen {
    std::string mountPoint;
    std::string fsType;
};

// The line is the raw text with its escapes, while mount holds the decoded result, so a row states
// both sides of the parsing.
struct MountInfoCase {
    const char* line;
    MountSeen mount;
    bool isDrive;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MountInfoCase. Without it a failing case would be printed as a dump of the struct's bytes
// instead of its line.
void PrintTo(const MountInfoCase& c, std::ostream* out) {
    *out << c.line;
}

class MountInfoLine : public ::testing::TestWithParam<MountInfoCase> {};

TEST_P(MountInfoLine, isReadAsItsMountPointAndType_andJudgedAsADrive) {
    const std::vector<Mount> mounts = parseMountInfo(GetParam().line);
    // Has to be an ASSERT: the checks below index the first mount, which does not exist if the
    // line was passed over.
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_EQ(mounts[0].mountPoint, GetParam().mount.mountPoint);
    EXPECT_EQ(mounts[0].fsType, GetParam().mount.fsType);
    EXPECT_EQ(isUserVolume(mounts[0].mountPoint, mounts[0].fsType), GetParam().isDrive);
}

// A doubled backslash here is a single one in the line, so "My\\040Stick" reaches the parser as
// My\040Stick and is read as "My Stick". In "/mnt/x\\y\\12" neither backslash is followed by three
// octal digits, so both stay as they are. The lone byte \xC0 is not valid UTF-8 and must come
// through unchanged.
const MountInfoCase kMountInfoLines[] = {
    // Real file systems, with and without optional fields.
    {"32 2 254:0 / / rw,relatime - ext4 /dev/vda rw,discard", {"/", "ext4"}, true},
    {"29 1 0:26 / / rw,relatime - overlay overlay rw,lowerdir=/l,upperdir=/u", {"/", "overlay"}, true},
    {"61 29 259:3 / /home rw,relatime shared:30 - btrfs /dev/nvme0n1p3 rw,subvol=/home",
     {"/home", "btrfs"},
     true},
    {"90 29 8:17 / /media/u/USB rw,nosuid,nodev shared:50 master:3 - vfat /dev/sdb1 rw,fmask=0022",
     {"/media/u/USB", "vfat"},
     true},
    {"91 29 0:55 / /home/u/remote rw,nosuid - fuse.sshfs u@host:/ rw,user_id=1000",
     {"/home/u/remote", "fuse.sshfs"},
     true},
    {"92 29 0:56 / /srv/share rw - nfs4 server:/export rw,vers=4.2", {"/srv/share", "nfs4"}, true},
    // The kernel's escapes of space, tab, newline and backslash; other bytes as they are.
    {"93 29 8:33 / /media/u/My\\040Stick rw - exfat /dev/sdc1 rw", {"/media/u/My Stick", "exfat"}, true},
    {"94 29 8:34 / /mnt/a\\011b\\012c\\134d rw - ext4 /dev/sdd1 rw", {"/mnt/a\tb\nc\\d", "ext4"}, true},
    {"95 29 8:35 / /media/u/\xD0\xA4\xD0\xBB\xD0\xB5\xD1\x88\xD0\xBA\xD0\xB0\\040\xC0 rw - vfat /dev/sde1 rw",
     {"/media/u/\xD0\xA4\xD0\xBB\xD0\xB5\xD1\x88\xD0\xBA\xD0\xB0 \xC0", "vfat"},
     true},
    {"96 29 8:36 / /mnt/x\\y\\12 rw - ext4 /dev/sdf1 rw", {"/mnt/x\\y\\12", "ext4"}, true},
    {"97 29 0:57 / /tmp/My\\040Files rw - tmpfs tmpfs rw,size=1024k", {"/tmp/My Files", "tmpfs"}, true},
    // Pseudo file systems, where the system puts them and where a user might.
    {"22 29 0:21 / /proc rw,nosuid - proc proc rw", {"/proc", "proc"}, false},
    {"23 29 0:22 / /sys rw,nosuid - sysfs sysfs rw", {"/sys", "sysfs"}, false},
    {"24 29 0:5 / /dev rw,nosuid - devtmpfs udev rw,size=8G", {"/dev", "devtmpfs"}, false},
    {"25 24 0:23 / /dev/pts rw - devpts devpts rw,mode=620", {"/dev/pts", "devpts"}, false},
    {"26 24 0:24 / /dev/shm rw - tmpfs tmpfs rw", {"/dev/shm", "tmpfs"}, false},
    {"27 29 0:25 / /run rw,nosuid - tmpfs tmpfs rw,size=1G", {"/run", "tmpfs"}, false},
    {"28 27 0:26 / /run/user/1000 rw - tmpfs tmpfs rw,size=1G", {"/run/user/1000", "tmpfs"}, false},
    {"30 23 0:27 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw", {"/sys/fs/cgroup", "cgroup2"}, false},
    {"31 23 0:7 / /sys/kernel/security rw - securityfs securityfs rw",
     {"/sys/kernel/security", "securityfs"},
     false},
    {"32 23 0:12 / /sys/kernel/tracing rw - tracefs tracefs rw", {"/sys/kernel/tracing", "tracefs"}, false},
    {"33 24 0:19 / /dev/mqueue rw - mqueue mqueue rw", {"/dev/mqueue", "mqueue"}, false},
    {"34 22 0:35 / /proc/sys/fs/binfmt_misc rw - binfmt_misc binfmt_misc rw",
     {"/proc/sys/fs/binfmt_misc", "binfmt_misc"},
     false},
    {"35 23 0:36 / /sys/fs/fuse/connections rw - fusectl fusectl rw",
     {"/sys/fs/fuse/connections", "fusectl"},
     false},
    {"36 28 0:60 / /run/user/1000/doc rw - fuse.portal portal rw",
     {"/run/user/1000/doc", "fuse.portal"},
     false},
    {"37 29 0:37 / /mnt/auto rw - autofs systemd-1 rw,fd=29", {"/mnt/auto", "autofs"}, false},
    {"38 29 0:38 / /home/u/ram rw - ramfs ramfs rw", {"/home/u/ram", "ramfs"}, false},
    {"39 29 0:39 / /mnt/bpf rw - bpf bpf rw", {"/mnt/bpf", "bpf"}, false},
    {"40 29 0:40 / /mnt/hugepages rw - hugetlbfs hugetlbfs rw", {"/mnt/hugepages", "hugetlbfs"}, false},
    {"41 29 0:41 / /mnt/config rw - configfs configfs rw", {"/mnt/config", "configfs"}, false},
    {"42 29 0:42 / /var/lib/docker/overlay2/abc/merged rw - overlay overlay rw",
     {"/var/lib/docker/overlay2/abc/merged", "overlay"},
     false},
    {"43 29 7:1 / /snap/core/1 ro - squashfs /dev/loop1 ro", {"/snap/core/1", "squashfs"}, false},
};

INSTANTIATE_TEST_SUITE_P(Lines, MountInfoLine, ::testing::ValuesIn(kMountInfoLines));

TEST(MountInfo, passesOverLinesThatAreNotMountLines_andKeepsTheOrder) {
    // Of these six lines the first and the last are kept. The optional fields vary in number, so
    // the "-" is what tells where the type begins; the fifth line is refused because its mount
    // point does not start with a slash.
    const std::string text =
        "32 2 254:0 / / rw - ext4 /dev/vda rw\n"
        "\n"
        "not a line of mounts\n"
        "40 32 8:1 / /mnt/a rw shared:1 ext4 /dev/sda1 rw\n"  // no "-" before the type
        "41 32 8:2 / relative rw - ext4 /dev/sda2 rw\n"
        "42 32 8:3 / /mnt/b rw - vfat /dev/sdb1 rw";  // no newline at the end
    const std::vector<Mount> mounts = parseMountInfo(text);
    EXPECT_EQ(mounts, (std::vector<Mount>{{"/", "ext4", "254:0"}, {"/mnt/b", "vfat", "8:3"}}));
    // The comparison above does not stop the test when it fails, so the size is asserted before
    // the elements are indexed.
    ASSERT_EQ(mounts.size(), 2u);
    EXPECT_EQ(mounts[0].device, "254:0");  // for the volume's label
    EXPECT_EQ(mounts[1].device, "8:3");
}

TEST(MountInfo, currentMounts_holdsTheRoot) {
    const std::vector<Mount> mounts = currentMounts();
    EXPECT_TRUE(
        std::any_of(mounts.begin(), mounts.end(), [](const Mount& m) { return m.mountPoint == "/"; }));
}

TEST(Drives, systemDrives_holdsTheRootAndNoSystemFolder) {
    const auto drives = systemDrives();
    EXPECT_THAT(drives, Contains("/"));
    EXPECT_TRUE(std::is_sorted(drives.begin(), drives.end()));
    // adjacent_find sees equal neighbours, which proves that no drive is listed twice only
    // together with the sorted order checked above.
    EXPECT_EQ(std::adjacent_find(drives.begin(), drives.end()), drives.end());
    for (const auto& drive : drives) {
        // Must come before the loop below, whose "/run" entry would otherwise reject a disk
        // mounted at /run/media/u/USB.
        if (drive.starts_with("/run/media/")) {
            continue;  // removable disks
        }
        for (const char* system : {"/proc", "/sys", "/dev", "/run"}) {
            // The slash is added before comparing so that /dev/shm is caught while a drive mounted
            // at /devices is not.
            EXPECT_FALSE(drive == system || drive.starts_with(std::string(system) + "/")) << drive;
        }
    }
}

// Restores the working folder when the test ends.
class ScopedWorkingFolder {
public:
    // The previous folder is saved in the initializer list, before the body changes it. If the
    // change throws, the destructor does not run, and the working folder is still the old one.
    explicit ScopedWorkingFolder(const std::string& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    // Also takes the process off the mounted volume: a working folder on it keeps the volume busy,
    // and a plain unmount would fail. As a local of the test body, this object goes before the
    // fixture's members do.
    ~ScopedWorkingFolder() { std::filesystem::current_path(previous_); }
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
    std::filesystem::path previous_;
};

// A real second volume: a small tmpfs mounted inside a temporary folder, at a name that the
// kernel lists with escapes (a space, a tab and a backslash).
class MountedVolume : public ::testing::Test {
protected:
    // The order matters: the mount point must exist before the mount, and the folders are created
    // after it so that they lie on the volume and not hidden beneath it. Skipping here returns
    // from SetUp and keeps the test body from running.
    void SetUp() override {
        parent.makeFolder(kName);
        volume.emplace(ScopedMount::tmpfs(root, 1 << 20));
        if (!volume->mounted()) {
            GTEST_SKIP() << "needs a mounted volume: " << volume->why();
        }
        std::filesystem::create_directories(root + "/Документы/\xC0\xF0\xF5\xE8\xE2");
    }
    // The kernel lists this name as моя\040флешка\011\1341. The final 1 directly follows an
    // escape, so a decoder that takes more than three digits would spoil it.
    static constexpr const char* kName = "моя флешка\t\\1";
    // Keep the order of these members. root is built from parent, and volume, declared last, is
    // destroyed first, while the folder it was mounted on still exists.
    TempFolder parent;
    const std::string root = parent.file(kName);
    std::optional<ScopedMount> volume;
};

TEST_F(MountedVolume, driveOf_givesTheMountPointForFoldersMissingFoldersAndRawNamesOnIt) {
    EXPECT_EQ(driveOf(root), root);
    EXPECT_EQ(driveOf(root + "/Документы"), root);
    EXPECT_EQ(driveOf(root + "/Документы/"), root);
    // A folder whose name is Windows-1251 bytes, and one that does not exist.
    EXPECT_EQ(driveOf(root + "/Документы/\xC0\xF0\xF5\xE8\xE2"), root);
    EXPECT_EQ(driveOf(root + "/Документы/нет/и этого нет"), root);
    // The folder that contains the mount point belongs to the volume around it, not to the one
    // mounted inside.
    EXPECT_NE(driveOf(parent.path()), root);
}

TEST_F(MountedVolume, systemDrives_listsAUserMountUnderTmp) {
    // A tmpfs is judged by its place, so with the temporary folder elsewhere this mount need not
    // count as a drive.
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
    // The drive that holds the temporary folder itself. The working folder is not on it, so the
    // answer is the drive's own path.
    const std::string otherDrive = driveOf(parent.path());
    EXPECT_EQ(currentFolderOf(otherDrive), otherDrive);
    // Being the working folder does not make a plain folder a drive; it is not a mount point.
    EXPECT_THAT(systemDrives(), Not(Contains(working)));
}

}  // namespace
}  // namespace korvane
