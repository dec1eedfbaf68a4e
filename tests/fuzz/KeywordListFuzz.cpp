// The keyword list reader on arbitrary KW_FAN.IDX and KW_FAN.IDY files: lookups
// may find nothing or throw, but never crash, read out of bounds or run away,
// and every hit points into the loaded block where the key or word lies. The
// same reader over the files held as bytes, as an index cache holds them (with
// the record tables its lookups bisect), gives the same answer to every lookup.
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

#include <memory>

#include "indexfiles/IndexFileNames.h"
#include "indexfiles/IndexSnapshot.h"
#include "indexfiles/TSimpleIndexerKeyWords.h"
#include "indexfiles/TrigramFilter.h"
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

void checkAt(std::string_view data, int position, std::string_view expected, bool foldCase) {
    if (position < 1) std::abort();
    const std::size_t from = static_cast<std::size_t>(position) - 1;
    if (from > data.size() || data.size() - from < expected.size()) std::abort();
    const std::string_view found = data.substr(from, expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const char e = expected[i];
        if (e == '?') continue;
        if (foldCase ? !AsciiEqualFold(found[i], e) : found[i] != e) std::abort();
    }
}

// The file reader and the held-bytes reader (null: none) side by side.
struct TReaders {
    TSimpleIndexerKeyWords& file;
    TSimpleIndexerKeyWords* held;
};

// Calls `lookup` on both readers: both throw, or both give the same number,
// position and letter.
template <typename Lookup>
std::int32_t both(TReaders readers, int& position, int& letter, Lookup lookup) {
    int heldPosition = position;
    int heldLetter = letter;
    bool heldThrew = false;
    std::int32_t heldNumber = -1;
    if (readers.held != nullptr) {
        try {
            heldNumber = lookup(*readers.held, heldPosition, heldLetter);
        } catch (const std::exception&) {
            heldThrew = true;
        }
    }
    std::int32_t number;
    try {
        number = lookup(readers.file, position, letter);
    } catch (const std::exception&) {
        if (readers.held != nullptr && !heldThrew) std::abort();
        throw;
    }
    if (readers.held != nullptr &&
        (heldThrew || heldNumber != number || heldPosition != position || heldLetter != letter ||
         readers.held->Data() != readers.file.Data()))
        std::abort();
    return number;
}

void lookups(TReaders readers, std::string_view word, bool caseSensitive, bool prefix) {
    std::string key = "\x01\x04";
    key += word;
    int position = 1;
    int letter = 0;
    for (int i = 0; i < 32; ++i) {
        const auto find = [&](TSimpleIndexerKeyWords& reader, int& p, int&) {
            return reader.FindKeyword(p, word, caseSensitive, prefix);
        };
        if (both(readers, position, letter, find) == -1) return;
        checkAt(readers.file.Data(), position, key, !caseSensitive);
        if (position == 0x7FFFFFFF) return;
        position += 1;
    }
}

void containing(TReaders readers, std::string_view word, bool caseSensitive) {
    int position = 1;
    int letter = '0';
    for (int i = 0; i < 8; ++i) {
        const auto find = [&](TSimpleIndexerKeyWords& reader, int& p, int& l) {
            return reader.FindKeywordContaining(p, word, caseSensitive, l);
        };
        if (both(readers, position, letter, find) == -1) return;
        if (letter < '0' || letter > 255 || readers.file.LastLetter() != letter) std::abort();
        checkAt(readers.file.Data(), position, word, !caseSensitive);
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

    const int width = 2 + ((flags >> 2) & 3) % 3;
    TSimpleIndexerKeyWords reader;
    reader.Open(idx, width);
    try {
        reader.LoadLetterTable();
    } catch (const std::exception&) {
        return 0;
    }
    // An index cache holds a directory whose keyword list and letter table both read.
    TSimpleIndexerKeyWords held;
    const bool cached = (flags & 3) == 0;
    if (cached) {
        auto files = std::make_shared<TCachedDirectory::TFiles>();
        const auto bytes = std::make_shared<const std::string>(in);
        files->emplace(kKeywordListFileName, std::make_shared<const TIndexFile>(bytes, idx));
        TCachedDirectory directory;
        directory.files = files;
        directory.unchanged = [] { return true; };
        held.Open(TIndexFileRef(std::make_shared<TIndexSnapshot>(dir.Path().string(), directory),
                                kKeywordListFileName),
                  width);
        // With the record tables the cache keeps, whose lookups bisect.
        held.LoadLetterTable(std::make_shared<const TLetterTable>(TLetterTable::Parse(table)),
                             std::make_shared<TKeywordRecordTables>(bytes));
    }
    const TReaders readers{reader, cached ? &held : nullptr};
    const std::vector<std::string_view> words = {word, "cat", "ab", "C"};
    for (const std::string_view w : words) {
        for (const bool caseSensitive : {true, false}) {
            for (const bool prefix : {false, true}) {
                try {
                    lookups(readers, w, caseSensitive, prefix);
                } catch (const std::exception&) {
                }
            }
        }
    }
    for (const std::string_view w : {word, std::string_view("ab")}) {
        for (const bool caseSensitive : {true, false}) {
            try {
                containing(readers, w, caseSensitive);
            } catch (const std::exception&) {
            }
        }
    }
    // A cached list whose byte triples lack the word is skipped by substring
    // lookups: one through every block must find nothing and fail nowhere.
    if (cached && TSimpleIndexerKeyWords::LoadsEveryBlock(TLetterTable::Parse(table))) {
        const TTrigramFilter filter(in);
        for (const std::string_view w : {word, std::string_view("cat")}) {
            for (const bool caseSensitive : {true, false}) {
                if (filter.MayHold(w)) continue;
                TSimpleIndexerKeyWords fresh;
                fresh.Open(idx, width);
                int position = 1;
                int letter = '0';
                try {
                    fresh.LoadLetterTable();
                    if (fresh.FindKeywordContaining(position, w, caseSensitive, letter) != -1)
                        std::abort();
                } catch (const std::exception&) {
                    std::abort();
                }
            }
        }
    }
    return 0;
}
