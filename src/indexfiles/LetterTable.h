#pragma once
// The letter table KW_FAN.IDY as a reader holds it (layout in KeywordListFile.h).

#include <array>
#include <string>
#include <string_view>
#include <vector>

struct TLetterTable {
    std::vector<std::string> lines;
    // The first line of each letter, -1 for none.
    std::array<int, 256> firstLine;

    TLetterTable() { firstLine.fill(-1); }

    // Lines end at CR LF, at a lone CR and at a lone LF; text after the last line
    // end is a line of its own, an empty rest is not.
    static TLetterTable Parse(std::string_view text);
};
