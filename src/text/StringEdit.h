#pragma once
// In-place replacement in byte strings.

#include <string>
#include <string_view>

// Replaces every occurrence of `find` (found by FindText, so "?" matches any
// byte) from left to right; occurrences never overlap and the inserted
// replacement is never searched. Returns the count; `s` is untouched when it is 0.
int ReplaceAll(std::string& s, std::string_view find, std::string_view replacement, bool foldCase);

// ReplaceAll without case folding.
int ReplaceAllExact(std::string& s, std::string_view find, std::string_view replacement);
