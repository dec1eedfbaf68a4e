// Arbitrary templates and query texts through whole result pages over a small
// catalogue (written once per process) with hostile paths, names and extracts.
//
// Input: five setting bytes, then the query text up to the first 00 byte and the
// template after it.
//   0  DISPLAY_COUNT (signed)        1  StartItem / 3 (signed)
//   2  bits 0-1 SEARCH_LEVEL (bit 2: level 7), 3 SEARCH_LEVEL_AUTO, 4 BOLD_CONTENT,
//      5 USE_BLANK, 6 CdromDriveLetter E, 7 case-sensitive
//   3  MAX_CONTENT_LENGTH / 4 (signed)
//   4  bits 0-2 the kinds wanted, bits 3-7 MAX_LISTED_COUNT
// An odd input size sets EXTRACT_CONTEXT.
// A missing template gives no page. When the template holds no '<', every '<' of
// the page must open one of the page builder's own tags (file links and bold
// marks, however the marks split each other), so no catalogue or query text can
// open an element, and no attribute ends before the builder ends it.
//
// The same template is then filled from a hand-made hit list whose paths, fields,
// query, links, extracts and notice all carry one vocabulary word (byte 1 picks
// it), and again with a neutral word in its place: the two pages must differ only
// by that word, so no inserted text is ever searched for a template word, and
// the form-value insertion puts values after the template's own field names only.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/CatalogueWriter.h"
#include "http/FormValueInsertion.h"
#include "indexfiles/DosDateTime.h"
#include "search/HitPaths.h"
#include "search/PageText.h"
#include "search/ResultPage.h"
#include "search/TSimpleFinder.h"

#include "../support/TempDir.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

struct TFuzzDoc {
    const char* path;
    const char* extract;
    std::uint8_t rank;
};

void writeCatalogue(const std::filesystem::path& dir) {
    TIndexInfo info;
    info.IndexName = "Disk <\"one\"> & 'two'";
    TCatalogueWriter writer(dir, info);
    const TFuzzDoc docs[] = {
        {"C:\\docs\\report.txt", "Budget report\r\nfor <2003> & \"more\"", 3},
        {"D:\\a\\b.zip*c.txt", "<HTML><body>Tom &amp; Jerry &amp;lt;x&gt; y</body></HTML>", 9},
        {"C:\\\"><script>alert(1)</script>.txt", "<script>alert(2)</script>", 1},
        {"\\\\srv\\share\\BEGIN_FILE FILE_CONTENT URL_PREV.txt",
         "QUERY_TEXT \" x='y FILE_NAME_LONG", 0},
        {"/home/u/<img src=x onerror=y>'.doc", "&lt;img src=x&gt; <b>bold</b>", 50},
        {"C:\\long\\aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.txt",
         "report report report report report report report report report report", 20},
        {"C:\\\xC3\x9C"
         "bersicht \xD0\xA0\xD0\xAB\xD0\x91\xD0\x90.txt",
         "\xC3\x9C"
         "BERSICHT \xD1\x80\xD1\x8B\xD0\xB1\xD0\xB0 \xCE\xA3\xCF\x82 \xC3 \xA9\xC0\x80 "
         "\xF0\x9F\x98\x80 \xE2\x82 report",
         7},
        {"C:\\dir", "", RankDirectory},
        {"C:\\dir\\report", "", RankFileName},
    };
    const std::uint32_t date = PackDosDateTime(2004, 5, 6, 7, 8, 10);
    for (const TFuzzDoc& d : docs) {
        const TKeywordOccurrence keywords[] = {{"report", d.rank}, {"budget", d.rank}, {"x", 5}};
        writer.AddDocument(
            {d.path, date, 123456, d.rank == RankDirectory ? 'D' : 'F', keywords, d.extract});
    }
    writer.Finish();
}

const TTempDir& workDir() {
    static TTempDir dir("page-fuzz");
    static const bool written = [] {
        writeCatalogue(dir.Path() / "index" / "disk1");
        std::filesystem::create_directories(dir.Path() / "html");
        return true;
    }();
    (void)written;
    return dir;
}

bool startsWith(std::string_view s, std::size_t at, std::string_view prefix) {
    return s.compare(at, prefix.size(), prefix) == 0;
}

// Every '<' starts one of the builder's tags, or one that another bold mark split,
// and no attribute ends before the builder ends it.
void checkOwnTagsOnly(std::string_view page) {
    for (std::size_t at = page.find('<'); at != std::string_view::npos;
         at = page.find('<', at + 1)) {
        if (startsWith(page, at, "<a href=\"file:")) {
            // The target may hold anything but a quote (an extract lands there when
            // a path holds a placeholder word); the attribute must end where the
            // builder ends it.
            const std::size_t quote = page.find('"', at + 14);
            check(quote != std::string_view::npos);
            check(startsWith(page, quote, "\">") ||
                  startsWith(page, quote, "\"  target=\"_blank\">"));
            at = page.find('>', quote);
            continue;
        }
        if (startsWith(page, at, "</a>")) continue;
        // Bold marks, however later words split earlier marks ("b" or "?" match
        // inside them): only '<', '/' and 'b' up to the next '>', so no text of
        // the catalogue or the query ever stands inside a tag.
        const std::size_t close = page.find('>', at);
        check(close != std::string_view::npos);
        for (std::size_t i = at + 1; i < close; ++i) {
            check(page[i] == '<' || page[i] == '/' || page[i] == 'b');
        }
    }
}

