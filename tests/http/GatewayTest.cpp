// The acceptor and its request threads on a loopback port, with a recording host
// and a stand-in for the search pages.
#include <gtest/gtest.h>

#include <poll.h>
#include <cstring>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../support/TempDir.h"
#include "GatewayTestSupport.h"
#include "http/Responses.h"
#include "http/SearchLanes.h"
#include "http/TAcceptor.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Start page holding the three inputs whose values a search answer fills in.
const std::string kStartPage =
    "<form action=\"Result.html\"><input name=\"querytext\"><input name=\"extension\">"
    "<input type=checkbox name=\"casesensitive\"></form>";
// Eleven bytes with a NUL, control bytes and CR LF. The length argument keeps the NUL, so the
// tests check that images are sent byte for byte.
const std::string kGif = std::string("GIF89a\0\1\2\r\n", 11);

// The client part of request log lines ("socket [N]  IP 127.0.0.1  NAME : host")
// as CLIENT, whatever the socket number and the loopback's host name are.
std::string normalise(std::string line) {
    const std::size_t start = line.find("socket [");
    const std::size_t address = line.find("]  IP 127.0.0.1  NAME : ", start);
    if (start == std::string::npos || address == std::string::npos) return line;
    std::size_t end = line.find(' ', address + 24);
    if (end == std::string::npos) end = line.size();
    return line.replace(start, end - start, "CLIENT");
}

class GatewayTest : public ::testing::Test {
  protected:
    // Builds the document root only; each test adjusts settings_ before StartGateway starts the
    // acceptor.
    void SetUp() override {
        html_ = dir_.Path() / "html";
        fs::create_directories(html_ / "sub");
        WriteFile(html_ / "index.html", kStartPage);
        WriteFile(html_ / "logo.gif", kGif);
        WriteFile(html_ / "pic.bmp", "BM");
        WriteFile(dir_.Path() / "outside.gif", "secret");
        // leak.gif resolves to outside.gif beside the root, while sub/alias.gif resolves back to
        // logo.gif inside it. The routes table expects the first refused and the second served.
        fs::create_symlink("../outside.gif", html_ / "leak.gif");
        fs::create_symlink("../logo.gif", html_ / "sub" / "alias.gif");
        port_ = FreeLoopbackPort();
        settings_.HTTP_PORT = port_;
        settings_.HTML_DIR = html_.string();
        // With logging on, EveryPlainRoute checks that each RequestLog call was told logging is
        // enabled.
        settings_.LOGENABLED = true;
    }

    // Request threads use the host and the page builder of this fixture.
    void TearDown() override {
        // Waits up to 30 s. acceptor_ is null in tests that build their own acceptor, such as
        // PortInUse.
        for (int i = 0; acceptor_ && acceptor_->RunningRequestThreads() > 0 && i < 3000; ++i) {
            std::this_thread::sleep_for(10ms);
        }
    }

    void SetPage(const std::string& page) {
        // Request threads read page_ in the page callback, so writes take the same mutex.
        const std::lock_guard lock(mutex_);
        page_ = page;
    }

    void StartGateway(std::size_t maxThreads = TAcceptor::kDefaultMaxConnections,
                      TRequestOptions options = {}) {
        // The callback records each form, throws when the page is "throw" and otherwise returns
        // page_, which stays empty until SetPage.
        acceptor_ = std::make_unique<TAcceptor>(
            settings_, host_,
            [this](const TSearchForm& form, const TGatewaySettings&, const TSearchControl&) {
                const std::lock_guard lock(mutex_);
                forms_.push_back(form);
                if (page_ == "throw") throw std::runtime_error("boom");
                return page_;
            },
            maxThreads, options);
        acceptor_->Start();
        // starts_ counts starts, so after a restart the wait needs a further copy of the ready
        // line, not the one the first start logged.
        ASSERT_TRUE(host_.WaitForConsoleLine("Acceptor: Waiting for connections...", ++starts_));
    }

    std::string Get(const std::string& path) {
        return Exchange(port_, "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n");
    }

    // The request log lines since the last call, client parts normalised.
    std::vector<std::string> TakeLog() {
        std::vector<std::string> lines;
        for (const std::string& line : host_.RequestLines()) lines.push_back(normalise(line));
        // Clearing makes each check see only the lines of the requests since its last call.
        host_.ClearRequestLines();
        return lines;
    }

