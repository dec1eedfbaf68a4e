#pragma once
// The Range header of a request for a served file: one range of bytes, as
// "bytes=FIRST-LAST", "bytes=FIRST-" or "bytes=-SUFFIX" (the unit in any case,
// blanks allowed around the parts). A header that is no such single range (another
// unit, several ranges, a malformed one, LAST before FIRST) is ignored, and the
// whole file is sent.

#include <cstdint>
#include <optional>
#include <string_view>

enum class TRangeAnswer {
    Whole,          // 200: no usable Range header
    Partial,        // 206: bytes [first, first + length)
    Unsatisfiable,  // 416: the range starts past the end, or asks for no bytes
};

struct TRangeChoice {
    TRangeAnswer answer = TRangeAnswer::Whole;
    std::uint64_t first = 0;
    std::uint64_t length = 0;  // the whole file's size for Whole

    bool operator==(const TRangeChoice&) const = default;
};

// The answer to the Range header value `range` (nullopt: no header) for a file
// of `size` bytes. A LAST past the end is cut to the end; a SUFFIX longer than
// the file is the whole file.
TRangeChoice ChooseByteRange(std::optional<std::string_view> range, std::uint64_t size);

// The value of the first header line named `name` (ASCII case ignored) in the head
// of `request`, without blanks around it; nullopt when there is none. The request
// line is no header; the head ends at its empty line.
std::optional<std::string_view> RequestHeaderValue(std::string_view request, std::string_view name);
