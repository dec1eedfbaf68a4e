// Opening found files through the gateway: a scanned tree, SERVE_FILES=1 and a
// LINK_MAP, the links of the result page, and what /file answers for each file,
// range and bad request, also after the tree changed since the scan.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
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

// The gateway and catalogue programs come from the build tree and the result pages from the html
// folder two levels above the test data; SetUp skips the test when any of them is missing.
const fs::path kGateway = fs::path(GATE_BINARY_DIR) / "httpgate";
const fs::path kCatalogue = fs::path(GATE_BINARY_DIR) / "catalogue";
const fs::path kPages = fs::path(GATE_TEST_DATA_DIR) / ".." / ".." / "html";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string bodyOf(const std::string& answer) {
    // Everything after the first blank line is the body; an answer without that line gives an
    // empty body, so a cut-off answer fails the comparison instead of throwing.
    const std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// Bytes that differ from place to place, so a wrong offset shows.
std::string patternBytes(std::size_t size) {
    std::string bytes(size, '\0');
    // Without the i / 251 term, byte i and byte i + 256 would always be equal, because 131 * 256
    // is a multiple of 256; with it, byte 0 is 0 and byte 256 is (33536 + 1) & 0xFF = 1.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

class HttpGateServedFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp leaves pid_ at -1, so TearDown returns without signalling anything.
        for (const fs::path& program : {kGateway, kCatalogue})
            if (!fs::exists(program)) GTEST_SKIP() << program << " is not built";
        if (!fs::exists(kPages / "Result.html")) GTEST_SKIP() << kPages << " holds no pages";
        // The INI below names ./html, ./INDEX and ./LINKS.TXT, so the binary is copied into a
        // private folder with those beside it.
        const fs::path program = dir_.Path() / "gate";
        fs::create_directories(program / "INDEX");
        fs::copy_file(kGateway, program / "httpgate");
        fs::copy(kPages, program / "html", fs::copy_options::recursive);

        fs::create_directories(dir_.Path() / "share" / "sub");
        // Stored paths are resolved, as the scan resolves its source directory.
        share_ = fs::canonical(dir_.Path() / "share");
        // The four "was here" files must exist at scan time so they get document numbers and
        // links; ChangedSinceTheScan replaces them afterwards.
        WriteFile(share_ / "served-notes.txt", kNotes);
        WriteFile(share_ / "served-data.bin", kData);
        // The space in this name checks that the mapped link escapes it as %20.
        WriteFile(share_ / "sub" / "served-map x.txt", "mapped");
        for (const char* name :
             {"served-link.txt", "served-folder.txt", "served-pipe.txt", "served-gone.txt"}) {
            WriteFile(share_ / name, "was here");
        }
        // This file lies outside the scanned root and is the target of the symlink made later; its
        // text must never show up in an answer.
        WriteFile(dir_.Path() / "outside.txt", "secret outside the root");
        // The index is written to INDEX/share, and that folder name is what catalogue=share in
        // every /file link refers to.
        const ProcessResult scan =
            RunProcess({kCatalogue.string(), "scan", "--quiet", "--name", "Share", share_.string(),
                        (program / "INDEX" / "share").string()});
        ASSERT_EQ(scan.exitCode, 0) << scan.err;

        // Files below share_/sub/ get the mapped https link instead of a /file link, so
        // "served-map x.txt" never appears in links_.
        WriteFile(program / "LINKS.TXT", "# mapped folder\n" + share_.string() +
                                             "/sub/=https://files.example.org/docs/\n");
        port_ = FreeLoopbackPort();
        WriteFile(program / "HTTPGATE.INI",
                  "[CONFIG]\nHTTP_PORT=" + std::to_string(port_) +
                      "\nHTML_DIR=./html\nINDEX_DIR=./INDEX\nSERVE_FILES=1\n"
                      "LINK_MAP=./LINKS.TXT\nDISPLAY_COUNT=50\n");
        start(program);
        // The links are taken once, right after start and before any test changes the tree;
        // "served" with file-name search matches every served-* file.
        links_ = servedLinks(Get("/Result.html?querytext=served&searchfilename=checked"));
    }
    void TearDown() override {
        // pid_ stays -1 when SetUp skipped, and 0 or less when the spawn failed.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        // Polls up to 1000 times at 20 ms, so the gateway gets about 20 seconds to end after
        // SIGTERM.
        for (int i = 0; i < 1000 && ::waitpid(pid_, &status, WNOHANG) != pid_; ++i) {
            std::this_thread::sleep_for(20ms);
        }
        // WNOHANG gives 0 only while the child still runs; once the loop has reaped it, this call
        // fails instead, so no failure is reported.
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            ADD_FAILURE() << "httpgate did not end on SIGTERM";
        }
    }

    void start(const fs::path& program) {
        const std::string binary = (program / "httpgate").string();
        out_ = dir_.Path() / "stdout.txt";
        // The gateway's output goes to out_, which WaitForGatewayReady watches and Output() reads
        // for the log checks.
        pid_ = SpawnHeadlessGateway(binary, out_.string());
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(WaitForGatewayReady(out_)) << Output();
    }

    // File name -> the served link of its row.
    static std::map<std::string, std::string> servedLinks(const std::string& page) {
        // The href holds &amp; as the page escapes it, while the stored link uses a plain & so it
        // can be sent as a request path.
        const std::string open = "href=\"file?catalogue=share&amp;doc=";
        std::map<std::string, std::string> links;
        // For each link, the document number runs up to the closing quote, and the label is the
        // text after the last '/' before the next '<'. For example,
        // doc=3">…/share/served-notes.txt< maps "served-notes.txt" to
        // "file?catalogue=share&doc=3". A later row with the same file name overwrites an earlier
        // one.
        for (std::size_t at = page.find(open); at != std::string::npos;
             at = page.find(open, at + 1)) {
            const std::size_t number = at + open.size();
            const std::size_t quote = page.find('"', number);
            const std::size_t labelEnd = page.find('<', quote);
            // A link cut off at the end of the page ends the scan.
            if (quote == std::string::npos || labelEnd == std::string::npos) break;
            const std::size_t slash = page.rfind('/', labelEnd);
            links[page.substr(slash + 1, labelEnd - slash - 1)] =
                "file?catalogue=share&doc=" + page.substr(number, quote - number);
        }
        return links;
    }

    std::string Output() const { return ReadFile(out_); }
    std::string Get(const std::string& path, const std::string& headers = "") {
        // Each extra header must end in CRLF; the final CRLF closes the header block.
        return Exchange(port_, "GET " + path + " HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n");
    }
    std::string File(const std::string& name, const std::string& headers = "") {
        // at() throws when the name got no served link, which fails the test instead of sending a
        // wrong request.
        return Get("/" + links_.at(name), headers);
    }

    const std::string kNotes = "notes: served as they are\n";
    // 4 MiB + 17 = 4194321 bytes: too large to be sent in one go, and an odd size so an off-by-one
    // shows.
    const std::string kData = patternBytes(4 * 1024 * 1024 + 17);
    TTempDir dir_{"gate-served"};
    fs::path share_;
    fs::path out_;
    int port_ = 0;
    pid_t pid_ = -1;
    std::map<std::string, std::string> links_;
};

