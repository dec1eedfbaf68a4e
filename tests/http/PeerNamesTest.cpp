// Peer names: cached per address, found or not; a slow resolver never holds a
// caller beyond the wait; the gateway's log lines with names on and off.
#include "http/PeerNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "../support/TempDir.h"
#include "GatewayTestSupport.h"
#include "http/TAcceptor.h"

namespace {

using namespace std::chrono_literals;

// A resolver that counts its calls per address and can be held back.
struct TFakeResolver {
    // Guards calls and holding; released is notified whenever Hold changes holding.
    std::mutex mutex;
    std::condition_variable released;
    std::map<std::string, int> calls;
    bool holding = false;

    std::string operator()(const std::string& address) {
        std::unique_lock lock(mutex);
        ++calls[address];
        released.wait_for(lock, 20s, [&] { return !holding; });
        return address == "10.0.0.9" ? std::string() : "host-" + address;
    }
    int Calls(const std::string& address) {
        const std::lock_guard lock(mutex);
        return calls[address];
    }
    void Hold(bool hold) {
        const std::lock_guard lock(mutex);
        holding = hold;
        released.notify_all();
    }
};

TEST(PeerNames, FoundAndMissingNamesAreKept) {
    auto resolver = std::make_shared<TFakeResolver>();
    // The fake is shared with the lambda, so it stays alive as long as any copy of the lambda
    // does.
    TPeerNames names([resolver](const std::string& a) { return (*resolver)(a); });
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(names.Find("10.0.0.1"), "host-10.0.0.1");
        EXPECT_EQ(names.Find("10.0.0.9"), "");
    }
    EXPECT_EQ(resolver->Calls("10.0.0.1"), 1);
    EXPECT_EQ(resolver->Calls("10.0.0.9"), 1);
    // Without waiting: what the cache holds, a missing name included.
    EXPECT_EQ(names.Cached("10.0.0.1"), std::optional<std::string>("host-10.0.0.1"));
    EXPECT_EQ(names.Cached("10.0.0.9"), std::optional<std::string>(""));
    EXPECT_EQ(names.Cached("10.0.0.2"), std::nullopt);
    // Cached only looks; it never starts a lookup.
    EXPECT_EQ(resolver->Calls("10.0.0.2"), 0);
}

TEST(PeerNames, ASlowLookupGivesNoNameAndFillsTheCacheLater) {
    auto resolver = std::make_shared<TFakeResolver>();
    TPeerNameOptions options;
    options.wait = 50ms;
    // A Find gives up after 50ms, and at most two lookups may be left running at once.
    options.maxPending = 2;
    TPeerNames names([resolver](const std::string& a) { return (*resolver)(a); }, options);
    // While held, each lookup outlasts the 50ms wait, so every Find below returns empty.
    resolver->Hold(true);
    EXPECT_EQ(names.Find("10.0.0.1"), "");
    EXPECT_EQ(names.Find("10.0.0.1"), "");  // still pending: no second lookup
    EXPECT_EQ(names.Find("10.0.0.2"), "");
    EXPECT_EQ(names.Find("10.0.0.3"), "");  // beyond the pending bound: not queued
    resolver->Hold(false);
    std::string name;
    for (int i = 0; i < 400 && name.empty(); ++i) {
        name = names.Find("10.0.0.2");
        if (name.empty()) std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(name, "host-10.0.0.2");
    EXPECT_EQ(resolver->Calls("10.0.0.1"), 1);
    EXPECT_EQ(resolver->Calls("10.0.0.2"), 1);
}

// The system's lookup takes IPv4 and IPv6 texts; anything else has no name and
// never reaches the resolver.
TEST(PeerNames, SystemLookupOfWhatIsNoAddressGivesNoName) {
    for (const char* text : {"", "host.example", "999.1.1.1", "10.0.0", "::g", "[::1]", "::1%lo"}) {
        EXPECT_EQ(TPeerNames::SystemResolver(text), "") << text;
    }
    // The IPv4-mapped IPv6 text gives the same name as the plain IPv4 text.
    EXPECT_EQ(TPeerNames::SystemResolver("127.0.0.1"),
              TPeerNames::SystemResolver("::ffff:127.0.0.1"));
}

TEST(PeerNames, TheGatewayLogsNamesOnlyWhenLookupsAreOn) {
    TTempDir dir("gate-names");
    WriteFile(dir.Path() / "index.html", "start");
    auto resolver = std::make_shared<TFakeResolver>();
    // One TPeerNames serves both acceptors, so its cache carries over from the first round to the
    // second.
    TAcceptorShared shared{nullptr, std::make_shared<TPeerNames>([resolver](const std::string& a) {
                               return (*resolver)(a);
                           })};
    // Lookups are on in the first round, so the single resolver call counted at the end comes from
    // that round.
    for (const bool lookups : {true, false}) {
        TGatewaySettings settings;
        settings.HTTP_PORT = FreeLoopbackPort();
        settings.HTML_DIR = dir.Path().string();
        settings.NAME_LOOKUPS = lookups;
        TRecordingHost host;
        TAcceptor acceptor(
            settings, host,
            [](const TSearchForm&, const TGatewaySettings&, const TSearchControl&) {
                return std::string();
            },
            TAcceptor::kDefaultMaxConnections, {}, shared);
        acceptor.Start();
        ASSERT_TRUE(host.WaitForConsoleLine("Acceptor: Waiting for connections..."));
        Exchange(settings.HTTP_PORT, "GET /index.html HTTP/1.1\r\n\r\n");
        const std::vector<std::string> log = host.RequestLines();
        // Two lines per request: one when the connection arrives and one naming the requested
        // path.
        ASSERT_EQ(log.size(), 2u);
        const std::string name = lookups ? "host-127.0.0.1" : "";
        EXPECT_TRUE(log[0].ends_with("]  IP 127.0.0.1  NAME : " + name)) << log[0];
        EXPECT_TRUE(log[1].ends_with("]  IP 127.0.0.1  NAME : " + name + " Request: /index.html"))
            << log[1];
    }
    EXPECT_EQ(resolver->Calls("127.0.0.1"), 1);
}

}  // namespace
