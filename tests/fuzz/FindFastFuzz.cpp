// Differential check of the skip-table search against FindText, and of FindText
// against the plain reference, on arbitrary text, pattern and start.
//
// Input layout: 4 bytes start (little-endian int32), 2 bytes pattern length
// (little-endian, taken modulo 300 so over-long patterns occur), the pattern,
// then the text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "../text/NaiveTextFind.h"
#include "text/FastFind.h"
#include "text/TextFind.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    std::uint32_t rawStart = 0;
    for (int i = 0; i < 4; ++i) rawStart |= std::uint32_t(data[i]) << (8 * i);
    const int start = static_cast<int>(rawStart);
    const std::size_t wanted = (std::size_t(data[4]) | std::size_t(data[5]) << 8) % 300;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 6, size - 6);
    const std::string_view pattern = rest.substr(0, wanted);
    const std::string_view text = rest.substr(pattern.size());

    const int expected = FindText(text, pattern, start);
    if (expected != NaiveFindText(text, pattern, start)) std::abort();

    TSkipTable table;
    const int fast = FindFast(table, text, pattern, start);
    if (fast != (pattern.size() > kMaxFastPattern ? 0 : expected)) std::abort();

    // A continuation after the match, the way the keyword reader asks.
    if (fast != 0 && fast < 0x7FFFFFFF) {
        const int next = start < 0 ? -(fast + 1) : fast + 1;
        if (FindFastAgain(table, text, pattern, next) != FindText(text, pattern, next)) {
            std::abort();
        }
    }
    return 0;
}
