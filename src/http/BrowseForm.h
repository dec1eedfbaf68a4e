#pragma once
// The fields of a browse request: `catalogue` (an index directory name), `path`
// (a folder of it) and `start` (the first entry shown, from 0).

#include <cstdint>
#include <string>
#include <string_view>

struct TBrowseForm {
    std::string catalogue;
    std::string path;
    bool hasPath = false;  // a `path` field was sent (an empty one means the top)
    std::int64_t start = 0;
};

// Reads the fields of `query` (the text after '?'): '&'-separated, each named
// exactly by the text before its first '=' and form-decoded after it; the first
// field of a name counts, others are ignored. `start` takes a decimal integer;
// anything else, or a negative number, gives 0.
TBrowseForm ParseBrowseForm(std::string_view query);

// Why `path` cannot name a folder, as a sentence for the page; empty when it can.
// Refused: a NUL byte, a ".." segment, more than kLongestBrowsePath bytes. Other
// bytes (not UTF-8 included) are compared with the catalogue's paths as they are.
std::string BrowsePathProblem(std::string_view path);

inline constexpr std::size_t kLongestBrowsePath = 4096;
