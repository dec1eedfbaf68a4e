#include "search/HitLink.h"

#include "search/HitPaths.h"
#include "search/LinkMap.h"
#include "search/ServedFiles.h"
#include "text/AsciiCase.h"

namespace {

// Every byte but letters, digits and -._~ as %HH: '&', '=', '+' and '#' cannot
// end or change a query value.
std::string percentEncodeQueryValue(std::string_view value) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        if (AsciiIsLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
            c == '~') {
            out += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

}  // namespace

std::string ServedFileUrl(std::string_view catalogue, std::int64_t document) {
    return "file?catalogue=" + percentEncodeQueryValue(catalogue) +
           "&doc=" + std::to_string(document);
}

std::string HitLinkTarget(const TGatewaySettings& settings, std::string_view catalogue,
                          std::int64_t document, std::string_view path) {
    if (settings.LinkMap) {
        if (const TLinkMapEntry* entry = settings.LinkMap->Match(path)) {
            std::string link =
                entry->urlPrefix + PercentEncodePath(path.substr(entry->pathPrefix.size()));
            // A relative link whose first segment takes a ':' from the path would
            // read as a scheme ("javascript:..."): "./" keeps it a path.
            const std::size_t colon = link.find(':');
            if (colon != std::string::npos && colon >= entry->urlPrefix.size() &&
                colon < link.find_first_of("/?#"))
                link.insert(0, "./");
            return link;
        }
    }
    if (settings.SERVE_FILES && document >= 0) {
        const std::optional<std::string> root = CatalogueRoot(settings, catalogue);
        if (root && ServableFilePath(*root, path)) return ServedFileUrl(catalogue, document);
    }
    return "file:" + PercentEncodePath(path);
}
