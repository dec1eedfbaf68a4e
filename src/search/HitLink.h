#pragma once
// Where a hit's file link leads, decided in one place for every page that links
// a catalogued file:
//   1. LINK_MAP: the URL prefix of the first path prefix `path` begins with, then
//      the rest of the path percent-encoded (PercentEncodePath);
//   2. SERVE_FILES: "file?catalogue=NAME&doc=N", relative to the page (so under
//      ROOT_URL), when document N of catalogue NAME is a regular file now, inside
//      the catalogue's resolved RootDir (search/ServedFiles.h);
//   3. otherwise "file:" and the path percent-encoded.
// The target is a URL, not yet HTML-escaped (HrefLink in search/HitPaths.h does it).

#include <cstdint>
#include <string>
#include <string_view>

#include "search/GatewaySettings.h"

// `catalogue` is the index directory name under INDEX_DIR (hit field 9),
// `document` the 0-based document number (negative: none, so no served link),
// `path` the path to link as stored.
std::string HitLinkTarget(const TGatewaySettings& settings, std::string_view catalogue,
                          std::int64_t document, std::string_view path);

// "file?catalogue=NAME&doc=N" with NAME percent-encoded as a query value.
std::string ServedFileUrl(std::string_view catalogue, std::int64_t document);
