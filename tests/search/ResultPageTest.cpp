// The template fill on hand-made hit lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "query/HitList.h"
#include "search/HitPaths.h"
#include "search/PageText.h"
#include "search/ResultPage.h"

#include "SearchPageFixtures.h"

namespace {

// Builds hits with default fields and paths C:\f01.txt, C:\f02.txt and so on, padded to two digits
// so a row's number can be read from its path.
THitList NumberedHits(int count) {
    THitList hits;
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "C:\\f%02d.txt", i);
        AddTestHit(hits, {.path = name});
    }
    return hits;
}

// pageUrl writes "u" plus the start item, so each expected link shows which start it asks for.
// maxListed 1000 is above every hit count used here, so a list is never shown as full.
TResultPageInput Input(std::int64_t start, std::int64_t displayCount = 20) {
    TResultPageInput input;
    input.queryText = "q";
    input.startItem = start;
    input.displayCount = displayCount;
    input.maxListed = 1000;
    input.startTime = std::chrono::steady_clock::now();
    input.pageUrl = [](std::int64_t s) { return "u" + std::to_string(s); };
    return input;
}

// Paging blocks, counters, the first input (for the hidden field) and rows that
// show their numbers.
constexpr char kPagingTemplate[] =
    "P[BEGIN_PREV<a href=\"URL_PREV\">prev</a>END_PREV]"
    "N[BEGIN_NEXT<a href=\"URL_NEXT\">next</a>END_NEXT]"
    "C[COUNTER_START-COUNTER_END/TOTAL_RESULT]\n<input type=\"text\">"
    "R[BEGIN_FILE(FILE_NUMBER)END_FILE]";

// Builds the expected page for kPagingTemplate. An empty prev or next drops that whole block. The
// hidden startitem field goes right after the "]", before the "\n" that stands one character
// before the first input. The rows carry the numbers from counterStart to counterEnd.
std::string PagingPage(const std::string& prev, const std::string& next, int counterStart,
                       int counterEnd, const std::string& total, std::int64_t hidden) {
    std::string page = "P[";
    if (!prev.empty()) page += "<a href=\"" + prev + "\">prev</a>";
    page += "]N[";
    if (!next.empty()) page += "<a href=\"" + next + "\">next</a>";
    page += "]C[" + std::to_string(counterStart) + "-" + std::to_string(counterEnd) + "/" + total +
            "]<input type=\"hidden\" name=\"startitem\" value=\"" + std::to_string(hidden) +
            "\">\n<input type=\"text\">R[";
    for (int i = counterStart; i <= counterEnd; ++i) page += "(" + std::to_string(i) + ")";
    return page + "]";
}

}  // namespace

// The prev and next links come from the asked start, plus or minus 20, with no clamping ("u-15",
// "u80"). The shown window is clamped into the list instead: -15 shows 1-20, and 100 or 45 show
// the last full page, 26-45.
TEST(ResultPage, PagingWindowsBlocksAndHiddenStart) {
    struct TCase {
        std::int64_t start;
        std::string prev, next;
        int first, last;
        std::int64_t hidden;
    };
    // 45 hits, 20 per page.
    const TCase cases[] = {
        {0, "", "u20", 1, 20, 0},     {20, "u0", "u40", 21, 40, 20}, {40, "u20", "", 41, 45, 40},
        {5, "u-15", "u25", 6, 25, 5}, {-15, "", "u5", 1, 20, -15},  // following the link of start 5
        {100, "u80", "", 26, 45, 25},  // a stale link: blocks from 100, window moved back
        {45, "u25", "", 26, 45, 25},
    };
    const THitList hits = NumberedHits(45);
    for (const TCase& c : cases) {
        const TResultPage page = FillResultPage(kPagingTemplate, hits, Input(c.start));
        EXPECT_EQ(page.text.Text(), PagingPage(c.prev, c.next, c.first, c.last, "45", c.hidden))
            << "start " << c.start;
        // The page reports the same start as the hidden field, so the next request continues from
        // the window that was actually used or, for -15, from the start that was asked.
        EXPECT_EQ(page.startItem, c.hidden);
    }
}

