#pragma once
// The mount table of /proc/self/mountinfo, and the mount a path lies on.
//
// A line: "ID PARENT MAJOR:MINOR ROOT MOUNT_POINT OPTIONS [OPTIONAL...] - FSTYPE SOURCE
// SUPER_OPTIONS". ROOT is the directory of the file system that is mounted (not "/"
// for a bind mount); the kernel writes blank, tab, line feed and backslash in
// paths as \040, \011, \012 and \134.

#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TMountEntry {
    unsigned major = 0;
    unsigned minor = 0;
    std::string root;        // the file system's directory mounted here
    std::string mountPoint;  // absolute
    std::string fsType;      // "ext4", "fuse.sshfs", ...
    std::string source;      // "/dev/sdb1", "server:/export", "tmpfs", ...

    bool operator==(const TMountEntry&) const = default;
};

// The lines of a mountinfo text that have every field, in order; other lines are
// left out.
std::vector<TMountEntry> ParseMountInfo(std::string_view text);

// A mountinfo field with its \ooo escapes decoded; a backslash not followed by
// three octal digits stays as it is.
std::string UnescapeMountField(std::string_view field);

// The mount that holds `path` (absolute, resolved): the longest mount point equal
// to it or a directory above it; of equal mount points the last one, which
// covers the earlier. nullptr when none does.
const TMountEntry* FindMount(std::span<const TMountEntry> mounts, std::string_view path);
