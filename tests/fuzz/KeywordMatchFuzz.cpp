// Differential check of the keyword reader's block search (TKeywordBlockSearch)
// against the skip-table search the reader used before it (FindFast and
// FindFastAgain) and against the plain rule, on arbitrary blocks and patterns in
// both case modes: the same position for every start of a lookup sequence.
//
// Input layout: 1 flag byte (bit 0: fold case; bit 1: the pattern is made a
// record key, 01 04 pattern, with 03 after it when bit 2 is set), 2 bytes pattern
// length (little-endian, taken modulo 300 so over-long patterns occur), 4 bytes
// of one more start (little-endian int32), the pattern, then the block.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../text/NaiveTextFind.h"
#include "indexfiles/KeywordBlockSearch.h"
#include "text/FastFind.h"

namespace {

int plainRule(std::string_view block, std::string_view pattern, int start) {
    return pattern.size() > kMaxFastPattern ? 0 : NaiveFindText(block, pattern, start);
}

// The sequence the reader runs: start 1 or -1, then each hit plus one.
void checkSequence(std::string_view block, std::string_view pattern, bool fold) {
    const int sign = fold ? -1 : 1;
    TSkipTable table;
    TKeywordBlockSearch search;
    int start = sign;
    for (bool continued = false;; continued = true) {
        const int expected = continued ? FindFastAgain(table, block, pattern, start)
                                       : FindFast(table, block, pattern, start);
        if (search.Find(block, pattern, start, continued) != expected) std::abort();
        if (expected == 0 || expected == INT32_MAX) return;
        start = sign * (expected + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 7) return 0;
    const bool fold = (data[0] & 1) != 0;
    const bool recordKey = (data[0] & 2) != 0;
    const bool wholeWord = (data[0] & 4) != 0;
    const std::size_t wanted = (std::size_t(data[1]) | std::size_t(data[2]) << 8) % 300;
    std::uint32_t rawStart = 0;
    for (int i = 0; i < 4; ++i) rawStart |= std::uint32_t(data[3 + i]) << (8 * i);
    const int extraStart = static_cast<int>(rawStart);
    const std::string_view rest(reinterpret_cast<const char*>(data) + 7, size - 7);
    const std::string_view word = rest.substr(0, wanted);
    const std::string_view block = rest.substr(word.size());

    std::string pattern(word);
    if (recordKey) {
        pattern = "\x01\x04" + pattern;
        if (wholeWord) pattern += '\x03';
    }

    checkSequence(block, pattern, fold);

    TKeywordBlockSearch search;
    const int expected = plainRule(block, pattern, extraStart);
    TSkipTable table;
    if (FindFast(table, block, pattern, extraStart) != expected) std::abort();
    if (search.Find(block, pattern, extraStart, false) != expected) std::abort();
    return 0;
}
