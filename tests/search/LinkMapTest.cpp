// LINK_MAP: the prefix lines, the first match, and loading at start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "search/LinkMap.h"
#include "shell/SettingsLoader.h"

namespace {

// Lines may end in CR LF, LF or a lone CR, and the last line needs no ending. Lines starting with
// '#' or ';', and blank or whitespace-only lines, are dropped. A line with no '=' or with an empty
// path prefix is counted in skipped. Blanks around both sides of the '=' are trimmed.
TEST(LinkMap, LinesAndFirstMatch) {
    std::size_t skipped = 0;
    const TLinkMap map = TLinkMap::Parse(
        "# comment\r\n"
        "; comment\n"
        "\n"
        "   \t\n"
        "/srv/share/=smb://nas/share/\r\n"
        "  /data/ = https://files.example.org/?a=b  \r"
        "/srv/=https://all.example.org/\n"
        "no equals sign\n"
        "=https://empty.example.org/\n"
        "/x=",
        &skipped);
    EXPECT_EQ(skipped, 2u);
    ASSERT_EQ(map.Entries().size(), 4u);
    EXPECT_EQ(map.Entries()[1].pathPrefix, "/data/");
    // The split is at the first '=', so the URL keeps its own "?a=b".
    EXPECT_EQ(map.Entries()[1].urlPrefix, "https://files.example.org/?a=b");

    const struct {
        const char* path;
        const char* url;  // null: no entry
    } cases[] = {
        {"/srv/share/a b.txt", "smb://nas/share/"},  // first match wins over /srv/
        {"/srv/other.txt", "https://all.example.org/"},
        {"/data/x", "https://files.example.org/?a=b"},
        {"/x", ""},
        {"/DATA/x", nullptr},  // bytes compared exactly
        {"/dat", nullptr},
        {"", nullptr},
    };
    // Match returns the first entry, in file order, whose path prefix starts the path, comparing
    // bytes exactly. "/x" finds the entry with an empty URL, which is a match and is distinct from
    // null.
    for (const auto& c : cases) {
        const TLinkMapEntry* entry = map.Match(c.path);
        if (c.url == nullptr) {
            EXPECT_EQ(entry, nullptr) << c.path;
        } else {
            ASSERT_NE(entry, nullptr) << c.path;
            EXPECT_EQ(entry->urlPrefix, c.url) << c.path;
        }
    }
}

// LoadLinkMap fills settings.LinkMap from the LINK_MAP path and returns the line for the start-up
// report. An empty LINK_MAP gives "" and no map.
TEST(LinkMap, LoadedAtStartOrSaidWhyNot) {
    TTempDir dir("gate-linkmap");
    WriteFile(dir.Path() / "map.txt", "/a/=http://a/\nbad line\n");
    // The FIFO has no writer, so an open or read that waited for one would hang the test. The
    // expected "Invalid argument" shows the load refuses it instead.
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);

    TGatewaySettings settings;
    EXPECT_EQ(LoadLinkMap(settings), "");
    EXPECT_EQ(settings.LinkMap, nullptr);

    settings.LINK_MAP = dir.File("map.txt");
    // The message counts the prefixes kept (1) and the lines skipped ("bad line").
    EXPECT_EQ(LoadLinkMap(settings), "Link map    : 1 prefixes from \"" + settings.LINK_MAP +
                                         "\" (1 lines without path-prefix=url)");
    ASSERT_NE(settings.LinkMap, nullptr);
    EXPECT_NE(settings.LinkMap->Match("/a/b"), nullptr);

    // A reload that cannot read the file drops the earlier map; a FIFO never blocks.
    const std::vector<std::pair<std::string, std::string>> failures = {
        {dir.File("missing"), "No such file or directory"},
        {dir.Path().string(), "Is a directory"},
        {dir.File("fifo"), "Invalid argument"},
    };
    // Each failure reports the system's error text and resets LinkMap to null, so the map from the
    // load before does not stay in use.
    for (const auto& [path, reason] : failures) {
        settings.LINK_MAP = path;
        EXPECT_EQ(LoadLinkMap(settings), "Link map    : Can't read \"" + path + "\": " + reason +
                                             "; file links are not mapped");
        EXPECT_EQ(settings.LinkMap, nullptr);
    }
}

// Section and key names are matched without case. Without the keys, LINK_MAP is empty and
// SERVE_FILES is false. The relative "./LINKS.TXT" is resolved against the given base folder.
TEST(LinkMap, SettingsKeys) {
    TGatewaySettings settings;
    LoadGatewaySettingsText(settings, "[CONFIG]\n", "/opt/gate");
    EXPECT_EQ(settings.LINK_MAP, "");
    EXPECT_FALSE(settings.SERVE_FILES);
    LoadGatewaySettingsText(settings, "[config]\nlink_map=./LINKS.TXT\nServe_Files=1\n",
                            "/opt/gate");
    EXPECT_EQ(settings.LINK_MAP, "/opt/gate/LINKS.TXT");
    EXPECT_TRUE(settings.SERVE_FILES);
}

}  // namespace
