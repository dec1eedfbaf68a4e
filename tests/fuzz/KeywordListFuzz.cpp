// The keyword list reader on arbitrary KW_FAN.IDX and KW_FAN.IDY files: lookups
// may find nothing or throw, but never crash, read out of bounds or run away,
// and every hit points into the loaded block where the key or word lies.
//
// Input layout: 1 flag byte (bit 0: no KW_FAN.IDX, bit 1: no KW_FAN.IDY, bits 2-3:
// number width 2 + n % 3), 2 bytes letter-table length (little-endian), the
// letter table, 1 byte word length, the word, then the keyword list.
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "indexfiles/IndexFileNames.h"
#include "indexfiles/TSimpleIndexerKeyWords.h"
#include "text/AsciiCase.h"

#include "../support/TempDir.h"

namespace {

void writeOrRemove(const std::string& path, bool present, std::string_view bytes) {
    if (!present) {
        std::remove(path.c_str());
        return;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        std::abort();
    std::fclose(f);
}

void checkAt(const std::string& data, int position, std::string_view expected, bool foldCase) {
    if (position < 1) std::abort();
    const std::size_t from = static_cast<std::size_t>(position) - 1;
    if (from > data.size() || data.size() - from < expected.size()) std::abort();
    const std::string_view found = std::string_view(data).substr(from, expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const char e = expected[i];
        if (e == '?') continue;
        if (foldCase ? !AsciiEqualFold(found[i], e) : found[i] != e) std::abort();
    }
}

void lookups(TSimpleIndexerKeyWords& reader, std::string_view word, bool caseSensitive,
             bool prefix) {
    std::string key = "\x01\x04";
    key += word;
    int position = 1;
    for (int i = 0; i < 32; ++i) {
        if (reader.FindKeyword(position, word, caseSensitive, prefix) == -1) return;
        checkAt(reader.Data(), position, key, !caseSensitive);
        if (position == 0x7FFFFFFF) return;
        position += 1;
    }
}

void containing(TSimpleIndexerKeyWords& reader, std::string_view word, bool caseSensitive) {
    int position = 1;
    int letter = '0';
    for (int i = 0; i < 8; ++i) {
        if (reader.FindKeywordContaining(position, word, caseSensitive, letter) == -1) return;
        if (letter < '0' || letter > 255 || reader.LastLetter() != letter) std::abort();
        checkAt(reader.Data(), position, word, !caseSensitive);
        if (position == 0x7FFFFFFF) return;
        position += 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const TTempDir dir("gate-kwfuzz");
    static const std::string idx = dir.File(kKeywordListFileName);
    static const std::string idy = BlockTableName(idx);
    if (size < 4) return 0;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const auto flags = static_cast<unsigned char>(in[0]);
    const std::size_t tableLength =
        static_cast<unsigned char>(in[1]) | std::size_t{static_cast<unsigned char>(in[2])} << 8;
    in.remove_prefix(3);
    const std::string_view table = in.substr(0, tableLength);
    in.remove_prefix(table.size());
    std::string_view word;
    if (!in.empty()) {
        const std::size_t wordLength = static_cast<unsigned char>(in[0]);
        in.remove_prefix(1);
        word = in.substr(0, wordLength);
        in.remove_prefix(word.size());
    }
    writeOrRemove(idx, (flags & 1) == 0, in);
    writeOrRemove(idy, (flags & 2) == 0, table);

    TSimpleIndexerKeyWords reader;
    reader.Open(idx, 2 + ((flags >> 2) & 3) % 3);
    try {
        reader.LoadLetterTable();
    } catch (const std::exception&) {
        return 0;
    }
    const std::vector<std::string_view> words = {word, "cat", "ab", "C"};
    for (const std::string_view w : words) {
        for (const bool caseSensitive : {true, false}) {
            for (const bool prefix : {false, true}) {
                try {
                    lookups(reader, w, caseSensitive, prefix);
                } catch (const std::exception&) {
                }
            }
        }
    }
    for (const std::string_view w : {word, std::string_view("ab")}) {
        for (const bool caseSensitive : {true, false}) {
            try {
                containing(reader, w, caseSensitive);
            } catch (const std::exception&) {
            }
        }
    }
    return 0;
}
