// The gateway behind a real nginx: searches and the allow list through the proxy,
// the client taken from X-Forwarded-For because nginx is a trusted proxy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "../http/GatewayTestSupport.h"
#include "../support/Subprocess.h"
#include "../support/TempDir.h"
#include "catalogue/CatalogueWriter.h"
#include "indexfiles/DosDateTime.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The built gateway. Each test copies it into its own program directory.
const fs::path kGateway = fs::path(GATE_BINARY_DIR) / "httpgate";
// The shipped html pages, two levels up from the test data directory.
const fs::path kPages = fs::path(GATE_TEST_DATA_DIR) / ".." / ".." / "html";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Searches PATH first. /usr/sbin is tried directly because it may not be on PATH. An empty result
// makes SetUp skip.
std::string nginxBinary() {
    if (const auto found = FindInPath("nginx")) return found->string();
    return fs::exists("/usr/sbin/nginx") ? "/usr/sbin/nginx" : "";
}

// One document whose file name carries the keyword "report" at file-name rank. A search for report
// over names therefore finds it.
void writeCatalogue(const fs::path& directory) {
    TIndexInfo info;
    info.IndexName = "Disk one";
    TCatalogueWriter writer(directory, info);
    const TKeywordOccurrence name[] = {{"report", RankFileName}};
    writer.AddDocument(
        {"C:\\Docs\\report_2020.doc", PackDosDateTime(2003, 4, 5, 12, 0, 0), 100, 'F', name, ""});
    writer.Finish();
}

// Starts `argv` with stdin from /dev/null and stdout and stderr into `out`.
pid_t spawn(const std::vector<std::string>& argv, const fs::path& out) {
    // The child runs from "/" and also sends stderr to `out`, so nginx's startup errors are kept.
    // execv does not search PATH, so argv[0] must be a full path.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fdOut = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int fdIn = ::open("/dev/null", O_RDONLY);
        ::dup2(fdIn, 0);
        ::dup2(fdOut, 1);
        ::dup2(fdOut, 2);
        ::chdir("/");
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

// Sends SIGTERM, then polls for up to 500 × 20 ms = 10 s before falling back to SIGKILL. A pid of
// -1 from a skipped SetUp is ignored.
void end(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500 && ::waitpid(pid, &status, WNOHANG) != pid; ++i) {
        std::this_thread::sleep_for(20ms);
    }
    // WNOHANG returns 0 only for a child that is still running. A child already reaped in the loop
    // gives -1 here and is left alone.
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
}

