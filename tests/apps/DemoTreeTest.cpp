// The sample tree under demo/ catalogued by `catalogue scan`: the searches the
// demo suggests find their files, by content where the word is only in the text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/Subprocess.h"
#include "../support/TempDir.h"

namespace {

const std::string kTool = std::string(GATE_BINARY_DIR) + "/catalogue";
// The demo tree lies two directories above the test data directory.
const std::string kDemo = std::string(GATE_TEST_DATA_DIR) + "/../../demo";

struct THit {
    std::string path;  // below demo/
    // Stays -1 unless a rank field was parsed.
    int rank = -1;
    std::string documentNumber;  // counted from 1, as in the hit line
};

// Hit lines: a 5-digit key, then fields each ended by '|': path, rank, date,
// size, index name, document number + 1, ...
std::vector<THit> Search(const std::string& root, const std::string& query) {
    // Runs one search and turns each hit line into a THit, with its path made relative to demo/. A
    // non-zero exit is recorded as a test failure, but parsing still goes on.
    const ProcessResult result = RunProcess({kTool, "search", root, query});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<THit> hits;
    std::size_t start = 0;
    while (start < result.out.size()) {
        std::size_t end = result.out.find('\n', start);
        if (end == std::string::npos) end = result.out.size();
        const std::string line = result.out.substr(start, end - start);
        start = end + 1;
        std::vector<std::string> fields;
        // Fields begin after the 5-character key at offset 5. Each field ends at a '|', and any
        // text after the last '|' is dropped.
        for (std::size_t at = 5, bar; (bar = line.find('|', at)) != std::string::npos;
             at = bar + 1) {
            fields.push_back(line.substr(at, bar - at));
        }
        // Hit lines split into exactly ten fields. The summary line has no '|', so it yields none
        // and is skipped.
        if (fields.size() != 10) continue;  // the summary line
        // Stored paths are absolute: the resolved source directory, then the names below it.
        static const std::string prefix = std::filesystem::canonical(kDemo).string() + "/";
        std::string path = fields[0];
        if (path.starts_with(prefix)) path.erase(0, prefix.size());
        hits.push_back({path, std::stoi(fields[1]), fields[5]});
    }
    return hits;
}

// Returns the first hit with exactly this path, or nullptr. The pointer points into `hits` and is
// valid only while that vector lives.
const THit* Find(const std::vector<THit>& hits, const std::string& path) {
    for (const THit& hit : hits) {
        if (hit.path == path) return &hit;
    }
    return nullptr;
}

class DemoTree : public testing::Test {
  protected:
    // Scans the demo tree once for the whole suite into INDEX/demo, so Root() is the INDEX
    // directory and the catalogue is "demo". Every test reads this one catalogue.
    static void SetUpTestSuite() {
        // Held on the heap through a static pointer so that the directory outlives single tests.
        // TearDownTestSuite deletes it, which also ends Root().
        tmp_ = new TTempDir("gate-demo-tree");
        const ProcessResult scan =
            RunProcess({kTool, "scan", "--quiet", "--parents", kDemo, tmp_->File("INDEX/demo")});
        ASSERT_EQ(scan.exitCode, 0) << scan.err;
    }
    static void TearDownTestSuite() {
        delete tmp_;
        tmp_ = nullptr;
    }
    static std::string Root() { return tmp_->File("INDEX"); }

    static TTempDir* tmp_;
};

TTempDir* DemoTree::tmp_ = nullptr;

TEST_F(DemoTree, WordsOnlyInTheTextAreContentHitsWithExtracts) {
    struct TCase {
        const char* query;
        const char* path;
        const char* inExtract;  // a phrase from the start of the file
    };
    const TCase cases[] = {
        {"tomato", "Travel 2023/Notes/08 Home again.txt", "Night ferry"},
        {"invoice", "Company/Finance/Quarterly report Q3 2023.md", "hottest August"},
        {"kernel", "Projects/Garden Planner/docs/design.md", "Why a planner"},
        {"budget", "Family/House/Renovation 2022/Kitchen/Plans/Layout notes.md", "Sink stays"},
        {"harbour", "Projects/Harbour Café website/site/index.html", "Coffee, crab sandwiches"},
        {"recipe", "Recipes/Oma Liesl's apple cake.md", "Written down at last"},
        {"saffron", "Recipes/Harbour fish stew.md", "harbour wall"},
        {"descaler", "Manuals/Espresso machine descaling.html", "orange drop symbol"},
        {"Sauerteigbrot", "Recipes/Übersicht.md", "Oma Liesl"},
        {"capacitive", "Archive/2019/Old projects/Greenhouse sensors/firmware/v2/src/main.c",
         "deep sleep"},
    };
    for (const TCase& c : cases) {
        const std::vector<THit> hits = Search(Root(), c.query);
        const THit* hit = Find(hits, c.path);
        ASSERT_NE(hit, nullptr) << c.query << " does not find " << c.path;
        // Content hits must rank between 0 and 99. The next test expects exactly 100 for file-name
        // hits.
        EXPECT_GE(hit->rank, 0) << c.query;
        EXPECT_LT(hit->rank, 100) << c.query << ": not a content rank";
        // Hit lines count documents from 1, while `content` takes the zero-based number, so "7"
        // becomes 6.
        const int document = std::stoi(hit->documentNumber) - 1;
        const ProcessResult extract =
            RunProcess({kTool, "content", Root() + "/demo", std::to_string(document)});
        // The extract must contain a phrase from the start of the file. This shows the word was
        // found in indexed text, not in the name.
        EXPECT_NE(extract.out.find(c.inExtract), std::string::npos) << c.path;
    }
}

TEST_F(DemoTree, BinaryEmptyAndNonAsciiNamesAreFoundByName) {
    const struct {
        const char* query;
        const char* path;
    } cases[] = {
        {"IMG_0458", "Travel 2023/Photos/IMG_0458.PNG"},
        {"favicon", "Projects/Harbour Café website/site/img/favicon.gif"},
        {"TODO", "Family/House/TODO.txt"},
        {"Übersicht", "Recipes/Übersicht.md"},
        {"menu", "Travel 2023/Café menu.txt"},
    };
    for (const auto& c : cases) {
        const std::vector<THit> hits = Search(Root(), c.query);
        const THit* hit = Find(hits, c.path);
        ASSERT_NE(hit, nullptr) << c.query << " does not find " << c.path;
        EXPECT_EQ(hit->rank, 100) << c.query << ": not a file-name rank";
    }
    const std::vector<THit> joinery = Search(Root(), "Joinery");
    const THit* deep =
        Find(joinery, "Family/House/Renovation 2022/Kitchen/Quotes/Received/Joinery");
    ASSERT_NE(deep, nullptr);
    // The Joinery entry deep below Family/House is expected at rank 101, one above the plain name
    // hits.
    EXPECT_EQ(deep->rank, 101);
}

}  // namespace
