#pragma once
// In-place edits of byte strings: replace, fill, pad and overwrite. Positions
// are 1-based.

#include <string>
#include <string_view>

// Replaces every occurrence of `find` (found by FindText, so "?" matches any
// byte) from left to right; occurrences never overlap and the inserted
// replacement is never searched. Returns the count; `s` is untouched when it is 0.
int ReplaceAll(std::string& s, std::string_view find, std::string_view replacement, bool foldCase);

// ReplaceAll without case folding.
int ReplaceAllExact(std::string& s, std::string_view find, std::string_view replacement);

// Sets `s` to `count` copies of `c`; leaves it alone when count is 0 or less.
void MakeString(char c, int count, std::string& s);

// Puts copies of `c` in front of `s` until it is `width` bytes long.
void PadLeft(std::string& s, char c, int width);

// Overwrites bytes of `dest` from `destPos` on with bytes of `source` from
// `sourcePos` on: min(count, what is left of either) bytes; `dest` keeps its
// length. A position below 1 counts as 1; nothing happens when a string is empty,
// count is below 1 or a position lies past the end of its string. `source` may
// view `dest` itself.
void CopyInto(std::string_view source, int sourcePos, std::string& dest, int count, int destPos);
