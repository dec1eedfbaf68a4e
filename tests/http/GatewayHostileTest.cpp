// Clients that would take a gateway down: many slow ones, many from one address,
// denied ones, ones that never finish a request, ones that leave while their
// search runs; a reload with connections held; a stop under load. And a start
// page that cannot be read, which is reported.
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../support/TempDir.h"
#include "GatewayTestSupport.h"
#include "http/Responses.h"
#include "http/SearchLanes.h"
#include "http/TAcceptor.h"
#include "query/ProblemLog.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The whole start page; an answer for index.html is expected to be the page header followed by
// this text.
const std::string kStartPage = "<input name=\"querytext\">";

// Counts directory entries. On /proc/self/task and /proc/self/fd this gives the process's thread
// and open descriptor counts.
std::size_t entries(const char* directory) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(directory)) ++count;
    return count;
}

// Each test gets a temporary HTML directory holding index.html, settings for that directory and a
// free loopback port, a recording host, and a problem sink. mutex_ guards the collected problems
// and the search counters, which acceptor threads write.
class GatewayHostileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(dir_.Path() / "index.html", kStartPage);
        settings_.HTTP_PORT = port_;
        settings_.HTML_DIR = dir_.Path().string();
        // Clearing reports on both sides keeps rate-limited reports from one test from hiding or
        // adding lines in the next.
        ResetProblemReports();
        SetProblemSink([this](const std::string& line) {
            const std::lock_guard lock(mutex_);
            problems_.push_back(line);
        });
    }
    void TearDown() override {
        // The sink captures this fixture and must be removed before the fixture and problems_ are
        // destroyed.
        SetProblemSink(nullptr);
        ResetProblemReports();
    }

    // Builds and starts an acceptor with a counting search function. That function polls its
    // TSearchControl every 10 ms until cancelled, for at most 2000 rounds or about 20 s, then
    // records whether it ended cancelled. cap and shared let a test set the connection limit and
    // share one connection count between acceptors.
    std::unique_ptr<TAcceptor> Start(TRequestOptions options = {},
                                     std::size_t cap = TAcceptor::kDefaultMaxConnections,
                                     TAcceptorShared shared = {}) {
        auto acceptor = std::make_unique<TAcceptor>(
            settings_, host_,
            [this](const TSearchForm&, const TGatewaySettings&, const TSearchControl& control) {
                {
                    const std::lock_guard lock(mutex_);
                    ++searches_;
                }
                // Runs until its client has gone (bounded, for a broken watch).
                for (int i = 0; i < 2000 && !control.Cancelled(); ++i) {
                    std::this_thread::sleep_for(10ms);
                }
                const std::lock_guard lock(mutex_);
                // The bool adds as 1 when the search ended cancelled, otherwise as 0.
                cancelled_ += control.Cancelled();
                return std::string("page");
            },
            cap, options, std::move(shared));
        acceptor->Start();
        // starts_ is bumped for each acceptor started here and passed along, so a later start
        // waits for a further "Waiting" line rather than one already logged.
        EXPECT_TRUE(host_.WaitForConsoleLine("Acceptor: Waiting for connections...", ++starts_));
        return acceptor;
    }

    std::string Get(const std::string& path) {
        // A single request on its own connection; the result is the whole answer received.
        return Exchange(port_, "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n");
    }

    std::vector<std::string> Problems() {
        const std::lock_guard lock(mutex_);
        return problems_;
    }

    TTempDir dir_{"gate-hostile"};
    int port_ = FreeLoopbackPort();
    TGatewaySettings settings_;
    TRecordingHost host_;
    std::size_t starts_ = 0;
    std::mutex mutex_;
    std::vector<std::string> problems_;
    int searches_ = 0;
    int cancelled_ = 0;
};

