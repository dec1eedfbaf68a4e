#pragma once
// Where the words of a query show in an extract: the words the engine looks up
// (conditions, operator words and words joined by NOT left out) and the spans of
// a prepared extract that they match the way the engine matched its keywords.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "query/SearchLevel.h"

struct THighlightTerms {
    std::vector<std::string> words;
    bool caseSensitive = false;
    // prefixMatch off: whole words only; totalSearch on: anywhere inside words.
    TSearchLevel mode;
};

// The words of `queryText` as the engine cuts them (
// conditions out, dots and separators, "OR", "AND", "NOT", "+", "-"). A word
// joined by NOT is left out, except the first, whose operator the engine ignores,
// and so is the rest of a malformed condition (a word opening with "[" or
// closing with "]").
THighlightTerms HighlightTermsOf(std::string_view queryText, bool caseSensitive, TSearchLevel mode);

struct TTextSpan {
    std::size_t begin = 0;
    std::size_t end = 0;  // one past the last byte
};

// The spans of a prepared extract (entities for '<', '>' and quotes) that the
// words of two or more bytes match, sorted and not overlapping (overlapping matches of different
// words are joined). "?" in a word matches any byte; unless case counts, letters
// match in either case (ASCII, and beyond it where the text is UTF-8:
// text/Utf8Case.h). A match never cuts into an entity or a UTF-8 sequence; it begins
// at a word start unless the mode is total search and ends at a word end in
// whole-word search. Word bytes are ASCII letters and digits and bytes from 80
// hexadecimal, as the catalogue's scanner cuts words. The work is bounded, so a
// hostile query ends the search early with the spans found so far.
std::vector<TTextSpan> HighlightSpans(std::string_view text, const THighlightTerms& terms);