// With no hits the counters read 1-0 and there are no rows. With 45 hits and maxListed 45,
// TOTAL_RESULT shows the listed count, then '/', then candidateTotal.
TEST(ResultPage, NoHitsAndAFullList) {
    EXPECT_EQ(FillResultPage(kPagingTemplate, THitList(), Input(0)).text.Text(),
              PagingPage("", "", 1, 0, "0", 0));

    TResultPageInput full = Input(0);
    full.maxListed = 45;
    full.candidateTotal = 2350;
    EXPECT_EQ(FillResultPage(kPagingTemplate, NumberedHits(45), full).text.Text(),
              PagingPage("", "u20", 1, 20, "45/2350", 0));
}

TEST(ResultPage, HiddenFieldGoesOneCharacterBeforeTheFirstInput) {
    const std::pair<std::string, std::string> cases[] = {
        {"<form>\n <input type=\"x\"><input type=\"y\">",
         "<form>\n<input type=\"hidden\" name=\"startitem\" value=\"0\"> <input type=\"x\"><input "
         "type=\"y\">"},
        {"<input type=\"x\">",
         "<input type=\"hidden\" name=\"startitem\" value=\"0\"><input type=\"x\">"},
        {"<INPUT type=\"x\"> <input  type=\"x\">", "<INPUT type=\"x\"> <input  type=\"x\">"},
    };
    // "<INPUT" and "<input  type" (two blanks) do not match, and no hidden field is added. A first
    // input at the very start gets the field at position 0.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(FillResultPage(in, THitList(), Input(0)).text.Text(), out);
}

// With one row per page only the first hit shows, and URL_NEXT becomes "u1". Inside the row,
// QUERY_TEXT and URL_NEXT are filled, while COUNTER_START and SEARCH_TIME stay as text. Outside
// the row they are filled.
TEST(ResultPage, PagePlaceholdersReachTheRowTemplateButCountersDoNot) {
    const std::string page =
        FillResultPage(
            "BEGIN_FILE[QUERY_TEXT URL_NEXT COUNTER_START SEARCH_TIME]END_FILE "
            "COUNTER_START SEARCH_TIME",
            NumberedHits(2), Input(0, 1))
            .text.Text();
    const std::string head = "[q u1 COUNTER_START SEARCH_TIME] 1 ";
    ASSERT_EQ(page.substr(0, head.size()), head);
    // The search time: seconds with three decimals.
    const std::string time = page.substr(head.size());
    // The search time depends on how long the test ran, so only its form is checked: at least
    // "0.000", made only of digits and dots, with the point fourth from the end.
    ASSERT_GE(time.size(), 5u);
    EXPECT_EQ(time.find_first_not_of("0123456789."), std::string::npos) << time;
    EXPECT_EQ(time[time.size() - 4], '.') << time;
}

