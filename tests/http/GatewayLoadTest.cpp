// Many connections on loopback at once: well-behaved, slow and vanishing clients.
// The server must answer every complete request, stay up, and end every request
// thread it started.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../support/TempDir.h"
#include "GatewayTestSupport.h"
#include "http/Responses.h"
#include "http/TAcceptor.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Counts the entries of /proc/self/task, one per thread of this process on Linux; comparing the
// count with the baseline shows whether the gateway left any thread behind.
std::size_t threadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) ++count;
    return count;
}

// Connects, sends `partial` and drops the connection: with a reset when `reset`,
// else with an orderly close.
void vanish(int port, const std::string& partial, bool reset) {
    const int fd = ConnectLoopback(port);
    if (fd < 0) return;
    SendAll(fd, partial);
    if (reset) {
        // With lingering on and a zero time, close sends a reset and drops unsent data instead of
        // closing in order.
        const linger abort{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    ::close(fd);
}

// Sends one byte per millisecond, so the 37-byte start-page request takes at least 37 ms, well
// inside the 2 s request time-out the test sets.
std::string slowExchange(int port, const std::string& request) {
    const int fd = ConnectLoopback(port);
    if (fd < 0) return "<no connection>";
    for (const char c : request) {
        SendAll(fd, std::string_view(&c, 1));
        std::this_thread::sleep_for(1ms);
    }
    std::string answer = ReceiveAll(fd);
    ::close(fd);
    return answer;
}

TEST(GatewayLoad, ManyClientsWithSlowAndVanishingOnes) {
    TTempDir dir("gate-http-load");
    WriteFile(dir.Path() / "index.html", "<input name=\"querytext\">");
    TGatewaySettings settings;
    settings.HTTP_PORT = FreeLoopbackPort();
    settings.HTML_DIR = dir.Path().string();
    TRecordingHost host;
    TRequestOptions options;
    options.requestTimeout = 2s;
    // Taken before the acceptor exists, so every thread it starts counts above this baseline.
    const std::size_t baseline = threadCount();
    TAcceptor acceptor(
        settings, host,
        [](const TSearchForm& form, const TGatewaySettings&, const TSearchControl&) {
            return "hits for " + form.querytext;
        },
        64, options);
    acceptor.Start();
    ASSERT_TRUE(host.WaitForConsoleLine("Acceptor: Waiting for connections..."));

    const int port = settings.HTTP_PORT;
    const std::string startPage = PageHeader() + "<input name=\"querytext\">";
    const std::string getStart = "GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n";
    std::atomic<int> wrong{0};
    std::vector<std::thread> clients;
    // Eight clients of 250 connections each, with i % 10 picking the kind. Per client that is 25
    // slow, 75 vanishing (three kinds), 25 searching and 125 plain connections, 175 of them with a
    // checked answer.
    for (int t = 0; t < 8; ++t) {
        clients.emplace_back([&, t] {
            for (int i = 0; i < 250; ++i) {
                const std::string word = "w" + std::to_string(t) + "x" + std::to_string(i);
                switch (i % 10) {
                    case 0:
                        wrong += slowExchange(port, getStart) != startPage;
                        break;
                    case 1:
                        vanish(port, "GET /index.ht", false);
                        break;
                    case 2:
                        // Announces 99 body bytes, sends 5 and resets, so the server sees a body
                        // that never completes.
                        vanish(port, "POST / HTTP/1.1\r\nContent-Length: 99\r\n\r\nquery", true);
                        break;
                    case 3:
                        // Connects and resets with nothing sent.
                        vanish(port, "", true);
                        break;
                    case 4:
                        wrong += Exchange(port, "GET /?querytext=" + word + " HTTP/1.1\r\n\r\n") !=
                                 PageHeader() + "hits for " + word;
                        break;
                    default:
                        wrong += Exchange(port, getStart) != startPage;
                }
            }
        });
    }
    for (std::thread& client : clients) client.join();
    EXPECT_EQ(wrong, 0);

    // One more request after the storm shows the server still answers.
    EXPECT_EQ(Exchange(port, getStart), startPage);
    // Polls for up to 30 s (3000 × 10 ms) until no request thread runs and only the listening
    // threads remain above the baseline.
    for (int i = 0; i < 3000 && (acceptor.RunningRequestThreads() > 0 ||
                                 threadCount() > baseline + TAcceptor::ListeningThreads());
         ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(acceptor.RunningRequestThreads(), 0u);
    EXPECT_EQ(threadCount(), baseline + TAcceptor::ListeningThreads());
}

}  // namespace
