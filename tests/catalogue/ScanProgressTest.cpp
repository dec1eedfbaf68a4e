// The progress line and the summary of a scan.

#include <gtest/gtest.h>

#include <string>

#include "catalogue/ScanProgress.h"

TEST(ScanProgress, Bytes) {
    // Below 1024 whole bytes; from 1024 on, one decimal in the largest unit up to TiB: 1536 = 1.5
    // × 1024, and 5 << 50 stays in TiB as 5120.0.
    const std::pair<std::uint64_t, std::string> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KiB"},
        {1536, "1.5 KiB"},
        {5u << 20, "5.0 MiB"},
        {std::uint64_t{3} << 40, "3.0 TiB"},
        {std::uint64_t{5} << 50, "5120.0 TiB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(FormatBytes(bytes), text);
}

TEST(ScanProgress, LineFitsTheWidthKeepingTheEndOfThePath) {
    TScanTotals totals;
    totals.files = 1200;
    totals.directories = 34;
    totals.contentBytes = 10 << 20;
    // 1200 files and 34 dirs make 1234 entries, over 2.0 s that is 617 entries/s; 10 MiB over 2.0
    // s is 5.0 MiB/s.
    const std::string head = "1200 files, 34 dirs, 10.0 MiB read, 617 entries/s, 5.0 MiB/s  ";
    EXPECT_EQ(ProgressLine(totals, 2.0, "/data/photos", 200), head + "/data/photos");
    // Ten columns after the head: the 17-character path becomes "..." and its last seven
    // characters, "os/2019".
    EXPECT_EQ(ProgressLine(totals, 2.0, "/data/photos/2019", head.size() + 10),
              head + "...os/2019");
    // Two free columns leave no room for the path, so none of it is shown.
    EXPECT_EQ(ProgressLine(totals, 2.0, "/data", head.size() + 2), head);
    // A width below the head's length cuts the head itself.
    EXPECT_EQ(ProgressLine(totals, 2.0, "/data", 10), head.substr(0, 10));
    // A newline in the path is shown as '?'.
    EXPECT_EQ(ProgressLine(totals, 2.0, "/new\nline", 200), head + "/new?line");
    // Zero elapsed seconds gives rates of 0.
    EXPECT_EQ(ProgressLine(TScanTotals{}, 0, "/", 200),
              "0 files, 0 dirs, 0 B read, 0 entries/s, 0 B/s  /");
}

TEST(ScanProgress, Summary) {
    TScanTotals totals;
    totals.directories = 1;
    totals.files = 3;
    totals.contentFiles = 2;
    totals.contentBytes = 2048;
    totals.keywords = 1;
    // 1 directory and 3 files over 2.0 s give 2 entries/s; 2048 bytes of content give 1.0 KiB/s;
    // counts of one take the singular.
    EXPECT_EQ(ScanSummary(totals, 2.0, "/src", "/idx/a"),
              "Scanned /src into /idx/a: 1 directory, 3 files (2 read for content, 2.0 KiB), "
              "1 keyword\n2.0 s, 2 entries/s, 1.0 KiB/s of content\n");
    // Counts of things left out add lines at the end, each noun following its count: "1 symbolic
    // link" but "3 directory loops".
    totals.unreadable = 2;
    totals.special = 1;
    totals.otherDevices = 1;
    totals.loops = 3;
    totals.clampedSizes = 1;
    totals.replacedNames = 2;
    const std::string text = ScanSummary(totals, 2.0, "/src", "/idx/a");
    EXPECT_TRUE(text.ends_with(
        "Left out: what could not be read of 2 entries, 1 symbolic link or special file, 1 "
        "directory of another file system, 3 directory loops\n2 names holding '|' or bytes 01 "
        "to 04 stored with '?' in their place\n1 file of 2 GiB or more stored with the size "
        "2147483647\n"))
        << text;
}
