#pragma once
// The result of one search as JSON (the /api/search answer), one object:
//   query, start (0-based first hit shown), count (hits in "hits"), total,
//   candidateTotal, full (the list was cut at MAX_LISTED_COUNT), cut (ended by
//   the time limit), seconds, sort, catalogues (the names searched; empty: all),
//   notice (plain text, "" when none), hits.
// Each hit: number (1-based place in the sorted list), path (as the page shows
// it), name, folder, kind ("file" | "folder"), rank (0..99 content, 100 file name,
// 101 folder name), relevance (100 - rank for content matches, else null), size
// (bytes), modified (ISO 8601 local time without zone), catalogue (index directory name),
// catalogueName (IndexName), mediumType, document (0-based number in its catalogue), extract (the
// prepared extract as plain text), highlights ([begin, end) pairs of UTF-8 byte offsets into
// extract), link (a URL; one relative to the gateway is made absolute with ROOT_URL).

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "query/HitList.h"
#include "search/ExtractHighlight.h"
#include "search/HitOrder.h"

struct TPlainExtract {
    std::string text;  // valid UTF-8
    std::vector<TTextSpan> highlights;
};

// A prepared extract (search/ContentExtract.h: '<', '>' and quotes as entities)
// as the plain text a page shows, with `spans` of the prepared text moved onto
// it. Bytes that are not UTF-8 become U+FFFD. Spans past the text are dropped.
TPlainExtract PlainExtract(std::string_view prepared, const std::vector<TTextSpan>& spans);

// `link` as seen from any page of the gateway: a link without a scheme is
// relative to ROOT_URL, so it gets ROOT_URL and '/' in front.
std::string GatewayLink(std::string_view link, std::string_view rootUrl);

struct TSearchJsonInput {
    std::string_view queryText;
    std::int64_t startItem = 0;  // as requested; moved back onto the list like a page's
    std::int64_t count = 20;     // rows asked for
    std::int64_t maxListed = 0;
    std::int64_t candidateTotal = 0;
    bool cut = false;
    std::chrono::steady_clock::time_point startTime;
    std::string_view cdromDriveLetter;
    THitSort sort = THitSort::Relevance;
    std::vector<std::string> catalogues;
    std::string notice;
    std::vector<std::size_t> order;  // as TResultPageInput::order
    // The link target of a hit's whole path.
    std::function<std::string(const TSearchHit&)> link;
    std::function<TPlainExtract(const TSearchHit&)> extract;
};

std::string SearchResultJson(const THitList& hits, const TSearchJsonInput& input);
