// The catalogue list, its JSON, folder browsing and the search description of a
// running gateway over a scanned tree and a synthetic drive catalogue.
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
#include "../support/HeadlessGateway.h"
#include "../support/Subprocess.h"
#include "../support/TempDir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path kGateway = fs::path(GATE_BINARY_DIR) / "httpgate";
const fs::path kCatalogue = fs::path(GATE_BINARY_DIR) / "catalogue";
const fs::path kPages = fs::path(GATE_TEST_DATA_DIR) / ".." / ".." / "html";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Returns the answer up to its first CRLF, or the whole answer if there is none.
std::string statusLine(const std::string& answer) {
    return answer.substr(0, answer.find("\r\n"));
}

// Encodes every byte, even letters and digits, as '%' plus two uppercase hex digits, so "/a"
// becomes "%2F%61". hex has room for '%', two digits and the terminating NUL.
std::string percentEncoded(std::string_view text) {
    std::string out;
    for (const char c : text) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
        out += hex;
    }
    return out;
}

// Each test gets its own directory holding a copy of the gateway, its pages and an INDEX directory
// with two catalogues and a hidden entry. SetUp starts the process and TearDown stops it.
class HttpGateCatalogues : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const fs::path& program : {kGateway, kCatalogue})
            if (!fs::exists(program)) GTEST_SKIP() << program << " is not built";
        if (!fs::exists(kPages / "Browse.html")) GTEST_SKIP() << kPages << " holds no pages";
        const fs::path program = dir_.Path() / "gate";
        // A dot-named directory under INDEX that the list must never show and /browse must never
        // open.
        fs::create_directories(program / "INDEX" / ".hidden");
        fs::copy_file(kGateway, program / "httpgate");
        fs::copy(kPages, program / "html", fs::copy_options::recursive);

        fs::create_directories(dir_.Path() / "share" / "docs" / "sub");
        fs::create_directories(dir_.Path() / "share" / "many");
        // Canonical, so the paths stored by the scan and the folder paths built in the tests are
        // spelled the same way.
        share_ = fs::canonical(dir_.Path() / "share");
        WriteFile(share_ / "docs" / "a b.txt", "alpha");
        // A file name holding markup and an entity, used to check HTML escaping in folder pages.
        WriteFile(share_ / "docs" / "<i>&amp.txt", "tag");
        WriteFile(share_ / "docs" / "sub" / "deep.txt", "deep");
        // 150 files are more than one page of 100 entries, which exercises paging.
        for (int i = 0; i < 150; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "f%03d.txt", i);
            WriteFile(share_ / "many" / name, "x");
        }
        // The name and description hold '<', '>' and '&'. The HTML page must show them escaped and
        // the JSON raw.
        const ProcessResult scan = RunProcess(
            {kCatalogue.string(), "scan", "--quiet", "--name", "Share <1>", "--description",
             "Team & files", share_.string(), (program / "INDEX" / "share").string()});
        ASSERT_EQ(scan.exitCode, 0) << scan.err;
        // Adds synth-0001 next to share, so INDEX holds two catalogues besides .hidden.
        const ProcessResult synth = RunProcess({kCatalogue.string(), "synth", "--indexes", "1",
                                                "--documents", "40", (program / "INDEX").string()});
        ASSERT_EQ(synth.exitCode, 0) << synth.err;

        port_ = FreeLoopbackPort();
        // MoreSettings() is appended last, so subclasses add settings without repeating the base
        // ones.
        WriteFile(program / "HTTPGATE.INI", "[CONFIG]\nHTTP_PORT=" + std::to_string(port_) +
                                                "\nHTML_DIR=./html\nINDEX_DIR=./INDEX\n" +
                                                MoreSettings());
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
        // On a timeout, the gateway's stdout so far is printed.
        ASSERT_TRUE(WaitForGatewayReady(out)) << Output();
    }

    virtual std::string MoreSettings() const { return {}; }
    std::string Output() const { return ReadFile(dir_.Path() / "stdout.txt"); }
    // Log lines reach stdout after the answer; waits for `part` a while.
    bool Logged(const std::string& part) const {
        // Polls up to 500 × 20 ms = 10 s.
        for (int i = 0; i < 500 && !contains(Output(), part); ++i)
            std::this_thread::sleep_for(20ms);
        return contains(Output(), part);
    }
    // Sends a single HTTP/1.1 GET with a Host header naming the loopback port, and returns the raw
    // answer including its headers.
    std::string Get(const std::string& path) {
        return Exchange(port_, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                   std::to_string(port_) + "\r\n\r\n");
    }
    std::string Browse(const std::string& folder, const std::string& more = "") {
        // The folder is fully percent-encoded, while `more` is appended as given, so it must
        // already be a query fragment such as "&start=100".
        return Get("/browse?catalogue=share&path=" + percentEncoded(folder) + more);
    }

    TTempDir dir_{"gate-catalogues"};
    fs::path share_;
    int port_ = 0;
    pid_t pid_ = -1;
};

