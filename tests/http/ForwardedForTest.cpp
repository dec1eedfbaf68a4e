// The client a proxy names: the last entry of the last X-Forwarded-For header.
#include <gtest/gtest.h>

#include "http/ForwardedFor.h"

namespace {

// Each header set is placed inside a full request head that ends in the blank line. The name
// matches regardless of case, with or without a space after the colon. Entries split on commas,
// and spaces and tabs around them are trimmed. Only the last entry of the last header counts. IPv6
// comes back without brackets, in lower case, with zeros compressed, and an IPv4-mapped address
// comes back as plain IPv4. A malformed last entry gives none, and the client does not fall back
// to an earlier entry.
TEST(ForwardedFor, LastEntryOfTheLastHeaderWhenItIsAnAddress) {
    struct Case {
        std::string headers;
        const char* client;  // nullptr: none
    };
    const Case cases[] = {
        {"", nullptr},
        {"X-Forwarded-For: 10.0.0.7\r\n", "10.0.0.7"},
        {"x-forwarded-for:10.0.0.7\r\n", "10.0.0.7"},
        {"X-FORWARDED-FOR: 1.1.1.1, 2.2.2.2 ,\t10.0.0.7 \r\n", "10.0.0.7"},
        {"X-Forwarded-For: 1.1.1.1\r\nX-Forwarded-For: 10.0.0.8\r\n", "10.0.0.8"},
        {"X-Forwarded-For: 10.0.0.7\n", "10.0.0.7"},  // LF-only head
        {"X-Forwarded-For: 2001:DB8::0:1\r\n", "2001:db8::1"},
        {"X-Forwarded-For: [2001:db8::1]\r\n", "2001:db8::1"},
        {"X-Forwarded-For: ::ffff:10.0.0.7\r\n", "10.0.0.7"},
        // Malformed: the caller keeps the peer.
        {"X-Forwarded-For: 10.0.0.7,\r\n", nullptr},
        {"X-Forwarded-For: 10.0.0.7, unknown\r\n", nullptr},
        {"X-Forwarded-For: 10.0.0.7:5555\r\n", nullptr},
        {"X-Forwarded-For: 010.0.0.7\r\n", nullptr},
        {"X-Forwarded-For: \r\n", nullptr},
        {"X-Forwarded-For 10.0.0.7\r\n", nullptr},
        {"X-Forwarded-For-Not: 10.0.0.7\r\n", nullptr},
        {"X-Real-IP: 10.0.0.7\r\n", nullptr},
        {"X-Forwarded-For: 10.0.0.7\r\nX-Forwarded-For: junk\r\n", nullptr},
    };
    for (const Case& c : cases) {
        const std::string request = "GET / HTTP/1.1\r\nHost: x\r\n" + c.headers + "\r\n";
        const auto client = ForwardedClient(request);
        EXPECT_EQ(client.value_or("<none>"), c.client ? c.client : "<none>") << c.headers;
    }
}

// The first line is the request line, never a header, and text after the blank line is body. A
// head cut short before its blank line is still read.
TEST(ForwardedFor, OnlyTheHeadCounts) {
    EXPECT_FALSE(ForwardedClient("X-Forwarded-For: 10.0.0.7\r\n\r\n"));  // the request line
    EXPECT_FALSE(
        ForwardedClient("POST / HTTP/1.1\r\nContent-Length: 28\r\n\r\n"
                        "X-Forwarded-For: 10.0.0.7\r\n"));
    EXPECT_EQ(ForwardedClient("GET / HTTP/1.1\r\nX-Forwarded-For: 10.0.0.7").value_or(""),
              "10.0.0.7");  // a head cut short
}

}  // namespace
