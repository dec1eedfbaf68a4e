// The catalogue list and folder pages filled from small templates: escaping,
// inserted text never read as a template word, paging, and the JSON list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "indexfiles/DosDateTime.h"
#include "search/BrowsePage.h"
#include "search/CataloguePage.h"
#include "search/SizeText.h"

namespace {

std::vector<TCatalogue> twoCatalogues() {
    TCatalogue a;
    a.directory = "disk&1";
    a.info.IndexName = "<b>Holiday</b> CATALOGUE_DIR";
    a.info.MediumType = "USB disk";
    a.info.MediumLabel = "HOLIDAY";
    a.info.Description = "Photos \"2024\"";
    a.info.FilesCount = 1234567;
    a.info.TotalFileSize = 1536;
    a.info.VolumeSize = 3 * 1024 * 1024;
    a.info.VolumeFree = 512;
    a.info.CreateDate = *EncodeCreateDate({2024, 7, 1, 13, 5, 9});
    TCatalogue b;
    b.directory = "plain";
    return {a, b};
}

// CATALOGUE_NAME is filled with an IndexName that contains markup and the literal word
// CATALOGUE_DIR. The expected page keeps that word as plain escaped text, which shows that
// inserted values are not scanned again for template words.
TEST(CataloguePage, RowsEscapedAndNeverReadAgain) {
    const std::string page =
        FillCataloguePage(
            "n=CATALOGUE_COUNT [BEGIN_CATALOGUE<a href=\"URL_BROWSE\">CATALOGUE_NAME</a> "
            "dir=CATALOGUE_DIR t=MEDIUM_TYPE l=MEDIUM_LABEL d=CATALOGUE_DESCRIPTION "
            "f=CATALOGUE_FILES s=CATALOGUE_SIZE v=VOLUME_SIZE/VOLUME_FREE at=CATALOGUE_DATE;"
            "END_CATALOGUE]",
            twoCatalogues())
            .Text();
    // "disk&1" is URL-encoded as %26 inside the browse link and HTML-escaped as &amp; in text.
    // Sizes are in KiB: 1536 becomes 1.5 MiB, 3*1024*1024 becomes 3.0 GiB, and 512 stays KiB. The
    // file count 1234567 is grouped as 1,234,567. The empty second catalogue shows its directory
    // as the name, zero sizes and a blank date.
    EXPECT_EQ(page,
              "n=2 [<a href=\"browse?catalogue=disk%261\">&lt;b&gt;Holiday&lt;/b&gt; "
              "CATALOGUE_DIR</a> dir=disk&amp;1 t=USB disk l=HOLIDAY d=Photos &quot;2024&quot; "
              "f=1,234,567 s=1.5 MiB v=3.0 GiB/512 KiB at=01.07.2024 13:05:09;"
              "<a href=\"browse?catalogue=plain\">plain</a> dir=plain t= l= d= f=0 s=0 KiB "
              "v=0 KiB/0 KiB at=;]");
}

// The JSON carries raw values with only JSON quote escaping, and no HTML escaping. Sizes are plain
// KiB numbers and the date is ISO. A catalogue without a date gets null. For "plain", "name" falls
// back to the directory while "indexName" stays empty.
TEST(CataloguePage, Json) {
    EXPECT_EQ(CatalogueListJson(twoCatalogues()),
              "{\"count\":2,\"catalogues\":[{\"catalogue\":\"disk&1\",\"name\":\"<b>Holiday</b> "
              "CATALOGUE_DIR\",\"indexName\":\"<b>Holiday</b> CATALOGUE_DIR\",\"mediumLabel\":"
              "\"HOLIDAY\",\"mediumType\":\"USB disk\",\"description\":\"Photos \\\"2024\\\"\","
              "\"files\":1234567,\"totalKiB\":1536,\"volumeKiB\":3145728,\"volumeFreeKiB\":512,"
              "\"scanned\":\"2024-07-01T13:05:09\",\"browse\":\"browse?catalogue=disk%261\"},"
              "{\"catalogue\":\"plain\",\"name\":\"plain\",\"indexName\":\"\",\"mediumLabel\":\"\","
              "\"mediumType\":\"\",\"description\":\"\",\"files\":0,\"totalKiB\":0,\"volumeKiB\":0,"
              "\"volumeFreeKiB\":0,\"scanned\":null,\"browse\":\"browse?catalogue=plain\"}]}");
}

// Negative input shows as 0 KiB. Values below 10 in a unit get one decimal and larger ones none.
// 1048575 KiB rounds up to 1.0 GiB rather than 1024.0 MiB. PiB is the top unit, so 5000 PiB is not
// scaled further.
TEST(SizeText, UnitsAndRounding) {
    const struct {
        std::int64_t kib;
        const char* text;
    } cases[] = {
        {-5, "0 KiB"},          {0, "0 KiB"},
        {1023, "1023 KiB"},     {1024, "1.0 MiB"},
        {1536, "1.5 MiB"},      {10 * 1024, "10 MiB"},
        {1048575, "1.0 GiB"},   {5LL << 30, "5.0 TiB"},
        {20LL << 40, "20 PiB"}, {5000LL << 40, "5000 PiB"},
    };
    for (const auto& c : cases) EXPECT_EQ(KibibytesText(c.kib), c.text) << c.kib;
}

// A document of -1 marks an entry with no record of its own. Every entry gets size 1234 and date
// 03.02.2020, so the rows differ only by name and kind.
TFolderEntry entry(const char* name, bool folder, std::int32_t document = -1) {
    TFolderEntry e;
    e.name = name;
    e.path = std::string("/d/") + name;
    e.isFolder = folder;
    e.document = document;
    e.size = 1234;
    e.dosDateTime = PackDosDateTime(2020, 2, 3, 0, 0, 0);
    return e;
}

// The entry names include a template word and an "&". fileLink wraps the path in brackets, so the
// expected text shows which rows took the file link and which took the folder link.
TBrowseView view(std::int64_t start, std::int64_t pageSize) {
    TBrowseView v;
    v.catalogueDirectory = "c 1";
    v.catalogueName = "Disk <1>";
    v.folder = "/d";
    v.entries = {entry("sub", true), entry("ENTRY_NAME", false, 4), entry("b&c", false, 5)};
    v.start = start;
    v.pageSize = pageSize;
    v.fileLink = [](const TFolderEntry& e) { return "[" + e.path + "]"; };
    return v;
}

// "|" separates the template's parts, so an expected string can be read part by part.
constexpr char kBrowseTemplate[] =
    "CATALOGUE_NAME|FOLDER_PATH|BEGIN_CRUMB<CRUMB_URL CRUMB_NAME>END_CRUMB|"
    "BEGIN_PREV<URL_PREV>END_PREV|BEGIN_NEXT<URL_NEXT>END_NEXT|"
    "COUNTER_START-COUNTER_END/ENTRY_COUNT FOLDER_COUNT+FILE_COUNT|"
    "BEGIN_ENTRY(ENTRY_KIND ENTRY_LINK ENTRY_NAME ENTRY_SIZE ENTRY_DATE)END_ENTRY|BROWSE_NOTICE";

// Starts 1 and -7 are shown from 0 with a page size of 2, and 99 moves back to the last page at 2.
// A case with an empty tail checks only that start.
TEST(BrowsePage, EntriesCrumbsAndPaging) {
    const struct {
        std::int64_t start;
        std::int64_t pageSize;
        std::int64_t shownStart;
        const char* tail;  // the text after the crumbs
    } cases[] = {
        {0, 100, 0,
         "||1-3/3 1+2|(folder <a href=\"browse?catalogue=c%201&amp;path=%2Fd%2Fsub\">sub</a> sub  )"
         "(file [/d/ENTRY_NAME] ENTRY_NAME 1,234 03.02.2020)(file [/d/b&c] b&amp;c 1,234 "
         "03.02.2020)|"},
        {1, 2, 0,
         "|<browse?catalogue=c%201&amp;path=%2Fd&amp;start=2>|1-2/3 1+2|(folder <a "
         "href=\"browse?catalogue=c%201&amp;path=%2Fd%2Fsub\">sub</a> sub  )(file [/d/ENTRY_NAME] "
         "ENTRY_NAME 1,234 03.02.2020)|"},
        // Beyond the end: the last page.
        {99, 2, 2,
         "<browse?catalogue=c%201&amp;path=%2Fd>||3-3/3 1+2|(file [/d/b&c] b&amp;c 1,234 "
         "03.02.2020)|"},
        {-7, 2, 0, ""},
    };
    // The first crumb links to the catalogue root under the escaped catalogue name. The later
    // crumbs add "/" and "/d" as URL-encoded paths, with "&" escaped in the href.
    const std::string crumbs =
        "Disk &lt;1&gt;|/d|<browse?catalogue=c%201 Disk &lt;1&gt;>"
        "<browse?catalogue=c%201&amp;path=%2F />"
        "<browse?catalogue=c%201&amp;path=%2Fd d>|";
    for (const auto& c : cases) {
        const TBrowsePage page = FillBrowsePage(kBrowseTemplate, view(c.start, c.pageSize));
        EXPECT_EQ(page.start, c.shownStart) << c.start;
        if (*c.tail) {
            EXPECT_EQ(page.text.Text(), crumbs + c.tail) << c.start;
        }
    }
}

// With no catalogue the counters read 0-0/0, no rows appear, and only the escaped notice fills
// BROWSE_NOTICE.
TEST(BrowsePage, NoticeWithoutCatalogue) {
    TBrowseView v;
    v.notice = "There is no catalogue <x>.";
    EXPECT_EQ(FillBrowsePage(kBrowseTemplate, v).text.Text(),
              "|||||0-0/0 0+0||There is no catalogue &lt;x&gt;.");
}

}  // namespace
