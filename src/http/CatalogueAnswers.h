#pragma once
// The answers of the catalogue routes: the catalogue list (page and JSON), the
// folder browser and the search description. Each is a whole response, header
// block included (one request per connection, no Content-Length).

#include <string>
#include <string_view>

#include "http/RequestRoute.h"
#include "search/GatewaySettings.h"

// The template files in HTML_DIR.
inline constexpr char kCataloguesTemplateName[] = "Catalogues.html";
inline constexpr char kBrowseTemplateName[] = "Browse.html";

// The response to `route` (kind Catalogues, CataloguesApi, Browse or OpenSearch);
// `request` is the whole request (its Host header names the gateway in the search
// description). A template that cannot be read gives the not-found answer and a
// console line (once a minute).
std::string AnswerCatalogueRoute(const TRoute& route, std::string_view request,
                                 const TGatewaySettings& settings);

// The OpenSearch description of the gateway at `base` ("http://host:port/root" or
// empty for links relative to the description).
std::string OpenSearchDescription(std::string_view base);

// "http://" + the request's Host header + ROOT_URL without a trailing '/'; empty
// when the Host header is missing or holds anything but letters, digits and
// ".-:[]".
std::string GatewayBaseUrl(std::string_view request, std::string_view rootUrl);
