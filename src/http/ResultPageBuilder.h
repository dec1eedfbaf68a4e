#pragma once
// The one call from a request thread into the search pages: a search form in, a
// finished result page out (empty when no page could be built). Failures throw.

#include <functional>
#include <string>

#include "http/FormDecoding.h"
#include "query/SearchControl.h"
#include "shell/GatewaySettings.h"

// `control` bounds the search: its deadline and the flag raised when the client
// has gone.
using TResultPageBuilder = std::function<std::string(
    const TSearchForm& form, const TGatewaySettings& settings, const TSearchControl& control)>;

// The production builder: one TSimpleFinder per call, prepared, asked for the
// page and always released.
std::string BuildSimpleFinderPage(const TSearchForm& form, const TGatewaySettings& settings,
                                  const TSearchControl& control);
