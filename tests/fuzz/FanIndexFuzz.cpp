// The fan index reader on arbitrary files, and the writer's lists read back.
//
// Input: a mode byte, then
// - even mode: a width selector, the length of IDX_FAN.IDY (2 bytes LE), its bytes,
//   and the rest as IDX_FAN.IDX. The reader looks up numbers around every table
//   entry and a few fixed ones; it may throw its own errors but nothing else.
// - odd mode: a block size selector, then lists as (number gap, entry count,
//   entries). The writer writes them; every list must read back as written,
//   entries in any order.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "compress/BlockHeader.h"
#include "indexfiles/FanIndexWriter.h"
#include "indexfiles/IndexFileNames.h"
#include "indexfiles/TDoubleIndexer.h"

#include "../support/TempDir.h"

namespace {

// Larger claimed sizes decode for a long while: real, but slow to fuzz.
constexpr std::int64_t kMaxFuzzedExpansion = 1 << 20;

bool claimsLargeExpansion(std::string_view bytes) {
    for (std::size_t at = bytes.find(kBlockMagic); at != std::string_view::npos;
         at = bytes.find(kBlockMagic, at + 1)) {
        const auto header = TBlockHeader::DecodeFrom(bytes.substr(at));
        if (header && header->expandedSize > kMaxFuzzedExpansion) return true;
    }
    return false;
}

void readHostileFiles(std::string_view input, const std::string& idx) {
    if (input.size() < 3) return;
    static constexpr int kWidths[] = {4, 4, 4, 4, 3, 2, 0, -1, 5, 7, INT_MAX, INT_MIN};
    const int width = kWidths[static_cast<unsigned char>(input[0]) % std::size(kWidths)];
    const std::size_t idyLength = static_cast<unsigned char>(input[1]) |
                                  static_cast<std::size_t>(static_cast<unsigned char>(input[2]))
                                      << 8;
    input.remove_prefix(3);
    const std::string_view idy = input.substr(0, std::min(idyLength, input.size()));
    const std::string_view body = input.substr(idy.size());
    if (claimsLargeExpansion(body)) return;
    WriteFile(idx, body);
    WriteFile(BlockTableName(idx), idy);

    TDoubleIndexer reader;
    reader.Open(idx, width);
    reader.LoadBlockTable();
    std::vector<std::int32_t> numbers = {0, 1, 99, 100, 199, 250, -1, INT_MAX, INT_MIN};
    for (const TBlockTableEntry& e : reader.BlockTable()) {
        numbers.push_back(e.firstNumber);
        if (e.firstNumber > INT_MIN) numbers.push_back(e.firstNumber - 1);
        if (e.firstNumber < INT_MAX) numbers.push_back(e.firstNumber + 1);
        if (numbers.size() > 64) break;
    }
    for (std::int32_t n : numbers) {
        try {
            reader.GetOccurrences(n);
        } catch (const std::exception&) {
            // Read and expansion errors end the search of an index; fine here.
        }
    }
}

std::vector<std::string> sortedEntries(std::string_view list) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 4 <= list.size(); i += 4) out.emplace_back(list.substr(i, 4));
    std::sort(out.begin(), out.end());
    return out;
}

void roundTrip(std::string_view input, const std::string& idx) {
    if (input.empty()) return;
    static constexpr std::size_t kBlockSizes[] = {kFanBlockBytes, 1, 40, 200};
    const std::size_t blockBytes =
        kBlockSizes[static_cast<unsigned char>(input[0]) % std::size(kBlockSizes)];
    input.remove_prefix(1);

    std::map<std::uint32_t, std::string> lists;
    std::uint32_t number = 0;
    bool first = true;
    while (input.size() >= 2 && lists.size() < 64) {
        const auto gap = static_cast<unsigned char>(input[0]);
        const std::size_t bytes = 4 * std::size_t{static_cast<unsigned char>(input[1])};
        input.remove_prefix(2);
        number = first ? gap * 7u : number + 1 + gap % 4;  // low first numbers, few gaps
        first = false;
        lists[number] = std::string(input.substr(0, std::min(bytes, input.size() / 4 * 4)));
        input.remove_prefix(lists[number].size());
    }
    if (lists.empty()) return;
    {
        TFanIndexWriter writer(idx, kFanNumberWidth, blockBytes);
        for (const auto& [n, list] : lists) writer.Add(n, list);
        writer.Finish();
    }
    TDoubleIndexer reader;
    reader.Open(idx, kFanNumberWidth);
    reader.LoadBlockTable();
    const std::uint32_t lowest = lists.begin()->first;
    const std::uint32_t highest = lists.rbegin()->first;
    for (std::uint32_t n = lowest; n <= highest; ++n) {
        const auto it = lists.find(n);
        const std::string got = reader.GetOccurrences(static_cast<std::int32_t>(n));
        if (sortedEntries(got) != sortedEntries(it == lists.end() ? "" : it->second)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    static const TTempDir dir("gate-fanfuzz");
    const std::string idx = dir.File("IDX_FAN.IDX");
    if (input[0] % 2 == 0)
        readHostileFiles(input.substr(1), idx);
    else
        roundTrip(input.substr(1), idx);
    return 0;
}
