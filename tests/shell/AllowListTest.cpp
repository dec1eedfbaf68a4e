// The IP allow list: line ends, exact entries, case, once per process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/TempDir.h"
#include "shell/IpAllowList.h"

namespace {

using Lines = std::vector<std::string>;

// Each case traces the splitter. CR LF counts as one line end, but LF followed by CR counts as
// two, so "a\n\rb" gets an empty line between a and b. A final line end adds no empty line after
// it, and blanks and tabs inside a line are kept as they are.
TEST(AllowList, LinesEndWithCrLfLfOrCrAndKeepTheirBlanks) {
    struct Case {
        std::string text;
        Lines lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\n\r\nb\n", {"a", "", "b"}},
        {"\n", {""}},
        {" 10.0.0.1 \t\r\n", {" 10.0.0.1 \t"}},
    };
    // The input text is streamed after a failed check so that the failing case can be told apart.
    for (const Case& c : cases) EXPECT_EQ(SplitAllowListLines(c.text), c.lines) << c.text;
}

TEST(AllowList, MatchesWholeEntriesOnlyWithoutRegardToCase) {
    TIpAllowList list;
    // The entries include one with a trailing blank, one with zero-padded parts, an empty line, a
    // name in mixed case and a repeated 10.1.2.3.
    list.AddLines("192.168.0.7 \r\n192.168.000.008\r\n\r\nHostName\r\n10.1.2.3\n10.1.2.3\n");
    struct Case {
        const char* address;
        bool allowed;
    };
    const Case cases[] = {
        {"192.168.0.7", false},  // the entry has a trailing blank
        {"192.168.0.7 ", true},    {"192.168.0.8", false},
        {"192.168.000.008", true}, {"10.1.2.3", true},
        {"10.1.2.30", false},      {"10.1.2", false},
        {"hostname", true},        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(list.IsAddressAllowed(c.address), c.allowed) << c.address;
    EXPECT_EQ(list.Text(), "\r\n10.1.2.3\r\n192.168.0.7 \r\n192.168.000.008\r\nHostName\r\n");
}

TEST(AllowList, Ipv6EntriesMatchTheAddressInAnyOfItsForms) {
    TIpAllowList list;
    // The first two lines are stored in normal form, 2001:db8::1 and 10.0.0.5. The trailing blank
    // makes "fe80::1 " no address, so it matches nothing.
    list.AddLines("2001:DB8:0:0:0:0:0:1\n::ffff:10.0.0.5\nfe80::1 \n192.168.0.7\n");
    struct Case {
        const char* address;
        bool allowed;
    };
    const Case cases[] = {
        {"2001:db8::1", true}, {"2001:db8::0:1", true}, {"2001:db8::2", false},
        {"10.0.0.5", true},    {"fe80::1", false},      {"::ffff:192.168.0.7", true},
        {"::1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(list.IsAddressAllowed(c.address), c.allowed) << c.address;
    // IPv4 and malformed lines stay as written.
    EXPECT_EQ(list.Text(), "10.0.0.5\r\n192.168.0.7\r\n2001:db8::1\r\nfe80::1 \r\n");
}

TEST(AllowList, SortsCaseInsensitivelyAndDropsDuplicates) {
    TIpAllowList list;
    // "A" and "a" count as one entry, and so do "b" and "B". In each pair the spelling seen first
    // is kept, and the last line needs no line end.
    list.AddLines("b\nA\na\nB\nc");
    EXPECT_EQ(list.Text(), "A\r\nb\r\nc\r\n");
}

TEST(AllowList, LoadsOnceAndKeepsTheFirstList) {
    TTempDir dir("gate-allow");
    const std::string file = dir.File("HTTPIP.DAT");
    WriteFile(file, "10.0.0.2\r\n10.0.0.1\r\n");
    TIpAllowList list;
    EXPECT_FALSE(list.Loaded());
    // The first LoadOnce reads the file and returns the loaded list's text, sorted and ended by CR
    // LF.
    EXPECT_EQ(list.LoadOnce(file), "10.0.0.1\r\n10.0.0.2\r\n");
    WriteFile(file, "10.0.0.3\r\n");
    EXPECT_EQ(list.LoadOnce(file), std::nullopt);
    EXPECT_TRUE(list.IsAddressAllowed("10.0.0.1"));
    EXPECT_FALSE(list.IsAddressAllowed("10.0.0.3"));
}

TEST(AllowList, ReadFailureThrowsAndLeavesAnEmptyLoadedList) {
    TTempDir dir("gate-allow");
    // Both a missing file and a directory must fail to load.
    for (const std::string& path : {dir.File("missing.dat"), dir.Path().string()}) {
        TIpAllowList list;
        try {
            list.LoadOnce(path);
            ADD_FAILURE() << "no failure for " << path;
        } catch (const EAllowListError& e) {
            // The message must start with the prefix and must name the path that failed.
            EXPECT_EQ(std::string(e.what()).rfind("Exception CRIPF :", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        // A failed load still counts as a load, so the list stays empty and is never retried.
        EXPECT_TRUE(list.Loaded());
        EXPECT_EQ(list.Text(), "");
        EXPECT_EQ(list.LoadOnce(path), std::nullopt);  // never read again
    }
}

}  // namespace
