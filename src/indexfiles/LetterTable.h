#pragma once
// The letter table KW_FAN.IDY as a reader holds it (layout in KeywordListFile.h).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TLetterTable {
    std::vector<std::string> lines;
    // The first line of each letter, -1 for none.
    std::array<int, 256> firstLine;
    // Each line's block offset, one per line, parsed once: none where the text
    // from its third character is not a decimal number that fits 32 bits (the
    // lookup that needs it tells so).
    std::vector<std::optional<std::int32_t>> offsets;

    TLetterTable() { firstLine.fill(-1); }

    // Lines end at CR LF, at a lone CR and at a lone LF; text after the last line
    // end is a line of its own, an empty rest is not.
    static TLetterTable Parse(std::string_view text);
};
