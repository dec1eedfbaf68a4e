#pragma once
// TRUSTED_PROXIES: the reverse proxies whose X-Forwarded-For header names the
// client. A comma-separated list of IPv4 or IPv6 addresses; empty: no proxy is
// trusted and the header is ignored.

#include <set>
#include <string>
#include <string_view>
#include <vector>

struct TTrustedProxies {
    // In the text of shell/ClientAddress.h, so they compare with client addresses.
    std::set<std::string> addresses;
    // Entries that are no address, as written; they trust nobody.
    std::vector<std::string> malformed;
};

// Blanks around the entries are dropped; empty entries are skipped.
TTrustedProxies ParseTrustedProxies(std::string_view text);
