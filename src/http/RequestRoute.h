#pragma once
// What a request asks for: the method, the path or query, and the answer it gets
// (before any file is looked at).

#include <string>
#include <string_view>

enum class THttpMethod { Get, Post, Head, Put, Delete, Options, Trace, Connect, Unrecognised };

// By the first four bytes of the request: the first of "GET", "POST", "PUT",
// "HEAD", "OPTI", "DELE", "TRAC", "CONN" found anywhere in them (case counts).
THttpMethod ClassifyMethod(std::string_view request);

// `text` without bytes up to and including the blank (00-20) at either end.
std::string_view TrimControls(std::string_view text);

// True when `path` holds a ".." segment ('/' and '\' both separate segments).
bool HasParentSegment(std::string_view path);

enum class TRouteKind {
    Unrecognised,  // "Access denied" line, not-found answer "Contact your administrator."
    Wait,          // HEAD, PUT, DELETE, OPTIONS, TRACE, CONNECT: the wait page
    Redirect,      // GET of "" or "/" (after ROOT_URL): redirect to the start page
    StartPage,     // GET of /index.htm(l) or /result.htm(l): the start page
    Image,         // GET of a path holding an image extension, inside HTML_DIR
    NotFound,      // GET of anything else: "The page cannot be displayed."
    Search,        // GET whose path holds "querytext", or POST
    // Pages of our own, routed before the rules above (see kOwnPages).
    Catalogues,     // the list of catalogues (index directories)
    CataloguesApi,  // the same as JSON
    Browse,         // one folder of one catalogue
    OpenSearch,     // the search description browsers add as a search engine
    ServedFile,     // a catalogued file sent by the gateway (SERVE_FILES)
    SearchApi,      // a search answered as JSON
};

struct TRoute {
    TRouteKind kind = TRouteKind::Unrecognised;
    THttpMethod method = THttpMethod::Unrecognised;
    // GET: the path as the request gave it (for the log line).
    std::string path;
    // Image: the path with ROOT_URL removed. Search: the query (GET path or POST body).
    // Pages of our own: the query after the path's first '?' (empty when none).
    std::string target;
};

// Routes one complete request. `rootUrl` (compared ignoring ASCII case) must begin
// the path of every GET that is no search; it is removed before routing. A GET of
// one of our own pages (ROOT_URL, then its name in any case, then nothing or a '?'
// and a query) is routed to it first, whatever its query holds.
TRoute RouteRequest(std::string_view request, std::string_view rootUrl);
