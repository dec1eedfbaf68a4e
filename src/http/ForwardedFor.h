#pragma once
// The client a reverse proxy names in its X-Forwarded-For header. A proxy
// appends the address it took the connection from to the list it received, so
// only the last entry is its own word; earlier ones come from the client.

#include <optional>
#include <string>
#include <string_view>

// The last address of the last X-Forwarded-For header (name in any case) in the
// head of `request`, in the text of shell/ClientAddress.h. nullopt when there is
// no such header or its last entry is not an IPv4 or IPv6 address (an IPv6
// address may be enclosed in brackets).
std::optional<std::string> ForwardedClient(std::string_view request);
