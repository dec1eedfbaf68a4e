// The content reader on arbitrary files, and the writer's extracts read back.
//
// Input: a mode byte, then
// - even mode: the length of IDX_CON.IDY (2 bytes LE), its bytes, and the rest as
//   IDX_CON.IDX. Extracts are fetched for numbers around every table entry and a
//   few fixed ones; the reader may throw its own errors but nothing else, and an
//   extract never holds the pair 01 04 that ends it.
// - odd mode: a block size selector, then records as (number gap, text length,
//   text). The writer writes them; every extract must read back as written, with
//   01..04 as '?', except where the record number's own bytes hold 01 04.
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
#include "indexfiles/ContentFileWriter.h"
#include "indexfiles/FileRead.h"
#include "indexfiles/IndexFileNames.h"
#include "indexfiles/TContentIndexer.h"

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

std::string fetch(const std::string& idx, std::int32_t r) {
    TContentIndexer reader;
    reader.Open(idx);
    return reader.GetContent(r);
}

void readHostileFiles(std::string_view input, const std::string& idx) {
    if (input.size() < 2) return;
    const std::size_t idyLength = static_cast<unsigned char>(input[0]) |
                                  static_cast<std::size_t>(static_cast<unsigned char>(input[1]))
                                      << 8;
    input.remove_prefix(2);
    const std::string_view idy = input.substr(0, std::min(idyLength, input.size()));
    const std::string_view body = input.substr(idy.size());
    if (claimsLargeExpansion(body)) return;
    WriteFile(idx, body);
    WriteFile(BlockTableName(idx), idy);

    std::vector<std::int32_t> numbers = {0, 1, 1025, -1, INT_MAX, INT_MIN};
    for (std::size_t at = 0; at + 8 <= idy.size() && numbers.size() < 48; at += 8) {
        const std::int32_t first = BytesToInt(idy.data() + at, 4);
        numbers.push_back(first);
        if (first < INT_MAX) numbers.push_back(first + 1);
    }
    for (std::int32_t r : numbers) {
        try {
            if (fetch(idx, r).find("\x01\x04") != std::string::npos) std::abort();
        } catch (const std::exception&) {
            // Read and expansion errors leave the extract empty; fine here.
        }
    }
}

void roundTrip(std::string_view input, const std::string& idx) {
    if (input.empty()) return;
    static constexpr std::size_t kBlockSizes[] = {kContentBlockBytes, 1, 30, 300};
    const std::size_t blockBytes =
        kBlockSizes[static_cast<unsigned char>(input[0]) % std::size(kBlockSizes)];
    input.remove_prefix(1);

    std::map<std::int32_t, std::string> extracts;
    std::int32_t number = -1;
    while (input.size() >= 2 && extracts.size() < 64) {
        const auto gap = static_cast<unsigned char>(input[0]);
        const std::size_t length = static_cast<unsigned char>(input[1]);
        input.remove_prefix(2);
        // Gaps of 255 jump far, to reach numbers whose bytes hold 01 04.
        number += gap == 255 ? 0x40000 : 1 + gap % 8;
        extracts[number] = std::string(input.substr(0, std::min(length, input.size())));
        input.remove_prefix(extracts[number].size());
    }
    if (extracts.empty()) return;
    {
        TContentFileWriter writer(idx, blockBytes);
        for (const auto& [r, text] : extracts) writer.Add(r, text);
        writer.Finish();
    }
    for (const auto& [r, text] : extracts) {
        std::string expected = text;
        for (char& c : expected) {
            if (c >= '\x01' && c <= '\x04') c = '?';
        }
        if (fetch(idx, r) != expected) std::abort();
        if (extracts.count(r + 1) == 0 && !fetch(idx, r + 1).empty()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    static const TTempDir dir("gate-confuzz");
    const std::string idx = dir.File("IDX_CON.IDX");
    if (input[0] % 2 == 0)
        readHostileFiles(input.substr(1), idx);
    else
        roundTrip(input.substr(1), idx);
    return 0;
}
