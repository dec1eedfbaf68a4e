/*
 * Measures a query against the word cap and words the notices for searches that were refused or
 * cut short.
 */
#include "search/QueryBounds.h"

#include "query/EmailAddress.h"
#include "query/PreparedQuery.h"
#include "query/QueryWords.h"

std::size_t CountQueryWords(std::string_view engineQuery) {
    // The query first goes through PrepareQuery, with email-address handling when it contains one.
    // The words it leaves are then counted until NextQueryWord returns an empty word.
    const TPreparedQuery prepared = PrepareQuery(engineQuery, ContainsEmailAddress(engineQuery));
    std::string_view rest = prepared.words;
    std::size_t words = 0;
    while (!NextQueryWord(rest).word.empty()) ++words;
    return words;
}

std::string TooManyWordsNotice(std::size_t words, std::int32_t maxWords) {
    return "Not searched: the query has " + std::to_string(words) + " words, more than the " +
           std::to_string(maxWords) + " a search may hold. Please use fewer words.";
}

std::string SearchCutNotice(std::int64_t seconds) {
    return "Search stopped after " + std::to_string(seconds) + " s; results may be incomplete.";
}
