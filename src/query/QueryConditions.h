#pragma once
// Bracketed conditions inside a query text -- "[EXTENSION txt]",
// "[FILE SIZE>10MB]", "[FILE DATE<1.1.2000]" -- taken out of the query into
// condition lists, and what each condition means for one file.
//
// A condition list is a text of items each ended by '|': extension items are
// "." + value (".TXT|.DOC|"), size and date items the value itself (">10MB|").

#include <cstdint>
#include <string>
#include <string_view>

#include "query/LocaleFormat.h"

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

// True when the list is empty, or the file's extension is not empty and some
// item, used as a mask, matches the extension + "|" exactly (an item matches
// every extension that begins with it).
bool ExtensionConditionsPass(std::string_view extensionList, std::string_view fileName);

// 1 024 000 bytes to the MB; a size in KB is the whole KiB count plus 1.
inline constexpr std::int64_t kBytesPerMB = 1024000;
inline constexpr std::int64_t kBytesPerKB = 1024;

// One size value: "<", "=" or ">" and a number made of all the value's digits,
// in MB or KB when the value ends so, in bytes otherwise. Passes when the value
// has another operator, no digit, or digits beyond a 32-bit signed number.
bool SizeConditionPasses(std::string_view value, std::int64_t fileSize);
bool SizeConditionsPass(std::string_view sizeList, std::int64_t fileSize);

// One date value: the operator and a date (optionally with a time) in the short
// date format, compared by whole days. Passes when the value is no date or has
// another operator.
bool DateConditionPasses(std::string_view value, const TLocalDateTime& fileDate);
bool DateConditionsPass(std::string_view dateList, const TLocalDateTime& fileDate);
