/*
 * Checks how a raw request is classified and routed. ClassifyMethod looks for a method name within
 * the first four bytes. RouteRequest turns the request and ROOT_URL into a route kind and a
 * target: the trimmed path is matched to the start page, an image, a redirect, a search or the
 * JSON search, and any other method is answered with a wait page or as unrecognised. The path as
 * sent is kept separately for the log, while the target has the ROOT_URL prefix removed.
 */
#include "http/RequestRoute.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only the first four bytes count: "xGET" holds GET, but in "  GET" the window is "  GE", so no
// method is found.
TEST(RequestRoute, ClassifiesByTheFirstFourBytes) {
    const struct {
        const char* request;
        THttpMethod method;
    } cases[] = {
        {"GET / HTTP/1.1", THttpMethod::Get},
        {"POST / HTTP/1.1", THttpMethod::Post},
        {"PUT / HTTP/1.1", THttpMethod::Put},
        {"HEAD / HTTP/1.1", THttpMethod::Head},
        {"OPTIONS * HTTP/1.1", THttpMethod::Options},
        {"DELETE / HTTP/1.1", THttpMethod::Delete},
        {"TRACE / HTTP/1.1", THttpMethod::Trace},
        {"CONNECT a:1 HTTP/1.1", THttpMethod::Connect},
        // Anywhere in the four bytes, in test order, case counts.
        {" GET", THttpMethod::Get},
        {"xGET", THttpMethod::Get},
        {"GETPOST", THttpMethod::Get},
        {"get / HTTP/1.1", THttpMethod::Unrecognised},
        {"FOO / HTTP/1.1", THttpMethod::Unrecognised},
        {"  GET", THttpMethod::Unrecognised},
        {"GE", THttpMethod::Unrecognised},
        {"", THttpMethod::Unrecognised},
    };
    for (const auto& c : cases) EXPECT_EQ(ClassifyMethod(c.request), c.method) << c.request;
}

