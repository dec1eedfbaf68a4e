/*
 * Builds the engine query with its extension filters, and runs a search up to three times,
 * widening the matching between runs while the hits stay few.
 */
#include "search/SearchLevels.h"

#include "text/Trim.h"

std::string ComposeEngineQuery(std::string_view queryText, std::string_view extensionText) {
    std::string query(queryText);
    std::string_view rest = Trim(extensionText, IsBlankOrControl);
    // Query report with extensions " pdf  doc " gives "report [EXTENSION pdf]  [EXTENSION doc] ",
    // because the blanks between words are trimmed away.
    while (!rest.empty()) {
        const std::size_t blank = rest.find(' ');
        const std::string_view word = rest.substr(0, blank);
        query += " [EXTENSION ";
        query += word;
        query += "] ";
        rest = blank == std::string_view::npos ? std::string_view{}
                                               : Trim(rest.substr(blank), IsBlankOrControl);
    }
    return query;
}

TSearchLevel SearchWithBroadening(TSearchLevel mode, bool broaden,
                                  const std::function<std::size_t(const TSearchLevel&)>& search,
                                  const std::function<bool()>& stopped) {
    const auto wasStopped = [&stopped] { return stopped && stopped(); };
    std::size_t hits = search(mode);
    if (!broaden || hits >= kBroadenBelowHits || wasStopped()) return mode;
    if (!mode.prefixMatch) {
        mode.prefixMatch = true;
        hits = search(mode);
        if (wasStopped()) return mode;
    }
    // When prefix matching was already on, the first count decides; the last search is not checked
    // for stopped, since nothing follows it.
    if (hits < kBroadenBelowHits && !mode.totalSearch) {
        mode.totalSearch = true;
        search(mode);
    }
    return mode;
}
