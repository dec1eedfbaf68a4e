// Arbitrary DOC_FAN.IDX and DOC_FAN.IDY through the document list reader.
// Input: one byte for the number width, two bytes (little-endian) for the length
// of the .IDY part, the .IDY part, then the .IDX part. Lookups run over the
// table's numbers and their neighbours and a few fixed numbers. A result must be
// bytes of the .IDX free of 04; the only error allowed is the slice reader's.
#include <unistd.h>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "indexfiles/FileRead.h"
#include "indexfiles/TSimpleIndexer.h"

#include "../support/TempDir.h"

namespace {

constexpr std::size_t kMaxLookups = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const TTempDir dir("fuzz-doclist");
    static const std::string idxPath = dir.File("DOC_FAN.IDX");
    if (size < 3) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const int width = static_cast<signed char>(input[0]);
    const std::size_t idyLength = std::min<std::size_t>(
        static_cast<unsigned char>(input[1]) | static_cast<unsigned char>(input[2]) << 8, size - 3);
    const std::string_view idy = input.substr(3, idyLength);
    const std::string_view idx = input.substr(3 + idyLength);
    WriteFile(dir.File("DOC_FAN.IDY"), idy);
    WriteFile(idxPath, idx);

    TSimpleIndexer reader;
    reader.Open(idxPath, width);
    reader.LoadBlockTable();
    if (reader.BlockTable().size() != idy.size() / 8) std::abort();

    std::vector<std::int32_t> numbers = {0, 1, -1, 65536, INT_MAX, INT_MIN};
    for (const auto& e : reader.BlockTable()) {
        for (std::int64_t d : {-1, 0, 1}) {
            const std::int64_t n = std::int64_t{e.firstNumber} + d;
            if (n >= INT_MIN && n <= INT_MAX) numbers.push_back(static_cast<std::int32_t>(n));
        }
        if (numbers.size() >= kMaxLookups) break;
    }
    for (std::int32_t n : numbers) {
        std::string text;
        try {
            text = reader.GetDocument(n);
        } catch (const EInOutError&) {
            continue;
        }
        if (text.find('\x04') != std::string::npos) std::abort();
        if (!text.empty() && idx.find(text) == std::string_view::npos) std::abort();
    }
    return 0;
}