// All six served-* files in the root have a /file link. The file below sub has its mapped link
// instead, and the startup log reports the one prefix read from LINKS.TXT.
TEST_F(HttpGateServedFiles, LinksOfTheResultPage) {
    for (const char* name : {"served-notes.txt", "served-data.bin", "served-link.txt",
                             "served-folder.txt", "served-pipe.txt", "served-gone.txt"}) {
        EXPECT_EQ(links_.count(name), 1u) << name;
    }
    const std::string page = Get("/Result.html?querytext=served&searchfilename=checked");
    EXPECT_TRUE(contains(page, "href=\"https://files.example.org/docs/served-map%20x.txt\""))
        << page;
    EXPECT_TRUE(contains(Output(), "Link map    : 1 prefixes from \"")) << Output();
}

TEST_F(HttpGateServedFiles, SendsTheFileWholeOrInPart) {
    const std::string notes = File("served-notes.txt");
    EXPECT_TRUE(notes.starts_with("HTTP/1.1 200 OK\r\n")) << notes;
    EXPECT_TRUE(contains(notes, "\r\nContent-Type: text/plain; charset=utf-8\r\n")) << notes;
    // kNotes is 26 bytes, so this expects Content-Length: 26.
    EXPECT_TRUE(contains(notes, "\r\nContent-Length: " + std::to_string(kNotes.size()) + "\r\n"));
    EXPECT_TRUE(contains(notes, "\r\nContent-Disposition: inline; filename=\"served-notes.txt\""));
    EXPECT_EQ(bodyOf(notes), kNotes);

    // Larger than the socket takes at once: the rest goes out from the poller.
    const std::string data = File("served-data.bin");
    // The .bin file is offered as an attachment, while the .txt file above is shown inline.
    EXPECT_TRUE(contains(data, "\r\nContent-Disposition: attachment; ")) << data.substr(0, 400);
    // A plain comparison keeps a failure from printing 4 MiB; only the body size is printed.
    EXPECT_TRUE(bodyOf(data) == kData) << bodyOf(data).size();

    // With the 26-byte notes: 7-12 is inclusive, giving 6 bytes from offset 7. The suffix -4
    // starts at 22. For 20-999 the end is clamped to byte 25, giving 6 bytes. Two ranges at once
    // get the whole file with 200.
    const struct {
        const char* range;
        const char* status;
        std::size_t first, length;
    } ranges[] = {
        {"bytes=7-12", "HTTP/1.1 206 Partial Content\r\n", 7, 6},
        {"bytes=-4", "HTTP/1.1 206 Partial Content\r\n", kNotes.size() - 4, 4},
        {"bytes=20-999", "HTTP/1.1 206 Partial Content\r\n", 20, kNotes.size() - 20},
        {"bytes=0-1,4-5", "HTTP/1.1 200 OK\r\n", 0, kNotes.size()},
    };
    for (const auto& r : ranges) {
        const std::string answer =
            File("served-notes.txt", std::string("Range: ") + r.range + "\r\n");
        EXPECT_TRUE(answer.starts_with(r.status)) << r.range << "\n" << answer;
        EXPECT_EQ(bodyOf(answer), kNotes.substr(r.first, r.length)) << r.range;
    }
    const std::string part = File("served-data.bin", "Range: bytes=3000000-\r\n");
    // The open-ended range runs to the last byte: bytes 3000000-4194320/4194321.
    EXPECT_TRUE(contains(part, "\r\nContent-Range: bytes 3000000-" +
                                   std::to_string(kData.size() - 1) + "/" +
                                   std::to_string(kData.size()) + "\r\n"));
    EXPECT_TRUE(bodyOf(part) == kData.substr(3000000));

    const std::string past = File("served-notes.txt", "Range: bytes=500-\r\n");
    EXPECT_TRUE(past.starts_with("HTTP/1.1 416 Range Not Satisfiable\r\n")) << past;
    EXPECT_TRUE(contains(past, "\r\nContent-Range: bytes */" + std::to_string(kNotes.size())));
    EXPECT_FALSE(contains(past, kNotes));

    const std::string out = Output();
    EXPECT_TRUE(contains(out, "File: Sending " + share_.string() + "/served-notes.txt (")) << out;
    EXPECT_TRUE(contains(out, "File: Range not satisfiable: ")) << out;
}

