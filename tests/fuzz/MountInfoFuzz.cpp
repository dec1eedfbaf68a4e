// Arbitrary /proc/self/mountinfo text through the mount table reader. Every entry
// must have absolute paths and a non-empty type and source, and the mount found
// for a path must hold it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/MountTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<TMountEntry> mounts = ParseMountInfo(text);
    for (const TMountEntry& m : mounts) {
        if (!m.root.starts_with('/') || !m.mountPoint.starts_with('/')) std::abort();
        if (m.fsType.empty() || m.source.empty()) std::abort();
        const TMountEntry* found = FindMount(mounts, m.mountPoint + "/below");
        if (found == nullptr || !(m.mountPoint + "/below").starts_with(found->mountPoint))
            std::abort();
    }
    if (UnescapeMountField(text).size() > text.size()) std::abort();
    return 0;
}
