// catalogue search as a program: options, hit lines and the summary line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../support/Subprocess.h"
#include "../support/TempDir.h"

namespace {

const std::string kTool = std::string(GATE_BINARY_DIR) + "/catalogue";

// Splits on '\n' into lines without their newline; a trailing newline adds no empty last element,
// but blank lines in the middle are kept, so "a\n\nb\n" gives {"a", "", "b"}. When no newline is
// left, the substr length npos - start takes the rest of the text.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

TEST(CatalogueSearch, PrintsHitLinesThenASummary) {
    TTempDir tmp("gate-catalogue-search");
    const std::string root = tmp.File("root");
    ASSERT_EQ(RunProcess({kTool, "synth", "--indexes", "2", "--documents", "300", root}).exitCode,
              0);
    // Every synthetic catalogue has directories; search for the first word of one.
    const ProcessResult doc = RunProcess({kTool, "doc", root + "/synth-0001", "0"});
    ASSERT_EQ(doc.exitCode, 0) << doc.err;
    // The first line printed by `doc` has the form "Path=..." (see the synth test), so dropping
    // five characters leaves the stored path itself.
    const std::string path = Lines(doc.out).at(0).substr(5);
    // The word starts at offset 3 of the stored path and ends at the first space or underscore
    // after it. For "F:\Music_x" that gives "Music". If neither character follows, npos - 3 wraps
    // to a huge length and substr takes the rest of the path.
    const std::string word = path.substr(3, path.find_first_of(" _", 3) - 3);

    const ProcessResult all = RunProcess({kTool, "search", "--kinds", "d", root, word});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    const std::vector<std::string> lines = Lines(all.out);
    ASSERT_GE(lines.size(), 2u);
    unsigned long hits = 0;
    unsigned long candidates = 0;
    double seconds = -1;
    char unit = 0;
    // The last line is the summary. All four conversions must succeed, so a summary without a unit
    // letter after the seconds fails here.
    ASSERT_EQ(std::sscanf(lines.back().c_str(), "%lu hits, %lu candidates, %lf %c", &hits,
                          &candidates, &seconds, &unit),
              4)
        << lines.back();
    EXPECT_EQ(unit, 's');
    EXPECT_GE(seconds, 0);
    // Every line before the summary is one hit, so the reported hit count must equal the number of
    // those lines.
    EXPECT_EQ(hits, lines.size() - 1);
    EXPECT_GE(candidates, hits);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].starts_with("00101")) << lines[i];  // directories only
    }

    // With "--limit 1", the output is exactly one hit line plus the summary line.
    const ProcessResult limited = RunProcess({kTool, "search", "--limit", "1", root, word});
    ASSERT_EQ(limited.exitCode, 0);
    EXPECT_EQ(Lines(limited.out).size(), 2u);

    // A word that is not in the catalogue yields no hits and no candidates. Only the start of the
    // summary is compared because the elapsed time varies.
    const ProcessResult none = RunProcess({kTool, "search", root, "qqqqzzzz"});
    EXPECT_TRUE(none.out.starts_with("0 hits, 0 candidates, ")) << none.out;
}

TEST(CatalogueSearch, SaysWhichIndexCouldNotBeRead) {
    TTempDir tmp("gate-catalogue-search");
    const std::string root = tmp.File("root");
    ASSERT_EQ(RunProcess({kTool, "synth", "--indexes", "1", "--documents", "10", root}).exitCode,
              0);
    const std::string table = root + "/synth-0001/KW_FAN.IDY";
    // Deleting one table of the only index must not make the search fail. It still exits 0 with an
    // empty result, and stderr names the index directory and the missing file.
    ASSERT_EQ(std::remove(table.c_str()), 0);
    const ProcessResult damaged = RunProcess({kTool, "search", root, "anything"});
    EXPECT_EQ(damaged.exitCode, 0);
    EXPECT_TRUE(damaged.out.starts_with("0 hits, 0 candidates, ")) << damaged.out;
    EXPECT_EQ(damaged.err, "Search: Can't read index " + root +
                               "/synth-0001/: No such file or directory: KW_FAN.IDY\n");
}

TEST(CatalogueSearch, RejectsBadOptions) {
    // Each of these cases must exit with code 2: no root, no query, a level of 4, a negative
    // limit, an unknown letter in --kinds, and an unknown option. args.back() labels a failing
    // case.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"search"},
             {"search", "root"},
             {"search", "--level", "4", "root", "x"},
             {"search", "--limit", "-1", "root", "x"},
             {"search", "--kinds", "dx", "root", "x"},
             {"search", "--bogus", "1", "root", "x"},
         }) {
        std::vector<std::string> command{kTool};
        command.insert(command.end(), args.begin(), args.end());
        EXPECT_EQ(RunProcess(command).exitCode, 2) << args.back();
    }
}

}  // namespace
