// The gateway as a process: headless start lines, the log file, a failed start,
// SIGHUP with a changed port, SIGTERM and SIGINT, and the terminal console in tmux.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "../support/Subprocess.h"
#include "../support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const std::string kGateway = std::string(GATE_BINARY_DIR) + "/httpgate";

// A port nothing listens on right now.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// True when a socket listens on `port` (IPv4, or IPv6 taking IPv4 too), found
// without connecting to it, so the gateway logs nothing for the look.
bool listening(int port) {
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    for (const char* file : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::istringstream table(ReadFile(file));
        std::string line;
        std::getline(table, line);  // the heading
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (state == "0A" && local.size() > 5 && local.substr(local.size() - 5) == wanted) {
                return true;
            }
        }
    }
    return false;
}

// Polls `condition` every 20 ms for up to 20 s: a bound against hangs, not a timing.
bool eventually(const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

std::string startLines(int port, int logging) {
    return "Start\nVersion: 0.81\nSocket  Version : 2.2\nDescription     : POSIX sockets\n"
           "SystemStatus    : Running\nport    : " +
           std::to_string(port) + "\nInBuff      : 6000\nLoging      : " + std::to_string(logging) +
           "\nIpFiltering : 0\nCaching     : 0\n";
}

const std::string kWaiting = "Acceptor: Waiting for connections...\n";
const std::string kStop = "Closing all connection ...\nStop.\n";

// httpgate copied into a fresh program directory and run there headless, its
// stdout going to a file. The directory holds what the gateway serves from (the
// two templates and an index directory), so a start writes no warning.
class HttpGateProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP inside SetUp only returns from SetUp: the test body is not run, and TearDown
        // still runs with pid_ at -1, so it does nothing.
        if (!fs::exists(kGateway)) GTEST_SKIP() << kGateway << " is not built";
        fs::copy_file(kGateway, dir_.Path() / "httpgate");
        WriteFile(dir_.File("index.html"), "<form>");
        WriteFile(dir_.File("Result.html"), "<p>");
        fs::create_directories(dir_.Path() / "INDEX" / "disk1");
        WriteFile(dir_.Path() / "INDEX" / "disk1" / "KW_FAN.IDX", "");
    }
    // Kills and reaps any gateway still running, so none outlives the test. Tests that end the
    // process through endWith have already set pid_ back to -1.
    void TearDown() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // The gateway reads this file on each start. The hang-up test rewrites it before SIGHUP so
    // that the restart picks up the new port.
    void writeIni(const std::string& body) {
        WriteFile(dir_.File("HTTPGATE.INI"), "[CONFIG]\n" + body);
    }

    // The child sends stdin to /dev/null and stdout to stdout.txt before exec. The file is
    // truncated on each start, so earlier output is gone. The child runs from "/", yet the
    // log-directory error below names dir_.File("logs") for ./logs. So relative settings resolve
    // against the program's directory, not the working directory.
    void start(const std::vector<std::string>& arguments = {}) {
        const std::string program = dir_.File("httpgate");
        const std::string out = dir_.File("stdout.txt");
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fdOut = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int fdIn = ::open("/dev/null", O_RDONLY);
            ::dup2(fdIn, 0);
            ::dup2(fdOut, 1);
            // argv[0] is the full program path, and extra words such as "MIN" follow it. The final
            // nullptr is the terminator that execv needs.
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::chdir("/");
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        // Checked in the parent only. A failed fork leaves pid_ at -1, so TearDown has nothing to
        // kill.
        ASSERT_GT(pid_, 0);
    }
    // Reads the file again on every call, so it shows whatever the gateway has written so far.
    std::string output() const { return ReadFile(dir_.File("stdout.txt")); }
    // Counting occurrences, rather than just finding one, lets a test wait for a second "Waiting"
    // line after a restart.
    bool outputHas(const std::string& text, std::size_t times = 1) const {
        return eventually([&] { return count(output(), text) >= times; });
    }
    // Sends `signal` and returns the exit status, or -1 when it does not end.
    int endWith(int signal) {
        ::kill(pid_, signal);
        // Signal 0 delivers nothing, so endWith(0) only waits for a process that ends by itself,
        // as a failed headless start does.
        int status = 0;
        // waitpid with WNOHANG returns 0 while the child runs. Only a return equal to pid_ means
        // it has ended and been reaped.
        const bool ended = eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; });
        if (!ended) return -1;
        // Cleared so that TearDown does not signal a pid that was already reaped and may be
        // reused.
        pid_ = -1;
        // Mirrors the shell convention. exit(1) gives 1, and death by SIGKILL (9) gives 128 + 9 =
        // 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // The program directory. The INI, the log, CACHE and stdout.txt all land here.
    TTempDir dir_{"gate-process"};
    pid_t pid_ = -1;
};

