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
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "query/HitList.h"
#include "query/SearchControl.h"
#include "query/TIndexerFinder.h"
#include "search/ExtractHighlight.h"
#include "search/FillText.h"
#include "search/HitFields.h"
#include "search/HitOrder.h"
#include "shell/GatewaySettings.h"

class TSimpleFinder {
  public:
    // Reads INDEX_DIR, HTML_DIR, SEARCH_LEVEL, SEARCH_LEVEL_AUTO, DISPLAY_COUNT,
    // USE_BLANK, MAX_CONTENT_LENGTH, MAX_QUERY_WORDS and CdromDriveLetter from
    // `settings`, which must outlive the object.
    explicit TSimpleFinder(const TGatewaySettings& settings);

    // Creates and configures the engine and the hit list.
    void Prepare();
    // Runs the search and fills the template; empty when the template is missing
    // or empty (reported to the problem log) or when Control was cancelled. Other
    // failures throw.
    TFillText BuildResultPage();
    // The same search answered as JSON with at most `count` hits
    // (search/SearchJson.h); empty when Control was cancelled.
    std::string BuildResultJson(std::int64_t count);
    // Frees the engine and the hit list.
    void ReleaseSearch();
    // The link to the page of the same result that starts at hit `start`.
    std::string PageUrl(std::int64_t start) const;

    std::unique_ptr<TIndexerFinder> Finder;
    std::unique_ptr<THitList> Hits;
    std::string IndexRoot;
    std::string TemplateFile;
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
    // order of the rows. Prepare keeps the names that are index directories and
    // moves the others to UnknownCatalogues, which the page names in its notice.
    std::vector<std::string> Catalogues;
    std::vector<std::string> UnknownCatalogues;
    THitSort Sort = THitSort::Relevance;
    TSearchControl Control;
    // Set by BuildResultPage: the query held too many words and was not searched;
    // the search was ended by Control's deadline.
    bool Refused = false;
    bool Cut = false;

  private:
    // The search as the request asks; `notice` gets what the page should say (a
    // refusal, a cut, unknown catalogues). False when Control cancelled it.
    bool search(std::string& notice);
    std::string linkTarget(const THitFields& hit, std::string_view path, bool whole) const;
    THighlightTerms highlightTerms() const;
    std::string prepareExtract(const THitIndexes& indexes, const THighlightTerms& terms,
                               const THitFields& hit) const;
    // The search with its automatic broadening, into Hits; none after a stop.
    void runSearch(const std::string& query);
    // The template filled with Hits; empty when the template is missing or empty.
    TFillText fillPage(std::string notice);

    const TGatewaySettings& settings_;
};