TEST(ResultPage, RowFieldsInTheirOrder) {
    THitList hits;
    // 3 + 91 + 6 = 100 characters, long enough to be shortened in FILE_NAME_SHORT.
    const std::string longPath = "C:\\" + std::string(91, 'd') + "\\x.txt";  // 100 characters
    AddTestHit(hits, {.path = "C:\\e", .rank = 0});
    AddTestHit(hits, {.path = "D:\\a\\b.zip*c.txt", .rank = 7, .size = 1234567});
    AddTestHit(hits, {.path = longPath, .rank = 50});
    AddTestHit(hits, {.path = "\\\\srv\\x\\y.txt",
                      .rank = kFileNameRank,
                      .dosDateTime = PackDosDateTime(2003, 4, 5, 13, 45, 10),
                      .size = 0,
                      .indexName = ""});
    AddTestHit(hits, {.path = "C:\\d", .rank = kDirectoryNameRank, .size = 0});

    TResultPageInput input = Input(0);
    input.cdromDriveLetter = "E";
    // Without useBlank the links get no target attribute.
    input.useBlank = false;
    const std::string page =
        FillResultPage(
            "BEGIN_FILEFILE_NUMBER|FILE_NAME_LONG_LINK|FILE_NAME_SHORT_LINK|"
            "FILE_NAME_LONG|FILE_DIR|FILE_NAME_SHORT|FILE_REL|IMAGE_WIDTH|FILE_SIZE|"
            "FILE_DATE|INDEX_NAME\nEND_FILE",
            hits, input)
            .text.Text();
    std::vector<std::string> rows;
    for (std::size_t from = 0, end; (end = page.find('\n', from)) != std::string::npos;
         from = end + 1) {
        rows.push_back(page.substr(from, end - from));
    }
    // FILE_REL is 100 minus the rank for content hits (0 → 100%, 7 → 93%, 50 → 50%). It is "file"
    // or "dir" for name hits, which get IMAGE_WIDTH 0. The long link points at the stored path,
    // and the short link at the display path cut at '*'.
    ASSERT_EQ(rows.size(), 5u);
    // Rows follow the ranks: 0, 7, 50, 100 (a file name), 101 (a directory name).
    EXPECT_EQ(rows[0],
              "1|<a href=\"file:C:\\e\">E:\\e</a>|<a href=\"file:E:\\e\">E:\\e</a>|"
              "E:\\e|E:\\|E:\\e|100%|100|1,234|05.04.2003|Disk");
    EXPECT_EQ(rows[1],
              "2|<a href=\"file:D:\\a\\b.zip*c.txt\">E:\\a\\b.zip</a>|"
              "<a href=\"file:E:\\a\\b.zip\">E:\\a\\b.zip*c.txt</a>|E:\\a\\b.zip*c.txt|E:\\a|"
              "E:\\a\\b.zip*c.txt|93%|93|1,234,567|05.04.2003|Disk");
    const std::string display = "E" + longPath.substr(1);
    const std::string shortName =
        "E:\\" + std::string(26, 'd') + "..." + std::string(25, 'd') + "\\x.txt";
    // "E:\\", 26 'd's, "...", 25 'd's and "\\x.txt" give 3 + 26 + 3 + 25 + 6 = 63 characters. The
    // middle of the folder part gives way to "...", while FILE_DIR keeps all 91 'd's.
    ASSERT_EQ(shortName.size(), 63u);
    EXPECT_EQ(rows[2], "3|<a href=\"file:" + longPath + "\">" + display +
                           "</a>|<a href=\"file:" + display + "\">" + shortName + "</a>|" +
                           display + "|E:\\" + std::string(91, 'd') + "|" + shortName +
                           "|50%|50|1,234|05.04.2003|Disk");
    // A UNC path ignores the drive letter. The empty catalogue name becomes "&nbsp;", and this
    // hit's date shows its time, 13:45:10.
    EXPECT_EQ(rows[3],
              "4|<a href=\"file:\\\\srv\\x\\y.txt\">\\\\srv\\x\\y.txt</a>|"
              "<a href=\"file:\\\\srv\\x\\y.txt\">\\\\srv\\x\\y.txt</a>|\\\\srv\\x\\y.txt|"
              "\\\\srv\\x|\\\\srv\\x\\y.txt|file|0|0|05.04.2003 13:45:10|&nbsp;");
    EXPECT_EQ(rows[4],
              "5|<a href=\"file:C:\\d\">E:\\d</a>|<a href=\"file:E:\\d\">E:\\d</a>|E:\\d|E:\\|"
              "E:\\d|dir|0|0|05.04.2003|Disk");
}

// With start 2 and two rows per page only f03 and f04 are shown. extract is asked once per row
// even though the row holds FILE_CONTENT twice, and its markup is put in as it is, not escaped.
TEST(ResultPage, ExtractsOnlyForShownRowsThatAskForOne) {
    std::vector<std::string> asked;
    TResultPageInput input = Input(2, 2);
    input.extract = [&asked](const TSearchHit& hit) {
        asked.push_back(hit.path);
        return std::string("<b>x</b>");
    };
    const THitList hits = NumberedHits(5);
    EXPECT_EQ(
        FillResultPage("BEGIN_FILE[FILE_CONTENT FILE_CONTENT]END_FILE", hits, input).text.Text(),
        "[<b>x</b> <b>x</b>][<b>x</b> <b>x</b>]");
    EXPECT_EQ(asked, (std::vector<std::string>{"C:\\f03.txt", "C:\\f04.txt"}));

    asked.clear();
    // A row template without FILE_CONTENT never calls extract.
    FillResultPage("BEGIN_FILE[FILE_NUMBER]END_FILE", hits, input);
    EXPECT_TRUE(asked.empty());
}

