/*
 * Turns mount facts into a medium type name, checked in a fixed order of priority, and turns a
 * file system's UUID into a MediumSN-style serial.
 */
#include "catalogue/MediumType.h"

#include <algorithm>

#include "text/AsciiCase.h"

namespace {

// The fsType is compared exactly, so a FUSE type not in this list is not treated as a network
// share.
constexpr std::string_view kNetworkTypes[] = {
    "9p",          "afs",         "ceph",       "cifs",      "coda",           "davfs",
    "fuse.davfs2", "fuse.rclone", "fuse.sshfs", "glusterfs", "fuse.glusterfs", "lustre",
    "ncpfs",       "nfs",         "nfs4",       "smb3",      "smbfs",          "sshfs"};

bool isNetwork(std::string_view fsType) {
    return std::find(std::begin(kNetworkTypes), std::end(kNetworkTypes), fsType) !=
           std::end(kNetworkTypes);
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::string ClassifyMedium(const TMediumFacts& facts) {
    // The file system type is checked before any device fact, so an iso9660 image mounted from a
    // USB stick is classed as "CD-ROM", not "USB disk".
    if (isNetwork(facts.fsType)) return "Network share";
    if (facts.fsType == "udf") return "DVD";
    if (facts.fsType == "iso9660" || facts.optical) return "CD-ROM";
    if (!facts.blockDevice) return "Folder";
    if (facts.usb) return "USB disk";
    if (facts.removable) return "Removable disk";
    return facts.mountRoot ? "Hard disk" : "Folder";
}

std::string MediumSerial(std::string_view uuid, std::string_view fsType) {
    // A UUID of 10 characters or fewer is kept as it is, for example FAT's "1A2B-3C4D".
    if (!uuid.empty() && uuid.size() <= 10) return std::string(uuid);
    std::string hex;
    for (char c : uuid)
        if (isHexDigit(c)) hex += AsciiToUpper(c);
    if (hex.size() < 8) return {};
    // For example, an NTFS UUID "0123456789ABCDEF" gives "89AB-CDEF", while an ext4 UUID starting
    // "3f2a1b4c-" gives "3F2A-1B4C": the dashes are dropped and the letters are made upper case.
    const std::string_view digits = fsType == "ntfs" || fsType == "ntfs3"
                                        ? std::string_view(hex).substr(hex.size() - 8)
                                        : std::string_view(hex).substr(0, 8);
    return std::string(digits.substr(0, 4)) + "-" + std::string(digits.substr(4));
}
