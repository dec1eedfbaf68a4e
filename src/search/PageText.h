#pragma once
// Text edits for building pages: HTML escaping, percent-encoding of link values
// and plain replacement of every occurrence.

#include <cstddef>
#include <string>
#include <string_view>

// `&`, `<`, `>`, `"` and `'` as character references, so the text shows as
// written in element content and in quoted attribute values.
std::string HtmlEscape(std::string_view text);

// Every byte but A-Z, a-z, 0-9, '-', '.', '_' and '~' as '%' and two upper-case
// hexadecimal digits (a blank too, since the form decoding reads '+' as a blank).
std::string PercentEncode(std::string_view text);

// Replaces every occurrence of `find` (not empty) from left to right; occurrences
// never overlap and the inserted text is never searched. Returns the count.
std::size_t ReplaceEvery(std::string& text, std::string_view find, std::string_view with);

// The same with ASCII letters compared without regard to case.
std::size_t ReplaceEveryFolded(std::string& text, std::string_view find, std::string_view with);
