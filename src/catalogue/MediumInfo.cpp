/*
 * Works out the medium a directory is on by chaining three sources. The mount table gives the
 * mount and its file system. The block device's sysfs entry gives the bus, the drive kind and the
 * removable flag. The superblock gives the label and UUID, read through libblkid, or from udev's
 * links when the device cannot be opened. The facts are gathered into TMediumFacts for
 * ClassifyMedium, and the UUID goes through MediumSerial. Each helper yields an empty string
 * rather than failing, so a source that is missing leaves only its own fields empty.
 */
#include "catalogue/MediumInfo.h"

#include <blkid/blkid.h>
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "catalogue/MediumType.h"
#include "catalogue/MountTable.h"

namespace {

// A file that cannot be opened gives an empty string, because the stream's buffer reports end of
// file at once.
std::string readSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Empty when realpath fails, for example for a path that does not exist. Callers compare the
// result with a device path, which is never empty, so a failure never matches.
std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

// udev writes unsafe bytes of link names as \xHH.
std::string unescapeUdev(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto hex = [&](std::size_t k) {
            const char c = name[k];
            return c >= '0' && c <= '9'   ? c - '0'
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
        };
        // For example, "my\x20disk" becomes "my disk". Requiring i + 3 < size keeps both hex
        // digits inside the name, and a malformed "\x" is copied as it is.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hex(i + 2) >= 0 &&
            hex(i + 3) >= 0) {
            out += static_cast<char>(hex(i + 2) * 16 + hex(i + 3));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

// The name of the link in `dir` that points at `device`.
std::string linkNameFor(const char* dir, const std::string& device) {
    // The unique_ptr closes the directory on every return, including the early ones.
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(dir), ::closedir);
    if (!listing) return {};
    while (const dirent* e = ::readdir(listing.get())) {
        // Skips "." and "..", along with any other name that starts with a dot.
        if (e->d_name[0] == '.') continue;
        // Each link is resolved and compared with the device path, and the first match wins. A
        // link's name is the label or UUID itself, once unescaped.
        if (resolved(std::string(dir) + "/" + e->d_name) == device) return unescapeUdev(e->d_name);
    }
    return {};
}

void probeSuperblock(const std::string& device, std::string& label, std::string& uuid) {
    // Opening the device fails for a user without read permission on it; the udev links still name
    // the label and UUID then.
    blkid_probe probe = ::blkid_new_probe_from_filename(device.c_str());
    if (probe == nullptr) {
        label = linkNameFor("/dev/disk/by-label", device);
        uuid = linkNameFor("/dev/disk/by-uuid", device);
        return;
    }
    ::blkid_probe_enable_superblocks(probe, 1);
    ::blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID);
    // When blkid_do_safeprobe does not return 0, label and uuid are left as they came in, which is
    // empty here.
    if (::blkid_do_safeprobe(probe) == 0) {
        const char* value = nullptr;
        std::size_t length = 0;
        if (::blkid_probe_lookup_value(probe, "LABEL", &value, &length) == 0 && value)
            label = value;
        if (::blkid_probe_lookup_value(probe, "UUID", &value, &length) == 0 && value) uuid = value;
    }
    ::blkid_free_probe(probe);
}

}  // namespace

TMediumInfo DescribeMedium(const std::string& dir) {
    TMediumInfo medium;
    const std::vector<TMountEntry> mounts = ParseMountInfo(readSmallFile("/proc/self/mountinfo"));
    const TMountEntry* mount = FindMount(mounts, dir);
    TMediumFacts facts;
    if (mount != nullptr) {
        medium.mountPoint = mount->mountPoint;
        medium.fsType = mount->fsType;
        facts.fsType = medium.fsType;
        // True only when the directory is the mount point itself and the file system is mounted
        // from its own root. A bind mount of a subdirectory has a root other than "/", so it does
        // not count as scanned from its root.
        facts.mountRoot = dir == mount->mountPoint && mount->root == "/";

        // The device's sysfs entry: the source when it is a block device (btrfs and
        // others show an anonymous device number in the table), else the number.
        struct stat source {};
        // Defaults to the number the mount table shows, which is used when the source is not a
        // block device.
        unsigned major = mount->major, minor = mount->minor;
        if (mount->source.starts_with("/dev/") && ::stat(mount->source.c_str(), &source) == 0 &&
            S_ISBLK(source.st_mode)) {
            major = ::major(source.st_rdev);
            minor = ::minor(source.st_rdev);
        }
        // /sys/dev/block/MAJOR:MINOR is a link into the device tree. Its resolved path names the
        // bus the device hangs on, which is what the "/usb" test reads.
        const std::string sysfs =
            resolved("/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor));
        if (!sysfs.empty()) {
            facts.blockDevice = true;
            facts.usb = sysfs.find("/usb") != std::string::npos;
            const std::string name = sysfs.substr(sysfs.rfind('/') + 1);
            // Either test marks the device as an optical drive.
            facts.optical = major == 11 || name.starts_with("sr");
            // A partition's sysfs directory has a "partition" file. Its removable flag is held by
            // the parent disk, one directory up.
            const bool partition = ::access((sysfs + "/partition").c_str(), F_OK) == 0;
            facts.removable = readSmallFile(sysfs + (partition ? "/../removable" : "/removable"))
                                  .starts_with("1");
            // The device name is the last component of the sysfs path; for example,
            // ".../block/sdb/sdb1" gives "/dev/sdb1".
            medium.device = "/dev/" + name;
            std::string label, uuid;
            probeSuperblock(medium.device, label, uuid);
            medium.label = label;
            medium.serial = MediumSerial(uuid, medium.fsType);
        } else if (ClassifyMedium(facts) == "Network share") {
            medium.label = mount->source;
        }
    }
    // When no mount holds the directory, the facts keep their defaults: an empty fsType and no
    // block device, so the type is "Folder".
    medium.type = ClassifyMedium(facts);
    return medium;
}