TEST_F(GatewayHostileTest, SlowClientsAndAFloodFromOneAddressDoNotStopANormalClient) {
    // 1000 slow clients from 34 addresses, 30 each (under the limit of 32), and
    // 100 from one address, of which 32 are held and the rest closed at once:
    // both ends of every connection are in this process.
    constexpr int kSlowClients = 1000;
    // Each in-process connection takes two descriptors, one per end. The 1100 connections
    // therefore need 2200, plus 200 to spare.
    if (!RaiseDescriptorLimit(2 * (kSlowClients + 100) + 200)) {
        GTEST_SKIP() << "the descriptor limit is too low for " << kSlowClients << " clients";
    }
    const auto acceptor = Start();
    std::vector<int> slow;
    for (int i = 0; i < kSlowClients; ++i) {
        slow.push_back(ConnectFrom("127.0.1." + std::to_string(1 + i / 30), port_));
    }
    std::vector<int> flood;
    for (int i = 0; i < 100; ++i) flood.push_back(ConnectFrom("127.0.2.1", port_));
    for (const int fd : slow) {
        ASSERT_GE(fd, 0);
        // A request line without the blank line, so the request never completes.
        SendAll(fd, "GET /index.html HTTP/1.1\r\n");
    }
    // Every 100 ms, one more byte goes to each slow client, so none of them stops sending while
    // the normal request below runs.
    std::atomic<bool> trickling{true};
    std::thread trickle([&] {
        while (trickling) {
            for (const int fd : slow) SendAll(fd, "X");
            std::this_thread::sleep_for(100ms);
        }
    });

    // The normal client must be answered while every slow and flooding connection is held.
    EXPECT_EQ(Get("/index.html"), PageHeader() + kStartPage);

    int closedAtOnce = 0;
    for (const int fd : flood) {
        ASSERT_GE(fd, 0);
        pollfd ready{fd, POLLIN, 0};
        // A poll timeout of 0 only checks readiness without waiting. A readable connection that
        // yields no bytes was closed by the acceptor.
        if (::poll(&ready, 1, 0) == 1 && ReceiveAll(fd).empty()) ++closedAtOnce;
    }
    EXPECT_EQ(closedAtOnce, 100 - 32);
    const std::vector<std::string> problems = Problems();
    ASSERT_EQ(problems.size(), 1u);  // once a minute per address
    EXPECT_EQ(problems[0],
              "Acceptor: 127.0.2.1 holds 32 connections at once; further ones are closed");

    trickling = false;
    trickle.join();
    for (const int fd : slow) ::close(fd);
    for (const int fd : flood) ::close(fd);
    // With every connection closed, the gateway still serves normally.
    EXPECT_EQ(Get("/index.html"), PageHeader() + kStartPage);
}

// With IPFENABLED set, the loopback client is expected to get the denial page without sending
// anything. One request-log line records the denial and the address.
TEST_F(GatewayHostileTest, ADeniedAddressIsAnsweredBeforeItSendsAByte) {
    settings_.IPFENABLED = true;
    const auto acceptor = Start();
    const int fd = ConnectLoopback(port_);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ReceiveAll(fd), DenialPage());
    ::close(fd);
    const std::vector<std::string> log = host_.RequestLines();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("Access denied : User: socket [")) << log[0];
    EXPECT_TRUE(log[0].ends_with("]  IP 127.0.0.1  NAME : ")) << log[0];
}

// REQUEST_TIMEOUT = 1 applies to the request as a whole. The loop sends a byte every 50 ms for up
// to 400 rounds and stops once the socket turns readable.
TEST_F(GatewayHostileTest, ATricklingClientIsClosedAtTheWholeRequestDeadline) {
    settings_.REQUEST_TIMEOUT = 1;
    const auto acceptor = Start();
    const int fd = ConnectLoopback(port_);
    ASSERT_GE(fd, 0);
    SendAll(fd, "GET /index.html HTTP/1.1\r\n");
    // A byte every 50 ms: no receive waits long, the request never ends.
    std::string answer;
    for (int i = 0; i < 400; ++i) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 50) == 1) {
            answer = ReceiveAll(fd);
            break;
        }
        SendAll(fd, "X");
    }
    ::close(fd);
    // No answer: the connection is closed, and the log line ends with the EAGAIN number.
    EXPECT_EQ(answer, "");
    const std::vector<std::string> log = host_.RequestLines();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("Request: Can't receive header: ")) << log[0];
    EXPECT_TRUE(log[0].ends_with(" " + std::to_string(EAGAIN))) << log[0];
}

