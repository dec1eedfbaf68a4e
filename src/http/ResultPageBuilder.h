#pragma once
// The one call from a request thread into the search pages: a search form in, a
// finished result page out (empty when no page could be built). Failures throw.
//
// The page comes back with its bytes marked as the template's own or inserted
// (search/FillText.h): the request thread puts the submitted form values into the
// template's own text only. A builder that returns a plain text has all of it
// counted as its own.

#include <cstdint>
#include <functional>
#include <string>

#include "http/FormDecoding.h"
#include "query/SearchControl.h"
#include "search/FillText.h"
#include "search/GatewaySettings.h"

// `control` bounds the search: its deadline and the flag raised when the client
// has gone.
using TResultPageBuilder = std::function<TFillText(
    const TSearchForm& form, const TGatewaySettings& settings, const TSearchControl& control)>;

// The production builder: one TSimpleFinder per call, asked for the page. Without a deadline in
// `control`, the search gets SEARCH_TIME_LIMIT seconds from now (none when 0). A search cancelled
// by `control` gives an empty page: nobody is waiting for it.
TFillText BuildSimpleFinderPage(const TSearchForm& form, const TGatewaySettings& settings,
                                const TSearchControl& control);

// Rows of an /api/search answer: the count field, else DISPLAY_COUNT, within
// 1..kMaxSearchApiRows.
inline constexpr std::int64_t kMaxSearchApiRows = 1000;
std::int64_t SearchApiRows(const TSearchForm& form, const TGatewaySettings& settings);

// The same search as BuildSimpleFinderPage answered as JSON (search/SearchJson.h)
// with SearchApiRows hits; empty when `control` cancelled it.
std::string BuildSimpleFinderJson(const TSearchForm& form, const TGatewaySettings& settings,
                                  const TSearchControl& control);
