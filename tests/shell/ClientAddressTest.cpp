// Client addresses as text: one form per address, for the log, the allow list and
// the trusted proxies.
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "shell/ClientAddress.h"
#include "shell/TrustedProxies.h"

namespace {

// NormalClientAddress accepts only plain numeric addresses. Zero padding, scope suffixes,
// brackets, names and blanks are refused. IPv6 comes out in lower case with its longest zero run
// shortened to "::", taking the first run of equal length. An IPv4-mapped address comes out
// dotted.
TEST(ClientAddress, TextsOfAddressesAndOfWhatIsNone) {
    struct Case {
        const char* text;
        const char* normal;  // nullptr: no address
    };
    const Case cases[] = {
        {"192.168.0.7", "192.168.0.7"},
        {"0.0.0.0", "0.0.0.0"},
        {"192.168.000.007", nullptr},  // leading zeros
        {"192.168.0", nullptr},
        {"192.168.0.256", nullptr},
        {" 192.168.0.7", nullptr},
        {"::1", "::1"},
        {"2001:DB8:0:0:0:0:0:1", "2001:db8::1"},
        {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},  // the first of two equal runs
        {"fe80:0:0:0:1:0:0:0", "fe80::1:0:0:0"},        // the longest run
        {"::ffff:10.1.2.3", "10.1.2.3"},                // IPv4 mapped
        {"::FFFF:a01:203", "10.1.2.3"},
        {"2001:db8::1%eth0", nullptr},
        {"[::1]", nullptr},
        {"2001:db8:::1", nullptr},
        {"host.example", nullptr},
        {"", nullptr},
        {"1:2:3:4:5:6:255.255.255.255:0", nullptr},
    };
    for (const Case& c : cases) {
        const auto normal = NormalClientAddress(c.text);
        if (c.normal == nullptr) {
            // The streamed message is built only when the check fails, that is when normal holds a
            // value, so the dereference is then valid.
            EXPECT_FALSE(normal) << c.text << " gave " << *normal;
        } else {
            EXPECT_EQ(normal.value_or("<none>"), c.normal) << c.text;
        }
    }
}

TEST(ClientAddress, PeersOfAnIpv6SocketThatCameOverIpv4AreDotted) {
    sockaddr_storage storage{};
    auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
    v6.sin6_family = AF_INET6;
    const unsigned char mapped[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 0, 9};
    std::memcpy(&v6.sin6_addr, mapped, sizeof mapped);
    EXPECT_EQ(ClientAddressText(storage, sizeof v6), "127.0.0.9");
    v6.sin6_addr = in6addr_loopback;
    EXPECT_EQ(ClientAddressText(storage, sizeof v6), "::1");
    // A length of 4 is shorter than the address structure, so no text comes out.
    EXPECT_EQ(ClientAddressText(storage, 4), "");  // cut short

    socklen_t length = 0;
    // ClientSocketAddress fills the storage and its length from a numeric text and a port. It
    // picks the family by the text's form and refuses a name.
    ASSERT_TRUE(ClientSocketAddress("10.0.0.1", 80, storage, length));
    EXPECT_EQ(storage.ss_family, AF_INET);
    EXPECT_EQ(ClientAddressText(storage, length), "10.0.0.1");
    ASSERT_TRUE(ClientSocketAddress("2001:db8::1", 80, storage, length));
    EXPECT_EQ(ClientAddressText(storage, length), "2001:db8::1");
    EXPECT_FALSE(ClientSocketAddress("name", 80, storage, length));
}

TEST(TrustedProxies, AddressesInTheirFormAndMalformedEntriesApart) {
    struct Case {
        const char* text;
        std::set<std::string> addresses;
        std::vector<std::string> malformed;
    };
    // Items are split at commas and trimmed of blanks and tabs, and empty items are skipped. Good
    // addresses go into a set in normal form, and the rest are kept in their given order as
    // malformed. This includes a name, a prefix length and a zero-padded address.
    const Case cases[] = {
        {"", {}, {}},
        {" , ,", {}, {}},
        {"127.0.0.1", {"127.0.0.1"}, {}},
        {" 10.0.0.1 ,\t::1, 2001:DB8::0:1 ", {"10.0.0.1", "::1", "2001:db8::1"}, {}},
        {"10.0.0.1,proxy.local,10.0.0.0/8,010.0.0.1",
         {"10.0.0.1"},
         {"proxy.local", "10.0.0.0/8", "010.0.0.1"}},
    };
    for (const Case& c : cases) {
        const TTrustedProxies proxies = ParseTrustedProxies(c.text);
        EXPECT_EQ(proxies.addresses, c.addresses) << c.text;
        EXPECT_EQ(proxies.malformed, c.malformed) << c.text;
    }
}

}  // namespace
