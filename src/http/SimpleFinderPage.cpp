// The production search, kept apart from the rest of the acceptor so that
// programs passing their own page builder do not link the search pages.
#include <algorithm>

#include "http/ResultPageBuilder.h"
#include "http/TAcceptor.h"
#include "search/TSimpleFinder.h"

TFillText BuildSimpleFinderPage(const TSearchForm& form, const TGatewaySettings& settings,
                                const TSearchControl& control) {
    TSimpleFinder finder(settings);
    finder.QueryText = form.querytext;
    finder.ExtensionText = form.extension;
    finder.MaxListed = std::max(settings.MAX_LISTED_COUNT, 0);
    finder.CaseSensitive = form.casesensitive;
    finder.BoldContent = settings.BOLD_CONTENT;
    finder.SearchDir = form.searchdir;
    finder.SearchFileName = form.searchfilename;
    finder.SearchFileContent = form.searchfilecontent;
    finder.StartItem = form.startitem;
    finder.Control = control;
    if (finder.Control.deadline == TSearchControl::Clock::time_point::max() &&
        settings.SEARCH_TIME_LIMIT > 0) {
        finder.Control.deadline =
            TSearchControl::Clock::now() + std::chrono::seconds(settings.SEARCH_TIME_LIMIT);
    }
    TFillText page;
    try {
        finder.Prepare();
        page = finder.BuildResultPage();
    } catch (...) {
        finder.ReleaseSearch();
        throw;
    }
    finder.ReleaseSearch();
    return page;
}

TAcceptor::TAcceptor(const TGatewaySettings& settings, TGatewayHost& host,
                     std::size_t maxRequestThreads)
    : TAcceptor(settings, host, BuildSimpleFinderPage, maxRequestThreads) {}