TEST_F(HttpGateCatalogues, ListPageAndJson) {
    const std::string page = Get("/catalogues");
    EXPECT_EQ(statusLine(page), "HTTP/1.1 200 OK");
    EXPECT_TRUE(contains(page, "Content-type: text/html\r\n")) << page;
    // Two catalogues: share and synth-0001. .hidden is not counted.
    EXPECT_TRUE(contains(page, "data-count=\"2\"")) << page;
    EXPECT_TRUE(contains(page, "Share &lt;1&gt;")) << page;
    EXPECT_TRUE(contains(page, "Team &amp; files")) << page;
    // A catalogue is named in links by its directory under INDEX, not by its display name.
    EXPECT_TRUE(contains(page, "href=\"browse?catalogue=share\"")) << page;
    EXPECT_TRUE(contains(page, "name=\"catalogue\" value=\"synth-0001\"")) << page;
    EXPECT_TRUE(contains(page, "<dd>Folder</dd>") || contains(page, ">Folder<")) << page;
    EXPECT_FALSE(contains(page, ".hidden")) << page;
    for (const char* word : {"CATALOGUE_", "MEDIUM_", "VOLUME_", "URL_BROWSE"}) {
        EXPECT_FALSE(contains(page, word)) << word;  // the shipped template is filled
    }

    const std::string json = Get("/api/catalogues");
    EXPECT_EQ(statusLine(json), "HTTP/1.1 200 OK");
    EXPECT_TRUE(contains(json, "Content-type: application/json; charset=utf-8\r\n")) << json;
    // JSON carries the name and description unescaped. share must be the first entry.
    EXPECT_TRUE(contains(json,
                         "\r\n\r\n{\"count\":2,\"catalogues\":[{\"catalogue\":\"share\","
                         "\"name\":\"Share <1>\","))
        << json;
    // The files value is compared only as a prefix, since nothing follows the digits in the
    // expected text.
    EXPECT_TRUE(contains(json, "\"description\":\"Team & files\",\"files\":15")) << json;
    EXPECT_TRUE(contains(json, "{\"catalogue\":\"synth-0001\",")) << json;
    EXPECT_TRUE(Logged(" Request: /api/catalogues\n")) << Output();
}

