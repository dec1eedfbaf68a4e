// Start warnings about what the gateway serves from: the index and HTML directories.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "http/ServingWarnings.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// One tree of directory layouts is built, and each case checks the warning lines for a pairing of
// index and HTML directory. An empty list means the pair is fine.
TEST(ServingWarnings, IndexAndHtmlDirectories) {
    TTempDir dir("gate-serving");
    const fs::path root = dir.Path();
    fs::create_directories(root / "empty");
    fs::create_directories(root / "noindex" / "cd1");  // a directory without a keyword list
    // The keyword list under ".hidden" must not count, so "noindex" still warns that it holds no
    // index.
    fs::create_directories(root / "noindex" / ".hidden");
    WriteFile(root / "noindex" / ".hidden" / "KW_FAN.IDX", "");  // hidden: never searched
    fs::create_directories(root / "index" / "cd1");
    WriteFile(root / "index" / "cd1" / "KW_FAN.IDX", "");
    fs::create_directories(root / "html");
    WriteFile(root / "html" / "index.html", "<form>");
    WriteFile(root / "html" / "Result.html", "<p>");
    fs::create_directories(root / "halfhtml");
    // Only the start page is present here, so this directory yields just the Result.html warning.
    WriteFile(root / "halfhtml" / "index.html", "<form>");

    // The messages quote the full joined path, so the expected lines are built the same way.
    const auto quoted = [&](const char* name) { return "\"" + (root / name).string() + "\""; };
    struct Case {
        const char* index;
        const char* html;
        Lines lines;
    };
    const Case cases[] = {
        {"index", "html", {}},
        {"missing",
         "html",
         {"Warning: INDEX_DIR " + quoted("missing") + " does not exist; searches find nothing"}},
        {"empty",
         "html",
         {"Warning: INDEX_DIR " + quoted("empty") +
          " holds no index (no directory with KW_FAN.IDX); searches find nothing"}},
        {"noindex",
         "html",
         {"Warning: INDEX_DIR " + quoted("noindex") +
          " holds no index (no directory with KW_FAN.IDX); searches find nothing"}},
        {"index",
         "missing",
         {"Warning: HTML_DIR " + quoted("missing") + " does not exist; no page can be served"}},
        {"index",
         "empty",
         {"Warning: HTML_DIR " + quoted("empty") + " has no index.html (the start page)",
          "Warning: HTML_DIR " + quoted("empty") + " has no Result.html (the result template)"}},
        {"index",
         "halfhtml",
         {"Warning: HTML_DIR " + quoted("halfhtml") + " has no Result.html (the result template)"}},
    };
    // Vectors compare in order, so a directory lacking both pages must warn about index.html
    // before Result.html.
    for (const Case& c : cases) {
        TGatewaySettings settings;
        settings.INDEX_DIR = (root / c.index).string();
        settings.HTML_DIR = (root / c.html).string();
        // A missing HTML_DIR gives one line rather than the two missing-page lines. Index and HTML
        // warnings are checked independently.
        EXPECT_EQ(ServingWarnings(settings), c.lines) << c.index << " " << c.html;
    }
}

}  // namespace
