#pragma once
// The medium a directory is on: its mount, file system, label, serial and kind,
// from /proc/self/mountinfo, sysfs, the file system's superblock (libblkid) and,
// when the device cannot be opened (an ordinary user), udev's /dev/disk/by-label
// and /dev/disk/by-uuid links.

#include <string>

struct TMediumInfo {
    std::string mountPoint;  // empty when no mount holds the directory
    std::string fsType;
    std::string device;  // the block device, when there is one
    std::string label;   // the file system's label; a share's source ("server:/export")
    std::string serial;  // MediumSerial of the file system's UUID; empty when unknown
    std::string type;    // ClassifyMedium
};

// Describes the medium of `dir` (absolute and resolved). What cannot be found out
// stays empty; never throws for a missing or unreadable source of facts.
TMediumInfo DescribeMedium(const std::string& dir);
