// Atomic replacement of an index directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "catalogue/ScanReplace.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(ScanReplace, NewAndReplacedIndexes) {
    TTempDir tmp("scan-replace");
    const fs::path root = tmp.Path() / "indexes";
    const fs::path target = root / "disk";
    {
        TIndexDirectoryUpdate update(target);
        const fs::path temporary = update.TemporaryDirectory();
        EXPECT_EQ(temporary.parent_path(), root);
        EXPECT_TRUE(temporary.filename().string().starts_with(".disk.scan-"));
        EXPECT_EQ(fs::status(temporary).permissions() & fs::perms::others_read,
                  fs::status(root).permissions() & fs::perms::others_read);
        WriteFile(temporary / "INDEX.IDX", "IndexName=first\r\n");
        update.Commit();
    }
    EXPECT_EQ(Names(root), std::vector<std::string>{"disk"});
    EXPECT_EQ(ReadFile(target / "INDEX.IDX"), "IndexName=first\r\n");

    {
        TIndexDirectoryUpdate update(target);
        WriteFile(update.TemporaryDirectory() / "INDEX.IDX", "IndexName=second\r\n");
        update.Commit();
    }
    EXPECT_EQ(Names(root), std::vector<std::string>{"disk"});
    EXPECT_EQ(Names(target), std::vector<std::string>{"INDEX.IDX"});
    EXPECT_EQ(ReadFile(target / "INDEX.IDX"), "IndexName=second\r\n");

    {
        // Not committed: the temporary directory goes, the index stays.
        TIndexDirectoryUpdate update(target);
        WriteFile(update.TemporaryDirectory() / "INDEX.IDX", "IndexName=third\r\n");
    }
    EXPECT_EQ(Names(root), std::vector<std::string>{"disk"});
    EXPECT_EQ(ReadFile(target / "INDEX.IDX"), "IndexName=second\r\n");

    // An empty directory may be replaced too, and a trailing slash is no trouble.
    fs::create_directories(root / "empty");
    {
        TIndexDirectoryUpdate update((root / "empty/").string());
        EXPECT_TRUE(update.TemporaryDirectory().filename().string().starts_with(".empty.scan-"));
        WriteFile(update.TemporaryDirectory() / "INDEX.IDX", "");
        update.Commit();
    }
    EXPECT_EQ(Names(root / "empty"), std::vector<std::string>{"INDEX.IDX"});
}

TEST(ScanReplace, NeverReplacesWhatIsNotAnIndex) {
    TTempDir tmp("scan-replace");
    const fs::path root = tmp.Path();
    fs::create_directories(root / "photos");
    WriteFile(root / "photos" / "cat.jpg", "x");
    WriteFile(root / "notes.txt", "x");
    fs::create_directory_symlink(root / "photos", root / "link");
    for (const char* name : {"photos", "notes.txt", "link"}) {
        EXPECT_THROW(TIndexDirectoryUpdate{root / name}, std::runtime_error) << name;
    }
    EXPECT_THROW(TIndexDirectoryUpdate{root / ".."}, std::runtime_error);
    EXPECT_EQ(Names(root), (std::vector<std::string>{"link", "notes.txt", "photos"}));
    EXPECT_EQ(Names(root / "photos"), std::vector<std::string>{"cat.jpg"});

    // A non-index that appears while the scan runs is not replaced either.
    TIndexDirectoryUpdate update(root / "late");
    fs::create_directories(root / "late");
    WriteFile(root / "late" / "mine.txt", "x");
    EXPECT_THROW(update.Commit(), std::runtime_error);
    EXPECT_EQ(Names(root / "late"), std::vector<std::string>{"mine.txt"});
}
