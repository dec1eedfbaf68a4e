// The start page in memory: after each change on disk, the next read gives what
// reading the file gives, whichever way the file, its directory or a link on
// its path was changed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "../support/TempDir.h"
#include "http/HtmlFileCache.h"

namespace {

namespace fs = std::filesystem;

// One named change to the tree under the test directory; apply gets the root, so each lambda
// captures nothing and runs against whatever state the earlier changes left.
struct TChange {
    const char* what;
    std::function<void(const fs::path& root)> apply;
};

TEST(HtmlFileCache, EveryChangeIsSeenByTheNextRead) {
    TTempDir dir("gate-pages");
    const fs::path root = dir.Path();
    fs::create_directories(root / "a");
    fs::create_directories(root / "elsewhere");
    WriteFile(root / "a" / "index.html", "first");
    // The page is read through the relative directory link "site" to "a", so a later change to
    // where that link points changes which file the same path names.
    fs::create_directory_symlink("a", root / "site");
    const std::string page = (root / "site" / "index.html").string();

    // Order matters: each step acts on the tree the steps before it left. "made again" recreates
    // the file "removed" deleted, and the last three act on c/index.html because by then "site"
    // points to c.
    const TChange changes[] = {
        {"rewritten in place", [](const fs::path& r) { WriteFile(r / "a/index.html", "second"); }},
        {"same size, other bytes",
         [](const fs::path& r) { WriteFile(r / "a/index.html", "dnoces"); }},
        {"appended to",
         [](const fs::path& r) { std::ofstream(r / "a/index.html", std::ios::app) << " more"; }},
        {"replaced by a rename",
         [](const fs::path& r) {
             WriteFile(r / "a/new.tmp", "renamed");
             fs::rename(r / "a/new.tmp", r / "a/index.html");
         }},
        {"written through a link in another directory",
         [](const fs::path& r) {
             // The hard link names the same file as a/index.html, from a directory that the page's
             // path does not pass through.
             fs::create_hard_link(r / "a/index.html", r / "elsewhere/link.html");
             WriteFile(r / "elsewhere/link.html", "through the link");
         }},
        {"removed", [](const fs::path& r) { fs::remove(r / "a/index.html"); }},
        {"made again", [](const fs::path& r) { WriteFile(r / "a/index.html", "again"); }},
        {"its directory replaced",
         [](const fs::path& r) {
             fs::create_directories(r / "b");
             WriteFile(r / "b/index.html", "other directory");
             // The old directory is renamed aside rather than deleted, so its files still exist
             // while "a" now names the new directory.
             fs::rename(r / "a", r / "a.old");
             fs::rename(r / "b", r / "a");
         }},
        {"the link on its path pointed elsewhere",
         [](const fs::path& r) {
             fs::create_directories(r / "c");
             WriteFile(r / "c/index.html", "linked directory");
             // The new link is made under another name and then renamed over "site", so the link
             // on the path is swapped in one step.
             fs::create_directory_symlink("c", r / "site.tmp");
             fs::rename(r / "site.tmp", r / "site");
         }},
        {"its permissions taken",
         [](const fs::path& r) { fs::permissions(r / "c/index.html", fs::perms::none); }},
        {"its permissions given back",
         [](const fs::path& r) { fs::permissions(r / "c/index.html", fs::perms::owner_all); }},
        {"rewritten once more", [](const fs::path& r) { WriteFile(r / "c/index.html", "last"); }},
    };

    THtmlFileCache cache;
    // What is expected is whatever ReadHtmlFile gives for the same path at that moment (result,
    // bytes and error), so a missing or unreadable file needs no expected value written here.
    const auto expectAsOnDisk = [&](const char* after) {
        std::string bytes;
        int diskError = 0;
        const THtmlFileRead onDisk = ReadHtmlFile(page, bytes, diskError);
        // Twice: the first read may fill the cache, the second comes from it.
        for (int i = 0; i < 2; ++i) {
            std::shared_ptr<const std::string> data;
            int error = 0;
            EXPECT_EQ(cache.Read(page, data, error), onDisk) << after;
            // A null data pointer is compared as an empty string.
            EXPECT_EQ(data ? *data : std::string(), bytes) << after;
            EXPECT_EQ(error, diskError) << after;
        }
    };
    expectAsOnDisk("the first read");
    for (const TChange& change : changes) {
        change.apply(root);
        expectAsOnDisk(change.what);
    }
}

TEST(HtmlFileCache, AnUnchangedFileIsNotReadAgain) {
    TTempDir dir("gate-pages");
    const std::string page = dir.File("index.html");
    WriteFile(page, "page");
    THtmlFileCache cache;
    std::shared_ptr<const std::string> first;
    std::shared_ptr<const std::string> second;
    int error = 0;
    ASSERT_EQ(cache.Read(page, first, error), THtmlFileRead::Read);
    ASSERT_EQ(cache.Read(page, second, error), THtmlFileRead::Read);
    // Both reads hand out the same shared string, so the second was served from the cache.
    EXPECT_EQ(first.get(), second.get());
    // A relative path is read each time, as the working directory may change.
    std::shared_ptr<const std::string> relative;
    EXPECT_EQ(cache.Read("no-such-dir/index.html", relative, error), THtmlFileRead::Missing);
    // A missing file hands out no data.
    EXPECT_EQ(relative, nullptr);
}

}  // namespace