// Between the scan and the request the tree changed: a file became a link out of
// the root, a folder or a FIFO, or went. Each gets a clear answer at once, and
// nothing from outside the root is sent.
TEST_F(HttpGateServedFiles, ChangedSinceTheScan) {
    // Each file is replaced in place after the scan, so its document number and stored path stay
    // as they were.
    fs::remove(share_ / "served-link.txt");
    fs::create_symlink(dir_.Path() / "outside.txt", share_ / "served-link.txt");
    fs::remove(share_ / "served-folder.txt");
    fs::create_directory(share_ / "served-folder.txt");
    fs::remove(share_ / "served-pipe.txt");
    // Nothing ever writes to the FIFO, so an answer that waited for data on it would never come.
    ASSERT_EQ(::mkfifo((share_ / "served-pipe.txt").c_str(), 0600), 0);
    fs::remove(share_ / "served-gone.txt");

    const struct {
        std::string request;
        const char* status;
        const char* says;
    } cases[] = {
        {"/" + links_.at("served-link.txt"), "HTTP/1.1 403 Forbidden\r\n",
         "outside the scanned folder"},
        {"/" + links_.at("served-folder.txt"), "HTTP/1.1 403 Forbidden\r\n", "no regular file"},
        {"/" + links_.at("served-pipe.txt"), "HTTP/1.1 403 Forbidden\r\n", "no regular file"},
        {"/" + links_.at("served-gone.txt"), "HTTP/1.1 404 Not Found\r\n",
         "has gone since the scan"},
        {"/file?catalogue=share&doc=999999", "HTTP/1.1 404 Not Found\r\n",
         "holds no document 999999"},
        {"/file?catalogue=share&doc=-1", "HTTP/1.1 404 Not Found\r\n", "holds no document ?"},
        {"/file?catalogue=share", "HTTP/1.1 404 Not Found\r\n", "holds no document"},
        {"/file?catalogue=nope&doc=0", "HTTP/1.1 404 Not Found\r\n", "Unknown catalogue"},
        {"/file?catalogue=..&doc=0", "HTTP/1.1 404 Not Found\r\n", "Unknown catalogue"},
        {"/file?catalogue=%2Fetc&doc=0", "HTTP/1.1 404 Not Found\r\n", "Unknown catalogue"},
    };
    for (const auto& c : cases) {
        const std::string answer = Get(c.request);
        EXPECT_TRUE(answer.starts_with(c.status)) << c.request << "\n" << answer;
        EXPECT_TRUE(contains(answer, c.says)) << c.request << "\n" << answer;
        // Every case, including the symlink to outside.txt, must leave that file's text out of the
        // answer.
        EXPECT_FALSE(contains(answer, "secret outside")) << c.request;
    }
    EXPECT_TRUE(contains(Output(), "File: Not served: ")) << Output();

    // The links follow: files that cannot be served keep their file: link.
    const auto now = servedLinks(Get("/Result.html?querytext=served&searchfilename=checked"));
    EXPECT_EQ(now.count("served-notes.txt"), 1u);
    for (const char* name : {"served-link.txt", "served-pipe.txt", "served-gone.txt"})
        EXPECT_EQ(now.count(name), 0u) << name;
}

// Clients that do not read a large file hold no request thread: a page asked for
// meanwhile is answered.
TEST_F(HttpGateServedFiles, ClientsThatDoNotReadHoldNoThread) {
    std::vector<int> stalled;
    // Twelve connections each ask for the 4 MiB file and never read, so the gateway's sends to
    // them cannot finish.
    for (int i = 0; i < 12; ++i) {
        const int fd = ConnectLoopback(port_);
        ASSERT_GE(fd, 0);
        SendAll(fd, "GET /" + links_.at("served-data.bin") + " HTTP/1.1\r\n\r\n");
        stalled.push_back(fd);
    }
    // If the stalled sends held the request threads, this page could not be answered.
    const std::string page = Get("/index.html");
    EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK")) << page.substr(0, 200);
    // Closing the sockets lets the gateway drop them before TearDown stops it.
    for (const int fd : stalled) ::close(fd);
}

}  // namespace