TEST(ResultPage, UnpairedMarkersStillGiveAPage) {
    const char* templates[] = {
        "a BEGIN_PREV b",
        "a END_PREV b BEGIN_PREV c",
        "BEGIN_BEGIN_PREVxEND_PREVPREV y END_PREV z",
        "BEGIN_NEXT BEGIN_NEXT END_NEXT",
        "BEGIN_FILE row",
        "END_FILE x BEGIN_FILE",
        "BEGIN_FILEND_FILE",
        "BEGIN_FILE END_FILE BEGIN_FILE END_FILE",
        "",
    };
    // No hit list or marker mix may leave BEGIN_PREV or END_FILE in the page.
    const THitList hits = NumberedHits(3);
    for (const char* t : templates) {
        const std::string page = FillResultPage(t, hits, Input(0, 5)).text.Text();
        EXPECT_EQ(page.find("BEGIN_PREV"), std::string::npos) << t;
        EXPECT_EQ(page.find("END_FILE"), std::string::npos) << t;
    }
    // An END_PREV before any BEGIN_PREV stays as text. On the first page the block from BEGIN_PREV
    // to the next END_PREV is removed.
    EXPECT_EQ(FillResultPage("a END_PREV b BEGIN_PREV c END_PREV d", hits, Input(0)).text.Text(),
              "a END_PREV b  d");
    // Without END_FILE there is no row template; its text stays as it is.
    EXPECT_EQ(FillResultPage("x BEGIN_FILE[FILE_NUMBER] y", hits, Input(0)).text.Text(),
              "x [FILE_NUMBER] y");
}

TEST(ResultPage, HostileQueryAndCatalogueTextsAreEscaped) {
    THitList hits;
    AddTestHit(hits,
               {.path = "C:\\\"><script>alert(1)</script>*x'.txt", .indexName = "\"Disk\" & <b>"});
    TResultPageInput input = Input(0);
    const std::string query = "\"><img src=x onerror=alert(1)> <input type=\"";
    input.queryText = query;
    input.useBlank = true;
    const std::string page =
        FillResultPage(
            "<title>QUERY_TEXT</title>\n <input type=\"text\">"
            "BEGIN_FILEFILE_NAME_LONG_LINK FILE_NAME_SHORT_LINK FILE_NAME_LONG FILE_DIR "
            "FILE_NAME_SHORT FILE_REL FILE_SIZE FILE_DATE INDEX_NAME END_FILE",
            hits, input)
            .text.Text();
    // The single quote of the path must not appear in the page at all, in the href or in the
    // labels.
    for (const char* bad : {"<img", "<script", "<b>", "'"}) {
        EXPECT_EQ(page.find(bad), std::string::npos) << bad << " in " << page;
    }
    // The query's own "<input type=" does not move the hidden field.
    EXPECT_EQ(page.find("<input type=\"hidden\""), page.find('\n') + 1);
    EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    EXPECT_NE(page.find("&quot;Disk&quot; &amp; &lt;b&gt;"), std::string::npos);
}

// Text inserted from a query, a link, a path, an extract or a hit field is never
// searched for template words again: a page whose inputs carry a vocabulary word
// equals the page whose inputs carry a neutral word, with that word put back.
TEST(ResultPage, InsertedTextIsNeverExpanded) {
    const char* const words[] = {
        "BEGIN_PREV",
        "END_PREV",
        "BEGIN_NEXT",
        "END_NEXT",
        "BEGIN_FILE",
        "END_FILE",
        "URL_PREV",
        "URL_NEXT",
        "TOTAL_RESULT",
        "QUERY_TEXT",
        "COUNTER_START",
        "COUNTER_END",
        "SEARCH_TIME",
        "SEARCH_NOTICE",
        "FILE_NUMBER",
        "FILE_NAME_LONG_LINK",
        "FILE_NAME_SHORT_LINK",
        "FILE_NAME_LONG",
        "FILE_DIR",
        "FILE_NAME_SHORT",
        "FILE_REL",
        "IMAGE_WIDTH",
        "FILE_SIZE",
        "FILE_DATE",
        "INDEX_NAME",
        "FILE_CONTENT",
    };
    const std::string pageTemplate =
        "[QUERY_TEXT|TOTAL_RESULT|COUNTER_START|COUNTER_END|SEARCH_NOTICE]"
        "BEGIN_PREV<URL_PREV>END_PREVBEGIN_NEXT<URL_NEXT>END_NEXT\n<input type=\"x\">"
        "BEGIN_FILE(FILE_NUMBER|FILE_NAME_LONG_LINK|FILE_NAME_SHORT_LINK|FILE_NAME_LONG|FILE_DIR|"
        "FILE_NAME_SHORT|FILE_REL|IMAGE_WIDTH|FILE_SIZE|FILE_DATE|INDEX_NAME|FILE_CONTENT)END_FILE";
    // Every input the page draws text from carries the word: the paths, the catalogue name, the
    // query, the page links, the extract and the notice.
    const auto page = [&](const std::string& word) {
        // Shown: the second and third hit, with both paging blocks.
        THitList hits;
        // One content hit, one file-name hit and one directory-name hit, so each kind of row
        // inserts the word.
        for (const std::uint8_t rank : {std::uint8_t{1}, kFileNameRank, kDirectoryNameRank}) {
            AddTestHit(
                hits,
                {.path = "C:\\" + word + "\\a " + word + ".txt", .rank = rank, .indexName = word});
        }
        // A fourth hit leaves a page after the shown window, so the next block is filled too.
        // Start 1 fills the prev block.
        AddTestHit(hits, {.path = "C:\\z", .rank = kDirectoryNameRank});
        const std::string query = "q " + word;
        TResultPageInput input = Input(1, 2);
        input.queryText = query;
        input.pageUrl = [query](std::int64_t s) { return query + std::to_string(s); };
        input.extract = [word](const TSearchHit&) { return "x " + word; };
        input.notice = "n " + word;
        return FillResultPage(pageTemplate, hits, input).text.Text();
    };
    // "ZQZ" appears in no template word and no escaping changes it, so swapping it for the escaped
    // word must give exactly the page made from that word.
    const std::string neutral = page("ZQZ");
    for (const char* word : words) {
        std::string expected = neutral;
        ReplaceEvery(expected, "ZQZ", HtmlEscape(word));
        EXPECT_EQ(page(word), expected) << word;
    }
}

