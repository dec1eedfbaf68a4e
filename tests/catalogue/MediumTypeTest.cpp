// The kind of medium from the facts of its mount, and the serial of a UUID.

#include <gtest/gtest.h>

#include <string>

#include "catalogue/MediumType.h"

// From these cases: a network file system type wins over every other fact. iso9660 on a block
// device is a CD-ROM even below the root or without the optical flag. usb wins over mountRoot, and
// removable without usb gives Removable disk. A plain block device is a Hard disk only at its
// mount root and a Folder elsewhere, while tmpfs, overlay and empty facts give Folder.
TEST(MediumType, Classification) {
    const struct {
        TMediumFacts facts;
        std::string type;
    } cases[] = {
        {{.fsType = "nfs4"}, "Network share"},
        {{.fsType = "cifs", .mountRoot = true}, "Network share"},
        {{.fsType = "fuse.sshfs"}, "Network share"},
        {{.fsType = "iso9660", .blockDevice = true, .optical = true, .mountRoot = true}, "CD-ROM"},
        {{.fsType = "iso9660", .blockDevice = true}, "CD-ROM"},  // below the root, or a loop image
        {{.fsType = "udf", .blockDevice = true, .optical = true}, "DVD"},
        {{.fsType = "vfat", .blockDevice = true, .usb = true, .removable = true}, "USB disk"},
        {{.fsType = "ext4", .blockDevice = true, .usb = true, .mountRoot = true}, "USB disk"},
        {{.fsType = "exfat", .blockDevice = true, .removable = true}, "Removable disk"},
        {{.fsType = "ext4", .blockDevice = true, .mountRoot = true}, "Hard disk"},
        {{.fsType = "ext4", .blockDevice = true}, "Folder"},
        {{.fsType = "btrfs", .blockDevice = true, .mountRoot = true}, "Hard disk"},
        {{.fsType = "tmpfs", .mountRoot = true}, "Folder"},
        {{.fsType = "overlay", .mountRoot = true}, "Folder"},
        {{}, "Folder"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyMedium(c.facts), c.type) << c.facts.fsType << " " << c.facts.mountRoot;
}

// The serial never exceeds 10 bytes. Eight hex digits are kept as XXXX-XXXX. A 16-digit NTFS value
// keeps its last eight digits in upper case. An ext4 UUID keeps its first eight. Input with fewer
// than eight hex digits gives an empty serial.
TEST(MediumType, SerialFitsTenBytes) {
    const struct {
        std::string uuid, fsType, serial;
    } cases[] = {
        {"1A2B-3C4D", "vfat", "1A2B-3C4D"},
        {"64F2-9A1B", "exfat", "64F2-9A1B"},
        {"0123456789ABCDEF", "ntfs", "89AB-CDEF"},
        {"0123456789abcdef", "ntfs3", "89AB-CDEF"},
        {"1b2c3d4e-5f60-4a7b-8c9d-0e1f2a3b4c5d", "ext4", "1B2C-3D4E"},
        {"2023-06-10-10-21-29-00", "iso9660", "2023-0610"},
        {"", "ext4", ""},
        {"zz-zz-zz-zz-zz", "ext4", ""},  // too few hex digits
    };
    for (const auto& c : cases) {
        const std::string serial = MediumSerial(c.uuid, c.fsType);
        EXPECT_EQ(serial, c.serial) << c.uuid;
        // The size check holds for every case, including the empty results.
        EXPECT_LE(serial.size(), 10u);
    }
}
