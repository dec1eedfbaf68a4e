/*
 * Converts between socket addresses and one text form per address: inet_ntop prints and inet_pton
 * parses. A peer address and a typed address both print through the same ipv4Text and ipv6Text
 * helpers, so equal addresses give equal strings. ClientSocketAddress goes the other way, from
 * such a text and a port to a socket address.
 */
#include "shell/ClientAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace {

std::string ipv4Text(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    // If inet_ntop fails, the result is an empty string rather than whatever the buffer holds.
    return ::inet_ntop(AF_INET, &address, text, sizeof text) != nullptr ? text : "";
}

std::string ipv6Text(const in6_addr& address) {
    if (IN6_IS_ADDR_V4MAPPED(&address)) {
        in_addr v4{};
        std::memcpy(&v4, address.s6_addr + 12, sizeof v4);
        return ipv4Text(v4);
    }
    char text[INET6_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET6, &address, text, sizeof text) != nullptr ? text : "";
}

}  // namespace

std::string ClientAddressText(const sockaddr_storage& address, socklen_t length) {
    // The length check makes sure the storage really holds a whole sockaddr_in before it is
    // reinterpreted as one.
    if (address.ss_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        return ipv4Text(reinterpret_cast<const sockaddr_in&>(address).sin_addr);
    }
    if (address.ss_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        return ipv6Text(reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
    }
    return {};
}

std::optional<std::string> NormalClientAddress(std::string_view text) {
    // The longest IPv6 text with an embedded IPv4 part is 45 characters.
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
    const std::string copy(text);
    in_addr v4{};
    if (::inet_pton(AF_INET, copy.c_str(), &v4) == 1) {
        std::string normal = ipv4Text(v4);
        if (normal != copy) return std::nullopt;  // leading zeros
        return normal;
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, copy.c_str(), &v6) == 1) {
        std::string normal = ipv6Text(v6);
        if (!normal.empty()) return normal;
    }
    return std::nullopt;
}

bool ClientSocketAddress(const std::string& address, int port, sockaddr_storage& out,
                         socklen_t& length) {
    out = {};
    auto& v4 = reinterpret_cast<sockaddr_in&>(out);
    if (::inet_pton(AF_INET, address.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof v4;
        return true;
    }
    // Cleared again so that nothing from the failed IPv4 attempt is left in the IPv6 structure.
    out = {};
    auto& v6 = reinterpret_cast<sockaddr_in6&>(out);
    if (::inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof v6;
        return true;
    }
    return false;
}
