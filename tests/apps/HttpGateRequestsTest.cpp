// The routes of the gateway process: httpgate copied into a program directory
// with HTTPGATE.INI, the shipped html/ pages and a small catalogue, run headless.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../http/GatewayTestSupport.h"
#include "../support/HeadlessGateway.h"
#include "../support/TempDir.h"
#include "catalogue/CatalogueWriter.h"
#include "http/Responses.h"
#include "indexfiles/DosDateTime.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path kGateway = fs::path(GATE_BINARY_DIR) / "httpgate";
const fs::path kPages = fs::path(GATE_TEST_DATA_DIR) / ".." / ".." / "html";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// report_2020.doc and report_old.txt carry "report" in the name. annual.txt has "annual" in the
// name and "report" at rank 5 in its content. A search for report over names and content finds all
// three, and a name search for annual finds only annual.txt.
void writeCatalogue(const fs::path& directory) {
    TIndexInfo info;
    info.IndexName = "Disk one";
    TCatalogueWriter writer(directory, info);
    const TKeywordOccurrence reportName[] = {{"report", RankFileName}};
    const TKeywordOccurrence annual[] = {{"annual", RankFileName}, {"report", 5}};
    const std::uint32_t date = PackDosDateTime(2003, 4, 5, 12, 0, 0);
    writer.AddDocument({"C:\\Docs\\report_2020.doc", date, 100, 'F', reportName, ""});
    writer.AddDocument({"C:\\Docs\\report_old.txt", date, 200, 'F', reportName, ""});
    writer.AddDocument({"C:\\Docs\\annual.txt", date, 300, 'F', annual, "the annual report"});
    writer.Finish();
}

class HttpGateRequests : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(kGateway)) GTEST_SKIP() << kGateway << " is not built";
        if (!fs::exists(kPages / "index.html")) GTEST_SKIP() << kPages << " holds no pages";
        fs::copy_file(kGateway, dir_.Path() / "httpgate");
        fs::copy(kPages, dir_.Path() / "html", fs::copy_options::recursive);
        writeCatalogue(dir_.Path() / "INDEX" / "disk1");
        // Placed outside html/, so the /../ request below shows that paths cannot climb out of
        // HTML_DIR.
        WriteFile(dir_.Path() / "secret.gif", "secret");
        port_ = FreeLoopbackPort();
        // The relative HTML_DIR and INDEX_DIR resolve against the program directory.
        WriteFile(dir_.Path() / "HTTPGATE.INI", "[CONFIG]\nHTTP_PORT=" + std::to_string(port_) +
                                                    "\nHTML_DIR=./html\nINDEX_DIR=./INDEX\n");
        start();
    }
    // The gateway must end on SIGTERM within 20 s and exit with status 0. Otherwise it is killed
    // and the test fails.
    void TearDown() override {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 1000 && ::waitpid(pid_, &status, WNOHANG) != pid_; ++i) {
            std::this_thread::sleep_for(20ms);
        }
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            ADD_FAILURE() << "httpgate did not end on SIGTERM";
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }

    void start() {
        const std::string program = (dir_.Path() / "httpgate").string();
        const std::string out = (dir_.Path() / "stdout.txt").string();
        pid_ = SpawnHeadlessGateway(program, out);
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(WaitForGatewayReady(out)) << Output();
    }

    std::string Output() const { return ReadFile(dir_.Path() / "stdout.txt"); }
    std::string Page(const std::string& name) const {
        return ReadFile(dir_.Path() / "html" / name);
    }
    std::string Get(const std::string& path) {
        // Each call makes a new connection through Exchange, so requests do not share state.
        return Exchange(port_, "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n");
    }

    TTempDir dir_{"gate-requests"};
    int port_ = 0;
    pid_t pid_ = -1;
};

TEST_F(HttpGateRequests, PlainRoutes) {
    const std::string startPage = PageHeader() + Page("index.html");
    // "/" answers with a redirect header to index.html, followed by that page.
    EXPECT_EQ(Get("/"), RedirectHeader("index.html") + Page("index.html"));
    EXPECT_EQ(Get("/index.html"), startPage);
    // RESULT.HTM with no query is served as the start page.
    EXPECT_EQ(Get("/RESULT.HTM"), startPage);
    EXPECT_EQ(Get("/logo.png"), ImageHeader("Content-type: image/png") + Page("logo.png"));
    EXPECT_EQ(Get("/missing.gif"), NotFoundAnswer(kPageCannotBeDisplayed));
    EXPECT_EQ(Get("/../secret.gif"), NotFoundAnswer(kPageCannotBeDisplayed));
    // A query on Result.html that holds no search field gets the not-found answer.
    EXPECT_EQ(Get("/Result.html?x=1"), NotFoundAnswer(kPageCannotBeDisplayed));
    // HEAD gets the wait page, and an unknown method gets the contact-administrator answer.
    EXPECT_EQ(Exchange(port_, "HEAD / HTTP/1.1\r\n\r\n"), WaitPage());
    EXPECT_EQ(Exchange(port_, "FOO / HTTP/1.1\r\n\r\n"), NotFoundAnswer(kContactAdministrator));
    // A 70000-character path is turned down with the not-found answer.
    EXPECT_EQ(Get("/" + std::string(70000, 'a')), NotFoundAnswer(kPageCannotBeDisplayed));

    const std::string out = Output();
    EXPECT_TRUE(contains(out, "Connect: socket [")) << out;
    EXPECT_TRUE(contains(out, "  IP 127.0.0.1  NAME : ")) << out;
    EXPECT_TRUE(contains(out, " Request: /logo.png\n")) << out;
    // At least one of the requests above is logged as denied.
    EXPECT_TRUE(contains(out, "Access denied : User: socket [")) << out;
}

TEST_F(HttpGateRequests, Searches) {
    // All three scopes are set, so name and content matches both count.
    const std::string get =
        Get("/Result.html?querytext=report&extension=&searchfilename=checked"
            "&searchfilecontent=checked&searchdir=checked");
    ASSERT_TRUE(get.starts_with(PageHeader())) << get;
    // The query text is written back into the form field.
    EXPECT_TRUE(contains(get, "name=\"querytext\" value=\"report\" ")) << get;
    EXPECT_TRUE(contains(get, "report_2020.doc")) << get;
    EXPECT_TRUE(contains(get, "report_old.txt")) << get;
    EXPECT_TRUE(contains(get, "annual.txt")) << get;

    const std::string body = "querytext=annual&searchfilename=checked";
    // The form body is sent as POST with an exact Content-Length.
    const std::string post = Exchange(port_, "POST /Result.html HTTP/1.1\r\nContent-Length: " +
                                                 std::to_string(body.size()) + "\r\n\r\n" + body);
    ASSERT_TRUE(post.starts_with(PageHeader())) << post;
    EXPECT_TRUE(contains(post, "annual.txt")) << post;
    // Only file names are searched, so report_old.txt, which matches on "report" alone, is left
    // out.
    EXPECT_FALSE(contains(post, "report_old.txt")) << post;

    const std::string out = Output();
    // A POST is logged with its body as the request.
    EXPECT_TRUE(contains(out, " Request: querytext=annual&searchfilename=checked\n")) << out;
    EXPECT_TRUE(contains(out, "Query (POST): socket [")) << out;
}

}  // namespace