TEST_F(HttpGateProcess, HeadlessStartLinesLogFileAndTermination) {
    // The port is only known to be free at this moment. The gateway binds it a little later.
    const int port = freePort();
    // LOGENABLED=1 shows up as "Loging : 1" in the start lines and makes the gateway write
    // HTTPGATE.LOG.
    writeIni("HTTP_PORT=" + std::to_string(port) + "\nLOGENABLED=1\n");
    start();
    // Waits for the ready line first. Then the exact comparison below requires that nothing else,
    // such as a warning, was printed.
    ASSERT_TRUE(outputHas(kWaiting)) << output();
    EXPECT_EQ(output(), startLines(port, 1) + kWaiting);
    EXPECT_TRUE(listening(port));
    // The gateway creates CACHE in its program directory on start.
    EXPECT_TRUE(fs::is_directory(dir_.Path() / "CACHE"));

    // Exit stops, then the closing console stops the same acceptor again.
    EXPECT_EQ(endWith(SIGTERM), 0);
    const std::string out = output();
    // The last two kStop blocks must be the tail of the output, back to back.
    EXPECT_EQ(out.substr(out.size() - 2 * kStop.size()), kStop + kStop) << out;
    EXPECT_FALSE(listening(port));

    // Every digit becomes 9, so the date and time stamps compare as a fixed pattern. For example,
    // a version of 0.81 becomes 9.99.
    std::string log = ReadFile(dir_.File("HTTPGATE.LOG"));
    for (char& c : log) {
        if (c >= '0' && c <= '9') c = '9';
    }
    const std::string stamp = "99.99.9999 99:99:99    ";
    // rfind with position 0 is a starts-with test. Each log line is the stamp, four spaces and the
    // console line, ended by CRLF.
    EXPECT_EQ(log.rfind(stamp + "Start\r\n" + stamp + "Version: 9.99\r\n", 0), 0u) << log;
    // One log line for every stdout line: the CRLF count in the log equals the LF count in stdout.
    EXPECT_EQ(count(log, "\r\n"), count(out, "\n"));
}

// Headless, a start that fails ends the program with status 1 once it has said
// why, so a service manager sees the failure.
TEST_F(HttpGateProcess, MissingLogDirectoryFailsTheStartAndEndsHeadless) {
    // A relative LOGFILE that points into a directory that does not exist.
    const int port = freePort();
    writeIni("HTTP_PORT=" + std::to_string(port) + "\nLOGENABLED=1\nLOGFILE=./logs/gate.log\n");
    start({"MIN"});
    EXPECT_EQ(endWith(0), 1);  // signal 0: only waits
    // The whole output is this one error line: no start lines, no stop lines.
    EXPECT_EQ(output(),
              "Error - Start : Directory : \"" + dir_.File("logs") + "\" for log not exist.\n");
    EXPECT_FALSE(listening(port));
}

