// Arbitrary bytes as a LINK_MAP file. Every entry has a prefix free of line ends,
// a path starting with a prefix is matched by the first such entry, and a link
// built from a match keeps the URL prefix and encodes the rest.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "search/HitLink.h"
#include "search/LinkMap.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto map = std::make_shared<TLinkMap>(TLinkMap::Parse(text));
    for (const TLinkMapEntry& entry : map->Entries()) {
        check(!entry.pathPrefix.empty());
        check(entry.pathPrefix.find_first_of("\r\n") == std::string::npos);
        check(entry.urlPrefix.find_first_of("\r\n") == std::string::npos);
        const std::string path = entry.pathPrefix + "/a b#";
        const TLinkMapEntry* found = map->Match(path);
        check(found != nullptr && path.starts_with(found->pathPrefix));
    }
    TGatewaySettings settings;
    settings.LinkMap = map;
    const std::string path(text.substr(0, 64));
    const std::string target = HitLinkTarget(settings, "c", -1, path);
    if (const TLinkMapEntry* entry = map->Match(path)) {
        check(target.starts_with(entry->urlPrefix));
        check(target.find_first_of(" \"<>#", entry->urlPrefix.size()) == std::string::npos);
    } else {
        check(target.starts_with("file:"));
    }
    return 0;
}
