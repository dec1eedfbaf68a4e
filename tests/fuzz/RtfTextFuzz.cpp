// Arbitrary bytes through the RTF reader: it must keep to its limit and give
// valid UTF-8 whatever the input.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "catalogue/RtfText.h"

namespace {

bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = "{\\rtf1 " + std::string(reinterpret_cast<const char*>(data), size);
    const std::size_t limit = size % 97 + 1;
    const std::string text = RtfToText(input, limit);
    if (text.size() > limit) std::abort();
    if (!validUtf8(RtfToText(input, 1 << 20))) std::abort();
    return 0;
}