TEST(ResultPage, SummaryWordsInTheQueryStayText) {
    TResultPageInput input = Input(0);
    input.queryText = "BEGIN_FILE SEARCH_TIME COUNTER_END";
    // The query's template words show as plain text in the heading. Only the template's own
    // BEGIN_FILE makes rows.
    EXPECT_EQ(FillResultPage("<h2>QUERY_TEXT</h2><ol>BEGIN_FILE<li>FILE_NUMBER</li>END_FILE</ol>",
                             NumberedHits(2), input)
                  .text.Text(),
              "<h2>BEGIN_FILE SEARCH_TIME COUNTER_END</h2><ol><li>1</li><li>2</li></ol>");
}

// The stored XSS of a file named after a link word: the path stays inside the
// href of the link it belongs to.
TEST(ResultPage, PathNamingALinkWordStaysInItsAttribute) {
    THitList hits;
    const std::string path =
        "C:\\FILE_NAME_SHORT_LINK autofocus onfocus=document.title='PWNED' x report.txt";
    AddTestHit(hits, {.path = path});
    const std::string page =
        FillResultPage("BEGIN_FILE<p>FILE_NAME_LONG_LINK</p>END_FILE", hits, Input(0)).text.Text();
    // The page must hold exactly one link, with the percent-encoded path in the href and the
    // escaped path as the label. If the inserted FILE_NAME_SHORT_LINK were expanded, it would open
    // a second link in the middle of the first.
    EXPECT_EQ(page, "<p><a href=\"file:" + PercentEncodePath(path) + "\">" + HtmlEscape(path) +
                        "</a></p>");
}

// SEARCH_NOTICE is replaced by the escaped notice, and by nothing when the notice is empty. When
// the template has no SEARCH_NOTICE, a non-empty notice is put in a <p> just before the first row.
TEST(ResultPage, NoticeWhereTheTemplateAsksOrBeforeTheRows) {
    const struct {
        const char* pageTemplate;
        const char* notice;
        const char* out;
    } cases[] = {
        {"<h2>TOTAL_RESULT</h2>SEARCH_NOTICE|BEGIN_FILE(FILE_NUMBER)END_FILE", "",
         "<h2>2</h2>|(1)(2)"},
        {"<h2>TOTAL_RESULT</h2>SEARCH_NOTICE|BEGIN_FILE(FILE_NUMBER)END_FILE", "Cut <now>",
         "<h2>2</h2>Cut &lt;now&gt;|(1)(2)"},
        {"<h2>TOTAL_RESULT</h2>|BEGIN_FILE(FILE_NUMBER)END_FILE", "Cut <now>",
         "<h2>2</h2>|<p>Cut &lt;now&gt;</p>(1)(2)"},
        {"<h2>TOTAL_RESULT</h2>|BEGIN_FILE(FILE_NUMBER)END_FILE", "", "<h2>2</h2>|(1)(2)"},
    };
    for (const auto& c : cases) {
        TResultPageInput input = Input(0);
        input.notice = c.notice;
        EXPECT_EQ(FillResultPage(c.pageTemplate, NumberedHits(2), input).text.Text(), c.out)
            << c.pageTemplate << " / " << c.notice;
    }
}
