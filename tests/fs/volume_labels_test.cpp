// A volume's label and size, as the drive list shows them after its mount point: the label
// from udev's links (a link of its own here, to a device node made for the test), the size
// asked of block devices alone.

#include "fs/volume_labels.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "tests/support/temp_folder.h"

namespace korvane {
namespace {

TEST(VolumeLabels, udevsEscapesAreUndone) {
    EXPECT_EQ(unescapedLabel("MY\\x20STICK"), "MY STICK");
    EXPECT_EQ(unescapedLabel("\\xd0\\x94\\xd0\\xb8\\xd1\\x81\\xd0\\xba"), "Диск");
    EXPECT_EQ(unescapedLabel("back\\slash\\x2"), "back\\slash\\x2");
}

TEST(VolumeLabels, aBlockDevicesLabelAndSize_areFound_aVolumeOnNoDeviceIsNotAsked) {
    testing::TempFolder folder;
    folder.makeFolder("by-label");
    folder.makeFolder("dev");
    const std::string node = folder.file("dev/sdz1");
    if (mknod(node.c_str(), S_IFBLK | 0600, makedev(259, 77)) != 0) {
        GTEST_SKIP() << "no device node can be made here";
    }
    ASSERT_EQ(symlink("../dev/sdz1", folder.file("by-label/MY\\x20STICK").c_str()), 0);

    const VolumeInfo stick = volumeInfo(folder.path(), "259:77", folder.file("by-label"));
    EXPECT_EQ(stick.label, "MY STICK");
    ASSERT_TRUE(stick.size.has_value());
    EXPECT_GT(*stick.size, 0u);

    const VolumeInfo unlabelled = volumeInfo(folder.path(), "259:78", folder.file("by-label"));
    EXPECT_EQ(unlabelled.label, "");
    EXPECT_TRUE(unlabelled.size.has_value());

    // A network or FUSE file system (major 0) is not asked: it may never answer.
    const VolumeInfo network = volumeInfo(folder.path(), "0:53", folder.file("by-label"));
    EXPECT_EQ(network.label, "");
    EXPECT_FALSE(network.size.has_value());
}

}  // namespace
}  // namespace korvane
