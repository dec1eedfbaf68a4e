// The gateway's own output under stress: a headless stdout that nobody reads must
// not stop the service, and the log file still gets every line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "../http/GatewayTestSupport.h"
#include "../support/TempDir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kGateway = std::string(GATE_BINARY_DIR) + "/httpgate";

// Counts matches, including overlapping ones, because each new search restarts one character after
// the last match.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(HttpGateOutput, AStdoutNobodyReadsNeitherStopsRequestsNorLosesLogFileLines) {
    if (!fs::exists(kGateway)) GTEST_SKIP() << kGateway << " is not built";
    TTempDir dir("gate-output");
    fs::copy_file(kGateway, dir.Path() / "httpgate");
    fs::create_directories(dir.Path() / "html");
    WriteFile(dir.File("html/index.html"), "<html>start</html>");
    const int port = FreeLoopbackPort();
    WriteFile(dir.File("HTTPGATE.INI"),
              "[CONFIG]\nHTTP_PORT=" + std::to_string(port) + "\nLOGENABLED=1\nHTML_DIR=./html/\n");

    int out[2];
    // O_CLOEXEC keeps the pipe ends out of the exec'd program, except for the copy that dup2 puts
    // on descriptor 1.
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ::fcntl(out[1], F_SETPIPE_SZ, 4096);  // full after a few dozen lines
    const std::string program = dir.File("httpgate");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out[1], 1);
        ::execl(program.c_str(), program.c_str(), "MIN", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    ::close(out[1]);  // out[0] stays open and unread

    const auto logFile = [&] { return ReadFile(dir.Path() / "HTTPGATE.LOG"); };
    // Waits up to 200 × 50 ms = 10 s for the log to show the gateway is ready.
    for (int i = 0; i < 200 && count(logFile(), "Waiting for connections") == 0; ++i) {
        std::this_thread::sleep_for(50ms);
    }
    constexpr int kRequests = 300;
    int answered = 0;
    for (int i = 0; i < kRequests; ++i) {
        const std::string answer = Exchange(port, "GET /index.html HTTP/1.0\r\n\r\n");
        // The loop stops at the first answer without the page, so a stalled gateway costs one
        // timeout, not 300.
        if (answer.find("<html>start</html>") == std::string::npos) break;  // stalled
        ++answered;
    }
    EXPECT_EQ(answered, kRequests);

    ::kill(pid, SIGTERM);
    int status = 0;
    bool ended = false;
    // Polls up to 1000 × 20 ms = 20 s for the process to end.
    for (int i = 0; i < 1000 && !ended; ++i) {
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(20ms);
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(out[0]);
    EXPECT_TRUE(ended) << "httpgate did not end on SIGTERM with its stdout blocked";
    // The gateway must exit normally with status 0, not die by a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::string log = logFile();
    // Each request logs exactly one Query line and one Connect line.
    EXPECT_EQ(count(log, "Query (GET): "), static_cast<std::size_t>(kRequests));
    EXPECT_EQ(count(log, "Connect: "), static_cast<std::size_t>(kRequests));
    EXPECT_EQ(count(log, "    Stop.\r\n"), 2u) << "Exit and the closing console each stop";
}

}  // namespace
