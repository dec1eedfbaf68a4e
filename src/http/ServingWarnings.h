#pragma once
// What the gateway serves from, checked at start: an INDEX_DIR that is missing or
// holds no index, an HTML_DIR that is missing or lacks its templates. Each is
// one event-log line; a gateway set up to serve gets none.

#include <string>
#include <vector>

#include "search/GatewaySettings.h"

std::vector<std::string> ServingWarnings(const TGatewaySettings& settings);
