/*
 * Splits the letter table into lines, parses each line's offset once, and notes the first line of
 * each leading byte.
 */
#include "indexfiles/LetterTable.h"

#include <algorithm>

#include "indexfiles/KeywordListFile.h"
#include "text/LegacyInteger.h"

TLetterTable TLetterTable::Parse(std::string_view text) {
    TLetterTable table;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = i;
        while (j < text.size() && text[j] != '\r' && text[j] != '\n') ++j;
        table.lines.emplace_back(text.substr(i, j - i));
        // A CR followed by LF ends one line, not two.
        if (j < text.size() && text[j] == '\r') ++j;
        if (j < text.size() && text[j] == '\n') ++j;
        i = j;
    }
    table.offsets.reserve(table.lines.size());
    for (const std::string& line : table.lines) {
        table.offsets.push_back(ParseLegacyInteger<std::int32_t>(
            std::string_view(line).substr(std::min(kLetterTableOffsetColumn, line.size())),
            LegacySyntax::kSignedDecimal));
    }
    // Walking backward lets earlier lines overwrite later ones, so the first line of each letter
    // wins.
    for (std::size_t line = table.lines.size(); line-- > 0;) {
        if (!table.lines[line].empty()) {
            table.firstLine[static_cast<unsigned char>(table.lines[line][0])] =
                static_cast<int>(line);
        }
    }
    return table;
}
