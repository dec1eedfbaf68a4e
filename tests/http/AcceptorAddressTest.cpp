// Client addresses at the acceptor: IPv4 and IPv6 clients on the one dual-stack
// socket, and the client a trusted reverse proxy names.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "GatewayTestSupport.h"
#include "http/Responses.h"
#include "http/TAcceptor.h"

namespace {

using namespace std::chrono_literals;

// The start page served as index.html; a served answer is exactly PageHeader() followed by this
// text, so whole answers can be compared as strings.
const std::string kStartPage = "<form></form>";

// A client socket connected to [::1]:`port`, or -1 where the machine has no IPv6.
int ConnectIpv6Loopback(int port) {
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    address.sin6_port = htons(static_cast<std::uint16_t>(port));
    // The receive timeout makes a read on this socket give up after 20 seconds instead of blocking
    // for good when the gateway never answers.
    timeval tv{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // On a failed connect the socket is closed and -1 is returned, which Ask turns into "<no
    // connection>" so the expectation fails instead of the test crashing.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when this machine can listen on and reach the IPv6 loopback.
bool HasIpv6Loopback() {
    const int server = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (server < 0) return false;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    socklen_t length = sizeof address;
    // The zeroed address asks for port 0, so the kernel picks a free port; getsockname reads it
    // back for the client. The connect succeeds against the listen backlog without any accept.
    const bool ok = ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    ::listen(server, 1) == 0 &&
                    ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    int client = ok ? ConnectIpv6Loopback(ntohs(address.sin6_port)) : -1;
    if (client >= 0) ::close(client);
    ::close(server);
    return client >= 0;
}

// Each call uses and closes its own connection, so every case is a separate request from a fresh
// peer.
std::string Ask(int fd, const std::string& request) {
    if (fd < 0) return "<no connection>";
    SendAll(fd, request);
    std::string answer = ReceiveAll(fd);
    ::close(fd);
    return answer;
}

// Extra headers go before the blank line that ends the header block, so each must end with "\r\n".
std::string GetRequest(const std::string& headers = "") {
    return "GET /index.html HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n";
}

class AcceptorAddressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(dir_.Path() / "index.html", kStartPage);
        settings_.HTTP_PORT = FreeLoopbackPort();
        settings_.HTML_DIR = dir_.Path().string();
    }
    void TearDown() override {
        // Waits up to 3000 × 10 ms = 30 s for request threads to finish before the fixture
        // members, the acceptor first, are destroyed.
        for (int i = 0; acceptor_ && acceptor_->RunningRequestThreads() > 0 && i < 3000; ++i) {
            std::this_thread::sleep_for(10ms);
        }
    }
    void StartGateway() {
        // The search handler answers with an empty string; these tests only ask for index.html.
        acceptor_ =
            std::make_unique<TAcceptor>(settings_, host_,
                                        [](const TSearchForm&, const TGatewaySettings&,
                                           const TSearchControl&) { return std::string(); });
        acceptor_->Start();
        ASSERT_TRUE(host_.WaitForConsoleLine("Acceptor: Waiting for connections..."));
    }
    // The address in the request log line that begins with `prefix`, or "<none>".
    std::string LoggedAddress(const std::string& prefix) {
        std::string found = "<none>";
        for (const std::string& line : host_.RequestLines()) {
            if (!line.starts_with(prefix)) continue;
            const std::size_t at = line.find("]  IP ");
            const std::size_t end = line.find("  NAME : ", at);
            if (at != std::string::npos && end != std::string::npos) {
                found = line.substr(at + 6, end - at - 6);
            }
        }
        host_.ClearRequestLines();
        return found;
    }

    TTempDir dir_{"gate-address"};
    TGatewaySettings settings_;
    TRecordingHost host_;
    std::unique_ptr<TAcceptor> acceptor_;
};

TEST_F(AcceptorAddressTest, Ipv4AndIpv6ClientsOnOneSocket) {
    settings_.IPFENABLED = true;
    host_.Allow("127.0.0.1");
    host_.Allow("::1");
    StartGateway();

    EXPECT_EQ(Ask(ConnectLoopback(settings_.HTTP_PORT), GetRequest()), PageHeader() + kStartPage);
    EXPECT_EQ(LoggedAddress("Connect: "), "127.0.0.1");  // not ::ffff:127.0.0.1
    EXPECT_EQ(Ask(ConnectFrom("127.0.0.2", settings_.HTTP_PORT), GetRequest()), DenialPage());
    EXPECT_EQ(LoggedAddress("Access denied : "), "127.0.0.2");

    // The skip comes after the IPv4 checks, so those still count on a machine without IPv6.
    if (!HasIpv6Loopback()) GTEST_SKIP() << "no IPv6 loopback on this machine: IPv6 part skipped";
    EXPECT_EQ(Ask(ConnectIpv6Loopback(settings_.HTTP_PORT), GetRequest()),
              PageHeader() + kStartPage);
    EXPECT_EQ(LoggedAddress("Connect: "), "::1");
    // Every address checked against the allow list, in order, shows that the IPv4 clients were
    // checked in plain form.
    EXPECT_EQ(host_.AskedAddresses(), (std::vector<std::string>{"127.0.0.1", "127.0.0.2", "::1"}));
}

TEST_F(AcceptorAddressTest, OnlyATrustedProxyNamesTheClient) {
    settings_.IPFENABLED = true;
    settings_.TRUSTED_PROXIES = "127.0.0.1, ::1";
    host_.Allow("10.9.8.7");
    host_.Allow("127.0.0.3");
    StartGateway();
    const int port = settings_.HTTP_PORT;
    const std::string served = PageHeader() + kStartPage;
    struct Case {
        const char* peer;
        std::string headers;
        std::string answer;
        const char* logged;  // the address in the log line
    };
    const Case cases[] = {
        {"127.0.0.1", "X-Forwarded-For: 1.1.1.1, 10.9.8.7\r\n", served, "10.9.8.7"},
        {"127.0.0.1", "X-Forwarded-For: 10.9.8.7\r\nX-Forwarded-For: 10.9.8.6\r\n", DenialPage(),
         "10.9.8.6"},
        // Malformed or missing: the proxy itself, which the list does not hold.
        {"127.0.0.1", "X-Forwarded-For: 10.9.8.7, unknown\r\n", DenialPage(), "127.0.0.1"},
        {"127.0.0.1", "", DenialPage(), "127.0.0.1"},
        // Not a trusted proxy: the header counts for nothing.
        {"127.0.0.2", "X-Forwarded-For: 10.9.8.7\r\n", DenialPage(), "127.0.0.2"},
        {"127.0.0.3", "X-Forwarded-For: 10.9.8.6\r\n", served, "127.0.0.3"},
    };
    for (const Case& c : cases) {
        const std::string answer = Ask(ConnectFrom(c.peer, port), GetRequest(c.headers));
        EXPECT_EQ(answer, c.answer) << c.peer << " " << c.headers;
        // Served requests are logged under "Connect: " and refused ones under "Access denied : ",
        // so the prefix follows the answer.
        EXPECT_EQ(LoggedAddress(answer == served ? "Connect: " : "Access denied : "), c.logged)
            << c.peer << " " << c.headers;
    }
}

}  // namespace
