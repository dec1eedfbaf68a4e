#pragma once
// Bracketed conditions inside a query text -- "[EXTENSION txt]",
// "[FILE SIZE>10MB]", "[FILE DATE<1.1.2000]" -- taken out of the query into
// condition lists (their meaning for one file: query/FileConditions.h).
//
// A condition list is a text of items each ended by '|': extension items are
// "." + value (".TXT|.DOC|"), size and date items the value itself (">10MB|").

#include <string>
#include <string_view>

inline constexpr std::string_view kExtensionKey = "EXTENSION ";
inline constexpr std::string_view kFileSizeKey = "FILE SIZE";
inline constexpr std::string_view kFileDateKey = "FILE DATE";

// Removes the first condition introduced by "[" + key (any letter case) from the
// query and returns its value, upper-cased: the run after the key up to the next
// space, a final "]" dropped, "*." sequences and one leading "." removed. The
// removed text is "[" + key + run, plus the byte after the run when the run
// ended with "]". Returns "" and leaves the query alone when the key is absent;
// may also return "" after removing a condition whose value came out empty.
std::string ExtractCondition(std::string& query, std::string_view key);

struct TQueryConditions {
    std::string extensions;
    std::string sizes;
    std::string dates;
};

// Takes every extension, then size, then date condition out of the query; each
// kind stops at its first empty value.
TQueryConditions ExtractConditions(std::string& query);

// Dots become spaces, except a dot right after a digit ("1.5", "file1.txt").
// With an e-mail address in the query every dot stays.
std::string ProtectNumberDots(std::string_view query, bool queryHasEmail);

// The extension of a stored path: from the last "." of its file name (after the
// last "/", "\" or ":") on, dot included, upper-cased; "" when the name has no dot.
std::string FileExtension(std::string_view fileName);
