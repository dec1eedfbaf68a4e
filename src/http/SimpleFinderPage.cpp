// The production search, kept apart from the rest of the acceptor so that
// programs passing their own page builder do not link the search pages.
#include <algorithm>

#include "http/ResultPageBuilder.h"
#include "http/TAcceptor.h"
#include "search/SearchJson.h"
#include "search/TSimpleFinder.h"

namespace {

// Copies the form's choices and the gateway's limits into the finder, so the HTML page and the
// JSON answer search with the same settings.
void configureFinder(TSimpleFinder& finder, const TSearchForm& form,
                     const TGatewaySettings& settings, const TSearchControl& control) {
    finder.QueryText = form.querytext;
    finder.ExtensionText = form.extension;
    // A negative MAX_LISTED_COUNT is taken as 0.
    finder.MaxListed = std::max(settings.MAX_LISTED_COUNT, 0);
    finder.CaseSensitive = form.casesensitive;
    finder.BoldContent = settings.BOLD_CONTENT;
    finder.SearchDir = form.searchdir;
    finder.SearchFileName = form.searchfilename;
    finder.SearchFileContent = form.searchfilecontent;
    finder.StartItem = form.startitem;
    finder.Catalogues = form.catalogue;
    finder.Sort = form.sort;
    finder.Control = control;
    // A deadline from the caller wins. Only a control without one, marked by time_point::max, gets
    // SEARCH_TIME_LIMIT seconds from now; for example, a limit of 30 gives now + 30 s. A limit of
    // 0 or less leaves the search unbounded.
    if (finder.Control.deadline == TSearchControl::Clock::time_point::max() &&
        settings.SEARCH_TIME_LIMIT > 0) {
        finder.Control.deadline =
            TSearchControl::Clock::now() + std::chrono::seconds(settings.SEARCH_TIME_LIMIT);
    }
}

}  // namespace

TFillText BuildSimpleFinderPage(const TSearchForm& form, const TGatewaySettings& settings,
                                const TSearchControl& control) {
    TSimpleFinder finder(settings);
    configureFinder(finder, form, settings, control);
    return finder.BuildResultPage();
}

std::string BuildSimpleFinderJson(const TSearchForm& form, const TGatewaySettings& settings,
                                  const TSearchControl& control) {
    // An empty query never builds a finder, yet the JSON still carries the sort and the row count.
    if (form.querytext.empty()) {
        // No search; the answer says so with an empty list.
        TSearchJsonInput input;
        input.sort = form.sort;
        input.count = SearchApiRows(form, settings);
        input.startTime = std::chrono::steady_clock::now();
        return SearchResultJson(THitList(), input);
    }
    TSimpleFinder finder(settings);
    configureFinder(finder, form, settings, control);
    return finder.BuildResultJson(SearchApiRows(form, settings));
}

std::int64_t SearchApiRows(const TSearchForm& form, const TGatewaySettings& settings) {
    // For example, count 0 with DISPLAY_COUNT 20 gives 20 rows. Count 0 with DISPLAY_COUNT 0 is
    // clamped up to 1, and anything above kMaxSearchApiRows is cut to it.
    const std::int64_t rows = form.count > 0 ? form.count : settings.DISPLAY_COUNT;
    return std::clamp<std::int64_t>(rows, 1, kMaxSearchApiRows);
}

// The constructor without a page builder lives in this file, so only programs that use it link the
// search code.
TAcceptor::TAcceptor(const TGatewaySettings& settings, TGatewayHost& host,
                     std::size_t maxRequestThreads)
    : TAcceptor(settings, host, BuildSimpleFinderPage, maxRequestThreads) {}
