// The -lh5- decoder alone on arbitrary streams: it ends, writes count to count+255
// bytes or raises ELZHBadDecodeTable, and gives the same result whichever way the
// payload is cut into chunks.
//
// Input layout: 3 bytes count (little-endian, capped), 1 byte chunk size for the
// second decoding (0: whole payload), then the payload.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "compress/CompressErrors.h"
#include "compress/Lh5Decoder.h"

namespace {

constexpr std::size_t kMaxCount = 1 << 18;

std::optional<std::string> decode(std::string_view payload, std::size_t count, std::size_t chunk) {
    try {
        return DecodeLH5(payload, count, chunk);
    } catch (const ELZHBadDecodeTable&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const std::size_t count =
        (std::size_t(data[0]) | std::size_t(data[1]) << 8 | std::size_t(data[2]) << 16) %
        (kMaxCount + 1);
    const std::size_t chunk = data[3];
    const std::string_view payload(reinterpret_cast<const char*>(data) + 4, size - 4);

    const auto whole = decode(payload, count, 0);
    if (whole) {
        if (count == 0 ? !whole->empty() : whole->size() < count || whole->size() >= count + 256)
            std::abort();
    }
    if (chunk != 0 && decode(payload, count, chunk) != whole) std::abort();
    return 0;
}