    TSearchForm LastForm() {
        const std::lock_guard lock(mutex_);
        // An empty form when the callback never ran.
        return forms_.empty() ? TSearchForm{} : forms_.back();
    }

    TTempDir dir_{"gate-http"};
    fs::path html_;
    int port_ = 0;
    TGatewaySettings settings_;
    TRecordingHost host_;
    std::mutex mutex_;
    std::vector<TSearchForm> forms_;
    std::string page_;
    std::unique_ptr<TAcceptor> acceptor_;
    std::size_t starts_ = 0;
};

TEST_F(GatewayTest, EveryPlainRoute) {
    StartGateway();
    const std::string startPage = PageHeader() + kStartPage;
    const std::string notFound = NotFoundAnswer(kPageCannotBeDisplayed);
    // Each case gives the raw request, the exact answer and the request log lines. A root request
    // redirects to index.html, HEAD and OPTIONS get the wait page with no Query line, and an
    // unknown method or an empty request is denied.
    const struct {
        std::string request;
        std::string answer;
        std::vector<std::string> log;
    } cases[] = {
        {"GET / HTTP/1.1\r\n\r\n",
         RedirectHeader("index.html") + kStartPage,
         {"Connect: CLIENT", "Query (GET): CLIENT Request: /"}},
        {"GET /index.htm HTTP/1.0\r\n\r\n",
         startPage,
         {"Connect: CLIENT", "Query (GET): CLIENT Request: /index.htm"}},
        {"GET /Result.html HTTP/1.1\r\n\r\n",
         startPage,
         {"Connect: CLIENT", "Query (GET): CLIENT Request: /Result.html"}},
        {"GET /logo.gif HTTP/1.1\r\n\r\n",
         ImageHeader("Content-type: image/gif") + kGif,
         {"Connect: CLIENT", "Query (GET): CLIENT Request: /logo.gif"}},
        {"GET /sub/alias.gif HTTP/1.1\r\n\r\n",
         ImageHeader("Content-type: image/gif") + kGif,
         {"Connect: CLIENT", "Query (GET): CLIENT Request: /sub/alias.gif"}},
        {"GET /missing.gif HTTP/1.1\r\n\r\n",
         notFound,
         {"Connect: CLIENT", "Query (GET): CLIENT Request: /missing.gif"}},
        {"GET /pic.bmp HTTP/1.1\r\n\r\n",
         ImageHeader("Content-type: image/") + "BM",
         {"Connect: CLIENT", "Query (GET): CLIENT Request: /pic.bmp"}},
        {"GET /other.html HTTP/1.1\r\n\r\n",
         notFound,
         {"Connect: CLIENT", "Query (GET): CLIENT Request: /other.html"}},
        // Nothing outside HTML_DIR: no ".." segment, no link leading out.
        {"GET /../outside.gif HTTP/1.1\r\n\r\n",
         notFound,
         {"Connect: CLIENT", "Query (GET): CLIENT Request: /../outside.gif"}},
        {"GET /sub/../../outside.gif HTTP/1.1\r\n\r\n",
         notFound,
         {"Connect: CLIENT", "Query (GET): CLIENT Request: /sub/../../outside.gif"}},
        {"GET /leak.gif HTTP/1.1\r\n\r\n",
         notFound,
         {"Connect: CLIENT", "Query (GET): CLIENT Request: /leak.gif"}},
        {"GET //" + dir_.Path().string() + "/outside.gif HTTP/1.1\r\n\r\n",
         notFound,
         {"Connect: CLIENT",
          "Query (GET): CLIENT Request: //" + dir_.Path().string() + "/outside.gif"}},
        // A search without a query text gets the start page.
        {"GET /Result.html?querytext= HTTP/1.1\r\n\r\n", startPage, {"Connect: CLIENT"}},
        {"HEAD / HTTP/1.1\r\n\r\n", WaitPage(), {"Connect: CLIENT"}},
        {"OPTIONS * HTTP/1.1\r\n\r\n", WaitPage(), {"Connect: CLIENT"}},
        {"FOO / HTTP/1.1\r\n\r\n",
         NotFoundAnswer(kContactAdministrator),
         {"Connect: CLIENT", "Access denied : User: CLIENT"}},
        {"",
         NotFoundAnswer(kContactAdministrator),
         {"Connect: CLIENT", "Access denied : User: CLIENT"}},
    };
    for (const auto& c : cases) {
        // An empty request sends no bytes and shuts the write side at once.
        const std::string answer = c.request.empty() ? Exchange(port_, std::vector<std::string>{})
                                                     : Exchange(port_, c.request);
        EXPECT_EQ(answer, c.answer) << c.request;
        EXPECT_EQ(TakeLog(), c.log) << c.request;
    }
    for (const bool enabled : host_.RequestLogEnabled()) EXPECT_TRUE(enabled);
}

