#pragma once
// One search request turned into one result page: sets up the engine, composes
// the engine query from the query and extension fields, chooses (and, when
// results are scarce, widens) the search level, runs the search and fills the
// result template.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "query/HitList.h"
#include "query/SearchControl.h"
#include "query/TIndexerFinder.h"
#include "shell/GatewaySettings.h"

class TSimpleFinder {
  public:
    // Reads INDEX_DIR, HTML_DIR, SEARCH_LEVEL, SEARCH_LEVEL_AUTO, DISPLAY_COUNT,
    // USE_BLANK, MAX_CONTENT_LENGTH and CdromDriveLetter from `settings`, which must
    // outlive the object.
    explicit TSimpleFinder(const TGatewaySettings& settings);

    // Creates and configures the engine and the hit list.
    void Prepare();
    // Runs the search and fills the template; empty when the template is missing
    // or empty. Other failures throw.
    std::string BuildResultPage();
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
    TSearchControl Control;

  private:
    // The search with its automatic broadening, into Hits.
    void runSearch();
    // The template filled with Hits; empty when the template is missing or empty.
    std::string fillPage();

    const TGatewaySettings& settings_;
};
