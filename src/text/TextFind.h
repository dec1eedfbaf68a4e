#pragma once
// Forward byte searches over byte strings. Positions are 1-based
// and 0 means not found. Where a search takes a signed start, its absolute value
// is where the search begins and a negative value folds ASCII letter case.

#include <string_view>

// First position at or after |start| where `pattern` matches; "?" in the pattern
// matches any byte. 0 when either string is empty, start is 0, or nothing matches.
int FindText(std::string_view text, std::string_view pattern, int start);

// First exact match at or after `start` (no wildcard, no folding); a start below
// 1 finds nothing.
int FindPlain(std::string_view text, std::string_view pattern, int start);