TEST_F(GatewayHostileTest, TheCapCountsTheConnectionsOfAStoppedAcceptor) {
    // Both acceptors share this count, so connections still held by the stopped first acceptor
    // count toward the second acceptor's cap of 2.
    TAcceptorShared shared{std::make_shared<TConnectionCount>(), nullptr};
    auto first = Start({}, 2, shared);
    const int held[] = {ConnectLoopback(port_), ConnectLoopback(port_)};
    // Waits up to 2 s until both held connections are counted as running.
    for (int i = 0; i < 200 && shared.connections->Running() < 2; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(shared.connections->Running(), 2u);
    first->Stop();

    // The second acceptor listens on a fresh port while the first still holds its two connections.
    port_ = FreeLoopbackPort();
    settings_.HTTP_PORT = port_;
    const auto second = Start({}, 2, shared);
    const int waiting = ConnectLoopback(port_);
    ASSERT_GE(waiting, 0);
    SendAll(waiting, "GET /index.html HTTP/1.1\r\n\r\n");
    pollfd ready{waiting, POLLIN, 0};
    // If nothing is readable within 300 ms, the waiting request was not served while the cap was
    // full.
    EXPECT_EQ(::poll(&ready, 1, 300), 0) << "served beyond the cap";

    // The first acceptor serves what it still holds; the slot goes to the second.
    ::shutdown(held[0], SHUT_WR);
    // The half-closed connection sent nothing, and the first acceptor answers it with the
    // not-found page. That frees a slot, so the waiting request is then served.
    EXPECT_EQ(ReceiveAll(held[0]), NotFoundAnswer(kContactAdministrator));
    EXPECT_EQ(ReceiveAll(waiting), PageHeader() + kStartPage);
    for (const int fd : held) ::close(fd);
    ::close(waiting);
    // The first acceptor is destroyed only after its held connections are closed.
    first.reset();
}

TEST_F(GatewayHostileTest, RequestsThatCanNeverCompleteAreAnsweredAtOnce) {
    TRequestOptions options;
    // A request that waited for more would get no answer before the client gives up.
    options.requestTimeout = 60s;
    const auto acceptor = Start(options);
    const std::string startPage = PageHeader() + kStartPage;
    const struct {
        std::string request;
        std::string answer;
    } cases[] = {
        {"GET /index.html HTTP/1.0\n\n", startPage},
        {"GET /index.html HTTP/1.1\nHost: x\n\n", startPage},
        {"GET /index.html\r\n", startPage},
        {"GET /\n", RedirectHeader("index.html") + kStartPage},
        {"NOPE / HTTP/1.1\r\n", NotFoundAnswer(kContactAdministrator)},
        {"\x16\x03\x01\x02", NotFoundAnswer(kContactAdministrator)},
    };
    for (const auto& c : cases) EXPECT_EQ(Exchange(port_, c.request), c.answer) << c.request;

    // A POST cut short by a client that ends its side is served with what came.
    const int fd = ConnectLoopback(port_);
    // Content-Length promises 500 bytes, but only "querytext=" arrives before the write side is
    // shut. The empty query text then gives the start page.
    SendAll(fd, "POST / HTTP/1.1\r\nContent-Length: 500\r\n\r\nquerytext=");
    ::shutdown(fd, SHUT_WR);
    EXPECT_EQ(ReceiveAll(fd), startPage);
    ::close(fd);
}

TEST_F(GatewayHostileTest, ASearchWhoseClientLeavesIsCancelled) {
    const auto acceptor = Start();
    const int fd = ConnectLoopback(port_);
    SendAll(fd, "GET /?querytext=a HTTP/1.1\r\n\r\n");
    // Waits up to 20 s for the search to begin, so the close below happens while it runs.
    for (int i = 0; i < 2000; ++i) {
        {
            const std::lock_guard lock(mutex_);
            if (searches_ == 1) break;
        }
        std::this_thread::sleep_for(10ms);
    }
    ::close(fd);
    // The counters are read only after no request thread is left running.
    for (int i = 0; i < 2000 && acceptor->RunningRequestThreads() > 0; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    const std::lock_guard lock(mutex_);
    EXPECT_EQ(searches_, 1);
    EXPECT_EQ(cancelled_, 1);
}

// Four client threads load the acceptor for 500 ms, then Stop is called. The load is unfinished
// requests every fifth round, short-lived searches from thread 0 that are closed after 20 ms, and
// normal GETs. Once the acceptor reports Finished and is destroyed, the thread and descriptor
// counts must fall back to their starting values within about 5 s.
TEST_F(GatewayHostileTest, StopUnderLoadLeavesNoThreadOrDescriptor) {
    const std::size_t threads = entries("/proc/self/task");
    const std::size_t descriptors = entries("/proc/self/fd");
    settings_.REQUEST_TIMEOUT = 1;
    auto acceptor = Start();
    std::atomic<bool> loading{true};
    std::vector<std::thread> clients;
    for (int t = 0; t < 4; ++t) {
        clients.emplace_back([&, t] {
            std::vector<int> slow;
            for (int i = 0; loading; ++i) {
                if (i % 5 == 0) {
                    const int fd = ConnectLoopback(port_, 2s);
                    // A failed connect gives a negative descriptor. It is still stored and is
                    // skipped at close.
                    if (fd >= 0) SendAll(fd, "GET /index");
                    slow.push_back(fd);
                } else if (t == 0 && i % 7 == 0) {
                    // A search: runs until its client has gone.
                    const int fd = ConnectLoopback(port_, 2s);
                    SendAll(fd, "GET /?querytext=x HTTP/1.1\r\n\r\n");
                    std::this_thread::sleep_for(20ms);
                    ::close(fd);
                } else {
                    Get("/index.html");
                }
            }
            for (const int fd : slow) {
                if (fd >= 0) ::close(fd);
            }
        });
    }
    std::this_thread::sleep_for(500ms);
    acceptor->Stop();
    // Clients stop only after Stop, so connections keep arriving while the acceptor shuts down.
    loading = false;
    for (std::thread& client : clients) client.join();
    for (int i = 0; i < 2000 && !acceptor->Finished(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(acceptor->Finished());
    acceptor.reset();
    for (int i = 0; i < 500 && (entries("/proc/self/task") > threads ||
                                entries("/proc/self/fd") > descriptors);
         ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(entries("/proc/self/task"), threads);
    EXPECT_EQ(entries("/proc/self/fd"), descriptors);
}

TEST_F(GatewayHostileTest, ClientsThatDoNotReadTheirAnswerHoldNoRequestThread) {
    // 8 << 20 bytes is 8 MiB. Twice MaxOtherRequestThreads clients ask for it and read nothing.
    const std::string image(8 << 20, 'i');
    WriteFile(dir_.Path() / "big.png", image);
    const auto acceptor = Start();
    // More of them than there are request threads for such requests.
    std::vector<int> stalled;
    for (std::size_t i = 0; i < 2 * TAcceptor::MaxOtherRequestThreads(); ++i) {
        const int fd = ConnectLoopback(port_);
        ASSERT_GE(fd, 0);
        SendAll(fd, "GET /big.png HTTP/1.1\r\n\r\n");
        stalled.push_back(fd);
    }
    // The start page must still be served while every stalled client waits on its answer.
    EXPECT_EQ(Get("/index.html"), PageHeader() + kStartPage);
    // The answers were kept, not dropped.
    EXPECT_EQ(ReceiveAll(stalled[0]), ImageHeader("Content-type: image/png") + image);
    for (const int fd : stalled) ::close(fd);
}

TEST_F(GatewayHostileTest, AnUnreadableStartPageIsReported) {
    const fs::path html = dir_.Path() / "html";
    // A directory named index.html makes the start page unreadable.
    fs::create_directories(html / "index.html");  // a directory cannot be read as a file
    settings_.HTML_DIR = html.string();
    const auto acceptor = Start();
    // Each request gets only the page header, and the problem is reported once across both
    // requests, with the path and the system's error text.
    EXPECT_EQ(Get("/index.html"), PageHeader());
    EXPECT_EQ(Get("/index.html"), PageHeader());
    EXPECT_EQ(Problems(),
              std::vector<std::string>{"Can't read the start page \"" +
                                       (html / "index.html").string() + "\": Is a directory"});
}

// More costly searches at once than there are search threads in all: they fill
// the threads of their own lane, and an ordinary search is still answered.
TEST_F(GatewayHostileTest, ABurstOfCostlySearchesLeavesThreadsForOrdinaryOnes) {
    // Raised so that every loopback connection below, all from one address, is accepted.
    settings_.MAX_CONNECTIONS_PER_ADDRESS = 1000;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t costlyRunning = 0;
    bool release = false;
    // Searches judged costly by IsCostlySearch count themselves and block until release is set,
    // for at most 30 s. Others answer at once with "page " and the query text.
    TAcceptor acceptor(
        settings_, host_,
        [&](const TSearchForm& form, const TGatewaySettings& settings, const TSearchControl&) {
            if (IsCostlySearch(form, settings)) {
                std::unique_lock lock(mutex);
                ++costlyRunning;
                changed.notify_all();
                changed.wait_for(lock, 30s, [&] { return release; });
            }
            return TFillText("page " + form.querytext);
        });
    acceptor.Start();
    ASSERT_TRUE(host_.WaitForConsoleLine("Acceptor: Waiting for connections...", ++starts_));

    const TSearchLaneSizes lanes = DefaultSearchLaneSizes();
    std::vector<int> costly;
    // Twice the total lane size plus two, more than all search threads together.
    for (std::size_t i = 0; i < 2 * (lanes.ordinary + lanes.costly) + 2; ++i) {
        costly.push_back(ConnectLoopback(port_));
        // The wait below expects costlyRunning to reach lanes.costly, so this ten-word query has
        // to count as costly.
        SendAll(costly.back(), "GET /?querytext=a+b+c+d+e+f+g+h+i+j HTTP/1.1\r\n\r\n");
    }
    {
        std::unique_lock lock(mutex);
        // Waits up to 20 s until exactly the costly lane's threads are all busy.
        ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return costlyRunning == lanes.costly; }));
    }
    std::this_thread::sleep_for(200ms);  // the rest reach their threads or queue

    // An ordinary search is answered while the costly lane is full.
    const std::string answer = Get("/?querytext=report");
    EXPECT_NE(answer.find("page report"), std::string::npos) << answer;
    {
        const std::lock_guard lock(mutex);
        // Still exactly lanes.costly: the costly searches left over waited and did not take
        // ordinary threads.
        EXPECT_EQ(costlyRunning, lanes.costly);
        release = true;
    }
    changed.notify_all();
    // After release, every costly client receives its page.
    for (const int fd : costly) {
        EXPECT_NE(ReceiveAll(fd).find("page a b c"), std::string::npos);
        ::close(fd);
    }
}

}  // namespace