TEST_F(HttpGateCatalogues, BrowsingFolders) {
    // Without a path: the scanned root, folders first, then files.
    const std::string top = Get("/browse?catalogue=share");
    EXPECT_EQ(statusLine(top), "HTTP/1.1 200 OK");
    // Both entries at the top are folders, and docs must come before many.
    const std::size_t docs = top.find(">docs</a>");
    const std::size_t many = top.find(">many</a>");
    ASSERT_NE(docs, std::string::npos) << top;
    EXPECT_LT(docs, many);
    EXPECT_TRUE(contains(top, "data-entries=\"2\"")) << top;

    const std::string folder = Browse((share_ / "docs").string());
    EXPECT_EQ(statusLine(folder), "HTTP/1.1 200 OK");
    const std::size_t sub = folder.find(">sub</a>");
    // Without SERVE_FILES, a file links as a file: URL to its absolute path. The space is encoded
    // as %20 and two spaces come before target.
    const std::size_t plain = folder.find("<a href=\"file:" + (share_ / "docs").string() +
                                          "/a%20b.txt\"  target=\"_blank\">a b.txt</a>");
    // In the name "<i>&amp.txt" each special character is escaped, so the literal "&amp" becomes
    // "&amp;amp".
    const std::size_t escaped = folder.find(">&lt;i&gt;&amp;amp.txt</a>");
    ASSERT_NE(sub, std::string::npos) << folder;
    ASSERT_NE(plain, std::string::npos) << folder;
    ASSERT_NE(escaped, std::string::npos) << folder;
    EXPECT_LT(sub, escaped);
    EXPECT_FALSE(contains(folder, "<i>")) << folder;
    // None of the template's placeholder words may be left unfilled in the page.
    for (const char* word : {"ENTRY_", "CRUMB_", "FOLDER_", "CATALOGUE_", "_PREV", "_NEXT",
                             "COUNTER_", "FILE_COUNT", "BROWSE_NOTICE"}) {
        EXPECT_FALSE(contains(folder, word)) << word;
    }
    // The crumbs lead back to the top of the catalogue.
    EXPECT_TRUE(contains(folder, "<a href=\"browse?catalogue=share\">Share &lt;1&gt;</a>"))
        << folder;

    const std::string first = Browse((share_ / "many").string());
    // The first page shows entries 1–100, which are f000 to f099. Its next link asks for
    // start=100, with '&' escaped in the attribute.
    EXPECT_TRUE(contains(first, "1&ndash;100 of 150")) << first;
    EXPECT_TRUE(contains(first, ">f099.txt<")) << first;
    EXPECT_FALSE(contains(first, ">f100.txt<")) << first;
    EXPECT_TRUE(contains(first, "&amp;start=100\" rel=\"next\"")) << first;
    const std::string second = Browse((share_ / "many").string(), "&start=100");
    EXPECT_TRUE(contains(second, "101&ndash;150 of 150")) << second;
    EXPECT_TRUE(contains(second, ">f149.txt<")) << second;
    EXPECT_TRUE(contains(second, "rel=\"prev\"")) << second;
    // A start past the end gives the same page as the last one, here entries 101–150.
    EXPECT_EQ(Browse((share_ / "many").string(), "&start=99999"), second);

    // A catalogue of drive paths, from its top.
    const std::string drive = Get("/browse?catalogue=synth-0001&path=");
    EXPECT_EQ(statusLine(drive), "HTTP/1.1 200 OK");
    EXPECT_TRUE(contains(drive, "path=F%3A%5C\">F:\\</a>")) << drive;
    EXPECT_TRUE(Logged(" Request: /browse?catalogue=share\n")) << Output();
}

TEST_F(HttpGateCatalogues, BadRequestsGetAClearAnswer) {
    const struct {
        std::string query;
        const char* status;
        const char* says;
    } cases[] = {
        {"catalogue=nothere", "HTTP/1.1 404 Not Found",
         "There is no catalogue \xE2\x80\x9Cnothere"},
        {"catalogue=..", "HTTP/1.1 404 Not Found", "There is no catalogue"},
        {"catalogue=.hidden", "HTTP/1.1 404 Not Found", "There is no catalogue"},
        {"catalogue=share%2F..%2F..", "HTTP/1.1 404 Not Found", "There is no catalogue"},
        {"catalogue=%2Fetc", "HTTP/1.1 404 Not Found", "There is no catalogue"},
        {"catalogue=share%00", "HTTP/1.1 404 Not Found", "There is no catalogue"},
        {"", "HTTP/1.1 404 Not Found", "No catalogue was named."},
        {"catalogue=share&path=%2Fetc%2F..%2Fetc", "HTTP/1.1 400 Bad Request",
         "&quot;..&quot; segment"},
        {"catalogue=share&path=%2Fa%00b", "HTTP/1.1 400 Bad Request", "NUL byte"},
        {"catalogue=share&path=" + std::string(5000, 'a'), "HTTP/1.1 400 Bad Request", "too long"},
        {"catalogue=share&path=%2F%FF%FE", "HTTP/1.1 404 Not Found", "There is no folder"},
        {"catalogue=share&path=%2Fetc", "HTTP/1.1 404 Not Found", "There is no folder"},
        {"catalogue=share&path=" + percentEncoded(share_.string()) + "&start=-3", "HTTP/1.1 200 OK",
         "1&ndash;2 of 2"},
    };
    for (const auto& c : cases) {
        const std::string answer = Get("/browse?" + c.query);
        EXPECT_EQ(statusLine(answer), c.status) << c.query;
        EXPECT_TRUE(contains(answer, c.says)) << c.query << "\n" << answer;
        EXPECT_FALSE(contains(answer, "root:")) << c.query;
    }
}