// Each case gives the raw request, ROOT_URL, and the expected kind and target. A ".." segment,
// split by / or \, gives NotFound, while ".." inside a name such as "/..a.gif" is kept. With
// ROOT_URL "/find", "/find/a.gif" becomes target "/a.gif", and a bare "/" outside it is NotFound.
TEST(RequestRoute, Routes) {
    const struct {
        const char* request;
        const char* rootUrl;
        TRouteKind kind;
        const char* target;
    } cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", "", TRouteKind::Redirect, ""},
        {"GET  HTTP/1.1\r\n\r\n", "", TRouteKind::Redirect, ""},
        {"GET /index.htm HTTP/1.0\r\n\r\n", "", TRouteKind::StartPage, ""},
        {"GET /INDEX.HTML HTTP/1.0\r\n\r\n", "", TRouteKind::StartPage, ""},
        {"GET /Result.html HTTP/1.1\r\n\r\n", "", TRouteKind::StartPage, ""},
        {"GET /result.htm HTTP/1.1\r\n\r\n", "", TRouteKind::StartPage, ""},
        {"GET /index.html?x HTTP/1.1\r\n\r\n", "", TRouteKind::NotFound, ""},
        {"GET /pics/a.jpg.txt HTTP/1.1\r\n\r\n", "", TRouteKind::Image, "/pics/a.jpg.txt"},
        {"GET /logo.PNG HTTP/1.1\r\n\r\n", "", TRouteKind::Image, "/logo.PNG"},
        {"GET /a.bmp HTTP/1.1\r\n\r\n", "", TRouteKind::Image, "/a.bmp"},
        {"GET /other.html HTTP/1.1\r\n\r\n", "", TRouteKind::NotFound, ""},
        // No blank after the path: no path at all.
        {"GET /index.html", "", TRouteKind::Redirect, ""},
        // Path traversal never reaches a file.
        {"GET /../secret.gif HTTP/1.1\r\n\r\n", "", TRouteKind::NotFound, ""},
        {"GET /img/..\\..\\x.png HTTP/1.1\r\n\r\n", "", TRouteKind::NotFound, ""},
        {"GET /a/../b.gif HTTP/1.1\r\n\r\n", "", TRouteKind::NotFound, ""},
        {"GET /..a.gif HTTP/1.1\r\n\r\n", "", TRouteKind::Image, "/..a.gif"},
        // ROOT_URL, compared ignoring case, then removed.
        {"GET /FIND/index.html HTTP/1.1\r\n\r\n", "/find", TRouteKind::StartPage, ""},
        {"GET /find HTTP/1.1\r\n\r\n", "/find", TRouteKind::Redirect, ""},
        {"GET /find/ HTTP/1.1\r\n\r\n", "/find", TRouteKind::Redirect, ""},
        {"GET /find/a.gif HTTP/1.1\r\n\r\n", "/find", TRouteKind::Image, "/a.gif"},
        {"GET /other.gif HTTP/1.1\r\n\r\n", "/find", TRouteKind::NotFound, ""},
        {"GET / HTTP/1.1\r\n\r\n", "/find", TRouteKind::NotFound, ""},
        // Searches: not subject to ROOT_URL.
        {"GET /other?querytext=a HTTP/1.1\r\n\r\n", "/find", TRouteKind::Search,
         "/other?querytext=a"},
        {"POST /x HTTP/1.1\r\nContent-Length: 13\r\n\r\n querytext=a\r\n", "", TRouteKind::Search,
         "querytext=a"},
        {"POST /x HTTP/1.1\r\n", "", TRouteKind::Search, "/x HTTP/1.1"},
        // The JSON search: its own page under ROOT_URL, before the search rule.
        {"GET /api/search?querytext=a&sort=names HTTP/1.1\r\n\r\n", "", TRouteKind::SearchApi,
         "querytext=a&sort=names"},
        {"GET /FIND/API/Search HTTP/1.1\r\n\r\n", "/find", TRouteKind::SearchApi, ""},
        {"GET /api/search/x?querytext=a HTTP/1.1\r\n\r\n", "", TRouteKind::Search,
         "/api/search/x?querytext=a"},
        {"GET /api/search?querytext=a HTTP/1.1\r\n\r\n", "/find", TRouteKind::Search,
         "/api/search?querytext=a"},
        // Everything else.
        {"HEAD / HTTP/1.1\r\n\r\n", "", TRouteKind::Wait, ""},
        {"OPTIONS * HTTP/1.1\r\n\r\n", "", TRouteKind::Wait, ""},
        {"CONNECT a:443 HTTP/1.1\r\n\r\n", "", TRouteKind::Wait, ""},
        {"FOO / HTTP/1.1\r\n\r\n", "", TRouteKind::Unrecognised, ""},
        {"", "", TRouteKind::Unrecognised, ""},
    };
    for (const auto& c : cases) {
        // The target is empty except for images and searches. A POST search takes its body,
        // trimmed; with no end of head, the target is the rest of the request line.
        const TRoute route = RouteRequest(c.request, c.rootUrl);
        EXPECT_EQ(route.kind, c.kind) << c.request;
        EXPECT_EQ(route.target, c.target) << c.request;
    }
}

TEST(RequestRoute, PathIsTrimmedAndKeptForTheLog) {
    // The control byte and the tab around the path are trimmed away, and the path keeps its case
    // for the log.
    const TRoute route = RouteRequest("GET \x01/Index.html\t HTTP/1.1\r\n\r\n", "");
    EXPECT_EQ(route.kind, TRouteKind::StartPage);
    EXPECT_EQ(route.path, "/Index.html");
    // path keeps the ROOT_URL prefix that the target loses.
    EXPECT_EQ(RouteRequest("GET /find/a.gif HTTP/1.1\r\n\r\n", "/find").path, "/find/a.gif");
}

}  // namespace
