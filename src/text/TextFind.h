#pragma once
// Forward and backward byte searches over byte strings. Positions are 1-based
// and 0 means not found. Where a search takes a signed start, its absolute value
// is where the search begins and a negative value folds ASCII letter case.

#include <string_view>

// First position at or after |start| where `pattern` matches; "?" in the pattern
// matches any byte. 0 when either string is empty, start is 0, or nothing matches.
int FindText(std::string_view text, std::string_view pattern, int start);

// First exact match at or after `start` (no wildcard, no folding); a start below
// 1 finds nothing.
int FindPlain(std::string_view text, std::string_view pattern, int start);

// Last occurrence of `c` at or before `limit`. A limit of 0, or one not below the
// text's length, means the whole text; a negative limit finds nothing.
int FindLastChar(std::string_view text, char c, int limit);

// First byte at or after |start| that occurs in `set` (with a negative start, or
// whose other ASCII letter case does). 0 also when the set has over 256 bytes.
int FindCharOf(std::string_view text, std::string_view set, int start);
