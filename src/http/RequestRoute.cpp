/*
 * Turns a raw request into a TRoute. ClassifyMethod picks the method from the first four bytes and
 * the method word is cut off. POST becomes a search with its body, and other known methods except
 * GET get Wait. A GET path goes on through our own pages, query searches and files under ROOT_URL.
 * Path comparisons fold ASCII case by upper-casing both sides.
 */
#include "http/RequestRoute.h"

#include <algorithm>
#include <array>
#include <utility>

#include "http/RequestReader.h"
#include "text/AsciiCase.h"
#include "text/Trim.h"

namespace {

bool contains(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

// The method word removed from the front of the request before routing.
std::size_t methodWordLength(THttpMethod method) {
    // The lengths include the following space, so "GET /x" leaves "/x".
    switch (method) {
        case THttpMethod::Get:
        case THttpMethod::Put:
            return 4;
        case THttpMethod::Post:
        case THttpMethod::Head:
            return 5;
        default:
            return 0;
    }
}

bool isImagePath(std::string_view upperPath) {
    // Extensions match anywhere in the path, so /A.PNG.TXT also counts as an image.
    for (const std::string_view extension :
         {".JPG", ".JPEG", ".GIF", ".BMP", ".TIF", ".TIFF", ".TGA", ".PNG"}) {
        if (contains(upperPath, extension)) return true;
    }
    return false;
}

// Pages of our own by their path after ROOT_URL.
constexpr std::pair<std::string_view, TRouteKind> kOwnPages[] = {
    {"/CATALOGUES", TRouteKind::Catalogues}, {"/API/CATALOGUES", TRouteKind::CataloguesApi},
    {"/BROWSE", TRouteKind::Browse},         {"/OPENSEARCH.XML", TRouteKind::OpenSearch},
    {"/FILE", TRouteKind::ServedFile},       {"/API/SEARCH", TRouteKind::SearchApi},
};

// Our own page named by a GET path, with its query; false for any other path.
bool routeOwnPage(std::string_view path, std::string_view rootUrl, TRoute& route) {
    // Example: with ROOT_URL "/gw", "/GW/browse?x=1" gives Browse with target "x=1". The root
    // compares without case, and the page name must match whole.
    if (!AsciiUpperCase(path.substr(0, rootUrl.size())).starts_with(AsciiUpperCase(rootUrl)))
        return false;
    path.remove_prefix(rootUrl.size());
    const std::size_t question = path.find('?');
    const std::string name = AsciiUpperCase(path.substr(0, question));
    for (const auto& [page, kind] : kOwnPages) {
        if (name != page) continue;
        route.kind = kind;
        if (question != std::string_view::npos) route.target = path.substr(question + 1);
        return true;
    }
    return false;
}

TRouteKind routeFile(std::string_view path) {
    if (path.empty() || path == "/") return TRouteKind::Redirect;
    const std::string upper = AsciiUpperCase(path);
    if (upper == "/INDEX.HTM" || upper == "/INDEX.HTML" || upper == "/RESULT.HTM" ||
        upper == "/RESULT.HTML") {
        return TRouteKind::StartPage;
    }
    // A ".." segment makes an image NotFound, so its name cannot climb out of HTML_DIR.
    if (isImagePath(upper) && !HasParentSegment(path)) return TRouteKind::Image;
    return TRouteKind::NotFound;
}

}  // namespace

THttpMethod ClassifyMethod(std::string_view request) {
    static constexpr std::array<std::pair<std::string_view, THttpMethod>, 8> kWords{{
        {"GET", THttpMethod::Get},
        {"POST", THttpMethod::Post},
        {"PUT", THttpMethod::Put},
        {"HEAD", THttpMethod::Head},
        {"OPTI", THttpMethod::Options},
        {"DELE", THttpMethod::Delete},
        {"TRAC", THttpMethod::Trace},
        {"CONN", THttpMethod::Connect},
    }};
    // A word may match anywhere in the four bytes: "XGET" counts as GET, and "OPTIONS" is known by
    // "OPTI".
    const std::string_view start = request.substr(0, 4);
    for (const auto& [word, method] : kWords) {
        if (contains(start, word)) return method;
    }
    return THttpMethod::Unrecognised;
}

std::string_view TrimControls(std::string_view text) {
    return Trim(text, IsBlankOrControl);
}

bool HasParentSegment(std::string_view path) {
    std::size_t start = 0;
    // start may reach path.size(), so a final empty segment is checked too. "a\.." splits into "a"
    // and ".." and returns true.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

TRoute RouteRequest(std::string_view request, std::string_view rootUrl) {
    TRoute route;
    route.method = ClassifyMethod(request);
    std::string_view rest =
        request.substr(std::min(methodWordLength(route.method), request.size()));

    switch (route.method) {
        case THttpMethod::Unrecognised:
            route.kind = TRouteKind::Unrecognised;
            return route;
        case THttpMethod::Get:
            break;
        case THttpMethod::Post: {
            // The body starts after the head's empty line; without one, the whole rest is the
            // query.
            const std::size_t body = FindHeadEnd(rest);
            route.kind = TRouteKind::Search;
            route.target = TrimControls(body == std::string_view::npos ? rest : rest.substr(body));
            return route;
        }
        default:
            route.kind = TRouteKind::Wait;
            return route;
    }

    // The path ends at a blank, or at the line's end in a request without a version.
    const std::size_t blank = rest.find_first_of(" \r\n");
    const std::string_view path =
        blank == std::string_view::npos ? std::string_view() : TrimControls(rest.substr(0, blank));
    route.path = path;
    if (routeOwnPage(path, rootUrl, route)) return route;
    // A path holding "querytext" (case-sensitive) is a search, checked before any ROOT_URL prefix.
    if (contains(path, "querytext")) {
        route.kind = TRouteKind::Search;
        route.target = path;
        return route;
    }
    std::string_view filePath = path;
    // ROOT_URL /gw turns /gw/logo.png into /logo.png, an Image; a path outside the root is
    // NotFound.
    if (!rootUrl.empty()) {
        if (!AsciiUpperCase(path).starts_with(AsciiUpperCase(rootUrl))) {
            route.kind = TRouteKind::NotFound;
            return route;
        }
        filePath.remove_prefix(rootUrl.size());
    }
    route.kind = routeFile(filePath);
    if (route.kind == TRouteKind::Image) route.target = filePath;
    return route;
}