// No caching: edits in place, replacement by rename and removal each show at the next request, and
// a removed start page leaves only the header.
TEST_F(GatewayTest, TheStartPageIsSentAsItIsOnDiskAtEachRequest) {
    StartGateway();
    EXPECT_EQ(Get("/index.html"), PageHeader() + kStartPage);
    WriteFile(html_ / "index.html", "<p>edited</p>");
    EXPECT_EQ(Get("/index.html"), PageHeader() + "<p>edited</p>");
    WriteFile(html_ / "next.tmp", "<p>replaced</p>");
    fs::rename(html_ / "next.tmp", html_ / "index.html");
    EXPECT_EQ(Get("/"), RedirectHeader("index.html") + "<p>replaced</p>");
    fs::remove(html_ / "index.html");
    EXPECT_EQ(Get("/index.html"), PageHeader());
}

TEST_F(GatewayTest, EveryConnectionsLinesCompleteAndInOrderWithManyClients) {
    StartGateway();
    // 8 clients × 60 requests = 480 connections, each logging a Connect and a Query line, 960
    // lines in all.
    constexpr int kClients = 8;
    constexpr int kRequests = 60;
    std::atomic<int> wrong{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&] {
            for (int i = 0; i < kRequests; ++i) {
                if (Get("/index.html") != PageHeader() + kStartPage) ++wrong;
            }
        });
    }
    for (std::thread& client : clients) client.join();
    EXPECT_EQ(wrong, 0);
    // A socket number is given out again only after the close, which follows
    // the connection's last line: per number, its two lines alternate.
    const std::vector<std::string> lines = host_.RequestLines();
    EXPECT_EQ(lines.size(), 2u * kClients * kRequests);
    std::map<std::string, std::string> lastKind;
    for (const std::string& line : lines) {
        const std::size_t start = line.find("socket [");
        ASSERT_NE(start, std::string::npos) << line;
        // The key is the text "socket [N", which a later connection may reuse once the number is
        // free.
        const std::string socket = line.substr(start, line.find(']', start) - start);
        const std::string kind = line.substr(0, line.find(':'));
        // A socket seen for the first time maps to "", so its first line must be Connect; after
        // that the kinds must alternate.
        EXPECT_EQ(kind, lastKind[socket] == "Connect" ? "Query (GET)" : "Connect") << line;
        lastKind[socket] = kind;
    }
}

