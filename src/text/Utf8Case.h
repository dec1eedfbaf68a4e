#pragma once
// Letter case of UTF-8 text. Where a text is valid UTF-8, letters of the Latin,
// Greek, Cyrillic and Armenian blocks match in either case (the case classes of
// Utf8Tables.h); ASCII letters fold as ASCII; bytes that are not part of a valid
// UTF-8 character compare as bytes, their ASCII letters folded. No case class
// mixes ASCII and non-ASCII letters, so an ASCII word matches exactly what the
// ASCII-only helpers of AsciiCase.h match.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TUtf8Char {
    char32_t code = 0;
    std::size_t length = 0;  // 0: the byte at the position starts no valid character
};

// The character at `at` (< text.size()): shortest form, no surrogates, at most
// U+10FFFF. An ASCII byte is a character of length 1.
TUtf8Char DecodeUtf8(std::string_view text, std::size_t at);

// Appends the UTF-8 encoding of `code` (U+FFFD for a surrogate or beyond U+10FFFF).
void AppendUtf8(std::string& out, char32_t code);

// The longest prefix of `text` of at most `limit` bytes that does not end inside
// a UTF-8 sequence; bytes of other encodings are cut at `limit`.
std::string_view Utf8CharPrefix(std::string_view text, std::size_t limit);

// The member of the character's case class that stands for the class (ASCII
// letters: the lower-case one); a character without case: itself.
char32_t FoldCase(char32_t code);

// Every character of the case class of `code`, `code` itself first.
std::vector<char32_t> CaseVariants(char32_t code);

// Whether the text holds a valid non-ASCII character that has another case:
// only then can case-insensitive matching of it differ from ASCII folding.
bool HasCaseVariants(std::string_view text);

// The text with every valid character replaced by FoldCase of it; other bytes
// as they are, ASCII letters among them lowered.
std::string Utf8FoldCase(std::string_view text);

inline constexpr std::size_t kNoFoldMatch = static_cast<std::size_t>(-1);

// Whether `pattern` matches the text at `at`, ignoring case, and if so how many
// text bytes it covers (kNoFoldMatch when it does not). A "?" in the pattern, when
// `wildcard`, matches any one byte. A valid character matches a valid character
// of its case class; any other byte matches an equal byte or its other ASCII case.
std::size_t Utf8FoldMatch(std::string_view text, std::size_t at, std::string_view pattern,
                          bool wildcard);

// The first position at or after `from` where the pattern matches, ignoring case
// (Utf8FoldMatch), or std::string_view::npos; `length` gets the bytes covered.
std::size_t Utf8FoldFind(std::string_view text, std::string_view pattern, std::size_t from,
                         bool wildcard, std::size_t& length);
