// The gateway process under load, reloaded twice with SIGHUP meanwhile: every
// answered request is in the log, and once the load is over the process is back
// to the threads and descriptors it had when idle.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../http/GatewayTestSupport.h"
#include "../support/TempDir.h"
#include "http/Responses.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path kGateway = fs::path(GATE_BINARY_DIR) / "httpgate";

// Counts matches, including overlapping ones, because each new search starts one character after
// the last match: "aaa" holds "aa" twice.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// Counts the entries of a directory. An error while opening or advancing stops the count, so an
// unreadable directory gives 0.
std::size_t entries(const fs::path& directory) {
    std::size_t n = 0;
    std::error_code error;
    for (fs::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        ++n;
    }
    return n;
}

TEST(HttpGateLoad, ReloadsUnderLoadLoseNoLineAndLeaveNothingBehind) {
    if (!fs::exists(kGateway)) GTEST_SKIP() << kGateway << " is not built";
    TTempDir dir("gate-load");
    fs::copy_file(kGateway, dir.Path() / "httpgate");
    fs::create_directories(dir.Path() / "html");
    WriteFile(dir.Path() / "html" / "index.html", "<html>start</html>");
    const int port = FreeLoopbackPort();
    // REQUEST_TIMEOUT is the deadline that closes the unfinished connections opened below.
    WriteFile(dir.Path() / "HTTPGATE.INI", "[CONFIG]\nHTTP_PORT=" + std::to_string(port) +
                                               "\nHTML_DIR=./html\nNAME_LOOKUPS=0\n"
                                               "REQUEST_TIMEOUT=2\n");
    const std::string program = (dir.Path() / "httpgate").string();
    const std::string outPath = (dir.Path() / "stdout.txt").string();
    // The child reads stdin from /dev/null and writes stdout to the file, then execs the gateway.
    // If exec fails, it exits with 127.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    const auto output = [&] { return ReadFile(outPath); };
    // Polls up to 1000 × 20 ms = 20 s until `text` has appeared at least `times` times.
    const auto waitFor = [&](const std::string& text, std::size_t times) {
        for (int i = 0; i < 1000 && count(output(), text) < times; ++i) {
            std::this_thread::sleep_for(20ms);
        }
        return count(output(), text) >= times;
    };
    // The start and each reload print this line once more, so after n reloads it appears n + 1
    // times.
    const std::string waiting = "Acceptor: Waiting for connections...";
    ASSERT_TRUE(waitFor(waiting, 1)) << output();
    const fs::path proc = "/proc/" + std::to_string(pid);
    // Baseline thread and descriptor counts, read from /proc once the gateway is idle.
    const std::size_t idleThreads = entries(proc / "task");
    const std::size_t idleDescriptors = entries(proc / "fd");

    std::atomic<bool> loading{true};
    std::atomic<std::size_t> answered{0};
    std::vector<std::thread> clients;
    // Only answers that equal the response header plus the page exactly count as answered.
    const std::string startPage = PageHeader() + "<html>start</html>";
    for (int t = 0; t < 4; ++t) {
        clients.emplace_back([&, t] {
            std::vector<int> slow;
            for (int i = 0; loading; ++i) {
                // On every tenth round, thread 0 sends only part of a request line and keeps the
                // socket open until the load ends. A failed connect stores -1, which is skipped
                // when closing.
                if (t == 0 && i % 10 == 0) {
                    // Held unfinished until the end: the deadline closes them.
                    const int fd = ConnectLoopback(port, 5s);
                    if (fd >= 0) SendAll(fd, "GET /index.html HT");
                    slow.push_back(fd);
                } else if (Exchange(port, "GET /index.html HTTP/1.0\r\n\r\n") == startPage) {
                    ++answered;
                }
            }
            for (const int fd : slow) {
                if (fd >= 0) ::close(fd);
            }
        });
    }
    // Two SIGHUPs 300 ms apart. Each must bring the waiting line to its next count, 2 and then 3.
    for (std::size_t reload = 2; reload <= 3; ++reload) {
        std::this_thread::sleep_for(300ms);
        ::kill(pid, SIGHUP);
        EXPECT_TRUE(waitFor(waiting, reload)) << output();
    }
    std::this_thread::sleep_for(300ms);
    loading = false;
    for (std::thread& client : clients) client.join();
    EXPECT_GT(answered, 0u);

    // Idle threads end 2 s after their last request; parked clients within the deadline.
    for (int i = 0; i < 1000 && (entries(proc / "task") != idleThreads ||
                                 entries(proc / "fd") != idleDescriptors);
         ++i) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(entries(proc / "task"), idleThreads);
    EXPECT_EQ(entries(proc / "fd"), idleDescriptors);
    // At least as many logged requests as exact answers, since requests whose answer did not match
    // are logged too.
    EXPECT_GE(count(output(), " Request: /index.html\n"), answered.load());

    ::kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 1000 && ::waitpid(pid, &status, WNOHANG) != pid; ++i) {
        std::this_thread::sleep_for(20ms);
    }
    // kill(pid, 0) fails once the process has been reaped, so SIGKILL is sent only to a gateway
    // that is still running.
    if (::kill(pid, 0) == 0 && ::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "httpgate did not end on SIGTERM";
    }
}

}  // namespace
