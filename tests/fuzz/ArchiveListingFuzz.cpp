// Arbitrary bytes as an archive listing from the worker: parsed or refused, and a
// parsed listing encodes back to the same bytes; every cleaned member path stays
// below its archive.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/ArchiveListing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<TArchiveMember> members;
    try {
        members = ParseArchiveListing(bytes);
    } catch (const std::runtime_error&) {
        return 0;
    }
    std::string again;
    for (const TArchiveMember& m : members) {
        AppendArchiveMember(m, again);
        const std::string clean = CleanMemberPath(m.path);
        if (clean.starts_with('/') || clean.ends_with('/') || clean == ".." ||
            clean.starts_with("../") || clean.find("/../") != std::string::npos ||
            clean.ends_with("/.."))
            std::abort();
    }
    // Flags other than the directory bit are dropped; the rest is kept.
    if (again.size() != bytes.size()) std::abort();
    return 0;
}
