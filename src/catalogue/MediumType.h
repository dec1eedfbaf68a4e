#pragma once
// What kind of medium a scanned directory is on, and its serial as INDEX.IDX's
// 10-byte MediumSN holds it.

#include <string>
#include <string_view>

// What is known of the mount that holds the scanned directory.
struct TMediumFacts {
    std::string_view fsType;   // "ext4", "iso9660", "nfs4", ...
    bool blockDevice = false;  // the file system is on a block device (not virtual, not a share)
    bool optical = false;      // that device is a CD/DVD drive
    bool usb = false;          // attached through USB
    bool removable = false;    // the device says its medium is removable
    bool mountRoot = false;    // the directory is the root of the mount
};

// "CD-ROM" (ISO 9660, or an optical drive), "DVD" (UDF), "Network share" (NFS,
// SMB, sshfs and other shares), "USB disk", "Removable disk", "Hard disk" (a
// block device scanned from its root) or "Folder" (a directory below the root of
// a hard disk, or of a virtual file system). Media that are carried about keep
// their type for a directory below their root: the disc is what is catalogued.
std::string ClassifyMedium(const TMediumFacts& facts);

// The serial of a file system's UUID as MediumSN shows it: a UUID of at most 10
// bytes as it is ("1A2B-3C4D" of FAT and exFAT); NTFS's 16 hex digits as the low
// 32 bits, "XXXX-XXXX" as Windows shows them; any other the first 8 hex digits as
// "XXXX-XXXX" (upper case). Empty when the UUID holds fewer than 8 hex digits.
std::string MediumSerial(std::string_view uuid, std::string_view fsType);