// Polls every 20 ms for up to 20 s: a bound against hangs, not a timing.
template <typename Condition>
bool eventually(Condition condition) {
    // 1000 polls of 20 ms each give the 20 s bound.
    for (int i = 0; i < 1000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

class HttpGateBehindNginx : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(kGateway)) GTEST_SKIP() << kGateway << " is not built";
        nginx_ = nginxBinary();
        if (nginx_.empty()) {
            GTEST_SKIP() << "nginx is not installed (tools/install-deps.sh test installs it)";
        }
        const fs::path gate = dir_.Path() / "gate";
        fs::create_directories(gate);
        fs::copy_file(kGateway, gate / "httpgate");
        fs::copy(kPages, gate / "html", fs::copy_options::recursive);
        writeCatalogue(gate / "INDEX" / "disk1");
        WriteFile(gate / "HTTPIP.DAT", "127.0.0.2\n");
        gatePort_ = FreeLoopbackPort();
        nginxPort_ = FreeLoopbackPort();
        while (nginxPort_ == gatePort_) nginxPort_ = FreeLoopbackPort();
        // ROOT_URL matches nginx's /search/ location. TRUSTED_PROXIES names nginx's own address,
        // 127.0.0.1. So only on connections from nginx does the gateway take the client from
        // X-Forwarded-For.
        WriteFile(gate / "HTTPGATE.INI",
                  "[CONFIG]\nHTTP_PORT=" + std::to_string(gatePort_) +
                      "\nHTML_DIR=./html\nINDEX_DIR=./INDEX\nROOT_URL=/search\nIPFENABLED=1\n"
                      "IPFILTER=" +
                      (gate / "HTTPIP.DAT").string() + "\nTRUSTED_PROXIES=127.0.0.1\n");
        gatePid_ = spawn({(gate / "httpgate").string()}, gate / "stdout.txt");
        // nginx starts only once the gateway is ready, so proxied requests never meet a closed
        // port.
        ASSERT_TRUE(eventually([&] { return contains(GateOutput(), "Waiting for connections"); }))
            << GateOutput();

        // The site block of the README, without TLS, on a loopback port.
        const fs::path conf = dir_.Path() / "nginx";
        fs::create_directories(conf);
        // The pid file, the error log and every temp path point into the conf directory, so nginx
        // needs no write access to its default places. proxy_pass has no URI part, so the
        // /search/... path reaches the gateway unchanged.
        WriteFile(conf / "nginx.conf",
                  "worker_processes 1;\npid " + (conf / "nginx.pid").string() + ";\nerror_log " +
                      (conf / "error.log").string() +
                      ";\nevents { worker_connections 64; }\nhttp {\n"
                      "    access_log off;\n"
                      "    client_body_temp_path " +
                      (conf / "body").string() +
                      ";\n"
                      "    proxy_temp_path " +
                      (conf / "proxy").string() +
                      ";\n"
                      "    fastcgi_temp_path " +
                      (conf / "fastcgi").string() +
                      ";\n"
                      "    uwsgi_temp_path " +
                      (conf / "uwsgi").string() +
                      ";\n"
                      "    scgi_temp_path " +
                      (conf / "scgi").string() +
                      ";\n"
                      "    server {\n"
                      "        listen 127.0.0.1:" +
                      std::to_string(nginxPort_) +
                      ";\n"
                      "        location /search/ {\n"
                      "            proxy_pass http://127.0.0.1:" +
                      std::to_string(gatePort_) +
                      ";\n"
                      "            proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;\n"
                      "            proxy_buffering off;\n"
                      "        }\n"
                      "    }\n}\n");
        // "daemon off;" keeps nginx in the foreground, so the forked pid is the master and end()
        // can stop it.
        nginxPid_ = spawn({nginx_, "-p", conf.string(), "-c", (conf / "nginx.conf").string(), "-e",
                           (conf / "error.log").string(), "-g", "daemon off;"},
                          conf / "stdout.txt");
        // nginx counts as up once a connection to its port succeeds. On failure, both its stdout
        // and its error log are printed.
        ASSERT_TRUE(eventually([&] {
            const int fd = ConnectLoopback(nginxPort_);
            if (fd >= 0) ::close(fd);
            return fd >= 0;
        })) << ReadFile(conf / "stdout.txt")
            << ReadFile(conf / "error.log");
    }
    void TearDown() override {
        end(nginxPid_);
        end(gatePid_);
    }

    std::string GateOutput() const { return ReadFile(dir_.Path() / "gate" / "stdout.txt"); }
    // One request to nginx from the loopback address `client`, with `headers`.
    std::string Get(const std::string& client, const std::string& path,
                    const std::string& headers = "") {
        const int fd = ConnectFrom(client, nginxPort_);
        if (fd < 0) return "<no connection>";
        // An HTTP/1.0 request without keep-alive: the server closes the connection after
        // answering.
        SendAll(fd, "GET " + path + " HTTP/1.0\r\nHost: gate.test\r\n" + headers + "\r\n");
        std::string answer = ReceiveAll(fd);
        ::close(fd);
        return answer;
    }

    TTempDir dir_{"gate-nginx"};
    std::string nginx_;
    int gatePort_ = 0, nginxPort_ = 0;
    pid_t gatePid_ = -1, nginxPid_ = -1;
};

TEST_F(HttpGateBehindNginx, SearchAndAllowListGoByTheForwardedClient) {
    const std::string search =
        "/search/Result.html?querytext=report&searchfilename=checked&searchdir=checked";
    const std::string page = Get("127.0.0.2", search);
    // The status line is nginx's, HTTP/1.1, even for this 1.0 request.
    EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n")) << page;
    EXPECT_TRUE(contains(page, "report_2020.doc")) << page;
    EXPECT_TRUE(Get("127.0.0.2", "/search/index.html").starts_with("HTTP/1.1 200 OK\r\n"));

    // Not on the list, also when the client claims an address that is.
    const std::string denied = Get("127.0.0.3", search);
    EXPECT_TRUE(denied.starts_with("HTTP/1.1 403 Forbidden\r\n")) << denied;
    EXPECT_TRUE(contains(denied, "Access denied")) << denied;
    const std::string forged = Get("127.0.0.3", search, "X-Forwarded-For: 127.0.0.2\r\n");
    EXPECT_TRUE(forged.starts_with("HTTP/1.1 403 Forbidden\r\n")) << forged;

    // The gateway logs the clients, never the proxy.
    ASSERT_TRUE(eventually([&] { return contains(GateOutput(), "IP 127.0.0.3  NAME"); }));
    const std::string out = GateOutput();
    EXPECT_TRUE(contains(out, "Connect: socket [")) << out;
    EXPECT_TRUE(contains(out, "]  IP 127.0.0.2  NAME : ")) << out;
    EXPECT_TRUE(contains(out, "Access denied : User: socket [")) << out;
    // The proxy's own address must never appear as a client.
    EXPECT_FALSE(contains(out, "IP 127.0.0.1  NAME")) << out;
}

}  // namespace
