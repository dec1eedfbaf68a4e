// The production search, kept apart from the rest of the acceptor so that
// programs passing their own page builder do not link the search pages.
#include <algorithm>

#include "http/ResultPageBuilder.h"
#include "http/TAcceptor.h"
#include "search/TSimpleFinder.h"

std::string BuildSimpleFinderPage(const TSearchForm& form, const TGatewaySettings& settings,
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
    std::string page;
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
