// Choosing catalogues, sorting and the JSON search of a running gateway over two
// scanned trees: the JSON hits are the rows of the page for the same request.
// GCC 12 under the sanitizers reports std::regex's std::function members as maybe
// uninitialized; they are not.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../http/GatewayTestSupport.h"
#include "../support/HeadlessGateway.h"
#include "../support/Subprocess.h"
#include "../support/TempDir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path kGateway = fs::path(GATE_BINARY_DIR) / "httpgate";
// The scanning tool, built alongside the gateway. SetUp uses it to build the two catalogues.
const fs::path kCatalogue = fs::path(GATE_BINARY_DIR) / "catalogue";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Everything after the blank line that ends the headers, or an empty string when there is none.
std::string body(const std::string& answer) {
    const std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// Rows as "number|path|size|catalogue name|relevance", the relevance as the page
// shows it.
constexpr char kRowTemplate[] =
    "NEXT:BEGIN_NEXTURL_NEXTEND_NEXT\nBEGIN_FILE"
    "<r>FILE_NUMBER|FILE_NAME_LONG|FILE_SIZE|INDEX_NAME|FILE_REL</r>\nEND_FILE";

// Capture group 1 of each <r>…</r>, in page order.
std::vector<std::string> pageRows(const std::string& page) {
    std::vector<std::string> rows;
    const std::regex row("<r>([^<]*)</r>");
    for (std::sregex_iterator it(page.begin(), page.end(), row), end; it != end; ++it) {
        rows.push_back((*it)[1]);
    }
    return rows;
}

// Rebuilds the page's row string from each JSON hit. The regex fixes the key order number, path,
// …, rank, relevance, size, …, catalogueName, and the lazy .*? skips other keys. Rank 100 becomes
// "file", rank 101 becomes "dir", and any other rank uses the relevance plus "%". For example,
// number 2, path p, rank 40, relevance 40, size 12 and catalogueName "Beta disc" give "2|p|12|Beta
// disc|40%".
std::vector<std::string> jsonRows(const std::string& json) {
    std::vector<std::string> rows;
    const std::regex hit(
        "\\{\"number\":(\\d+),\"path\":\"([^\"]*)\".*?\"rank\":(\\d+),\"relevance\":(\\d+|null),"
        "\"size\":(\\d+).*?\"catalogueName\":\"([^\"]*)\"");
    for (std::sregex_iterator it(json.begin(), json.end(), hit), end; it != end; ++it) {
        const auto& m = *it;
        const std::string rank = m[3];
        const std::string relevance = rank == "100"   ? "file"
                                      : rank == "101" ? "dir"
                                                      : std::string(m[4]) + "%";
        rows.push_back(std::string(m[1]) + "|" + std::string(m[2]) + "|" + std::string(m[5]) + "|" +
                       std::string(m[6]) + "|" + relevance);
    }
    return rows;
}

class HttpGateSearchApi : public ::testing::Test {
  protected:
    // Two trees are scanned into INDEX/alpha and INDEX/beta under the labels "Alpha disc" and
    // "Beta disc". Their names and contents match "report" in different ways: a directory, a file
    // name and file contents. DISPLAY_COUNT=3 makes a page hold three hits, which the startitem=3
    // link and count=0 depend on.
    void SetUp() override {
        for (const fs::path& program : {kGateway, kCatalogue})
            if (!fs::exists(program)) GTEST_SKIP() << program << " is not built";
        const fs::path program = dir_.Path() / "gate";
        fs::create_directories(program / "INDEX");
        fs::create_directories(program / "html");
        fs::copy_file(kGateway, program / "httpgate");
        WriteFile(program / "html" / "index.html", "<html>start</html>");
        WriteFile(program / "html" / "Result.html", kRowTemplate);

        // Sizes below 1000, so the page shows them without separators.
        const fs::path a = dir_.Path() / "a";
        const fs::path b = dir_.Path() / "b";
        fs::create_directories(a / "docs");
        fs::create_directories(a / "report");
        fs::create_directories(b / "misc");
        WriteFile(a / "docs" / "plan.txt", "the yearly report");
        WriteFile(a / "docs" / "notes.txt", std::string(300, 'x') + " report");
        WriteFile(a / "report" / "x.txt", "empty");
        WriteFile(b / "misc" / "report.txt", "nothing here");
        WriteFile(b / "misc" / "memo.txt", "report memo report " + std::string(40, 'y'));
        for (const auto& [tree, name, label] :
             {std::tuple{a, "alpha", "Alpha disc"}, std::tuple{b, "beta", "Beta disc"}}) {
            const ProcessResult scan =
                RunProcess({kCatalogue.string(), "scan", "--quiet", "--name", label, tree.string(),
                            (program / "INDEX" / name).string()});
            // A failed scan stops the setup with the tool's stderr.
            ASSERT_EQ(scan.exitCode, 0) << scan.err;
        }

        port_ = FreeLoopbackPort();
        WriteFile(program / "HTTPGATE.INI",
                  "[CONFIG]\nHTTP_PORT=" + std::to_string(port_) +
                      "\nHTML_DIR=./html\nINDEX_DIR=./INDEX\nDISPLAY_COUNT=3\nLOGENABLED=0\n");
        start(program);
    }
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
        }
    }

    void start(const fs::path& program) {
        const std::string exe = (program / "httpgate").string();
        const std::string out = (dir_.Path() / "stdout.txt").string();
        pid_ = SpawnHeadlessGateway(exe, out);
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(WaitForGatewayReady(out)) << Output();
    }

    std::string Output() const { return ReadFile(dir_.Path() / "stdout.txt"); }
    std::string Get(const std::string& path) {
        return Exchange(port_, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    // Page and Json take the same fields on the two routes, so their rows can be compared
    // directly.
    std::string Page(const std::string& fields) { return body(Get("/Result.html?" + fields)); }
    std::string Json(const std::string& fields) { return body(Get("/api/search?" + fields)); }

    TTempDir dir_{"gate-search-api"};
    int port_ = 0;
    pid_t pid_ = -1;
};

TEST_F(HttpGateSearchApi, JsonHitsAreThePageRows) {
    const std::string answer = Get("/api/search?querytext=report");
    EXPECT_TRUE(contains(answer, "HTTP/1.1 200 OK\r\n")) << answer;
    EXPECT_TRUE(contains(answer, "\r\nContent-type: application/json; charset=utf-8\r\n"))
        << answer;
    EXPECT_TRUE(contains(Output(), "Request: /api/search?querytext=report\n")) << Output();

    // 7 sorts × 4 extras give 28 requests. Each must give page rows, and the JSON must list the
    // same rows in the same order.
    for (const std::string sort : {"", "&sort=relevance", "&sort=names", "&sort=newest",
                                   "&sort=largest", "&sort=smallest", "&sort=path"}) {
        for (const std::string more : {"", "&catalogue=beta", "&startitem=3", "&startitem=99"}) {
            const std::string fields = "querytext=report" + sort + more;
            const std::vector<std::string> rows = pageRows(Page(fields));
            EXPECT_FALSE(rows.empty()) << fields;
            EXPECT_EQ(jsonRows(Json(fields)), rows) << fields;
        }
    }
}

TEST_F(HttpGateSearchApi, SortsAndChoicesAreKeptAcrossPages) {
    const std::string first = Page("querytext=report&sort=largest&catalogue=alpha&catalogue=beta");
    const std::size_t next = first.find("NEXT:");
    ASSERT_NE(next, std::string::npos) << first;
    const std::string link = first.substr(next + 5, first.find('\n', next) - next - 5);
    // The link keeps both catalogues and the sort, and moves on to startitem=3, one full page of
    // three further.
    EXPECT_TRUE(contains(link, "&catalogue=alpha&catalogue=beta&sort=largest&startitem=3")) << link;
    const std::vector<std::string> second = pageRows(body(Get("/" + link)));
    ASSERT_FALSE(second.empty()) << link;
    // The JSON request names no catalogue yet matches the second page, so choosing both catalogues
    // gives the same hits as choosing none.
    EXPECT_EQ(second, jsonRows(Json("querytext=report&sort=largest&startitem=3")));
    // Largest first: the page's first row is larger than the next page's.
    const auto size = [](const std::string& row) {
        // Takes the size field, the third one, after the second '|'. stoll stops at the next '|',
        // so "4|/a/n.txt|307|Alpha disc|60%" gives 307.
        return std::stoll(row.substr(row.find('|', row.find('|') + 1) + 1));
    };
    EXPECT_GE(size(pageRows(first).back()), size(second.front()));
    // Name matches before content matches.
    const std::vector<std::string> names = pageRows(Page("querytext=report&sort=names"));
    ASSERT_GE(names.size(), 2u);
    // Under the names sort, the first row must be a file-name or directory hit, not a content hit.
    EXPECT_TRUE(names[0].ends_with("|file") || names[0].ends_with("|dir")) << names[0];
}

TEST_F(HttpGateSearchApi, ChoicesAndBadFields) {
    struct Case {
        std::string fields;
        std::vector<std::string> inJson;
    };
    // Unknown catalogue names, including paths, are dropped and listed in the notice decoded and
    // in request order. count=0 falls back to DISPLAY_COUNT, a bad sort falls back to relevance,
    // an empty query gives no hits, and undecodable bytes each become the UTF-8 replacement
    // character.
    const Case cases[] = {
        {"querytext=report&catalogue=alpha",
         {"\"catalogues\":[\"alpha\"]", "\"catalogue\":\"alpha\"", "\"notice\":\"\""}},
        {"querytext=report&catalogue=..%2FINDEX%2Falpha&catalogue=nope&catalogue=%2E%2E",
         {"\"catalogues\":[]", "\"catalogue\":\"beta\"",
          "\"notice\":\"Unknown catalogues ignored: ../INDEX/alpha, nope, ..\""}},
        {"querytext=report&count=1", {"\"count\":1,"}},
        {"querytext=report&count=0", {"\"count\":3,"}},
        {"querytext=report&sort=%00bogus", {"\"sort\":\"relevance\""}},
        {"querytext=", {"\"count\":0,\"total\":0,", "\"hits\":[]"}},
        {"querytext=report&catalogue=%FF%FE",
         {"\"notice\":\"Unknown catalogue ignored: \xEF\xBF\xBD\xEF\xBF\xBD\""}},
    };
    for (const auto& c : cases) {
        const std::string json = Json(c.fields);
        ASSERT_TRUE(json.starts_with("{\"query\":")) << c.fields << "\n" << json;
        for (const std::string& part : c.inJson)
            EXPECT_TRUE(contains(json, part)) << c.fields << "\n" << json;
    }
    // Choosing alpha alone keeps every beta hit out.
    EXPECT_FALSE(contains(Json("querytext=report&catalogue=alpha"), "\"catalogue\":\"beta\""));
    // A huge count is capped, and then every hit fits.
    const std::string all = Json("querytext=report&count=99999999");
    std::smatch counts;
    ASSERT_TRUE(std::regex_search(all, counts, std::regex("\"count\":(\\d+),\"total\":(\\d+),")))
        << all;
    // After capping, count equals total, and exactly that many hits are listed.
    EXPECT_EQ(counts[1], counts[2]) << all;
    EXPECT_EQ(jsonRows(all).size(), std::stoul(counts[2])) << all;
}

}  // namespace
