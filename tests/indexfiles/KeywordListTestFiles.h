#pragma once
// Shared by the keyword list tests: a temporary directory for KW_FAN.IDX and
// KW_FAN.IDY, records spelled byte by byte, and lookup sequences driven the way
// the search engine drives them.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "indexfiles/IndexFileNames.h"
#include "indexfiles/TSimpleIndexerKeyWords.h"
#include "text/AsciiCase.h"

#include "../support/TempDir.h"

namespace keywordlisttest {

namespace fs = std::filesystem;

// 01 04 keyword 03 number (little-endian, `width` bytes).
inline std::string Rec(std::string_view keyword, std::uint32_t number, int width = 3) {
    std::string r = "\x01\x04";
    r += keyword;
    r += '\x03';
    for (int i = 0; i < width; ++i) r += static_cast<char>((number >> (8 * i)) & 0xFF);
    return r;
}

class KeywordFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = tmp_.Path();
        idx_ = (dir_ / kKeywordListFileName).string();
        idy_ = BlockTableName(idx_);
    }
    // Opens `reader` on this directory's files with width `width` and loads the table.
    void OpenReader(TSimpleIndexerKeyWords& reader, int width = 3) {
        reader.Open(idx_, width);
        reader.LoadLetterTable();
    }

    TTempDir tmp_{"gate-keywords"};
    fs::path dir_;
    std::string idx_;
    std::string idy_;
};

// The numbers of a whole-word or prefix lookup sequence, each checked to sit at a
// record start of the loaded block.
inline std::vector<std::int32_t> LookupAll(TSimpleIndexerKeyWords& reader, std::string_view word,
                                           bool caseSensitive, bool prefix) {
    std::vector<std::int32_t> found;
    int position = 1;
    for (int guard = 0; guard < 100000; ++guard) {
        const std::int32_t n = reader.FindKeyword(position, word, caseSensitive, prefix);
        if (n == -1) break;
        found.push_back(n);
        EXPECT_GT(position, 0);
        EXPECT_EQ(reader.Data().substr(static_cast<std::size_t>(position) - 1, 2), "\x01\x04");
        position = std::abs(position) + 1;
    }
    return found;
}

struct ContainingHit {
    std::int32_t number;
    int letter;
    bool operator==(const ContainingHit&) const = default;
};

// A substring lookup sequence from letter 48 ('0'); `finalLetter` receives the
// letter left after the closing -1.
inline std::vector<ContainingHit> LookupContaining(TSimpleIndexerKeyWords& reader,
                                                   std::string_view word, bool caseSensitive,
                                                   int* finalLetter = nullptr) {
    std::vector<ContainingHit> found;
    int position = 1;
    int letter = '0';
    for (int guard = 0; guard < 100000; ++guard) {
        const std::int32_t n = reader.FindKeywordContaining(position, word, caseSensitive, letter);
        if (n == -1) break;
        found.push_back({n, letter});
        EXPECT_GT(position, 0);
        EXPECT_EQ(AsciiLowerCase(
                      reader.Data().substr(static_cast<std::size_t>(position) - 1, word.size())),
                  AsciiLowerCase(word));
        position = std::abs(position) + 1;
    }
    if (finalLetter != nullptr) *finalLetter = letter;
    return found;
}

}  // namespace keywordlisttest