TEST_F(GatewayTest, GetAndPostSearches) {
    SetPage(
        "<input name=\"querytext\"><input name=\"extension\">"
        "<input type=checkbox name=\"casesensitive\">rows");
    StartGateway();

    // %20 decodes to a space, and startitem 40 is passed on for a GET.
    const std::string get =
        "/Result.html?querytext=a%20b&extension=doc&casesensitive=checked&startitem=40";
    // Values fill the matching inputs as value attributes and a checked box gets "checked". The
    // extension also appears in the log as " E: doc".
    EXPECT_EQ(Get(get), PageHeader() +
                            "<input name=\"querytext\" value=\"a b\" ><input name=\"extension\" "
                            "value=\"doc\" ><input type=checkbox name=\"casesensitive\" checked >"
                            "rows");
    EXPECT_EQ(TakeLog(),
              (std::vector<std::string>{"Connect: CLIENT",
                                        "Query (GET): CLIENT Request: " + get + " E: doc"}));
    TSearchForm form = LastForm();
    EXPECT_EQ(form.querytext, "a b");
    EXPECT_EQ(form.extension, "doc");
    EXPECT_TRUE(form.casesensitive);
    EXPECT_TRUE(form.searchdir);  // no "look in" field named: all three
    EXPECT_EQ(form.startitem, 40);

    // The body comes in a later packet than the header.
    const std::string body = "querytext=x+y&searchdir=checked&startitem=40";
    // The pieces are the header, the first 10 body bytes and the rest, 5 ms apart, so the server
    // must read on until Content-Length bytes have come.
    const std::string answer = Exchange(port_, {"POST /Result.html HTTP/1.1\r\nContent-Length: " +
                                                    std::to_string(body.size()) + "\r\n\r\n",
                                                body.substr(0, 10), body.substr(10)});
    // + decodes to a space. With no extension or casesensitive field in the body, those inputs
    // stay as in the template.
    EXPECT_EQ(answer, PageHeader() +
                          "<input name=\"querytext\" value=\"x y\" ><input name=\"extension\">"
                          "<input type=checkbox name=\"casesensitive\">rows");
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Connect: CLIENT",
                                                   "Query (POST): CLIENT Request: " + body}));
    form = LastForm();
    EXPECT_EQ(form.querytext, "x y");
    EXPECT_TRUE(form.searchdir);
    // A POST search begins at the first hit, whatever startitem the body gives.
    EXPECT_EQ(form.startitem, 0);
}

TEST_F(GatewayTest, SearchWithoutAPageOrWithAFailure) {
    StartGateway();
    // page_ is still empty, and an empty page makes the gateway send the wait page.
    EXPECT_EQ(Get("/Result.html?querytext=a"), WaitPage());

    SetPage("throw");
    // An exception from the page builder ends the connection with no answer and logs its message.
    EXPECT_EQ(Get("/Result.html?querytext=a"), "");
    EXPECT_EQ(TakeLog().back(), "Error HTTPRequest: boom");
}

TEST_F(GatewayTest, HostileTextsAreEscaped) {
    SetPage("<input name=\"querytext\">");
    StartGateway();
    // Quote, angle brackets and apostrophe become entities, while the decoded CR LF stays raw
    // inside the value.
    EXPECT_EQ(Get("/?querytext=%22%3E%3Cscript%3Ealert('x')%3C/script%3E%0D%0A"),
              PageHeader() +
                  "<input name=\"querytext\" value=\"&quot;&gt;&lt;script&gt;alert(&#39;x&#39;)"
                  "&lt;/script&gt;\r\n\" >");
    TakeLog();

    // Raw control bytes in the path and the body never break a log line.
    Get(std::string("/a\x01\x1b[31m.gif\x7f", 13));
    // Control bytes and DEL are logged as \x with two upper-case hex digits; printable bytes such
    // as [ stay as they are.
    EXPECT_EQ(TakeLog().back(), "Query (GET): CLIENT Request: /a\\x01\\x1B[31m.gif\\x7F");
    const std::string body = "querytext=a\r\nConnect: forged&extension=\nx";
    Exchange(port_, "POST / HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\n\r\n" + body);
    // The log escapes the body's CR LF, so no forged Connect line appears, and the extension
    // suffix is escaped too. The form itself keeps the raw bytes.
    EXPECT_EQ(TakeLog().back(),
              "Query (POST): CLIENT Request: querytext=a\\x0D\\x0AConnect: forged&extension=\\x0Ax"
              " E: \\x0Ax");
    EXPECT_EQ(LastForm().querytext, "a\r\nConnect: forged");

    // NUL bytes name no file.
    EXPECT_EQ(Get(std::string("/logo.gif\0.png", 14)), NotFoundAnswer(kPageCannotBeDisplayed));
}

TEST_F(GatewayTest, AllowList) {
    // A refused client gets the denial page, and its log holds only the Access denied line, with
    // no Connect line.
    settings_.IPFENABLED = true;
    StartGateway();
    EXPECT_EQ(Get("/index.html"), DenialPage());
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"Access denied : User: CLIENT"});
    EXPECT_EQ(host_.AskedAddresses(), std::vector<std::string>{"127.0.0.1"});

    // Once the host allows the loopback address, the same request is served.
    host_.Allow("127.0.0.1");
    EXPECT_EQ(Get("/index.html"), PageHeader() + kStartPage);
}