TEST_F(HttpGateCatalogues, DocumentListThatIsNoFile) {
    // A FIFO never blocks the answer; a directory reads as damage too.
    for (const char* name : {"fifo", "folder"}) {
        const fs::path index = dir_.Path() / "gate" / "INDEX" / name;
        fs::create_directories(index);
        // INDEX.IDX makes the directory a catalogue. DOC_FAN.IDX is then made into something that
        // is not a regular file.
        WriteFile(index / "INDEX.IDX", "IndexName=Broken\r\n");
        if (std::string_view(name) == "fifo") {
            ASSERT_EQ(::mkfifo((index / "DOC_FAN.IDX").c_str(), 0644), 0);
        } else {
            fs::create_directories(index / "DOC_FAN.IDX");
        }
        const std::string answer = Get("/browse?catalogue=" + std::string(name));
        // A catalogue that cannot be read still answers 200, with a notice in the page instead of
        // an error status.
        EXPECT_EQ(statusLine(answer), "HTTP/1.1 200 OK") << name;
        EXPECT_TRUE(contains(answer, "This catalogue cannot be read now.")) << answer;
    }
    EXPECT_TRUE(Logged("Catalogues: Can't read index ")) << Output();
}

TEST_F(HttpGateCatalogues, SearchDescription) {
    const std::string xml = Get("/opensearch.xml");
    EXPECT_EQ(statusLine(xml), "HTTP/1.1 200 OK");
    EXPECT_TRUE(contains(xml, "Content-type: application/opensearchdescription+xml\r\n")) << xml;
    // With a plain Host header, the template is an absolute URL built from that host and port.
    EXPECT_TRUE(contains(xml, "template=\"http://127.0.0.1:" + std::to_string(port_) +
                                  "/Result.html?querytext={searchTerms}\""))
        << xml;
    // A Host header that could change the markup is left out.
    const std::string hostile =
        Exchange(port_, "GET /opensearch.xml HTTP/1.1\r\nHost: a\"><x>\r\n\r\n");
    // When the Host header holds a quote and '>', the template falls back to a relative URL.
    EXPECT_TRUE(contains(hostile, "template=\"Result.html?querytext={searchTerms}\"")) << hostile;
}

// With SERVE_FILES, a folder's files link as the result rows do: to the gateway.
class HttpGateCataloguesServing : public HttpGateCatalogues {
  protected:
    std::string MoreSettings() const override { return "SERVE_FILES=1\n"; }
};

TEST_F(HttpGateCataloguesServing, FilesLinkAsInResults) {
    const std::string folder = Browse((share_ / "docs").string());
    // Links go to the gateway's file handler by catalogue and document number, with '&' escaped
    // inside the attribute.
    EXPECT_TRUE(contains(folder, "<a href=\"file?catalogue=share&amp;doc=")) << folder;
    EXPECT_TRUE(contains(folder, "\"  target=\"_blank\">a b.txt</a>")) << folder;
    EXPECT_FALSE(contains(folder, "href=\"file:")) << folder;
}

}  // namespace