TEST_F(HttpGateProcess, APortInUseEndsAHeadlessStartWithTheSystemsReason) {
    // Binding to port 0 on all addresses and listening makes the kernel pick a port that stays
    // taken. The gateway's bind on it must then fail with EADDRINUSE.
    const int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(blocker, 1), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(blocker, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    writeIni("HTTP_PORT=" + std::to_string(port) + "\n");
    start({"MIN"});
    // The blocker is closed only after the gateway has ended, so the port stays taken for the
    // whole start.
    EXPECT_EQ(endWith(0), 1);
    ::close(blocker);
    const std::string out = output();
    // The error line carries both the errno number and the system's text for it.
    EXPECT_NE(out.find("Acceptor: Can't bind: " + std::to_string(EADDRINUSE) + " (" +
                       std::strerror(EADDRINUSE) + ")\n"),
              std::string::npos)
        << out;
    // Even a start whose bind failed ends with the stop lines.
    EXPECT_EQ(out.substr(out.size() - kStop.size()), kStop) << out;
}

TEST_F(HttpGateProcess, HangUpRestartsOnTheChangedPort) {
    const int first = freePort();
    writeIni("HTTP_PORT=" + std::to_string(first) + "\n");
    start();
    ASSERT_TRUE(outputHas(kWaiting)) << output();
    ASSERT_TRUE(listening(first));

    int second = freePort();
    while (second == first) second = freePort();
    writeIni("HTTP_PORT=" + std::to_string(second) + "\n");
    ::kill(pid_, SIGHUP);
    ASSERT_TRUE(outputHas(kWaiting, 2)) << output();
    // A hang-up prints one kStop between the two starts. Termination prints two.
    EXPECT_EQ(output(), startLines(first, 0) + kWaiting + kStop + startLines(second, 0) + kWaiting);
    EXPECT_TRUE(listening(second));
    // The old port is released once the acceptor restarts on the new one.
    EXPECT_FALSE(listening(first));
    EXPECT_EQ(endWith(SIGTERM), 0);
}

// Warnings follow the start lines: a port beyond 65535 (its low 16 bits count), no
// index directory, a missing template.
TEST_F(HttpGateProcess, StartWarningsFollowTheStartLines) {
    const int port = freePort();
    fs::remove_all(dir_.Path() / "INDEX");
    fs::remove(dir_.Path() / "Result.html");
    // Only the low 16 bits count. With a port of 40000, for example, 65536 + 40000 = 105536 is
    // configured and the gateway listens on 40000. The start lines still print 105536 as written.
    writeIni("HTTP_PORT=" + std::to_string(65536 + port) + "\n");
    start();
    ASSERT_TRUE(outputHas(kWaiting)) << output();
    // The warnings come in this order: port, then INDEX_DIR, then HTML_DIR. HTML_DIR defaults to
    // the program directory itself, so it shows as dir_.File("").
    EXPECT_EQ(output(),
              startLines(65536 + port, 0) + "Warning: HTTP_PORT " + std::to_string(65536 + port) +
                  " is outside 1-65535; listening on port " + std::to_string(port) +
                  "\nWarning: INDEX_DIR \"" + dir_.File("INDEX") +
                  "\" does not exist; searches find nothing\nWarning: HTML_DIR \"" + dir_.File("") +
                  "\" has no Result.html (the result template)\n" + kWaiting);
    EXPECT_TRUE(listening(port));
    EXPECT_EQ(endWith(SIGTERM), 0);
}

// The terminal console, driven through tmux on a private server.
class HttpGateConsole : public HttpGateProcess {
  protected:
    void SetUp() override {
        HttpGateProcess::SetUp();
        // A skip in the base SetUp only returns from that function, so the skip has to be checked
        // again here.
        if (IsSkipped()) return;
        if (!FindInPath("tmux")) GTEST_SKIP() << "tmux is not installed";
    }
    // Killing the private tmux server ends the shell and the gateway in it. This fixture never
    // calls start(), so the base TearDown finds pid_ at -1.
    void TearDown() override {
        RunProcess({"tmux", "-L", socket_, "kill-server"});
        HttpGateProcess::TearDown();
    }
    std::string screen() {
        return RunProcess({"tmux", "-L", socket_, "capture-pane", "-p", "-t", "gate"}).out;
    }
    bool screenHas(const std::string& text, std::size_t times = 1) {
        return eventually([&] { return count(screen(), text) >= times; });
    }
    // Each name goes to tmux send-keys, either as a key name such as "Up" or "Enter" or as literal
    // text such as "t".
    void keys(const std::vector<std::string>& names) {
        std::vector<std::string> argv = {"tmux", "-L", socket_, "send-keys", "-t", "gate"};
        argv.insert(argv.end(), names.begin(), names.end());
        RunProcess(argv);
    }

    // Named after this test process's pid, so parallel test runs do not share one tmux server.
    std::string socket_ = "gate-test-" + std::to_string(::getpid());
};

TEST_F(HttpGateConsole, ButtonsFollowStopAndStartAndExitEndsTheProgram) {
    const int port = freePort();
    writeIni("HTTP_PORT=" + std::to_string(port) + "\n");
    const std::string status = dir_.File("status.txt");
    // The shell writes the program's exit status to status.txt once it ends. Until then the file
    // is absent, which is what the test waits on.
    const std::string command = "cd / && " + dir_.File("httpgate") + "; echo $? > " + status;
    // A detached session, 120 by 40, so the whole console layout fits the captured pane.
    ASSERT_EQ(RunProcess({"tmux", "-L", socket_, "new-session", "-d", "-s", "gate", "-x", "120",
                          "-y", "40", command})
                  .exitCode,
              0);

    ASSERT_TRUE(screenHas("Acceptor: Waiting for connections...")) << screen();
    std::string shown = screen();
    EXPECT_NE(shown.find("HTTP Mirelund server"), std::string::npos);
    EXPECT_NE(shown.find("port    : " + std::to_string(port)), std::string::npos);
    EXPECT_NE(shown.find("[ STOP ]"), std::string::npos);
    EXPECT_EQ(shown.find("[ START ]"), std::string::npos);
    EXPECT_NE(shown.find("F10/X Exit"), std::string::npos);
    // The status line shows the port, the state and an uptime that begins at 00: right after the
    // start.
    EXPECT_TRUE(screenHas("*:" + std::to_string(port) + "  running  up 00:")) << screen();
    EXPECT_TRUE(screenHas("  requests 0  connections 0")) << screen();
    EXPECT_TRUE(listening(port));

    // "t" stops the acceptor. The button switches to START, and the status line changes to
    // stopped.
    keys({"t"});
    ASSERT_TRUE(screenHas("Stop.")) << screen();
    ASSERT_TRUE(screenHas("[ START ]")) << screen();
    EXPECT_EQ(screen().find("[ STOP ]"), std::string::npos);
    EXPECT_TRUE(screenHas("*:" + std::to_string(port) + "  stopped  requests 0")) << screen();
    // Waited for, rather than checked once, because the listening socket may disappear a moment
    // after the screen updates.
    EXPECT_TRUE(eventually([&] { return !listening(port); }));

    // "s" starts the acceptor again, which brings a second ready line and the STOP button back.
    keys({"s"});
    ASSERT_TRUE(screenHas("Acceptor: Waiting for connections...", 2)) << screen();
    EXPECT_TRUE(screenHas("[ STOP ]"));
    EXPECT_TRUE(listening(port));

    // The menu: opened on Show; up from there wraps to Exit.
    // The menu is drawn with line-drawing characters, which tmux captures as their
    // VT100 letters (l k corners, q horizontal, x vertical).
    keys({"m"});
    ASSERT_TRUE(screenHas("x Exit     x")) << screen();
    EXPECT_TRUE(screenHas("lqqqqqqqqqqk")) << screen();
    // Selecting Exit ends the program with status 0, and the shell then records that status.
    keys({"Up", "Enter"});
    ASSERT_TRUE(eventually([&] { return fs::exists(status) && !ReadFile(status).empty(); }));
    EXPECT_EQ(ReadFile(status), "0\n");
    EXPECT_FALSE(listening(port));
}

}  // namespace