TEST_F(GatewayTest, RootUrl) {
    settings_.ROOT_URL = "/find";
    SetPage("found");
    StartGateway();
    // The ROOT_URL prefix matches regardless of case, the bare prefix redirects like /, and files
    // are found under it. A file path outside the prefix is not found, while a query there still
    // reaches the search.
    EXPECT_EQ(Get("/FIND/index.html"), PageHeader() + kStartPage);
    EXPECT_EQ(Get("/find"), RedirectHeader("index.html") + kStartPage);
    EXPECT_EQ(Get("/find/logo.gif"), ImageHeader("Content-type: image/gif") + kGif);
    EXPECT_EQ(Get("/other.gif"), NotFoundAnswer(kPageCannotBeDisplayed));
    EXPECT_EQ(Get("/other?querytext=a"), PageHeader() + "found");
}

TEST_F(GatewayTest, ListensOnTheLowSixteenBitsOfThePort) {
    // 65536 + port keeps the same low 16 bits, so the gateway must listen on port_ itself.
    settings_.HTTP_PORT = 65536 + port_;
    StartGateway();
    EXPECT_EQ(Get("/index.html"), PageHeader() + kStartPage);
}

TEST_F(GatewayTest, OversizedRequestsGetTheNotFoundAnswer) {
    StartGateway();
    // A 70000-byte path or body gets the not-found answer, and neither request adds a Query line
    // to the log.
    EXPECT_EQ(Get("/" + std::string(70000, 'a')), NotFoundAnswer(kPageCannotBeDisplayed));
    const std::string body(70000, 'b');
    EXPECT_EQ(Exchange(port_, "POST / HTTP/1.1\r\nContent-Length: 70000\r\n\r\n" + body),
              NotFoundAnswer(kPageCannotBeDisplayed));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Connect: CLIENT", "Connect: CLIENT"}));
}

TEST_F(GatewayTest, SilentClientsAreClosedAfterTheTimeOut) {
    TRequestOptions options;
    // 200 ms lets a client that stops mid-header time out quickly.
    options.requestTimeout = 200ms;
    StartGateway(TAcceptor::kDefaultMaxConnections, options);
    const int fd = ConnectLoopback(port_);
    SendAll(fd, "GET / HT");
    // The server closes without answering. Its single log line ends with the errno of the
    // timed-out receive, EAGAIN.
    EXPECT_EQ(ReceiveAll(fd), "");
    ::close(fd);
    const std::vector<std::string> log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("Request: Can't receive header: ")) << log[0];
    EXPECT_TRUE(log[0].ends_with(" " + std::to_string(EAGAIN))) << log[0];
}

TEST_F(GatewayTest, AnIdleConnectionDoesNotHoldUpOthers) {
    StartGateway();
    // Held open without sending while five ordinary requests must still be served.
    const int idle = ConnectLoopback(port_);
    ASSERT_GE(idle, 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Get("/index.html"), PageHeader() + kStartPage);
    ::close(idle);
}

TEST_F(GatewayTest, AtTheCapTheNextConnectionWaits) {
    // With maxThreads 1, the idle connection below takes the only request thread.
    StartGateway(1);
    const int idle = ConnectLoopback(port_);
    // The idle connection holds the only request thread before the next one comes.
    std::this_thread::sleep_for(100ms);
    const int waiting = ConnectLoopback(port_);
    SendAll(waiting, "GET /index.html HTTP/1.1\r\n\r\n");
    pollfd ready{waiting, POLLIN, 0};
    // poll returning 0 means nothing arrived within 300 ms, so the second request was not served
    // while the cap was reached.
    EXPECT_EQ(::poll(&ready, 1, 300), 0) << "served beyond the cap";
    ::close(idle);
    // Closing the idle connection frees the thread, and the waiting request is then answered in
    // full.
    EXPECT_EQ(ReceiveAll(waiting), PageHeader() + kStartPage);
    ::close(waiting);
}

