#pragma once
// Bounds on the work of one search request: the number of words a query may
// hold, and the notices a result page shows when a search was refused or cut.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The search words of an engine query as the query language cuts it: conditions
// and operators are not words, words of one byte are (the engine skips them, but
// they are what the user typed). A query of only extension conditions counts the
// extension names it searches for.
std::size_t CountQueryWords(std::string_view engineQuery);

// The notice of a query refused for holding more than `maxWords` words.
std::string TooManyWordsNotice(std::size_t words, std::int32_t maxWords);

// The notice of a search ended by its time limit after `seconds`.
std::string SearchCutNotice(std::int64_t seconds);