// Every word the fill or the form-value insertion looks for.
constexpr const char* kVocabulary[] = {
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
    "querytext",
    "extension",
    "casesensitive",
    "searchdir",
    "searchfilename",
    "searchfilecontent",
};
// Bytes 01 and 02 around it: in a template without them, every occurrence of
// the neutral word in a page is one that was inserted.
constexpr std::string_view kNeutral = "\x01Z\x02";

// The template filled from hits, query, links, extracts and notice that all
// carry `word`, with the search form's values inserted. The word never starts or
// ends an inserted text: the hidden field may go in one byte before a template
// word and a form value one byte after one, inside the text inserted there.
std::string filledWith(const std::string& pageTemplate, const std::string& word,
                       const std::uint8_t* data) {
    const std::string padded = "(" + word + ")";
    THitList hits;
    const auto add = [&hits](std::string path, std::uint8_t rank, std::string indexName) {
        const THitSource* source =
            hits.AddSource({"d", std::move(indexName), "CD", 0, "dd.mm.yyyy", "hh:nn:ss"});
        hits.Add({std::move(path), source, PackDosDateTime(2003, 4, 5, 0, 0, 0), 12, 0, rank, 'F'});
    };
    // Paths short enough never to be abbreviated, ordered by their first digit.
    add("C:\\1 " + padded, 1, padded);
    add("C:\\2\\" + word + ".txt", kFileNameRank, "n");
    add("C:\\3" + padded, kDirectoryNameRank, "n");
    add("C:\\4", kDirectoryNameRank, padded);
    const std::string query = "q " + padded;
    TResultPageInput input;
    input.queryText = query;
    input.startItem = static_cast<std::int8_t>(data[1]) % 5;
    input.displayCount = static_cast<std::int8_t>(data[0]) % 5;
    input.maxListed = 4;
    // Negative elapsed time reads as 0.000 seconds, the same in both fills.
    input.startTime = std::chrono::steady_clock::now() + std::chrono::hours(1);
    input.cdromDriveLetter = (data[2] & 0x40) ? "E" : "";
    input.useBlank = data[2] & 0x20;
    input.pageUrl = [&query](std::int64_t start) {
        return "Result.html?querytext=" + query + "&startitem=" + std::to_string(start);
    };
    input.extract = [&padded](const TSearchHit&) { return "x " + padded; };
    if (data[3] & 1) input.notice = "n " + padded;
    TFillText page = FillResultPage(pageTemplate, hits, input).text;
    TSearchForm form;
    form.querytext = query;
    form.extension = padded;
    form.casesensitive = form.searchdir = form.searchfilename = form.searchfilecontent = true;
    InsertFormValues(page, form);
    return page.Text();
}

void checkInsertedTextStaysText(std::string_view pageTemplate, const std::uint8_t* data) {
    if (pageTemplate.empty() || pageTemplate.find_first_of("\x01\x02") != std::string_view::npos) {
        return;
    }
    const std::string word = kVocabulary[data[4] % (sizeof kVocabulary / sizeof kVocabulary[0])];
    std::string expected = filledWith(std::string(pageTemplate), std::string(kNeutral), data);
    ReplaceEvery(expected, kNeutral, word);
    // File links carry the path percent-encoded, the neutral word's control bytes too.
    ReplaceEvery(expected, PercentEncodePath(kNeutral), PercentEncodePath(word));
    check(filledWith(std::string(pageTemplate), word, data) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5 || size > 16384) return 0;
    const TTempDir& dir = workDir();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view body = input.substr(5);
    const std::size_t split = body.find('\0');
    const std::string_view query = body.substr(0, split);
    const std::string_view pageTemplate =
        split == std::string_view::npos ? std::string_view{} : body.substr(split + 1);
    WriteFile(dir.Path() / "html" / "Result.html", pageTemplate);

    const std::uint8_t flags = data[2];
    TGatewaySettings settings;
    settings.INDEX_DIR = (dir.Path() / "index").string();
    settings.HTML_DIR = (dir.Path() / "html").string();
    settings.DISPLAY_COUNT = static_cast<std::int8_t>(data[0]);
    settings.SEARCH_LEVEL = (flags & 4) ? 7 : (flags & 3);
    settings.SEARCH_LEVEL_AUTO = (flags >> 3) & 1;
    settings.USE_BLANK = (flags >> 5) & 1;
    settings.CdromDriveLetter = (flags & 0x40) ? "E" : "";
    settings.MAX_CONTENT_LENGTH = static_cast<std::int8_t>(data[3]) * 4;
    settings.EXTRACT_CONTEXT = static_cast<std::int32_t>(size % 2);

    TSimpleFinder finder(settings);
    finder.QueryText = std::string(query);
    finder.ExtensionText = query.size() % 3 == 0 ? "txt doc" : "";
    finder.StartItem = static_cast<std::int8_t>(data[1]) * 3;
    finder.CaseSensitive = flags & 0x80;
    finder.BoldContent = (flags >> 4) & 1;
    finder.SearchDir = data[4] & 1;
    finder.SearchFileName = data[4] & 2;
    finder.SearchFileContent = data[4] & 4;
    finder.MaxListed = data[4] >> 3;
    const std::string page = finder.BuildResultPage().Text();

    if (pageTemplate.empty()) check(page.empty());
    if (pageTemplate.find('<') == std::string_view::npos) checkOwnTagsOnly(page);
    checkInsertedTextStaysText(pageTemplate, data);
    return 0;
}
