#pragma once
// Settings that load but will not do what was likely meant: told in the event log
// at start, after the start lines, so a service that runs says what is off.

#include <string>
#include <vector>

#include "search/GatewaySettings.h"

// HTTPGATE.INI missing from `programDirectory` (the defaults are in use), an
// HTTP_PORT outside 1-65535 (its low 16 bits are the port), TRUSTED_PROXIES
// entries that are no address. One line each, in that order.
std::vector<std::string> SettingsWarnings(const TGatewaySettings& settings,
                                          const std::string& programDirectory);

// The port the acceptor listens on for HTTP_PORT `value`: its low 16 bits (0: a
// free port the system picks).
int ListeningPort(std::int32_t value);
