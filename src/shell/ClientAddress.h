#pragma once
// Client addresses as text, one form per address so that log lines, the allow
// list and the proxy list compare equal texts: IPv4 in dotted decimal (four
// numbers without leading zeros), also when it reaches an IPv6 socket mapped as
// ::ffff:a.b.c.d; IPv6 in its standard text form (lower-case hexadecimal, the
// longest run of zero groups written "::").

#include <sys/socket.h>

#include <optional>
#include <string>
#include <string_view>

// The text of a peer address returned by accept or getpeername; empty when it
// is neither IPv4 nor IPv6.
std::string ClientAddressText(const sockaddr_storage& address, socklen_t length);

// The text above for an address written as text; nullopt when `text` is not an
// IPv4 address in dotted decimal without leading zeros, nor an IPv6 address.
std::optional<std::string> NormalClientAddress(std::string_view text);

// `address` (a text of the form above) as a socket address with `port`; false
// when it is not one.
bool ClientSocketAddress(const std::string& address, int port, sockaddr_storage& out,
                         socklen_t& length);
