// Searches through the whole gateway: the acceptor with the search pages over a
// small catalogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "GatewayTestSupport.h"
#include "catalogue/CatalogueWriter.h"
#include "http/Responses.h"
#include "indexfiles/DosDateTime.h"
#include "http/TAcceptor.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// TOTAL_RESULT becomes the hit count, and the BEGIN_FILE block repeats per listed hit with
// FILE_NUMBER and FILE_NAME_LONG filled in, as the tests expect. The BEGIN_NEXT block appears only
// while hits remain beyond the page.
const char kTemplate[] =
    "<form action=\"Result.html\"><input type=\"text\" name=\"querytext\">"
    "<input type=\"checkbox\" name=\"searchfilename\">"
    "<input type=\"checkbox\" name=\"searchfilecontent\"></form>\n"
    "<p>TOTAL_RESULT hits</p>\n"
    "BEGIN_FILE<p>FILE_NUMBER FILE_NAME_LONG</p>\nEND_FILE"
    "BEGIN_NEXT<a id=\"next\" href=\"URL_NEXT\">next</a>END_NEXT";

// One directory and three files: "report" is a file-name keyword of the two report_ files and has
// rank 5 in annual.txt, whose text is "the annual report". A file-name search finds 2 files, and
// adding content search finds 3.
void writeCatalogue(const fs::path& directory) {
    TIndexInfo info;
    info.IndexName = "Disk one";
    TCatalogueWriter writer(directory, info);
    const TKeywordOccurrence reportName[] = {{"report", RankFileName}};
    const TKeywordOccurrence annual[] = {{"annual", RankFileName}, {"report", 5}};
    const TKeywordOccurrence docs[] = {{"docs", RankDirectory}};
    const std::uint32_t date = PackDosDateTime(2003, 4, 5, 12, 0, 0);
    writer.AddDocument({"C:\\Docs", date, 0, 'D', docs, ""});
    writer.AddDocument({"C:\\Docs\\report_2020.doc", date, 100, 'F', reportName, ""});
    writer.AddDocument({"C:\\Docs\\report_old.txt", date, 200, 'F', reportName, ""});
    writer.AddDocument({"C:\\Docs\\annual.txt", date, 300, 'F', annual, "the annual report"});
    writer.Finish();
}

class GatewaySearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir_.Path() / "html");
        WriteFile(dir_.Path() / "html" / "Result.html", kTemplate);
        writeCatalogue(dir_.Path() / "index" / "disk1");
        port_ = FreeLoopbackPort();
        settings_.HTTP_PORT = port_;
        settings_.HTML_DIR = (dir_.Path() / "html").string();
        settings_.INDEX_DIR = (dir_.Path() / "index").string();
        // DISPLAY_COUNT 2 splits the three report hits into a page with hits 1 and 2 plus a next
        // link, and a page with hit 3.
        settings_.DISPLAY_COUNT = 2;
        settings_.SEARCH_LEVEL = 2;
        settings_.MAX_LISTED_COUNT = 1000;
        settings_.MAX_CONTENT_LENGTH = 500;
        // No page-building callback here, unlike GatewayTest, so the answers come from the
        // gateway's own search pages over INDEX_DIR.
        acceptor_ = std::make_unique<TAcceptor>(settings_, host_);
        acceptor_->Start();
        ASSERT_TRUE(host_.WaitForConsoleLine("Acceptor: Waiting for connections..."));
    }
    void TearDown() override {
        // Waits up to 30 s for request threads to end before the fixture's members, which those
        // threads use, are destroyed.
        for (int i = 0; acceptor_->RunningRequestThreads() > 0 && i < 3000; ++i) {
            std::this_thread::sleep_for(10ms);
        }
    }

    std::string Get(const std::string& path) {
        return Exchange(port_, "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n");
    }

    TTempDir dir_{"gate-http-search"};
    int port_ = 0;
    TGatewaySettings settings_;
    TRecordingHost host_;
    std::unique_ptr<TAcceptor> acceptor_;
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(GatewaySearchTest, PagesThroughTheHits) {
    const std::string first =
        Get("/Result.html?querytext=report&searchfilename=checked&searchfilecontent=checked");
    ASSERT_TRUE(first.starts_with(PageHeader())) << first;
    EXPECT_TRUE(contains(first, "name=\"querytext\" value=\"report\" ")) << first;
    EXPECT_TRUE(contains(first, "name=\"searchfilename\" checked ")) << first;
    EXPECT_TRUE(contains(first, "<p>3 hits</p>")) << first;
    EXPECT_TRUE(contains(first, "<p>1 C:\\Docs\\")) << first;
    EXPECT_TRUE(contains(first, "<p>2 C:\\Docs\\")) << first;
    EXPECT_FALSE(contains(first, "<p>3 C:\\Docs\\")) << first;

    const std::size_t href = first.find("<a id=\"next\" href=\"");
    ASSERT_NE(href, std::string::npos) << first;
    // 19 is the length of `<a id="next" href="`, so start is the first character of the link
    // target.
    const std::size_t start = href + 19;
    // The target runs to the closing quote and is relative, hence the leading slash added for the
    // next request.
    const std::string next = first.substr(start, first.find('"', start) - start);
    const std::string second = Get("/" + next);
    // The second page numbers on from 3 and, with no hits left, has no next link.
    EXPECT_TRUE(contains(second, "<p>3 C:\\Docs\\")) << second;
    EXPECT_FALSE(contains(second, "<p>2 C:\\Docs\\")) << second;
    EXPECT_FALSE(contains(second, "id=\"next\"")) << second;
}

TEST_F(GatewaySearchTest, PostSearchStartsAtTheFirstHit) {
    // The body asks for startitem=2, yet a POST search begins at the first hit. File-name search
    // alone finds only the two report_ files.
    const std::string body = "querytext=report&searchfilename=checked&startitem=2";
    const std::string page = Exchange(port_, "POST /Result.html HTTP/1.1\r\nContent-Length: " +
                                                 std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_TRUE(contains(page, "<p>2 hits</p>")) << page;
    EXPECT_TRUE(contains(page, "<p>1 C:\\Docs\\report_")) << page;
    EXPECT_TRUE(contains(page, "<p>2 C:\\Docs\\report_")) << page;
}

TEST_F(GatewaySearchTest, WithoutATemplateTheWaitPage) {
    // Without a result template the search answer is the wait page.
    fs::remove(dir_.Path() / "html" / "Result.html");
    EXPECT_EQ(Get("/Result.html?querytext=report&searchfilename=checked"), WaitPage());
}

}  // namespace
