// catalogue keywords DIR WORD [--case] [--prefix | --substring]
#include <cstdlib>
#include <string>

#include "Command.h"
#include "IndexDirectory.h"
#include "indexfiles/IndexFileNames.h"
#include "indexfiles/KeywordListFile.h"
#include "indexfiles/TSimpleIndexerKeyWords.h"

namespace {

// Substring lookups start at the block of the digit 0: keywords that begin with
// a blank or most punctuation are never searched.
constexpr int kFirstContainingLetter = '0';

enum class TMatch { Whole, Prefix, Substring };

// The keyword numbers in the order the search engine collects them: every match
// of the sequence, except in a case-sensitive whole-word lookup, which takes the
// first keyword only.
std::string LookupSequence(TSimpleIndexerKeyWords& reader, std::string_view word,
                           bool caseSensitive, TMatch match) {
    std::string out;
    int position = 1;
    int letter = kFirstContainingLetter;
    // (letter, position) grows with every hit; a reader that went back would loop.
    long long lastKey = -1;
    while (true) {
        const std::int32_t number =
            match == TMatch::Substring
                ? reader.FindKeywordContaining(position, word, caseSensitive, letter)
                : reader.FindKeyword(position, word, caseSensitive, match == TMatch::Prefix);
        if (number < 0) break;
        out += std::to_string(number) + "\n";
        if (caseSensitive && match == TMatch::Whole) break;
        position = std::abs(position);
        const long long key = (static_cast<long long>(letter) << 32) | position;
        if (key <= lastKey) break;
        lastKey = key;
        ++position;
    }
    return out;
}

}  // namespace

int RunKeywordsCommand(std::span<const std::string_view> args) {
    std::vector<std::string_view> operands;
    bool caseSensitive = false;
    bool optionsEnded = false;
    TMatch match = TMatch::Whole;
    for (std::string_view a : args) {
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            operands.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "--case") {
            caseSensitive = true;
        } else if (a == "--prefix" || a == "--substring") {
            const TMatch wanted = a == "--prefix" ? TMatch::Prefix : TMatch::Substring;
            if (match != TMatch::Whole && match != wanted)
                return UsageError("--prefix and --substring exclude each other");
            match = wanted;
        } else {
            return UsageError("unknown option '" + std::string(a) + "'");
        }
    }
    if (operands.size() != 2) return UsageError("keywords takes DIR and WORD");
    return RunInspection([&] {
        TSimpleIndexerKeyWords reader;
        reader.Open(IndexFilePath(operands[0], kKeywordListFileName), kKeywordNumberWidth);
        reader.LoadLetterTable();
        return LookupSequence(reader, operands[1], caseSensitive, match);
    });
}