// The callback blocks every search until release is set, counting how many are inside at once
// (inside) and the peak (most).
TEST(GatewaySearches, OnlyAFewRunAtOnce) {
    TTempDir dir("gate-http-searches");
    TGatewaySettings settings;
    settings.HTTP_PORT = FreeLoopbackPort();
    settings.HTML_DIR = dir.Path().string();
    TRecordingHost host;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t inside = 0, most = 0;
    bool release = false;
    TAcceptor acceptor(settings, host,
                       [&](const TSearchForm&, const TGatewaySettings&, const TSearchControl&) {
                           std::unique_lock lock(mutex);
                           most = std::max(most, ++inside);
                           changed.notify_all();
                           changed.wait(lock, [&] { return release; });
                           --inside;
                           return std::string("page");
                       });
    acceptor.Start();
    ASSERT_TRUE(host.WaitForConsoleLine("Acceptor: Waiting for connections..."));

    // An ordinary search each: as many run at once as the ordinary lane has slots.
    const std::size_t limit = DefaultSearchLaneSizes().ordinary;
    std::vector<std::thread> clients;
    std::atomic<int> answered{0};
    // limit + 3 clients, so three must wait for a free slot.
    for (std::size_t i = 0; i < limit + 3; ++i) {
        clients.emplace_back([&] {
            answered += Exchange(settings.HTTP_PORT, "GET /?querytext=a HTTP/1.1\r\n\r\n") ==
                        PageHeader() + "page";
        });
    }
    {
        std::unique_lock lock(mutex);
        // Waits up to 20 s for the lane to fill.
        EXPECT_TRUE(changed.wait_for(lock, 20s, [&] { return inside == limit; }));
        // The others are queued, not running.
        EXPECT_FALSE(changed.wait_for(lock, 300ms, [&] { return inside > limit; }));
        // Once released, the three queued searches run as slots free.
        release = true;
        changed.notify_all();
    }
    for (std::thread& client : clients) client.join();
    // The peak equals the lane size, and every client, queued or not, gets the page.
    EXPECT_EQ(most, limit);
    EXPECT_EQ(answered, static_cast<int>(limit + 3));
    // Waits for request threads before the local acceptor and host go out of scope.
    for (int i = 0; i < 3000 && acceptor.RunningRequestThreads() > 0; ++i) {
        std::this_thread::sleep_for(10ms);
    }
}

TEST_F(GatewayTest, StopWhileIdle) {
    StartGateway();
    // Stop must let the listening thread end within 20 s, and at most one failed accept may be
    // logged on the way.
    acceptor_->Stop();
    for (int i = 0; i < 2000 && !acceptor_->Finished(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(acceptor_->Finished());
    int acceptLines = 0;
    for (const std::string& line : host_.ConsoleLines()) {
        if (line.starts_with("Acceptor: Can't accept: -1 - ")) ++acceptLines;
    }
    EXPECT_LE(acceptLines, 1);
    // After the stop the port refuses connections.
    EXPECT_EQ(ConnectLoopback(port_), -1);

    // A new start on the same port right away.
    acceptor_.reset();
    StartGateway();
    EXPECT_EQ(Get("/index.html"), PageHeader() + kStartPage);
}

TEST_F(GatewayTest, PortInUse) {
    // A listening socket on every address holds port_, so the gateway's bind must fail.
    const int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(blocker, 1), 0);

    TAcceptor acceptor(settings_, host_,
                       [](const TSearchForm&, const TGatewaySettings&, const TSearchControl&) {
                           return std::string();
                       });
    acceptor.Start();
    ASSERT_TRUE(host_.WaitForConsoleLine("Acceptor: Can't bind: "));
    // The bind failure is the only console line: its errno and strerror text, with no ready line
    // after it.
    EXPECT_EQ(host_.ConsoleLines(),
              std::vector<std::string>{"Acceptor: Can't bind: " + std::to_string(EADDRINUSE) +
                                       " (" + std::strerror(EADDRINUSE) + ")"});
    for (int i = 0; i < 2000 && !acceptor.Finished(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(acceptor.Finished());
    // The acceptor finishes by itself and reports the failed setup, and Stop afterwards must still
    // be allowed.
    EXPECT_TRUE(acceptor.SetupFailed());
    acceptor.Stop();
    ::close(blocker);
}

}  // namespace
