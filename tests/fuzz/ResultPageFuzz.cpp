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
// A missing template gives no page. When the template holds no '<', every '<' of
// the page must open one of the page builder's own tags (file links and bold
// marks, however the marks split each other), so no catalogue or query text can
// open an element, and no attribute ends before the builder ends it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/CatalogueWriter.h"
#include "indexfiles/DosDateTime.h"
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
        {"\\\\srv\\share\\BEGIN_FILE FILE_CONTENT URL_PREV.txt", "QUERY_TEXT \" x='y FILE_NAME_LONG", 0},
        {"/home/u/<img src=x onerror=y>'.doc", "&lt;img src=x&gt; <b>bold</b>", 50},
        {"C:\\long\\aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.txt",
         "report report report report report report report report report report", 20},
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
    finder.Prepare();
    const std::string page = finder.BuildResultPage().Text();
    finder.ReleaseSearch();

    if (pageTemplate.empty()) check(page.empty());
    if (pageTemplate.find('<') == std::string_view::npos) checkOwnTagsOnly(page);
    return 0;
}
