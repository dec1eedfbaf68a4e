// The catalogue pages are routed before the search and file rules.
#include <gtest/gtest.h>

#include "http/RequestRoute.h"

namespace {

// Each raw request is routed under a root URL prefix. The target is the query string for the
// catalogue and browse pages, the full path for a GET search, and the body for a POST. Names match
// regardless of case, as "/Catalogues" and "/FIND/browse" under root "/find" show. Otherwise they
// must match exactly: a trailing slash, a suffix or a foreign prefix gives NotFound, and so does
// "/browse" when a root is configured. HEAD gives Wait rather than a page.
TEST(CatalogueRoute, RoutedBeforeTheOtherRules) {
    const struct {
        const char* request;
        const char* rootUrl;
        TRouteKind kind;
        const char* target;
    } cases[] = {
        {"GET /catalogues HTTP/1.1\r\n\r\n", "", TRouteKind::Catalogues, ""},
        {"GET /Catalogues?x=1 HTTP/1.1\r\n\r\n", "", TRouteKind::Catalogues, "x=1"},
        {"GET /api/catalogues HTTP/1.1\r\n\r\n", "", TRouteKind::CataloguesApi, ""},
        {"GET /browse?catalogue=a&path=%2Fx HTTP/1.1\r\n\r\n", "", TRouteKind::Browse,
         "catalogue=a&path=%2Fx"},
        // A query holding "querytext" still browses.
        {"GET /browse?path=querytext HTTP/1.1\r\n\r\n", "", TRouteKind::Browse, "path=querytext"},
        {"GET /opensearch.xml HTTP/1.1\r\n\r\n", "", TRouteKind::OpenSearch, ""},
        {"GET /FIND/browse?catalogue=a HTTP/1.1\r\n\r\n", "/find", TRouteKind::Browse,
         "catalogue=a"},
        // Other names and places are not ours.
        {"GET /browse HTTP/1.1\r\n\r\n", "/find", TRouteKind::NotFound, ""},
        {"GET /browsex HTTP/1.1\r\n\r\n", "", TRouteKind::NotFound, ""},
        {"GET /x/catalogues HTTP/1.1\r\n\r\n", "", TRouteKind::NotFound, ""},
        {"GET /catalogues/ HTTP/1.1\r\n\r\n", "", TRouteKind::NotFound, ""},
        {"GET /other?querytext=a HTTP/1.1\r\n\r\n", "", TRouteKind::Search, "/other?querytext=a"},
        {"POST /browse HTTP/1.1\r\n\r\nquerytext=a", "", TRouteKind::Search, "querytext=a"},
        {"HEAD /catalogues HTTP/1.1\r\n\r\n", "", TRouteKind::Wait, ""},
    };
    for (const auto& c : cases) {
        // The second argument is the configured root; an empty root means the pages sit at the top
        // level.
        const TRoute route = RouteRequest(c.request, c.rootUrl);
        EXPECT_EQ(route.kind, c.kind) << c.request;
        EXPECT_EQ(route.target, c.target) << c.request;
    }
}

}  // namespace
