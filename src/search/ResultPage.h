#pragma once
// Filling the result template: the paging blocks, counters, total and search time
// of the page, the hidden startitem field, and one row per shown hit.
//
// Template vocabulary (exact, case-sensitive words found anywhere in the text):
//   BEGIN_PREV..END_PREV, BEGIN_NEXT..END_NEXT  kept only when that page exists
//   URL_PREV, URL_NEXT   links to the earlier and later page
//   TOTAL_RESULT         hit count, "N/candidates" when the list is full
//   QUERY_TEXT           the query as typed
//   COUNTER_START, COUNTER_END, SEARCH_TIME
//   BEGIN_FILE..END_FILE the row template, repeated where BEGIN_FILE stood, with
//   FILE_NUMBER, FILE_NAME_LONG_LINK, FILE_NAME_SHORT_LINK, FILE_NAME_LONG,
//   FILE_DIR, FILE_NAME_SHORT, FILE_REL, IMAGE_WIDTH, FILE_SIZE, FILE_DATE,
//   INDEX_NAME, FILE_CONTENT
//   SEARCH_NOTICE        a note that the search was cut or refused; empty otherwise
// The steps run in a fixed order, each over the template's own text as the earlier
// ones left it; what a step inserts (a query, a path, an extract, a number, a link)
// is never searched for a word again (search/FillText.h). Every request or
// catalogue text is HTML-escaped on the way in.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "query/HitList.h"
#include "search/FillText.h"

struct TResultPageInput {
    std::string_view queryText;
    std::int64_t startItem = 0;  // 0-based first hit the request asked for
    std::int64_t displayCount = 20;
    std::int64_t maxListed = 0;  // a full list shows "N/candidateTotal"
    std::int64_t candidateTotal = 0;
    std::chrono::steady_clock::time_point startTime;  // SEARCH_TIME counts from here
    std::string_view cdromDriveLetter;
    bool useBlank = false;
    // The link to the page that starts at the given hit.
    std::function<std::string(std::int64_t)> pageUrl;
    // The target of a file link to `path` of `hit`, `whole` when `path` is the
    // hit's whole stored path (search/HitLink.h); none: "file:" and the path
    // percent-encoded.
    std::function<std::string(const TSearchHit& hit, std::string_view path, bool whole)> linkTarget;
    // The prepared extract of a hit; asked only for rows that show one.
    std::function<std::string(const TSearchHit&)> extract;
    // The hits' positions in the order rows show them (search/HitOrder.h), one
    // for every hit; empty: the list's order.
    std::vector<std::size_t> order;
    // Plain text for SEARCH_NOTICE; a template without that word gets it, as a
    // paragraph, in front of the rows.
    std::string notice;
};

struct TResultPage {
    TFillText text;
    // The first hit shown: the requested one, moved back onto the list when it
    // lay beyond it.
    std::int64_t startItem = 0;
};

// Fills `templateText` (not empty) with the hits.
TResultPage FillResultPage(std::string templateText, const THitList& hits,
                           const TResultPageInput& input);
