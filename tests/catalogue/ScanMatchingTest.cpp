// What people type finds what a scanned tree holds: long words, letters beyond
// ASCII in either case, words typed without their accents.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "catalogue/Scan.h"
#include "query/HitList.h"
#include "query/TIndexerFinder.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// Used by the suite setup, where only the index the scan writes matters: warnings and progress are
// dropped and the scan is never interrupted.
class TQuietObserver : public TScanObserver {
  public:
    void Warning(std::string_view) override {}
    void Progress(const TScanTotals&, std::string_view) override {}
    bool Interrupted() override { return false; }
};

// Both fields go straight into TSearchOptions in Found; the defaults ignore case and match
// prefixes.
struct TLevel {
    bool caseSensitive = false;
    bool prefix = true;
};

// File names (without their directory) of the hits, sorted.
Strings Found(const fs::path& indexRoot, const std::string& query, TLevel level) {
    TSearchOptions options;
    options.indexRoot = indexRoot.string() + "/";
    options.caseSensitive = level.caseSensitive;
    options.prefixMatch = level.prefix;
    const TSearchResult found = TIndexerFinder(options).Search(query);
    Strings names;
    for (std::size_t i = 0; i < found.hits.Count(); ++i) {
        const std::string& path = found.hits[i].path;
        names.push_back(path.substr(path.rfind('/') + 1));
    }
    std::sort(names.begin(), names.end());
    // A file hit more than once, for instance by name and by content, is listed once.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// The tree is scanned once for the whole suite in SetUpTestSuite and every test searches that same
// index.
class ScanMatching : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TTempDir("scan-matching");
        const fs::path src = dir_->Path() / "src";
        fs::create_directories(src);
        WriteFile(src / "jam.txt", "Grandma's Zwetschgenmarmelade, cooked slowly.");
        WriteFile(src / "i18n.txt", "Notes on internationalization and localization.");
        // Empty, so it can only be found by its name.
        WriteFile(src / "Übersicht.txt", "");
        WriteFile(src / "plan.txt", "Übersicht der Beete");
        WriteFile(src / "shout.txt", "ÜBERSICHT!");
        WriteFile(src / "menu.txt", "Café au lait");
        WriteFile(src / "bar.txt", "cafe racer");
        WriteFile(src / "fish.txt", "Рыба и хлеб");
        // The é and è here are single Latin-1 bytes, not UTF-8 sequences.
        WriteFile(src / "latin1.txt", "caf\xE9 cr\xE8me");  // not UTF-8
        TScanOptions options;
        options.sourceDir = src.string();
        // The scan writes indexes/disk; IndexRoot returns indexes, the parent that searches are
        // given.
        options.indexDir = (dir_->Path() / "indexes" / "disk").string();
        TQuietObserver observer;
        ScanDirectory(options, observer);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static fs::path IndexRoot() { return dir_->Path() / "indexes"; }

  private:
    // Static, so the directory made in SetUpTestSuite lasts across all tests until
    // TearDownTestSuite deletes it.
    static TTempDir* dir_;
};

TTempDir* ScanMatching::dir_ = nullptr;

}  // namespace

TEST_F(ScanMatching, WhatIsTypedFindsTheFilesThatHoldIt) {
    const Strings uber = {"plan.txt", "shout.txt", "Übersicht.txt"};
    // wholeWord ignores case without prefixes, prefix ignores case with prefixes, matchCase
    // matches case with prefixes.
    const TLevel wholeWord{false, false}, prefix{false, true}, matchCase{true, true};
    const struct {
        std::string query;
        TLevel level;
        Strings files;
    } cases[] = {
        // Longer than the words a catalogue cuts, typed in full.
        {"Zwetschgenmarmelade", wholeWord, {"jam.txt"}},
        {"zwetschgenmarmelade", prefix, {"jam.txt"}},
        {"internationalization", wholeWord, {"i18n.txt"}},
        {"internationalization", matchCase, {"i18n.txt"}},
        // Either case beyond ASCII, unless case counts.
        {"übersicht", prefix, uber},
        {"Übersicht", prefix, uber},
        {"übersicht", wholeWord, uber},
        {"Übersicht", matchCase, {"plan.txt", "Übersicht.txt"}},
        {"übersicht", matchCase, {}},
        {"рыба", wholeWord, {"fish.txt"}},
        {"ХЛЕБ", wholeWord, {"fish.txt"}},
        // Without accents both spellings; with them only the accented one.
        {"cafe", wholeWord, {"bar.txt", "menu.txt"}},
        {"café", wholeWord, {"menu.txt"}},
        {"CAFÉ", wholeWord, {"menu.txt"}},
        {"Ubersicht", prefix, uber},
        // Bytes that are not UTF-8 are matched as bytes.
        {"caf\xE9", wholeWord, {"latin1.txt"}},
        {"CR\xE8ME", wholeWord, {"latin1.txt"}},
    };
    // With case counting, "Übersicht" finds plan.txt and the file named Übersicht.txt but not
    // shout.txt, whose text is in capitals, and "übersicht" finds nothing; "café" misses
    // latin1.txt, whose é is a lone Latin-1 byte.
    for (const auto& c : cases) {
        EXPECT_EQ(Found(IndexRoot(), c.query, c.level), c.files)
            << c.query << " case " << c.level.caseSensitive << " prefix " << c.level.prefix;
    }
}
