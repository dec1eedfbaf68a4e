#pragma once
// One search request turned into one result page: sets up the engine, composes
// the engine query from the query and extension fields, chooses (and, when
// results are scarce, widens) the search level, runs the search and fills the
// result template. The search is bounded: a query of more than MAX_QUERY_WORDS
// words is refused with a notice on the page, and `Control` may end the search
// early (a deadline: the page shows the hits found so far, marked as cut; the
// client gone: no page).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/SearchControl.h"
#include "query/SearchLevel.h"
#include "query/SearchOptions.h"
#include "search/ContentExtract.h"
#include "search/ExtractHighlight.h"
#include "search/FillText.h"
#include "search/GatewaySettings.h"
#include "search/HitOrder.h"

class TSimpleFinder {
  public:
    // Reads INDEX_DIR, HTML_DIR, SEARCH_LEVEL, SEARCH_LEVEL_AUTO, DISPLAY_COUNT,
    // USE_BLANK, MAX_CONTENT_LENGTH, MAX_QUERY_WORDS and CdromDriveLetter from
    // `settings`, which must outlive the object.
    explicit TSimpleFinder(const TGatewaySettings& settings);

    // Runs the search the fields below ask for and fills the template; empty
    // when the template is missing or empty (reported to the problem log) or
    // when Control was cancelled. Other failures throw. Everything the search
    // held is let go on return.
    TFillText BuildResultPage();
    // The same search answered as JSON with at most `count` hits
    // (search/SearchJson.h); empty when Control was cancelled.
    std::string BuildResultJson(std::int64_t count);
    // The link to the page of the same result that starts at hit `start`.
    std::string PageUrl(std::int64_t start) const;

    std::string QueryText;
    std::string ExtensionText;
    std::int32_t MaxListed = 0;
    bool CaseSensitive = false;
    bool SearchDir = true;
    bool SearchFileName = true;
    bool SearchFileContent = true;
    std::int32_t BoldContent = 0;
    std::chrono::steady_clock::time_point StartTime;
    std::int64_t StartItem = 0;
    // Index directory names the search is limited to (empty: every one), and the
    // order of the rows. Names that are no index directory are left out of the
    // search and named in the page's notice.
    std::vector<std::string> Catalogues;
    THitSort Sort = THitSort::Relevance;
    TSearchControl Control;
    // Set by BuildResultPage: the query held too many words and was not searched;
    // the search was ended by Control's deadline.
    bool Refused = false;
    bool Cut = false;

  private:
    // One search as it ran: its hits, the mode whose hits stand, the catalogues
    // searched and what the page should say (a refusal, a cut, unknown names).
    struct TSearchRun {
        TSearchResult result;
        TSearchLevel mode;
        std::vector<std::string> catalogues;
        std::string notice;
    };

    std::string indexRoot() const;
    // The search as the request asks; false when Control cancelled it.
    bool search(TSearchRun& run);
    // The search with its automatic broadening; none after a stop.
    void runSearch(const std::string& query, TSearchRun& run) const;
    // The template filled with the hits; empty when the template is missing or empty.
    TFillText fillPage(TSearchRun& run);
    std::string linkTarget(const TSearchHit& hit, std::string_view path, bool whole) const;
    THighlightTerms highlightTerms(const TSearchLevel& mode) const;
    std::string prepareExtract(THitExtracts& extracts, const THighlightTerms& terms,
                               const TSearchHit& hit) const;

    const TGatewaySettings& settings_;
    // The catalogues of the last search, which its paging links keep.
    std::optional<std::vector<std::string>> searched_;
};
