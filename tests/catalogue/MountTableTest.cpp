// The mount table reader and the mount a path lies on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/MountTable.h"

namespace {

// Real shapes: optional fields, a bind mount of a subdirectory, a label with
// blanks, a mount point covered by a later mount, and damaged lines.
const std::string kTable =
    "27 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw,discard\n"
    "40 27 8:17 / /media/ann/HOLIDAY\\0402019 rw,nosuid master:5 - vfat /dev/sdb1 rw\n"
    "41 27 254:0 /srv/exports/music /home/ann/music rw - ext4 /dev/vda rw\n"
    "42 27 0:50 / /mnt/nas rw - nfs4 nas:/volume1/share rw,vers=4.2\n"
    "43 27 0:51 / /mnt/nas rw - tmpfs tmpfs rw\n"
    "44 27 0:52 / /mnt/back\\134slash\\011tab rw - tmpfs tmpfs rw\n"
    "garbage\n"
    "45 27 0:53 / /mnt/no-separator rw tmpfs tmpfs rw\n"
    "46 27 x:53 / /mnt/bad-device rw - tmpfs tmpfs rw\n"
    "47 27 0:54 relative /mnt/rel rw - tmpfs tmpfs rw\n"
    "48 27 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro";  // no final line end

}  // namespace

TEST(MountTable, ParsesFieldsAndDecodesEscapes) {
    const std::vector<TMountEntry> mounts = ParseMountInfo(kTable);
    ASSERT_EQ(mounts.size(), 7u);
    EXPECT_EQ(mounts[0], (TMountEntry{254, 0, "/", "/", "ext4", "/dev/vda"}));
    EXPECT_EQ(mounts[1], (TMountEntry{8, 17, "/", "/media/ann/HOLIDAY 2019", "vfat", "/dev/sdb1"}));
    EXPECT_EQ(mounts[2].root, "/srv/exports/music");
    EXPECT_EQ(mounts[3].source, "nas:/volume1/share");
    EXPECT_EQ(mounts[5].mountPoint, "/mnt/back\\slash\ttab");
    EXPECT_EQ(mounts[6].fsType, "iso9660");

    EXPECT_EQ(UnescapeMountField("a\\040b"), "a b");
    EXPECT_EQ(UnescapeMountField("a\\04"), "a\\04");    // cut short
    EXPECT_EQ(UnescapeMountField("a\\089"), "a\\089");  // not octal
    EXPECT_EQ(UnescapeMountField("a\\477"), "a\\477");  // beyond a byte
    EXPECT_EQ(UnescapeMountField("\\134\\134"), "\\\\");
}

TEST(MountTable, FindsTheLongestMountPointAboveAPath) {
    const std::vector<TMountEntry> mounts = ParseMountInfo(kTable);
    const struct {
        std::string path;
        std::string mountPoint;  // empty: none
    } cases[] = {
        {"/", "/"},
        {"/home/ann", "/"},
        {"/media/ann/HOLIDAY 2019", "/media/ann/HOLIDAY 2019"},
        {"/media/ann/HOLIDAY 2019/Beach", "/media/ann/HOLIDAY 2019"},
        {"/media/ann/HOLIDAY 20190", "/"},  // a longer name is another directory
        {"/home/ann/music/Jazz", "/home/ann/music"},
        {"/media/cdrom", "/media/cdrom"},
    };
    for (const auto& c : cases) {
        const TMountEntry* m = FindMount(mounts, c.path);
        ASSERT_NE(m, nullptr) << c.path;
        EXPECT_EQ(m->mountPoint, c.mountPoint) << c.path;
    }
    // The later of two mounts on one point covers the earlier.
    EXPECT_EQ(FindMount(mounts, "/mnt/nas/films")->fsType, "tmpfs");
    EXPECT_EQ(FindMount(mounts, "relative/path"), nullptr);
    EXPECT_EQ(FindMount({}, "/"), nullptr);
}
